#include <math/float3x3.h>
#include <math/quaternion.h>

#include <cfloat>
#include <cstdio>

namespace math {

namespace {

bool inRange(float v) { return v >= -FLT_MAX && v <= FLT_MAX; }

// The rotation matrix of q / |q|. With s = 2 / |q|^2 the products of the components are those of the unit
// quaternion, so the result is a rotation for any non-zero q (and the usual matrix for a unit q).
void setFromQuaternion(float3x3& r, float x, float y, float z, float w) {
  const float s = 2.f / (x * x + y * y + z * z + w * w);
  r.m[0][0] = 1.f - s * (y * y + z * z);
  r.m[0][1] = s * (x * y - z * w);
  r.m[0][2] = s * (x * z + y * w);
  r.m[1][0] = s * (x * y + z * w);
  r.m[1][1] = 1.f - s * (x * x + z * z);
  r.m[1][2] = s * (y * z - x * w);
  r.m[2][0] = s * (x * z - y * w);
  r.m[2][1] = s * (y * z + x * w);
  r.m[2][2] = 1.f - s * (x * x + y * y);
}

}  // namespace

float3x3::float3x3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
    : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}} {}

float3x3::float3x3(float s) : m{{s, 0.f, 0.f}, {0.f, s, 0.f}, {0.f, 0.f, s}} {}

float3x3::float3x3(const quaternion& q) { setFromQuaternion(*this, q.x, q.y, q.z, q.w); }

float3x3::float3x3(const float3& axis, float angle) {
  const float3 n = axis * (1.f / length(axis));
  const float h = angle * .5f;
  const float s = std::sin(h);
  setFromQuaternion(*this, s * n.x, s * n.y, s * n.z, std::cos(h));
}

float3x3 float3x3::operator*(const float3x3& b) const {
  float3x3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
  return r;
}

float3 float3x3::rotate(const float3& v) const {
  return float3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

void float3x3::rotate(const float3& v, float3* out) const { *out = rotate(v); }

float float3x3::determinant() const {
  return m[0][0] * m[1][1] * m[2][2] + m[0][1] * m[1][2] * m[2][0] + m[0][2] * m[1][0] * m[2][1] -
         m[0][2] * m[1][1] * m[2][0] - m[0][1] * m[1][0] * m[2][2] - m[0][0] * m[1][2] * m[2][1];
}

float3x3 float3x3::transpose() const {
  return float3x3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
}

float3x3 float3x3::inverse() const {
  const float r = 1.f / determinant();
  // Element (i, j) is the cofactor of element (j, i) times r.
  return float3x3((m[1][1] * m[2][2] - m[1][2] * m[2][1]) * r, -(m[0][1] * m[2][2] - m[0][2] * m[2][1]) * r,
                  (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * r, -(m[1][0] * m[2][2] - m[1][2] * m[2][0]) * r,
                  (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * r, -(m[0][0] * m[1][2] - m[0][2] * m[1][0]) * r,
                  (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * r, -(m[0][0] * m[2][1] - m[0][1] * m[2][0]) * r,
                  (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * r);
}

bool float3x3::finite() const {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!inRange(m[i][j])) return false;
  return true;
}

float3x3 float3x3::orthonormalize() const {
  const float3 c0 = getColumn(0) * (1.f / length(getColumn(0)));
  float3 c1 = getColumn(1);
  c1 = c1 - c0 * dot(c1, c0);
  c1 = c1 * (1.f / length(c1));
  float3 c2 = getColumn(2);
  const float d0 = dot(c2, c0), d1 = dot(c2, c1);
  c2 = c2 - c0 * d0 - c1 * d1;
  c2 = c2 * (1.f / length(c2));
  float3x3 r;
  r.setColumn(0, c0);
  r.setColumn(1, c1);
  r.setColumn(2, c2);
  return r;
}

void float3x3::generateOrthonormalBasisFromZ(const float3& z, const float3& hint) {
  const float3 candidates[4] = {hint, float3(1.f, 0.f, 0.f), float3(0.f, 0.f, 1.f), float3(0.f, 1.f, 0.f)};
  // The first candidate far enough from z wins. When none is (a z of nearly zero length), the longest cross
  // product is used as it is; for a zero z that is the zero vector and the columns become non-finite.
  float3 x = cross(candidates[0], z);
  float best = dot(x, x);
  for (int i = 1; i < 4 && best < 1e-10f; ++i) {
    const float3 c = cross(candidates[i], z);
    if (dot(c, c) > best) {
      x = c;
      best = dot(c, c);
    }
  }
  x = x * (1.f / std::sqrt(best));
  setColumn(0, x);
  setColumn(1, cross(z, x));
  setColumn(2, z);
}

void float3x3::generateOrthonormalBasisFromZ(const float3& z) {
  generateOrthonormalBasisFromZ(z, float3(0.f, 1.f, 0.f));
}

void float3x3::setColumn(int c, const float3& v) {
  m[0][c] = v.x;
  m[1][c] = v.y;
  m[2][c] = v.z;
}

void float3x3::setRow(int r, const float3& v) {
  m[r][0] = v.x;
  m[r][1] = v.y;
  m[r][2] = v.z;
}

bool float3x3::operator==(const float3x3& o) const {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (m[i][j] != o.m[i][j]) return false;
  return true;
}

lang::String toString(const float3x3& a) {
  char buf[256];
  const float(&m)[3][3] = a.m;
  std::snprintf(buf, sizeof buf, "/%10g, %10g, %10g\\\n|%10g, %10g, %10g|\n\\%10g, %10g, %10g/", m[0][0], m[0][1],
                m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
  return lang::String(buf);
}

}  // namespace math
