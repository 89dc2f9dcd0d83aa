#pragma once

// 3 by 3 single-precision matrix: rotations and bases. Stored row by row (m[r][c], nine floats and nothing
// else); it maps column vectors, v' = M*v, and A*B applies B first. Rotations are right-handed: a positive
// angle turns counter-clockwise when looking from the axis' tip towards the origin.
// Degenerate input (a singular matrix, a zero axis) gives non-finite elements, which finite() detects.

#include <math/float3.h>

namespace math {

class quaternion;

class float3x3 {
 public:
  /// Elements, row by row: m[row][column].
  float m[3][3] = {};

  /// The zero matrix.
  float3x3() = default;
  /// The elements in storage order (row by row).
  float3x3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22);
  /// s on the diagonal, 0 elsewhere; float3x3(1) is the identity.
  explicit float3x3(float s);
  /// The rotation matrix of q. q need not be of unit length: any non-zero q gives the rotation of q/|q|.
  explicit float3x3(const quaternion& q);
  /// Rotation about axis by angle radians; the axis is normalised here (a zero axis gives non-finite
  /// elements).
  float3x3(const float3& axis, float angle);

  /// this*b.
  float3x3 operator*(const float3x3& b) const;
  /// this*v.
  float3 operator*(const float3& v) const { return rotate(v); }
  /// this*v.
  float3 rotate(const float3& v) const;
  /// Writes this*v to out, which must not be &v.
  void rotate(const float3& v, float3* out) const;

  /// The determinant.
  float determinant() const;
  /// The transposed matrix.
  float3x3 transpose() const;
  /// The inverse by cofactors; a singular matrix gives non-finite elements.
  float3x3 inverse() const;
  /// True when no element is an infinity or a NaN.
  bool finite() const;
  /// A new matrix whose columns are made orthonormal by Gram-Schmidt, column 0 first. A zero or dependent
  /// column gives non-finite elements.
  float3x3 orthonormalize() const;

  /// Makes this a right-handed basis whose third column is z as passed (callers pass a unit z) and whose
  /// first column is perpendicular to z, taken from hint x z, or from the first of (1, 0, 0), (0, 0, 1),
  /// (0, 1, 0) whose cross product with z is long enough. A zero z gives non-finite columns 0 and 1.
  void generateOrthonormalBasisFromZ(const float3& z, const float3& hint);
  /// The same with the hint (0, 1, 0): the z axis (0, 0, 1) gives the identity.
  void generateOrthonormalBasisFromZ(const float3& z);

  /// Column c as a vector.
  float3 getColumn(int c) const { return float3(m[0][c], m[1][c], m[2][c]); }
  /// Replaces column c.
  void setColumn(int c, const float3& v);
  /// Row r as a vector.
  float3 getRow(int r) const { return float3(m[r][0], m[r][1], m[r][2]); }
  /// Replaces row r.
  void setRow(int r, const float3& v);

  /// Exact element-wise comparison.
  bool operator==(const float3x3& o) const;
  bool operator!=(const float3x3& o) const { return !(*this == o); }
};

/// Three lines, "/%10g, %10g, %10g\", "|...|" and "\.../", for diagnostics.
lang::String toString(const float3x3& m);

}  // namespace math
