/*
 * Builds and applies affine transforms held as the three stored rows of a 4 by 4 matrix. The
 * constructors fill the linear part R, either directly, from a quaternion, or scaled per column,
 * and then fill the translation through setRotation and setTranslation. transform treats its input
 * as a point, and rotate treats it as a direction. The product, inverse and
 * setInverseOrthonormalTransform all rely on the implied fourth row (0, 0, 0, 1).
 */
#include <math/float3x4.h>
#include <math/float4x4.h>
#include <math/quaternion.h>

#include <cfloat>
#include <cstdio>

namespace math {

float3x4::float3x4(float s) : m{{s, 0.f, 0.f, 0.f}, {0.f, s, 0.f, 0.f}, {0.f, 0.f, s, 0.f}} {}

float3x4::float3x4(const float3x3& r, const float3& t) {
  setRotation(r);
  setTranslation(t);
}

// Scaling column j of r by s's j-th component forms r*diag(s), so the scale acts before the
// rotation.
float3x4::float3x4(const float3x3& r, const float3& t, const float3& s) {
  for (int i = 0; i < 3; ++i) {
    m[i][0] = r.m[i][0] * s.x;
    m[i][1] = r.m[i][1] * s.y;
    m[i][2] = r.m[i][2] * s.z;
  }
  setTranslation(t);
}

float3x4::float3x4(const quaternion& q, const float3& t) : float3x4(float3x3(q), t) {}

float3x4::float3x4(const quaternion& q, const float3& t, const float3& s) : float3x4(float3x3(q), t, s) {}

// Only the first three rows are copied; any projective part in a's fourth row is dropped.
float3x4::float3x4(const float4x4& a) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = a.m[i][j];
}

// With b's implied fourth row (0, 0, 0, 1), the j = 3 step yields R_a*t_b, and adding t_a next
// gives the composed translation R_a*t_b + t_a.
float3x4 float3x4::operator*(const float3x4& b) const {
  float3x4 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
    r.m[i][3] += m[i][3];
  }
  return r;
}

void float3x4::setTranslation(const float3& t) {
  m[0][3] = t.x;
  m[1][3] = t.y;
  m[2][3] = t.z;
}

void float3x4::setRotation(const float3x3& r) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = r.m[i][j];
}

void float3x4::setRotation(const quaternion& q) { setRotation(float3x3(q)); }

void float3x4::setRotation(const float3& axis, float angle) { setRotation(float3x3(axis, angle)); }

void float3x4::getRotation(float3x3* out) const { *out = rotation(); }

float3x3 float3x4::rotation() const {
  return float3x3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

float3 float3x4::transform(const float3& p) const {
  return float3(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]);
}

void float3x4::transform(const float3& p, float3* out) const { *out = transform(p); }

// Because w scales the translation, w = 0 moves a direction without translating it, and w = 1
// moves a point.
float4 float3x4::transform(const float4& v) const {
  return float4(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
                m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w, v.w);
}

void float3x4::transform(const float4& v, float4* out) const { *out = transform(v); }

float3 float3x4::rotate(const float3& v) const {
  return float3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

void float3x4::rotate(const float3& v, float3* out) const { *out = rotate(v); }

// This avoids a general inverse: for an orthonormal r the inverse is its transpose, and p -> r*p +
// t inverts to p -> r^T*p - r^T*t.
void float3x4::setInverseOrthonormalTransform(const float3x3& r, const float3& t) {
  const float3x3 rt = r.transpose();
  setRotation(rt);
  setTranslation(-rt.rotate(t));
}

// This reflects a point p to p - 2*(n.p + d)*n. For the plane (0, 1, 0, -2), which is y = 2, the
// point (0, 5, 0) maps to y = -5 + 4 = -1.
void float3x4::setReflection(const float4& plane) {
  const float n[3] = {plane.x, plane.y, plane.z};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = (i == j ? 1.f : 0.f) - 2.f * n[i] * n[j];
    m[i][3] = -2.f * plane.w * n[i];
  }
}

// For R*diag(s) with R a rotation, these lengths are |s.x|, |s.y| and |s.z|; the signs are lost.
float3 float3x4::scale() const {
  return float3(length(float3(m[0][0], m[1][0], m[2][0])), length(float3(m[0][1], m[1][1], m[2][1])),
                length(float3(m[0][2], m[1][2], m[2][2])));
}

float float3x4::determinant3() const { return rotation().determinant(); }

// The inverse of p -> R*p + t is p -> R^-1*p - R^-1*t, so the translation is the inverted linear
// part applied to -t.
float3x4 float3x4::inverse() const {
  const float3x3 ri = rotation().inverse();
  return float3x4(ri, -ri.rotate(translation()));
}

bool float3x4::finite() const {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(m[i][j] >= -FLT_MAX && m[i][j] <= FLT_MAX)) return false;
  return true;
}

bool float3x4::operator==(const float3x4& o) const {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      if (m[i][j] != o.m[i][j]) return false;
  return true;
}

lang::String toString(const float3x4& a) {
  char buf[320];
  const float(&m)[3][4] = a.m;
  std::snprintf(buf, sizeof buf, "/%10g, %10g, %10g, %10g\\\n|%10g, %10g, %10g, %10g|\n\\%10g, %10g, %10g, %10g/",
                m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3], m[2][0], m[2][1], m[2][2],
                m[2][3]);
  return lang::String(buf);
}

}  // namespace math
