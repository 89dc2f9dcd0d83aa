#include <hgr/Camera.h>
#include <hgr/ParticleSystem.h>
#include <hgr/Scene.h>
#include <hgr/TransformAnimationSet.h>
#include <hgr/UserPropertySet.h>
#include <hgr/Visual.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Float.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <math/float3x4.h>

namespace hgr {

Scene::Scene() : m_fogColor(1.f, 1.f, 1.f), m_fogStart(0.f), m_fogEnd(1000.f), m_fogType(FOG_NONE) {
  setClassId(SCENE_CLASS);
}

Scene::Scene(const Scene& other)
    : Node(other),
      m_transformAnimations(other.m_transformAnimations),
      m_userProperties(other.m_userProperties),
      m_fogColor(other.m_fogColor),
      m_fogStart(other.m_fogStart),
      m_fogEnd(other.m_fogEnd),
      m_fogType(other.m_fogType) {
  setClassId(SCENE_CLASS);
}

Scene::~Scene() {
  m_userProperties = nullptr;
  m_transformAnimations = nullptr;
}

Node* Scene::clone() const { return new Scene(*this); }

void Scene::setTransformAnimations(TransformAnimationSet* animations) { m_transformAnimations = animations; }

void Scene::setUserProperties(UserPropertySet* properties) { m_userProperties = properties; }

void Scene::setFog(FogType type, float start, float end, const math::float3& color) {
  m_fogType = type;
  m_fogStart = start;
  m_fogEnd = end;
  m_fogColor = color;
}

Camera* Scene::camera() {
  for (Node* node = this; node; node = node->next(this))
    if (node->classId() == CAMERA_CLASS) return static_cast<Camera*>(node);
  Camera* camera = new Camera;
  camera->linkTo(this);
  return camera;
}

void Scene::getBoundBox(math::float3* min, math::float3* max) const {
  const math::float3x4 sceneInverse = worldTransform().inverse();
  const float M = lang::Float::MAX_VALUE;
  math::float3 low(M, M, M), high(-M, -M, -M);
  for (const Node* node = this; node; node = node->next(this)) {
    const NodeClassId id = node->classId();
    if (id != LINES_CLASS && id != MESH_CLASS && id != VISUAL_CLASS && id != PARTICLESYSTEM_CLASS) continue;
    const Visual* visual = static_cast<const Visual*>(node);
    if (visual->isBoundBoxWorld() || visual->boundRadius() == Visual::MAX_BOUND) continue;
    const math::float3x4 toScene = sceneInverse * visual->worldTransform();
    const math::float3& a = visual->boundBoxMin();
    const math::float3& b = visual->boundBoxMax();
    for (int corner = 0; corner < 8; ++corner) {
      const math::float3 p =
          toScene.transform(math::float3(corner & 1 ? b.x : a.x, corner & 2 ? b.y : a.y, corner & 4 ? b.z : a.z));
      for (int axis = 0; axis < 3; ++axis) {
        if (p[axis] < low[axis]) low[axis] = p[axis];
        if (p[axis] > high[axis]) high[axis] = p[axis];
      }
    }
  }
  if (high.x < low.x) low = high = math::float3(0.f, 0.f, 0.f);
  *min = low;
  *max = high;
}

void Scene::removeLightsAndCameras() {
  for (Node* node = this; node;) {
    // A leaf's successor is outside it, so it stays valid when the leaf goes.
    Node* following = node->next(this);
    const NodeClassId id = node->classId();
    if ((id == LIGHT_CLASS || id == CAMERA_CLASS) && !node->firstChild()) node->unlink();
    node = following;
  }
}

void Scene::applyAnimations(float time, float dt) {
  if (m_transformAnimations) {
    const TransformAnimationSet& animations = *m_transformAnimations;
    math::float3x4 transform;
    for (Node* node = this; node; node = node->next(this)) {
      const lang::Ptr<TransformAnimation>& animation = animations.get(node->name());
      if (!animation) continue;
      animation->eval(time, &transform);
      node->setTransform(transform);
    }
  }
  // Particles are born at their system's world transform: every node is posed first.
  for (Node* node = this; node; node = node->next(this))
    if (node->classId() == PARTICLESYSTEM_CLASS) static_cast<ParticleSystem*>(node)->update(dt);
}

void Scene::merge(Scene* other) {
  if (!other) return;
  if (other == this || hasParent(other))
    lang::throwError(lang::Exception(
        lang::Format("Cannot merge scene \"{0}\" into \"{1}\", which lies in its own tree.", other->name(), name())));

  for (lang::Ptr<Node> child = other->firstChild(); child;) {
    lang::Ptr<Node> following = child->nextSibling();
    child->unlink();
    child->linkTo(this);
    child = following;
  }

  TransformAnimationSet* theirs = other->m_transformAnimations;
  if (!theirs || theirs == m_transformAnimations) return;
  if (!m_transformAnimations) {
    m_transformAnimations = theirs;
    return;
  }
  TransformAnimationSet& mine = *m_transformAnimations;
  for (TransformAnimationSet::Iterator entry = theirs->begin(); entry != theirs->end(); ++entry)
    mine[entry.key()] = entry.value();
}

void Scene::printHierarchy() const {
  Node::printHierarchy();
  if (!m_userProperties) return;
  lang::Debug::printf("---------------------------------------------------------\n");
  for (const Node* node = this; node; node = node->next(this)) {
    lang::Debug::printf("%s:\n", node->name().c_str());
    lang::Debug::printf("  %s\n", m_userProperties->get(node->name()).c_str());
  }
}

}  // namespace hgr
