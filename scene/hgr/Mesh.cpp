/*
 * Holds primitives, optional fixed lights and bones, and draws each primitive whose effect has the
 * requested priority. In each render, the first callback that runs computes the total transform,
 * fetches the camera's distance-sorted lights when the mesh has none of its own, and fills the
 * camera's temporary bone matrices. Every drawing primitive then gets the camera, light and matrix
 * parameters, plus a bone palette picked from those matrices by its own used-bone list. The bound
 * covers the primitives' boxes and spheres, or is infinite when any primitive carries bone
 * weights.
 */
#include <gr/Context.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <hgr/Camera.h>
#include <hgr/Light.h>
#include <hgr/Mesh.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <math/float4x4.h>

namespace hgr {

Mesh::Mesh() : m_billboard(false) { setClassId(MESH_CLASS); }

Mesh::Mesh(const Mesh& other)
    : Visual(other),
      m_primitives(other.m_primitives),
      m_lights(other.m_lights),
      m_bones(other.m_bones),
      m_billboard(other.m_billboard) {
  setClassId(MESH_CLASS);
  // Bones inside the copied subtree must point at the copies rather than the source's nodes. One
  // such bone is enough to remap them all, and bones elsewhere keep their nodes.
  for (const Bone& bone : m_bones) {
    if (bone.node && (bone.node == &other || bone.node->hasParent(&other))) {
      remapClonedNodes(CloneMap(other, *this));
      break;
    }
  }
}

void Mesh::remapClonedNodes(const CloneMap& copies) {
  // A bone whose node has no copy in the map keeps its node.
  for (Bone& bone : m_bones)
    if (Node* copy = copies.copyOf(bone.node)) bone.node = copy;
}

Mesh::~Mesh() {}

Node* Mesh::clone() const { return new Mesh(*this); }

void Mesh::checkIndex(int index, int count, const char* what) const {
  // Shared by every indexed accessor, the message names the mesh, the list, the bad index and the
  // count.
  if (index < 0 || index >= count) {
    lang::throwError(
        lang::Exception(lang::Format("Mesh \"{0}\" has no {1} {2} (it has {3})", name(), what, index, count)));
  }
}

void Mesh::addPrimitive(gr::Primitive* primitive) { m_primitives.add(primitive); }

void Mesh::removePrimitive(int index) {
  checkIndex(index, m_primitives.size(), "primitive");
  m_primitives.remove(index);
}

void Mesh::removePrimitives() { m_primitives.clear(); }

void Mesh::addLight(Light* light) { m_lights.add(light); }

void Mesh::removeLight(int index) {
  checkIndex(index, m_lights.size(), "light");
  m_lights.remove(index);
}

void Mesh::removeLights() { m_lights.clear(); }

void Mesh::addBone(Node* node, const math::float3x4& inverseRestTransform) {
  Bone bone;
  bone.inverseRestTransform = inverseRestTransform;
  bone.node = node;
  m_bones.add(bone);
}

void Mesh::removeBone(int index) {
  checkIndex(index, m_bones.size(), "bone");
  m_bones.remove(index);
}

Node* Mesh::getBone(int index) const {
  checkIndex(index, m_bones.size(), "bone");
  return m_bones[index].node;
}

const math::float3x4& Mesh::getBoneInverseRestTransform(int index) const {
  checkIndex(index, m_bones.size(), "bone");
  return m_bones[index].inverseRestTransform;
}

void Mesh::getBoneMatrix4x3Array(Camera* camera, math::float4x4* out, int count) const {
  // Checking only the last index covers the whole range because indices start at 0, and a count of
  // 0 checks nothing.
  if (count > 0) checkIndex(count - 1, m_bones.size(), "bone");
  for (int i = 0; i < count; ++i) {
    // The bone's current world transform is applied after its inverse rest transform, so a bone at
    // rest gives the identity.
    const math::float3x4 p = camera->cachedTransformOf(m_bones[i].node) * m_bones[i].inverseRestTransform;
    math::float4x4& m = out[i];
    // Stored transposed: the upper 3x3 takes the transpose of p's 3x3 and row 3 takes the
    // translation, while column 3 is zero.
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m.m[r][c] = p.m[c][r];
      m.m[r][3] = 0.f;
      m.m[3][r] = p.m[r][3];
    }
    m.m[3][3] = 0.f;
  }
}

void Mesh::computeBound() {
  const float M = MAX_BOUND;
  math::float3 min(M, M, M), max(-M, -M, -M);
  float radius = 0.f;
  for (int i = 0; i < m_primitives.size(); ++i) {
    const gr::Primitive* primitive = m_primitives[i];
    if (primitive->vertexFormat().getDataFormat(gr::VertexFormat::DT_BONEWEIGHTS) != gr::VertexFormat::NONE) {
      // Skinned geometry can move anywhere.
      setBoundInfinity();
      return;
    }
    const math::float3& pMin = primitive->boundMin();
    const math::float3& pMax = primitive->boundMax();
    // The new radius must cover the earlier sphere grown by the centre's shift, and this
    // primitive's sphere measured from the new centre. Example: two unit spheres centred at 0 and
    // (4,0,0) give a centre of (2,0,0), a candidate of 1+2 and a grown value of 1+2, so the radius
    // is 3.
    const math::float3 oldCentre = (min + max) * .5f;
    min =
        math::float3(pMin.x < min.x ? pMin.x : min.x, pMin.y < min.y ? pMin.y : min.y, pMin.z < min.z ? pMin.z : min.z);
    max =
        math::float3(pMax.x > max.x ? pMax.x : max.x, pMax.y > max.y ? pMax.y : max.y, pMax.z > max.z ? pMax.z : max.z);
    const math::float3 centre = (min + max) * .5f;
    float candidate = primitive->boundRadius() + math::length((pMin + pMax) * .5f - centre);
    if (i > 0) {
      const float grown = radius + math::length(oldCentre - centre);
      if (grown > candidate) candidate = grown;
    }
    if (candidate > radius) radius = candidate;
  }
  // A box that is still inverted means no primitives, so the box collapses to the origin and the
  // radius stays 0.
  if (min.x > max.x) min = max = math::float3(0.f, 0.f, 0.f);
  setBoundBox(min, max);
  setBoundRadius(radius);
}

void Mesh::getShaders(lang::Array<gr::Shader*>& shaders) {
  for (const lang::Ptr<gr::Primitive>& primitive : m_primitives)
    if (gr::Shader* shader = primitive->shader()) shaders.add(shader);
}

void Mesh::setLightSlots(gr::Shader* shader, Camera* camera, const lang::Array<Light*>* nearestLights) const {
  // The mesh's own lights fill the slots unless a sorted list is given. Slots past the list's end,
  // and lights beyond MAX_LIGHTS, are not used.
  const int lightCount = nearestLights ? nearestLights->size() : m_lights.size();
  for (int j = 0; j < MAX_LIGHTS; ++j) {
    const Light* light = nullptr;
    if (j < lightCount) light = nearestLights ? (*nearestLights)[j] : m_lights[j].ptr();
    const gr::Shader::ParamType position = gr::Shader::ParamType(gr::Shader::LIGHTP0 + j);
    const gr::Shader::ParamType color = gr::Shader::ParamType(gr::Shader::LIGHTC0 + j);
    if (light && light->enabled()) {
      shader->setVector(position, math::float4(camera->cachedTransformOf(light).translation(), 1.f));
      shader->setVector(color, math::float4(light->color(), 1.f));
    } else {
      shader->setVector(position, math::float4(0.f, 0.f, 0.f, 1.f));
      shader->setVector(color, math::float4(0.f, 0.f, 0.f, 0.f));
    }
  }
}

void Mesh::setUsedBoneMatrices(gr::Shader* shader, gr::Primitive* primitive, int index,
                               Camera::TempBuffers& temp) const {
  const int used = primitive->usedBones();
  const unsigned char* usedBones = primitive->usedBoneArray();
  // The palette holds pointers into temp.matrices, which must already hold every bone's matrix.
  // For example, used bones {4, 7} give a two-entry palette of matrices 4 and 7.
  temp.matrixPointers.resize(used);
  for (int e = 0; e < used; ++e) {
    const int bone = usedBones[e];
    // Bone indices come from the primitive, so they are checked against this mesh's bone count.
    if (bone >= m_bones.size()) {
      lang::throwError(
          lang::Exception(lang::Format("Mesh \"{0}\": primitive {1} uses bone {2}, but the mesh has {3} bones", name(),
                                       index, bone, m_bones.size())));
    }
    temp.matrixPointers[e] = &temp.matrices[bone];
  }
  shader->setMatrixArray(gr::Shader::BONEWORLDTM, temp.matrixPointers.data(), used);
}

void Mesh::render(gr::Context* context, Camera* camera, int priority) {
  const bool n3d = context->platform() == gr::Context::PLATFORM_N3D;
  math::float3x4 world = camera->cachedTransformOf(this);
  if (m_billboard) {
    // The camera's orientation, scaled by the mesh's own axis scales.
    const math::float3 scale = world.scale();
    // Rotation columns are multiplied below, so factor[c] scales axis c, and on PLATFORM_N3D the x
    // axis is mirrored.
    const float factor[3] = {n3d ? -scale.x : scale.x, scale.y, scale.z};
    math::float3x3 rotation = camera->cachedWorldTransform().rotation();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) rotation.m[r][c] *= factor[c];
    world.setRotation(rotation);
  }
  const math::float4x4 viewTm(camera->cachedViewTransform());
  const math::float4x4 viewTmInverse(camera->cachedWorldTransform());
  const math::float4x4 worldTm(world);
  const math::float4 cameraPosition(camera->cachedWorldTransform().translation(), 1.f);
  // This is the camera's scratch storage, and setUsedBoneMatrices points into the bone matrices
  // written here.
  Camera::TempBuffers& temp = camera->tempBuffers();
  const int boneCount = m_bones.size();

  // Computed once per call, by the first primitive that draws.
  bool prepared = false;
  math::float4x4 totalTm(1.f);
  const lang::Array<Light*>* nearestLights = nullptr;

  for (int i = 0; i < m_primitives.size(); ++i) {
    gr::Primitive* primitive = m_primitives[i];
    gr::Shader* shader = primitive->shader();
    // Primitives of other priorities are left for the pass that has their priority.
    if (!shader || shader->priority() != priority) continue;
    drawWithEffect(shader, primitive, [&] {
      if (!prepared) {
        prepared = true;
        if (!n3d) totalTm = camera->viewProjectionTransform() * world;
        // A mesh with its own lights never queries the camera. Otherwise the sorted list is looked
        // up at the mesh's world position.
        if (m_lights.size() == 0) nearestLights = &camera->getLightsSortedByDistance(world.translation());
        if (boneCount > 0) {
          // Sized for every bone before filling, so the palette pointers taken later refer to
          // filled matrices for this call.
          temp.matrices.resize(boneCount);
          getBoneMatrix4x3Array(camera, temp.matrices.data(), boneCount);
        }
      }
      if (!n3d) {
        shader->setVector(gr::Shader::CAMERAP, cameraPosition);
        shader->setMatrix(gr::Shader::TOTALTM, totalTm);
        shader->setMatrix(gr::Shader::VIEWTMINV, viewTmInverse);
        shader->setMatrix(gr::Shader::VIEWPROJTM, camera->viewProjectionTransform());
      }

      setLightSlots(shader, camera, nearestLights);

      // Set by name rather than by a parameter id, it carries the primitive's position scale and
      // bias.
      shader->setVector("SCALEBIAS", primitive->vertexPositionScaleBias());
      shader->setMatrix(gr::Shader::WORLDTM, worldTm);
      shader->setMatrix(gr::Shader::VIEWTM, viewTm);
      shader->setFloat(gr::Shader::TIME, context->time());

      // i appears in the error raised when a primitive names a bone that the mesh lacks.
      if (boneCount > 0) setUsedBoneMatrices(shader, primitive, i, temp);
    });
  }
}

}  // namespace hgr
