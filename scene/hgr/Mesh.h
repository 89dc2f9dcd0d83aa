#pragma once
// The visual for triangle geometry: a list of primitives, each drawn with the shader it carries, optionally
// skinned by bones (nodes of the same scene), lit by the camera's nearest lights or by lights of its own, and
// optionally turned to face the camera (billboard).
//
// Bone numbers index the mesh's bone list. A primitive's vertex bone index k stands for the bone number
// usedBoneArray()[k] of that primitive, so one primitive addresses at most 256 bones; render() refuses a
// used-bone entry that names no bone of the mesh.
//
// Effect parameters set per primitive, by gr::Shader::ParamType: CAMERAP, TOTALTM, VIEWTMINV, VIEWPROJTM
// (not on platform "n3d"), WORLDTM, VIEWTM, TIME, LIGHTP0..7 and LIGHTC0..7, BONEWORLDTM for skinned meshes,
// and "SCALEBIAS" by name. Light slot j holds (position, 1) and (colour, 1) of the j-th light of the list; a
// slot without an enabled light gets position (0, 0, 0, 1) and colour (0, 0, 0, 0), so a light of another
// mesh never lingers in a shared effect.

#include <hgr/Camera.h>
#include <hgr/Visual.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <math/float3x4.h>

namespace gr {
class Primitive;
}  // namespace gr

namespace math {
class float4x4;
}  // namespace math

namespace hgr {

class Light;

class Mesh : public Visual {
 public:
  /// The most lights passed to an effect.
  static constexpr int MAX_LIGHTS = 8;

  /// One bone of the skeleton.
  struct Bone {
    /// The inverse of the bone's world transform in the rest pose: maps mesh vertices into the bone's space.
    math::float3x4 inverseRestTransform;
    /// The node that moves the bone; not owned, it must outlive the mesh's drawing. A copied tree's meshes
    /// name the copies of the bone nodes inside it.
    Node* node = nullptr;
  };

  /// No primitives, lights or bones; not a billboard; class MESH_CLASS.
  Mesh();
  /// Copies the visual part (children cloned), shares the primitives and lights, copies the bone records
  /// and the billboard flag. Bones that are the mesh or lie below it name their copies; others name the same
  /// nodes (until the copy of a whole tree points those inside it at their copies).
  Mesh(const Mesh& other);
  ~Mesh() override;

  /// A new mesh copied from this one.
  Node* clone() const override;

  /// Appends a primitive (not null), taking a reference; primitives draw in this order.
  void addPrimitive(gr::Primitive* primitive);
  /// Removes the primitive at index 0 .. primitives() - 1; later ones move down. Throws lang::Exception for
  /// another index.
  void removePrimitive(int index);
  /// Removes every primitive.
  void removePrimitives();
  /// The number of primitives.
  int primitives() const { return m_primitives.size(); }
  /// The primitive at index 0 .. primitives() - 1.
  gr::Primitive* getPrimitive(int index) const { return m_primitives[index]; }

  /// Appends a light (not null) of the mesh's own, taking a reference. A mesh with lights of its own never
  /// uses the camera's.
  void addLight(Light* light);
  /// Removes the light at index 0 .. lights() - 1; throws lang::Exception for another index.
  void removeLight(int index);
  /// Removes every light of the mesh's own.
  void removeLights();
  /// The number of lights of the mesh's own.
  int lights() const { return m_lights.size(); }
  /// The light at index 0 .. lights() - 1.
  Light* getLight(int index) const { return m_lights[index]; }

  /// Appends a bone moved by node, with the inverse of the node's world transform in the rest pose.
  void addBone(Node* node, const math::float3x4& inverseRestTransform);
  /// Removes the bone at index 0 .. bones() - 1; later bones' numbers drop by one. Throws lang::Exception for
  /// another index.
  void removeBone(int index);
  /// The number of bones.
  int bones() const { return m_bones.size(); }
  /// The node of bone 0 .. bones() - 1; throws lang::Exception for another index.
  Node* getBone(int index) const;
  /// The inverse rest transform of bone 0 .. bones() - 1; throws lang::Exception for another index.
  const math::float3x4& getBoneInverseRestTransform(int index) const;

  /// When set, the mesh is drawn turned to the camera's orientation, keeping its position and scale.
  void setBillBoard(bool billboard) { m_billboard = billboard; }
  /// True for a billboard.
  bool isBillBoard() const { return m_billboard; }

  /// Writes the skinning matrices of bones 0 .. count - 1 for the camera's cached transforms: each the
  /// bone node's world transform times its inverse rest transform, laid out as a 4-row, 3-column transform
  /// (rows 0 to 2 the product's columns with 0 appended, row 3 its translation with 0 appended). Throws
  /// lang::Exception when count exceeds bones().
  void getBoneMatrix4x3Array(Camera* camera, math::float4x4* out, int count) const;

  /// The box over the primitives' boxes and a radius about its centre that holds every primitive's sphere; a
  /// skinned primitive makes the box unbounded (the radius stays); no primitive gives a zero box and radius.
  void computeBound() override;
  /// Appends the shader of every primitive that has one, duplicates included.
  void getShaders(lang::Array<gr::Shader*>& shaders) override;
  /// Draws every primitive whose shader has the priority. Throws lang::Exception for a used-bone entry that
  /// names no bone of the mesh.
  void render(gr::Context* context, Camera* camera, int priority) override;

 protected:
  /// Bones whose nodes were copied with the tree name the copies.
  void remapClonedNodes(const CloneMap& copies) override;

 private:
  lang::Array<lang::Ptr<gr::Primitive>> m_primitives;
  lang::Array<lang::Ptr<Light>> m_lights;
  lang::Array<Bone> m_bones;
  bool m_billboard;

  void checkIndex(int index, int count, const char* what) const;
  /// Sets the eight light slots from the camera's nearest lights, or from the mesh's own when null.
  void setLightSlots(gr::Shader* shader, Camera* camera, const lang::Array<Light*>* nearestLights) const;
  /// Points the effect's bone matrices at those of the bones the primitive (number index) uses.
  void setUsedBoneMatrices(gr::Shader* shader, gr::Primitive* primitive, int index, Camera::TempBuffers& temp) const;
};

}  // namespace hgr
