/*
 * Implements the row-major 4 by 4 matrix: construction, products, inversion, vector transforms and
 * the builders of projection, viewport and planar-shadow matrices. Elements live in
 * m[row][column]. setPerspectiveProjection and setScreenTransform first clear all sixteen
 * elements; the two plane projections write every element themselves; setObliqueClippingPlanes
 * edits only row 2 of a matrix already built by setPerspectiveProjection. determinant and inverse
 * both go through minor3, which takes 3 by 3 minors with float3x3::determinant, and cofactor,
 * which adds the checkerboard sign.
 */
#include <math/float4x4.h>

#include <cfloat>
#include <cstdio>

namespace math {

namespace {

// The determinant of the 3 by 3 minor of a without row r and column c.
float minor3(const float4x4& a, int r, int c) {
  // Lists, in ascending order, the three row and column indices left after deleting row r and
  // column c; r = 1 gives the rows {0, 2, 3}.
  int rows[3], cols[3];
  for (int i = 0, k = 0; i < 4; ++i)
    if (i != r) rows[k++] = i;
  for (int j = 0, k = 0; j < 4; ++j)
    if (j != c) cols[k++] = j;
  return float3x3(a.m[rows[0]][cols[0]], a.m[rows[0]][cols[1]], a.m[rows[0]][cols[2]], a.m[rows[1]][cols[0]],
                  a.m[rows[1]][cols[1]], a.m[rows[1]][cols[2]], a.m[rows[2]][cols[0]], a.m[rows[2]][cols[1]],
                  a.m[rows[2]][cols[2]])
      .determinant();
}

// Applies the sign (-1)^(r+c) to the minor, so an odd sum such as (0, 1) negates it.
float cofactor(const float4x4& a, int r, int c) { return ((r + c) & 1) ? -minor3(a, r, c) : minor3(a, r, c); }

}  // namespace

float4x4::float4x4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
                   float m21, float m22, float m23, float m30, float m31, float m32, float m33)
    : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}} {}

float4x4::float4x4(float s) : m{{s, 0.f, 0.f, 0.f}, {0.f, s, 0.f, 0.f}, {0.f, 0.f, s, 0.f}, {0.f, 0.f, 0.f, s}} {}

float4x4::float4x4(const float3x4& a) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = a.m[i][j];
  // The member initialiser left row 3 all zero, so setting m33 alone gives the row (0, 0, 0, 1).
  m[3][3] = 1.f;
}

// Starts from the zeroed matrix, and the two setters write disjoint elements, so their order does
// not matter and row 3 ends as (0, 0, 0, 1).
float4x4::float4x4(const float3x3& r, const float3& t) {
  setRotation(r);
  setTranslation(t);
  m[3][3] = 1.f;
}

float4x4 float4x4::operator*(const float4x4& b) const {
  float4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j] + m[i][3] * b.m[3][j];
  return r;
}

float4x4 float4x4::operator*(const float3x4& b) const {
  float4x4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
    // Each element sums only three products because b has no fourth row. b's implied row (0, 0, 0,
    // 1) adds only m[i][3], and only to column 3.
    r.m[i][3] += m[i][3];
  }
  return r;
}

float4x4 float4x4::transpose() const {
  float4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m[j][i];
  return r;
}

void float4x4::setTranslation(const float3& t) {
  m[0][3] = t.x;
  m[1][3] = t.y;
  m[2][3] = t.z;
}

void float4x4::setRotation(const float3x3& r) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = r.m[i][j];
}

void float4x4::setRotation(const float3& axis, float angle) { setRotation(float3x3(axis, angle)); }

float3x3 float4x4::rotation() const {
  return float3x3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

float float4x4::determinant() const {
  // Laplace expansion along row 0 with the alternating signs written out, costing four 3 by 3
  // determinants.
  return m[0][0] * minor3(*this, 0, 0) - m[0][1] * minor3(*this, 0, 1) + m[0][2] * minor3(*this, 0, 2) -
         m[0][3] * minor3(*this, 0, 3);
}

float4x4 float4x4::inverse() const {
  const float r = 1.f / determinant();
  float4x4 inv;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) inv.m[i][j] = cofactor(*this, j, i) * r;
  return inv;
}

bool float4x4::finite() const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(m[i][j] >= -FLT_MAX && m[i][j] <= FLT_MAX)) return false;
  return true;
}

float3 float4x4::transform(const float3& p) const {
  return float3(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]);
}

void float4x4::transform(const float3& p, float3* out) const { *out = transform(p); }

float4 float4x4::transform(const float4& v) const {
  return float4(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
                m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w,
                m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z + m[3][3] * v.w);
}

void float4x4::transform(const float4& v, float4* out) const { *out = transform(v); }

float3 float4x4::rotate(const float3& v) const {
  return float3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

void float4x4::rotate(const float3& v, float3* out) const { *out = rotate(v); }

void float4x4::setPerspectiveProjection(float fov, float front, float back, float aspect) {
  *this = float4x4();
  // fabs keeps the x scale positive for either sign of fov. For example, fov = pi/2 gives
  // tan(pi/4) = 1, so w = 1.
  const float w = std::fabs(1.f / std::tan(fov * .5f));
  m[0][0] = w;
  // The expression reduces to w * aspect, with front cancelling, so front must be nonzero. For
  // example, front = 1, w = 1 and aspect = 2 give 2 / ((2 / 1) / 2) = 2.
  m[1][1] = (2.f * front) / (((2.f * front) / w) / aspect);
  m[2][2] = back / (back - front);
  // With m22 = back/(back - front) and m23 = -m22*front, depth is m22*(z - front)/z. For example,
  // front = 1 and back = 11 give m22 = 1.1, and z = 11 maps to (12.1 - 1.1)/11 = 1.
  m[2][3] = -(m[2][2] * front);
  // Row 3 becomes (0, 0, 1, 0), the shape setObliqueClippingPlanes relies on.
  m[3][2] = 1.f;
}

void float4x4::setScreenTransform(float a, float b, float c, float d, float e, float f, float g) {
  *this = float4x4();
  m[0][0] = a * b;
  m[1][1] = a * c;
  // Depth becomes (e - d)*z + d, so z = 0 lands on d and z = 1 on e.
  m[2][2] = e - d;
  m[0][3] = f;
  m[1][3] = g;
  m[2][3] = d;
  m[3][3] = 1.f;
}

void float4x4::setPointPlaneProjection(const float3& light, const float3& n, const float3& p) {
  // (t + D)*I - (light, 1)*(n, D)^T with D = -(n.p) and t = n.light.
  const float d = -dot(n, p);
  // Row 3 is (-n, t), so w = n.(light - x). A point x on the plane, where n.x = -d, maps to (t +
  // d)*x over w = t + d, that is, to itself.
  const float t = dot(n, light);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r][c] = (r == c ? t + d : 0.f) - light[r] * n[c];
    m[r][3] = -light[r] * d;
  }
  m[3][0] = -n.x;
  m[3][1] = -n.y;
  m[3][2] = -n.z;
  m[3][3] = t;
}

void float4x4::setDirectPlaneProjection(const float3& dir, const float3& n, const float3& p) {
  // (dir, 0)*(n, -e)^T - t*I with e = n.p and t = n.dir.
  const float e = dot(n, p);
  // Row 3 is (0, 0, 0, -t), so dividing by w gives x - dir*(n.x - e)/t, which leaves plane points
  // (n.x = e) unchanged. A dir parallel to the plane makes t, and so w, zero.
  const float t = dot(n, dir);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r][c] = dir[r] * n[c] - (r == c ? t : 0.f);
    m[r][3] = -dir[r] * e;
  }
  m[3][0] = 0.f;
  m[3][1] = 0.f;
  m[3][2] = 0.f;
  m[3][3] = -t;
}

void float4x4::setObliqueClippingPlanes(const float4& plane) {
  // A zero plane component gives sign 0 rather than 1. The divisions below need m00, m11 and m23
  // to be nonzero.
  const float sx = plane.x > 0.f ? 1.f : (plane.x < 0.f ? -1.f : 0.f);
  const float sy = plane.y > 0.f ? 1.f : (plane.y < 0.f ? -1.f : 0.f);
  const float qx = (sx + m[0][2]) / m[0][0];
  const float qy = (sy + m[1][2]) / m[1][1];
  const float qw = (1.f + m[2][2]) / m[2][3];
  // The new row 2 is k*plane - (0, 0, 1, 0), so clip z = k*(plane.v) - v.z. With row 3 = (0, 0, 1,
  // 0), that equals -w on the plane. A zero denominator makes k infinite.
  const float k = 2.f / (plane.x * qx + plane.y * qy - plane.z + plane.w * qw);
  m[2][0] = k * plane.x;
  m[2][1] = k * plane.y;
  m[2][2] = k * plane.z - 1.f;
  m[2][3] = k * plane.w;
}

// r is not checked and must be 0 to 3.
void float4x4::setRow(int r, const float4& v) {
  m[r][0] = v.x;
  m[r][1] = v.y;
  m[r][2] = v.z;
  m[r][3] = v.w;
}

// Uses float !=, so 0 and -0 compare equal, and a matrix holding a NaN equals nothing, itself
// included.
bool float4x4::operator==(const float4x4& o) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m[i][j] != o.m[i][j]) return false;
  return true;
}

lang::String toString(const float4x4& a) {
  char buf[448];
  const float(&m)[4][4] = a.m;
  // snprintf truncates to the buffer size if the text is longer.
  std::snprintf(buf, sizeof buf,
                "/%10g, %10g, %10g, %10g\\\n|%10g, %10g, %10g, %10g|\n|%10g, %10g, %10g, %10g|\n"
                "\\%10g, %10g, %10g, %10g/",
                m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3], m[2][0], m[2][1], m[2][2],
                m[2][3], m[3][0], m[3][1], m[3][2], m[3][3]);
  return lang::String(buf);
}

}  // namespace math
