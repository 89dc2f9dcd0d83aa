#pragma once
// A camera's viewing volume: field of view, aspect ratio, near and far distance. It converts between the
// horizontal and the vertical field of view, builds the six bounding planes in world space and tests boxes
// and spheres against them. The camera looks along its local +Z axis; every plane normal points out of the
// volume, so a point p lies outside plane (a, b, c, d) when a*p.x + b*p.y + c*p.z + d > 0.
//
// Each test remembers, per object, the plane that rejected it last (the object's cull plane, 0 to 5) and tries
// that plane first the next time: an object outside one plane in the last frame is most likely outside the
// same plane again.

#include <math/float3.h>
#include <math/float3x4.h>
#include <math/float4.h>

namespace hgr {

class ViewFrustum {
 public:
  /// Indices of the planes that getPlanes writes.
  enum PlaneIndex { PLANE_LEFT = 0, PLANE_RIGHT = 1, PLANE_NEAR = 2, PLANE_FAR = 3, PLANE_TOP = 4, PLANE_BOTTOM = 5 };
  /// The number of planes.
  static constexpr int PLANE_COUNT = 6;

  /// Aspect 1.33, front 1, back 10000, and the vertical field of view that matches a horizontal one of 1.57
  /// radians at that aspect (about 1.2886412), held as the vertical one.
  ViewFrustum();

  /// Stores a horizontal field of view in radians; the vertical one is derived from it from now on.
  void setHorizontalFov(float fov);
  /// Stores a vertical field of view in radians; the horizontal one is derived from it from now on.
  void setVerticalFov(float fov);
  /// Replaces the stored field of view in radians, keeping whether it is the vertical or the horizontal one.
  void setFov(float fov) { m_fov = fov; }
  /// Distance of the near plane; not validated.
  void setFront(float front) { m_front = front; }
  /// Distance of the far plane; not validated.
  void setBack(float back) { m_back = back; }
  /// Width divided by height of the view; the field of view set last keeps its value.
  void setAspect(float aspect) { m_aspect = aspect; }

  /// Horizontal field of view in radians, stored or derived.
  float horizontalFov() const;
  /// Vertical field of view in radians, stored or derived.
  float verticalFov() const;
  /// Distance of the near plane.
  float front() const { return m_front; }
  /// Distance of the far plane.
  float back() const { return m_back; }
  /// Width divided by height of the view.
  float aspect() const { return m_aspect; }
  /// The stored field of view: the vertical one when isVertical(), else the horizontal one.
  float fov() const { return m_fov; }
  /// True when the vertical field of view was set last.
  bool isVertical() const { return m_vertical != 0; }

  /// Writes the width and height of the view at the near plane and the near distance; any pointer may be null.
  void getViewDimensions(float* width, float* height, float* depth) const;
  /// Writes the six world-space planes (PlaneIndex order) for the camera-to-world transform.
  void getPlanes(const math::float3x4& cameraToWorld, math::float4* planes) const;

  /// The horizontal field of view for a vertical one at the given aspect. The front distance does not change
  /// the result; it is taken for the callers that pass it.
  static float getHorizontalFov(float verticalFov, float front, float aspect);
  /// The vertical field of view for a horizontal one at the given aspect (front: as getHorizontalFov).
  static float getVerticalFov(float horizontalFov, float front, float aspect);

  /// Tests the box given by its world-space corners. Returns 0 when the box lies wholly outside one plane
  /// (cullPlane is then set to that plane), 1 when it may be visible (cullPlane unchanged). A cullPlane outside
  /// 0 to 5 is taken as 0.
  static int testAABox(const math::float3& min, const math::float3& max, const math::float4* planes, int& cullPlane);
  /// As testAABox for the box given by local corners and its local-to-world transform.
  static int testOBox(const math::float3x4& localToWorld, const math::float3& min, const math::float3& max,
                      const math::float4* planes, int& cullPlane);
  /// As testAABox for the sphere of the given local radius around the transform's origin; a transform that
  /// scales widens the radius by its largest axis scale.
  static int testSphere(const math::float3x4& localToWorld, float radius, const math::float4* planes, int& cullPlane);

 private:
  float m_aspect;
  float m_front;
  float m_back;
  float m_fov;
  int m_vertical;
};

}  // namespace hgr
