#include <math/float4.h>

#include <cfloat>

namespace math {

namespace {
bool inRange(float v) { return v >= -FLT_MAX && v <= FLT_MAX; }
}  // namespace

bool float4::finite() const { return inRange(x) && inRange(y) && inRange(z) && inRange(w); }

void float4::setPlane(const float3& n, const float3& p) { *this = float4(n, -dot(n, p)); }

float4 normalize0(const float4& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
  const float scale = len >= FLT_MIN ? 1.f / len : 0.f;
  return float4(v.x * scale, v.y * scale, v.z * scale, v.w * scale);
}

}  // namespace math
