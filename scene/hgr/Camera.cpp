/*
 * Carries out a camera's frame: render(gr::Context*) scales the field of view by the context's
 * scale and bias, mirrors the X axis on N3D, and collects the nodes and lights. It then calls
 * cacheTransforms, cullVisuals and the priority render in that order. cullVisuals reads the world
 * and view transforms and the transform cache that cacheTransforms just wrote, so it must follow
 * it. Small scope objects undo the temporary field of view, the mirroring and the current light
 * sorter when the frame leaves, also when a step throws.
 */
#include <gr/Context.h>
#include <hgr/Camera.h>
#include <hgr/PipeSetup.h>
#include <hgr/Visual.h>
#include <math/float2.h>

#include <algorithm>
#include <cmath>

namespace hgr {

namespace {

/// Puts back a camera's stored field of view when a frame step leaves.
struct FovRestore {
  Camera* camera;
  float fov;
  // Runs on every exit from the enclosing scope, so the unscaled field of view comes back even
  // when a later frame step throws.
  ~FovRestore() { camera->setFov(fov); }
};

}  // namespace

Camera::Camera()
    : m_worldTransform(1.f),
      m_viewTransform(1.f),
      m_customProjection(1.f),
      m_viewProjectionTransform(1.f),
      m_currentLightSorter(nullptr),
      m_projectionType(PROJECTION_PERSPECTIVE) {
  setClassId(CAMERA_CLASS);
}

// The current light sorter starts null because the copy is not rendering, so its light queries
// return the empty list.
Camera::Camera(const Camera& other)
    : Node(other),
      m_frustum(other.m_frustum),
      m_worldTransform(other.m_worldTransform),
      m_viewTransform(other.m_viewTransform),
      m_customProjection(other.m_customProjection),
      m_viewProjectionTransform(other.m_viewProjectionTransform),
      m_currentLightSorter(nullptr),
      m_projectionType(other.m_projectionType) {
  setClassId(CAMERA_CLASS);
}

Camera::~Camera() {}

Node* Camera::clone() const { return new Camera(*this); }

void Camera::setCustomProjection(const math::float4x4& projection) {
  m_customProjection = projection;
  m_projectionType = PROJECTION_CUSTOM;
}

void Camera::mirrorXAxis() {
  math::float3x4 t = transform();
  // Only column 0 of the three rows (the X axis) is negated; the translation in column 3 stays.
  for (int r = 0; r < 3; ++r) t.m[r][0] = -t.m[r][0];
  setTransform(t);
}

math::float3x4 Camera::viewTransform() const { return worldTransform().inverse(); }

int Camera::cacheIndex(const Node* node) const {
  const int slot = node->transformCacheSlot();
  // A slot only counts when this pass stored this very node there. A node left with slot 5 from an
  // earlier pass while the cache holds 3 entries gives -1.
  return slot >= 0 && slot < m_cachedNodes.size() && m_cachedNodes[slot] == node ? slot : -1;
}

math::float3x4 Camera::cachedTransformOf(const Node* node) const {
  const int slot = cacheIndex(node);
  return slot >= 0 ? m_transformCache[slot] : node->worldTransform();
}

void Camera::cacheTransforms(gr::Context* context, const lang::Array<Node*>& nodes) {
  m_transformCache.clear();
  m_cachedNodes.clear();
  for (Node* node : nodes) {
    const Node* parent = node->parent();
    math::float3x4 world = node->transform();
    if (parent) {
      // A parent of this pass comes first in the list; one outside it is computed from its own chain.
      const int slot = cacheIndex(parent);
      // This finds the parent's cached world only when the parent came earlier in the list;
      // otherwise worldTransform() walks its chain.
      world = (slot >= 0 ? m_transformCache[slot] : parent->worldTransform()) * world;
    }
    // The slot is the index the next add gives, so it equals m_transformCache.size() before
    // adding.
    node->setTransformCacheSlot(m_transformCache.size());
    m_transformCache.add(world);
    m_cachedNodes.add(node);
  }
  // The custom transform is applied after the loop. Applied inside it, a child would pick up its
  // parent's already-transformed world and get the custom transform twice.
  if (context->customModelTransformEnabled()) {
    const math::float3x4& custom = context->customModelTransform();
    for (math::float3x4& world : m_transformCache) world = custom * world;
  }

  m_frustum.setAspect(context->aspect());
  // Taken from the node chain, not the cache, so the custom model transform does not move the
  // camera; it does include any mirroring done before this call.
  m_worldTransform = worldTransform();
  m_viewTransform = m_worldTransform.inverse();
  switch (m_projectionType) {
    case PROJECTION_PERSPECTIVE:
      context->setPerspectiveProjection(horizontalFov(), front(), back(), m_frustum.aspect());
      break;
    case PROJECTION_ORTHOGRAPHIC:
      context->setOrthographicProjection();
      break;
    case PROJECTION_CUSTOM:
      context->setProjection(m_customProjection);
      break;
  }
  // On N3D the view-projection is not rewritten and keeps its previous value.
  if (context->platform() != gr::Context::PLATFORM_N3D)
    m_viewProjectionTransform = context->projectionTransform() * m_viewTransform;
}

void Camera::cullVisuals(const lang::Array<Node*>& nodes, lang::Array<Visual*>& visuals) {
  math::float4 planes[ViewFrustum::PLANE_COUNT];
  m_frustum.getPlanes(m_worldTransform, planes);
  m_visualSorter.clear();
  visuals.clear();
  m_statistics.reset();

  const math::float3x4& v = m_viewTransform;
  for (Node* node : nodes) {
    if (!node->enabled() || !node->isVisualClass()) continue;
    Visual* visual = static_cast<Visual*>(node);
    ++m_statistics.visualsProcessed;
    const math::float3x4 world = cachedTransformOf(visual);
    // Orthographic cameras and visuals with the maximum bound skip the test and always count as
    // visible.
    if (m_projectionType != PROJECTION_ORTHOGRAPHIC && visual->boundRadius() != Visual::MAX_BOUND) {
      // The visual's stored plane goes into the test, and the test's value is stored back for the
      // next pass.
      int cullPlane = visual->cullPlane();
      const int visible =
          visual->isBoundBoxWorld()
              ? ViewFrustum::testAABox(visual->boundBoxMin(), visual->boundBoxMax(), planes, cullPlane)
              : ViewFrustum::testOBox(world, visual->boundBoxMin(), visual->boundBoxMax(), planes, cullPlane);
      visual->setCullPlane(cullPlane);
      if (!visible) continue;
    }
    ++m_statistics.visualsRendered;
    const math::float3 t = world.translation();
    // The key is the view-space z of the visual's origin, the third row of the view transform
    // applied to (t, 1). With row (0, 0, 1, -5) and t = (0, 0, 2), the key is -3.
    m_visualSorter.add({visual, v.m[2][0] * t.x + v.m[2][1] * t.y + v.m[2][2] * t.z + v.m[2][3]});
  }

  // Nearest first. A depth that is not a number sorts last, keeping the order strict.
  std::sort(m_visualSorter.begin(), m_visualSorter.end(), [](const VisualSorter& a, const VisualSorter& b) {
    const float ka = std::isnan(a.key) ? INFINITY : a.key;
    const float kb = std::isnan(b.key) ? INFINITY : b.key;
    return ka < kb;
  });
  for (const VisualSorter& entry : m_visualSorter) visuals.add(entry.visual);
}

void Camera::render(gr::Context* context, int minPriority, int maxPriority, const lang::Array<Visual*>& visuals,
                    const lang::Array<int>& priorities, LightSorter* lights) {
  // Clears the current sorter on any exit, so getLightsSortedByDistance answers with the empty
  // list outside render.
  struct CurrentLights {
    LightSorter*& current;
    ~CurrentLights() { current = nullptr; }
  } scope{m_currentLightSorter};
  m_currentLightSorter = lights;

  const int count = visuals.size();
  for (int p : priorities) {
    if (p < minPriority || p > maxPriority) continue;
    // Odd priorities walk the nearest-first list backwards, so they draw far to near.
    if (p & 1) {
      for (int i = count - 1; i >= 0; --i) visuals[i]->render(context, this, p);
    } else {
      for (int i = 0; i < count; ++i) visuals[i]->render(context, this, p);
    }
  }
}

void Camera::render(gr::Context* context) {
  // Captures the field of view before it is scaled; the destructor writes it back.
  const FovRestore restore{this, m_frustum.fov()};
  const math::float2& scaleBias = context->getFovScaleBias();
  // With a field of view of 1.0, a scale of 1.2 and a bias of 0.1, this frame uses 1.3.
  setFov(restore.fov * scaleBias.x + scaleBias.y);

  const bool mirror = context->platform() == gr::Context::PLATFORM_N3D;
  struct Mirror {
    Camera* camera;
    ~Mirror() {
      if (camera) camera->mirrorXAxis();
    }
  } unmirror{nullptr};
  if (mirror) {
    mirrorXAxis();
    unmirror.camera = this;
  }

  // Mirroring comes before cacheTransforms, so the cached camera transforms of this frame are the
  // mirrored ones.
  PipeSetup::getNodes(this, m_nodes);
  PipeSetup::getLights(m_nodes, m_lightSorter);
  cacheTransforms(context, m_nodes);
  cullVisuals(m_nodes, m_visuals);
  PipeSetup::getShaders(m_visuals, m_shaders);
  PipeSetup::getPriorities(m_shaders, m_priorities);
  render(context, -100, 100, m_visuals, m_priorities, &m_lightSorter);
}

const lang::Array<Light*>& Camera::getLightsSortedByDistance(const math::float3& position) const {
  if (!m_currentLightSorter) return m_noLights;
  // Returns at most 8 lights.
  return m_currentLightSorter->getLightsByDistance(position, 8);
}

}  // namespace hgr
