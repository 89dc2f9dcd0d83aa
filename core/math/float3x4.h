#pragma once

// Affine transform as a 3 by 4 single-precision matrix, stored row by row (m[r][c], twelve floats and nothing
// else). The left 3 by 3 part R is the linear part, the fourth column t = (m03, m13, m23) the translation; the
// fourth row is (0, 0, 0, 1) by definition and not stored. A point p maps to R*p + t, a direction v to R*v;
// A*B applies B first.

#include <math/float3x3.h>
#include <math/float4.h>

namespace math {

class float4x4;
class quaternion;

class float3x4 {
 public:
  /// Elements, row by row: m[row][column]; column 3 is the translation.
  float m[3][4] = {};

  /// The zero matrix.
  float3x4() = default;
  /// s on the diagonal of R, zero translation; float3x4(1) is the identity transform.
  explicit float3x4(float s);
  /// Linear part r, translation t.
  float3x4(const float3x3& r, const float3& t);
  /// Linear part r*diag(s) (scale first, then rotate), translation t.
  float3x4(const float3x3& r, const float3& t, const float3& s);
  /// Linear part the rotation of q, translation t.
  float3x4(const quaternion& q, const float3& t);
  /// Linear part (rotation of q)*diag(s), translation t.
  float3x4(const quaternion& q, const float3& t, const float3& s);
  /// The first three rows of a.
  explicit float3x4(const float4x4& a);

  /// The affine product: b applies first.
  float3x4 operator*(const float3x4& b) const;
  /// (R*v.xyz + t*v.w, v.w): the fourth component passes through.
  float4 operator*(const float4& v) const { return transform(v); }

  /// Replaces the translation.
  void setTranslation(const float3& t);
  /// The translation (m03, m13, m23).
  float3 translation() const { return float3(m[0][3], m[1][3], m[2][3]); }
  /// Replaces the linear part.
  void setRotation(const float3x3& r);
  /// Replaces the linear part with the rotation of q.
  void setRotation(const quaternion& q);
  /// Replaces the linear part with the rotation about axis (normalised here) by angle radians.
  void setRotation(const float3& axis, float angle);
  /// Writes the linear part to out.
  void getRotation(float3x3* out) const;
  /// The linear part.
  float3x3 rotation() const;

  /// R*p + t.
  float3 transform(const float3& p) const;
  /// Writes R*p + t to out, which must not be &p.
  void transform(const float3& p, float3* out) const;
  /// (R*v.xyz + t*v.w, v.w).
  float4 transform(const float4& v) const;
  /// Writes (R*v.xyz + t*v.w, v.w) to out, which must not be &v.
  void transform(const float4& v, float4* out) const;
  /// R*v.
  float3 rotate(const float3& v) const;
  /// Writes R*v to out, which must not be &v.
  void rotate(const float3& v, float3* out) const;

  /// Makes this the inverse of the transform (r, t) for an orthonormal r: linear part transpose(r),
  /// translation -transpose(r)*t.
  void setInverseOrthonormalTransform(const float3x3& r, const float3& t);
  /// Makes this the mirror transform of a plane (a, b, c, d) with unit normal n = (a, b, c):
  /// linear part I - 2*n*n^T, translation -2*d*n.
  void setReflection(const float4& plane);

  /// The lengths of the three columns of R.
  float3 scale() const;
  /// The determinant of R.
  float determinant3() const;
  /// The affine inverse; a singular R gives non-finite elements.
  float3x4 inverse() const;
  /// True when no element is an infinity or a NaN.
  bool finite() const;

  /// Exact element-wise comparison.
  bool operator==(const float3x4& o) const;
  bool operator!=(const float3x4& o) const { return !(*this == o); }
};

/// Three lines, "/%10g, %10g, %10g, %10g\", "|...|" and "\.../", for diagnostics.
lang::String toString(const float3x4& m);

}  // namespace math
