#pragma once
// The node from which a scene is drawn. Each pass the camera caches the world transform of every node of its
// tree in one array (each node's transform-cache slot indexes it), sets the projection on the graphics
// context, culls the visuals against its view frustum, sorts the survivors by depth and calls their render
// once per render priority: front to back for even priorities, back to front for odd ones (blended geometry).
// Visuals read the camera's cached matrices, its scratch buffers and its current lights while they draw.
//
// A frame is either render(gr::Context*), which runs every step, or the render pipes' set-up followed by the
// priority-window render. The working arrays keep their storage between passes, so a scene of stable size
// renders without allocating after its first frames.

#include <hgr/LightSorter.h>
#include <hgr/Node.h>
#include <hgr/ViewFrustum.h>
#include <lang/Array.h>
#include <math/float3x4.h>
#include <math/float4x4.h>

namespace gr {
class Context;
class Shader;
}  // namespace gr

namespace hgr {

class Light;
class Visual;

class Camera : public Node {
 public:
  /// How the projection is set on the context.
  enum ProjectionType {
    /// From the frustum's field of view, distances and aspect.
    PROJECTION_PERSPECTIVE = 0,
    /// The identity; nothing is culled.
    PROJECTION_ORTHOGRAPHIC = 1,
    /// The matrix given to setCustomProjection.
    PROJECTION_CUSTOM = 2
  };

  /// Counters of the last culling pass.
  struct Statistics {
    /// Enabled visuals looked at.
    int visualsProcessed = 0;
    /// Visuals that passed the frustum test.
    int visualsRendered = 0;
    /// Sets both counters to 0.
    void reset() { visualsProcessed = visualsRendered = 0; }
  };

  /// Scratch space for skinned meshes while they draw; overwritten by the next mesh.
  struct TempBuffers {
    /// Bone matrices of the mesh being drawn.
    lang::Array<math::float4x4> matrices;
    /// Pointers into matrices, one per bone a primitive uses.
    lang::Array<math::float4x4*> matrixPointers;
  };

  /// A perspective camera with the frustum's defaults and identity transforms.
  Camera();
  /// Copies the node part (children cloned), the frustum, the transforms, the custom projection and the
  /// projection type; the frame data start empty.
  Camera(const Camera& other);
  ~Camera() override;

  /// A new camera copied from this one.
  Node* clone() const override;

  // Projection and frustum.

  /// Perspective projection from the frustum (the default).
  void setPerspectiveProjection() { m_projectionType = PROJECTION_PERSPECTIVE; }
  /// The identity projection; orthographic cameras cull nothing.
  void setOrthographicProjection() { m_projectionType = PROJECTION_ORTHOGRAPHIC; }
  /// Uses the given projection matrix from now on.
  void setCustomProjection(const math::float4x4& projection);
  /// The projection type.
  ProjectionType projectionType() const { return m_projectionType; }
  /// The matrix of the custom projection.
  const math::float4x4& customProjection() const { return m_customProjection; }
  /// Sets the horizontal field of view in radians.
  void setHorizontalFov(float fov) { m_frustum.setHorizontalFov(fov); }
  /// Sets the vertical field of view in radians.
  void setVerticalFov(float fov) { m_frustum.setVerticalFov(fov); }
  /// Replaces the stored field of view in radians, keeping its kind (vertical or horizontal).
  void setFov(float fov) { m_frustum.setFov(fov); }
  /// Sets the near distance.
  void setFront(float front) { m_frustum.setFront(front); }
  /// Sets the far distance.
  void setBack(float back) { m_frustum.setBack(back); }
  /// The horizontal field of view in radians.
  float horizontalFov() const { return m_frustum.horizontalFov(); }
  /// The vertical field of view in radians.
  float verticalFov() const { return m_frustum.verticalFov(); }
  /// The near distance.
  float front() const { return m_frustum.front(); }
  /// The far distance.
  float back() const { return m_frustum.back(); }
  /// The view frustum.
  const ViewFrustum& frustum() const { return m_frustum; }
  /// Negates the local X axis (the first column of the transform); twice restores the transform exactly.
  void mirrorXAxis();
  /// The inverse of worldTransform(), computed afresh from the parent chain.
  math::float3x4 viewTransform() const;

  // The frame steps.

  /// Caches the world transform of every node of the list, parents before children, writing each node's
  /// transform-cache slot; stores the camera's world, view and view-projection transforms and sets the
  /// projection on the context. Any number of nodes is handled.
  void cacheTransforms(gr::Context* context, const lang::Array<Node*>& nodes);
  /// Writes to visuals the enabled visuals of the (cached) node list that pass the frustum test, nearest
  /// first, and counts them in the statistics.
  void cullVisuals(const lang::Array<Node*>& nodes, lang::Array<Visual*>& visuals);
  /// Draws, for each priority of the list within minPriority..maxPriority in list order, every visual with
  /// that priority: last to first for odd priorities, first to last for even ones. Light queries are answered
  /// from lights meanwhile.
  void render(gr::Context* context, int minPriority, int maxPriority, const lang::Array<Visual*>& visuals,
              const lang::Array<int>& priorities, LightSorter* lights);
  /// A whole frame of the camera's tree: nodes, lights, transforms, culling, shaders and priorities, and the
  /// priorities -100 to 100 drawn.
  void render(gr::Context* context);

  // What visuals read while they draw.

  /// The up to eight enabled lights nearest to the world position, nearest first, while the camera renders;
  /// an empty list at any other time.
  const lang::Array<Light*>& getLightsSortedByDistance(const math::float3& position) const;
  /// The node's world transform of the last cacheTransforms; computed from its parent chain when the node
  /// was not in that pass.
  math::float3x4 cachedTransformOf(const Node* node) const;
  /// The camera's world transform as of the last cacheTransforms.
  const math::float3x4& cachedWorldTransform() const { return m_worldTransform; }
  /// The inverse of cachedWorldTransform().
  const math::float3x4& cachedViewTransform() const { return m_viewTransform; }
  /// The context's projection times the view transform, as of the last cacheTransforms.
  const math::float4x4& viewProjectionTransform() const { return m_viewProjectionTransform; }
  /// The world transforms of the last cacheTransforms, indexed by transform-cache slot.
  const lang::Array<math::float3x4>& transformCache() const { return m_transformCache; }
  /// Scratch space for skinned meshes.
  TempBuffers& tempBuffers() { return m_tempBuffers; }
  /// The counters of the last culling pass.
  const Statistics& statistics() const { return m_statistics; }

  // The lists of the last render(gr::Context*).

  /// Every node of the camera's tree, from its root in walk order.
  const lang::Array<Node*>& nodes() const { return m_nodes; }
  /// The visible visuals, nearest first.
  const lang::Array<Visual*>& visuals() const { return m_visuals; }
  /// The distinct shaders of the visible visuals.
  const lang::Array<gr::Shader*>& shaders() const { return m_shaders; }
  /// The distinct priorities of those shaders, highest first.
  const lang::Array<int>& priorities() const { return m_priorities; }

 private:
  struct VisualSorter {
    Visual* visual;
    float key;
  };

  Statistics m_statistics;
  ViewFrustum m_frustum;
  math::float3x4 m_worldTransform;
  math::float3x4 m_viewTransform;
  math::float4x4 m_customProjection;
  math::float4x4 m_viewProjectionTransform;
  TempBuffers m_tempBuffers;
  lang::Array<math::float3x4> m_transformCache;
  // The node of each cache entry, so that a slot left by another pass is never taken for this one's.
  lang::Array<const Node*> m_cachedNodes;
  lang::Array<Node*> m_nodes;
  lang::Array<Visual*> m_visuals;
  lang::Array<gr::Shader*> m_shaders;
  lang::Array<int> m_priorities;
  LightSorter m_lightSorter;
  LightSorter* m_currentLightSorter;
  lang::Array<VisualSorter> m_visualSorter;
  ProjectionType m_projectionType;
  lang::Array<Light*> m_noLights;

  /// The index of the node's entry in the transform cache, or -1.
  int cacheIndex(const Node* node) const;
};

}  // namespace hgr
