#include <hgr/ViewFrustum.h>

#include <cmath>

namespace hgr {

namespace {

/// The six plane indices in test order: the cull plane first, then the others ascending, plane 0 taking the
/// cull plane's place. A cull plane outside 0..5 becomes 0.
void boxTestOrder(int& cullPlane, int* order) {
  if (cullPlane < 0 || cullPlane >= ViewFrustum::PLANE_COUNT) cullPlane = 0;
  for (int i = 0; i < ViewFrustum::PLANE_COUNT; ++i) order[i] = i;
  order[0] = cullPlane;
  order[cullPlane] = 0;
}

/// n.p + d of the plane.
float distance(const math::float4& plane, const math::float3& p) { return math::dot(plane.xyz(), p) + plane.w; }

}  // namespace

ViewFrustum::ViewFrustum()
    : m_aspect(1.33f), m_front(1.f), m_back(10000.f), m_fov(getVerticalFov(1.57f, 10000.f, 1.33f)), m_vertical(1) {}

void ViewFrustum::setHorizontalFov(float fov) {
  m_fov = fov;
  m_vertical = 0;
}

void ViewFrustum::setVerticalFov(float fov) {
  m_fov = fov;
  m_vertical = 1;
}

float ViewFrustum::horizontalFov() const { return m_vertical ? getHorizontalFov(m_fov, m_front, m_aspect) : m_fov; }

float ViewFrustum::verticalFov() const { return m_vertical ? m_fov : getVerticalFov(m_fov, m_front, m_aspect); }

// Both conversions go through the half width of the view at the near plane, which the front distance scales
// out again; they are written without it, so that a front distance of 0 gives the same angle and no 0/0.
float ViewFrustum::getHorizontalFov(float verticalFov, float, float aspect) {
  return 2.f * std::atan(std::fabs(std::tan(verticalFov * .5f)) * aspect);
}

float ViewFrustum::getVerticalFov(float horizontalFov, float, float aspect) {
  return 2.f * std::atan(std::fabs(std::tan(horizontalFov * .5f)) / aspect);
}

void ViewFrustum::getViewDimensions(float* width, float* height, float* depth) const {
  const float w = 2.f * m_front * std::fabs(std::tan(horizontalFov() * .5f));
  if (width) *width = w;
  if (height) *height = (1.f / m_aspect) * w;
  if (depth) *depth = m_front;
}

void ViewFrustum::getPlanes(const math::float3x4& w, math::float4* planes) const {
  const float h = horizontalFov() * .5f;
  const float v = verticalFov() * .5f;
  const float ch = std::cos(h), sh = std::sin(h);
  const float cv = std::cos(v), sv = std::sin(v);
  const math::float3 p = w.translation();
  const math::float3 z(w.m[0][2], w.m[1][2], w.m[2][2]);
  planes[PLANE_LEFT].setPlane(w.rotate(math::float3(-ch, 0.f, -sh)), p);
  planes[PLANE_RIGHT].setPlane(w.rotate(math::float3(ch, 0.f, -sh)), p);
  planes[PLANE_NEAR].setPlane(-z, p + z * m_front);
  planes[PLANE_FAR].setPlane(z, p + z * m_back);
  planes[PLANE_TOP].setPlane(w.rotate(math::float3(0.f, cv, -sv)), p);
  planes[PLANE_BOTTOM].setPlane(w.rotate(math::float3(0.f, -cv, -sv)), p);
}

int ViewFrustum::testAABox(const math::float3& min, const math::float3& max, const math::float4* planes,
                           int& cullPlane) {
  int order[PLANE_COUNT];
  boxTestOrder(cullPlane, order);
  const math::float3 c = (min + max) * .5f;
  const math::float3 e = (max - min) * .5f;
  for (int index : order) {
    const math::float4& plane = planes[index];
    // The corner farthest against the normal: if even it is outside, the whole box is.
    const math::float3 q(plane.x >= 0.f ? c.x - e.x : c.x + e.x, plane.y >= 0.f ? c.y - e.y : c.y + e.y,
                         plane.z >= 0.f ? c.z - e.z : c.z + e.z);
    if (distance(plane, q) > 0.f) {
      cullPlane = index;
      return 0;
    }
  }
  return 1;
}

int ViewFrustum::testOBox(const math::float3x4& w, const math::float3& min, const math::float3& max,
                          const math::float4* planes, int& cullPlane) {
  int order[PLANE_COUNT];
  boxTestOrder(cullPlane, order);
  const math::float3 c = (min + max) * .5f;
  const math::float3 e = (max - min) * .5f;
  // The box's half axes and centre in world space: W times the transform that maps [-1, 1]^3 onto the box.
  const math::float3 a0 = math::float3(w.m[0][0], w.m[1][0], w.m[2][0]) * e.x;
  const math::float3 a1 = math::float3(w.m[0][1], w.m[1][1], w.m[2][1]) * e.y;
  const math::float3 a2 = math::float3(w.m[0][2], w.m[1][2], w.m[2][2]) * e.z;
  const math::float3 t = w.transform(c);
  for (int index : order) {
    const math::float4& plane = planes[index];
    const math::float3& n = plane.xyz();
    math::float3 q = t;
    q = math::dot(n, a0) >= 0.f ? q - a0 : q + a0;
    q = math::dot(n, a1) >= 0.f ? q - a1 : q + a1;
    q = math::dot(n, a2) >= 0.f ? q - a2 : q + a2;
    if (distance(plane, q) > 0.f) {
      cullPlane = index;
      return 0;
    }
  }
  return 1;
}

int ViewFrustum::testSphere(const math::float3x4& w, float radius, const math::float4* planes, int& cullPlane) {
  if (cullPlane < 0 || cullPlane >= PLANE_COUNT) cullPlane = 0;
  float largest = 0.f;
  bool scaled = false;
  for (int c = 0; c < 3; ++c) {
    const float s = w.m[0][c] * w.m[0][c] + w.m[1][c] * w.m[1][c] + w.m[2][c] * w.m[2][c];
    if (std::fabs(s - 1.f) > 1e-5f) scaled = true;
    if (s > largest) largest = s;
  }
  if (scaled) radius *= std::sqrt(largest);
  const math::float3 centre = w.translation();
  // The planes from the cull plane on, wrapping around.
  for (int i = 0; i < PLANE_COUNT; ++i) {
    const int index = (cullPlane + i) % PLANE_COUNT;
    if (distance(planes[index], centre) > radius) {
      cullPlane = index;
      return 0;
    }
  }
  return 1;
}

}  // namespace hgr
