/*
 * The out-of-line float4 helpers: the finiteness test, plane construction, normalisation over all
 * four components, and text formatting.
 */
#include <math/float4.h>

#include <cfloat>
#include <cstdio>

namespace math {

namespace {
bool inRange(float v) { return v >= -FLT_MAX && v <= FLT_MAX; }
}  // namespace

bool float4::finite() const { return inRange(x) && inRange(y) && inRange(z) && inRange(w); }

// d = -n.p makes n.p + d zero at p; n = (0, 0, 1) with p = (0, 0, 3) gives (0, 0, 1, -3).
void float4::setPlane(const float3& n, const float3& p) { *this = float4(n, -dot(n, p)); }

float4 normalize0(const float4& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
  const float scale = len >= FLT_MIN ? 1.f / len : 0.f;
  // The length includes w, so a plane normalised here is divided by the length of all four
  // components, not by |n|.
  return float4(v.x * scale, v.y * scale, v.z * scale, v.w * scale);
}

lang::String toString(const float4& v) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g, %g)", v.x, v.y, v.z, v.w);
  return lang::String(buf);
}

}  // namespace math
