/*
 * The out-of-line float3 helpers: the finiteness test, the quaternion-based rotation,
 * normalisation with a zero fallback, and text formatting.
 */
#include <math/float3.h>

#include <cfloat>
#include <cstdio>

namespace math {

namespace {
bool inRange(float v) { return v >= -FLT_MAX && v <= FLT_MAX; }
}  // namespace

bool float3::finite() const { return inRange(x) && inRange(y) && inRange(z); }

// Builds the unit quaternion (n*sin(h), cos(h)) with h as half the angle, then applies its
// rotation matrix written out inline. With the axis (0, 0, 1) and the angle pi/2, qz = qw =
// sin(pi/4), and (1, 0, 0) maps to (1 - 2*qz^2, 2*qw*qz, 0) = (0, 1, 0).
float3 float3::rotate(const float3& axis, float angle) const {
  const float3 n = axis * (1.f / length(axis));
  const float h = angle * .5f;
  const float s = std::sin(h);
  const float qx = s * n.x, qy = s * n.y, qz = s * n.z, qw = std::cos(h);
  const float3& v = *this;
  return float3(
      (1.f - 2.f * (qy * qy + qz * qz)) * v.x + 2.f * (qx * qy - qw * qz) * v.y + 2.f * (qx * qz + qw * qy) * v.z,
      2.f * (qx * qy + qw * qz) * v.x + (1.f - 2.f * (qx * qx + qz * qz)) * v.y + 2.f * (qy * qz - qw * qx) * v.z,
      2.f * (qx * qz - qw * qy) * v.x + 2.f * (qy * qz + qw * qx) * v.y + (1.f - 2.f * (qx * qx + qy * qy)) * v.z);
}

float3 normalize0(const float3& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // This is the same zero fallback as the float2 form, so a tiny or zero v gives (0, 0, 0) rather
  // than NaNs.
  const float scale = len >= FLT_MIN ? 1.f / len : 0.f;
  return float3(v.x * scale, v.y * scale, v.z * scale);
}

lang::String toString(const float3& v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
  return lang::String(buf);
}

}  // namespace math
