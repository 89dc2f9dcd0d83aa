/*
 * The out-of-line float2 helpers: a finiteness test, normalisation that falls back to the zero
 * vector, and text formatting.
 */
#include <math/float2.h>

#include <cfloat>
#include <cstdio>

namespace math {

namespace {
// A NaN fails both comparisons and an infinity fails one, so both count as not finite.
bool inRange(float v) { return v >= -FLT_MAX && v <= FLT_MAX; }
}  // namespace

bool float2::finite() const { return inRange(x) && inRange(y); }

float2 normalize0(const float2& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  // For lengths below FLT_MIN, zero included, the scale is 0, so no division by zero takes place.
  const float scale = len >= FLT_MIN ? 1.f / len : 0.f;
  return float2(v.x * scale, v.y * scale);
}

lang::String toString(const float2& v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%g, %g)", v.x, v.y);
  return lang::String(buf);
}

}  // namespace math
