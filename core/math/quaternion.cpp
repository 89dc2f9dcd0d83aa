/*
 * Implements the quaternion constructors, the product and the interpolation, logarithm and power
 * helpers over x, y, z and the scalar w. The matrix constructor reads float3x3 elements as
 * m[row][column]. squad is built from three slerp calls. log, exp and pow each work on the vector
 * part and treat w specially.
 */
#include <math/float3x3.h>
#include <math/quaternion.h>

#include <cfloat>
#include <cstdio>

namespace math {

quaternion::quaternion(const float3& axis, float angle) {
  // The negated half angle is intended (see the header): this turns by -angle about the axis.
  const float h = -angle * .5f;
  const float s = std::sin(h);
  x = s * axis.x;
  y = s * axis.y;
  z = s * axis.z;
  w = std::cos(h);
}

quaternion::quaternion(const float3x3& m) {
  const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
  // A positive trace means 4w^2 = 1 + trace > 1, so w > 1/2 is safe to divide by. For example, the
  // identity gives trace 3, s = 2, w = 1 and a zero vector part.
  if (trace > 0.f) {
    const float s = std::sqrt(trace + 1.f);
    const float r = .5f / s;
    w = s * .5f;
    x = (m.m[2][1] - m.m[1][2]) * r;
    y = (m.m[0][2] - m.m[2][0]) * r;
    z = (m.m[1][0] - m.m[0][1]) * r;
    return;
  }
  // Otherwise the largest diagonal element picks i; for a rotation matrix that keeps s at least 1.
  int i = m.m[0][0] < m.m[1][1] ? 1 : 0;
  if (m.m[2][2] > m.m[i][i]) i = 2;
  const int j = (i + 1) % 3;
  const int k = (i + 2) % 3;
  const float s = std::sqrt(m.m[i][i] - m.m[j][j] - m.m[k][k] + 1.f);
  const float r = .5f / s;
  float v[3];
  v[i] = s * .5f;
  v[j] = (m.m[j][i] + m.m[i][j]) * r;
  v[k] = (m.m[k][i] + m.m[i][k]) * r;
  x = v[0];
  y = v[1];
  z = v[2];
  w = (m.m[k][j] - m.m[j][k]) * r;
}

quaternion quaternion::operator*(const quaternion& b) const {
  const float3 a3(x, y, z), b3(b.x, b.y, b.z);
  // Vector part w*b3 + b.w*a3 + a3 x b3 and scalar w*b.w minus the dot product of the vector
  // parts.
  const float3 v = b3 * w + a3 * b.w + cross(a3, b3);
  return quaternion(v.x, v.y, v.z, w * b.w - (x * b.x + y * b.y + z * b.z));
}

quaternion quaternion::conjugate() const { return quaternion(-x, -y, -z, w); }

quaternion quaternion::inverse() const {
  // Divides by the length, not its square, so the result has unit length even when this does not;
  // for a unit quaternion it equals the conjugate.
  const float r = 1.f / std::sqrt(x * x + y * y + z * z + w * w);
  return quaternion(-x * r, -y * r, -z * r, w * r);
}

quaternion quaternion::normalize() const {
  const float r = 1.f / std::sqrt(x * x + y * y + z * z + w * w);
  return quaternion(x * r, y * r, z * r, w * r);
}

quaternion quaternion::slerp(float t, const quaternion& b) const {
  float k = 0.f;
  k += x * b.x;
  k += y * b.y;
  k += z * b.z;
  k += w * b.w;
  // Rounding can push the dot product just past ±1, where acos gives NaN; clamping keeps theta in
  // [0, pi].
  if (k < -1.f)
    k = -1.f;
  else if (k > 1.f)
    k = 1.f;
  const float theta = std::acos(k);
  const float s = std::sin(theta);
  // Equal quaternions, and exactly opposite ones (sin of the float pi is a tiny negative number), give this.
  if (s < FLT_MIN) return *this;
  // No sign flip for k < 0 on purpose: the interpolation then takes the longer arc (see the header).
  const float r = 1.f / s;
  // At t = 0 the weights are 1 and 0, and at t = 1 they are 0 and 1.
  const float wa = std::sin(theta * (1.f - t)) * r;
  const float wb = std::sin(theta * t) * r;
  return quaternion(wa * x + wb * b.x, wa * y + wb * b.y, wa * z + wb * b.z, wa * w + wb * b.w);
}

quaternion quaternion::squad(float t, const quaternion& a, const quaternion& b, const quaternion& c) const {
  // The blend factor 2t(1 - t) is 0 at both ends, so the curve passes through this at t = 0 and c
  // at t = 1.
  return slerp(t, c).slerp(2.f * t * (1.f - t), a.slerp(t, b));
}

quaternion quaternion::log() const {
  quaternion r(x, y, z, 0.f);
  // Outside (-1, 1), the vector part is returned unscaled with w = 0. For example, (0, 0, sin 0.5,
  // cos 0.5) gives theta = 0.5 and (0, 0, 0.5, 0).
  if (w > -1.f && w < 1.f) {
    const float theta = std::acos(w);
    const float s = std::sin(theta);
    if (s > FLT_MIN || s < -FLT_MIN) {
      const float f = theta / s;
      r.x *= f;
      r.y *= f;
      r.z *= f;
    }
  }
  return r;
}

quaternion quaternion::exp() const {
  const float d = std::sqrt(x * x + y * y + z * z);
  quaternion r(x, y, z, std::cos(d));
  // For a vector part shorter than FLT_MIN, the factor sin(d)/d, whose limit is 1, is skipped.
  if (d > FLT_MIN) {
    const float f = std::sin(d) / d;
    r.x *= f;
    r.y *= f;
    r.z *= f;
  }
  return r;
}

quaternion quaternion::pow(float t) const {
  const float d = std::sqrt(x * x + y * y + z * z);
  const float a = t * d;
  quaternion r(x, y, z, std::cos(a));
  if (d > FLT_MIN) {
    // Dividing sin(t*d) by d, not by t*d, folds t in: the vector part becomes sin(t*d)*(x, y,
    // z)/d.
    const float f = std::sin(a) / d;
    r.x *= f;
    r.y *= f;
    r.z *= f;
  }
  return r;
}

bool quaternion::finite() const {
  return x >= -FLT_MAX && x <= FLT_MAX && y >= -FLT_MAX && y <= FLT_MAX && z >= -FLT_MAX && z <= FLT_MAX &&
         w >= -FLT_MAX && w <= FLT_MAX;
}

lang::String toString(const quaternion& q) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g, %g)", q.x, q.y, q.z, q.w);
  return lang::String(buf);
}

}  // namespace math
