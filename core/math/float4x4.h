#pragma once

// 4 by 4 single-precision matrix: projections and full transforms. Stored row by row (m[r][c], sixteen floats
// and nothing else); it maps column vectors, a transform keeps its translation in the fourth column
// (m03, m13, m23), and A*B applies B first.

#include <math/float3x4.h>

namespace math {

class float4x4 {
 public:
  /// Elements, row by row: m[row][column].
  float m[4][4] = {};

  /// The zero matrix.
  float4x4() = default;
  /// The elements in storage order (row by row).
  float4x4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20, float m21,
           float m22, float m23, float m30, float m31, float m32, float m33);
  /// s on the diagonal, 0 elsewhere; float4x4(1) is the identity.
  explicit float4x4(float s);
  /// The three rows of a plus the row (0, 0, 0, 1).
  explicit float4x4(const float3x4& a);
  /// 3 by 3 part r, fourth column t, fourth row (0, 0, 0, 1).
  float4x4(const float3x3& r, const float3& t);

  /// this*b.
  float4x4 operator*(const float4x4& b) const;
  /// this*b with b taken with the fourth row (0, 0, 0, 1).
  float4x4 operator*(const float3x4& b) const;
  /// this*v.
  float4 operator*(const float4& v) const { return transform(v); }

  /// The transposed matrix.
  float4x4 transpose() const;
  /// Replaces m03, m13, m23.
  void setTranslation(const float3& t);
  /// (m03, m13, m23).
  float3 translation() const { return float3(m[0][3], m[1][3], m[2][3]); }
  /// Replaces the 3 by 3 part.
  void setRotation(const float3x3& r);
  /// Replaces the 3 by 3 part with the rotation about axis (normalised here) by angle radians.
  void setRotation(const float3& axis, float angle);
  /// The 3 by 3 part.
  float3x3 rotation() const;

  /// The determinant, expanded along the first row.
  float determinant() const;
  /// The inverse by cofactors; a singular matrix gives non-finite elements.
  float4x4 inverse() const;
  /// True when no element is an infinity or a NaN.
  bool finite() const;

  /// The first three rows times (p, 1); the fourth row is ignored (no division by w).
  float3 transform(const float3& p) const;
  /// Writes the first three rows times (p, 1) to out, which must not be &p.
  void transform(const float3& p, float3* out) const;
  /// this*v.
  float4 transform(const float4& v) const;
  /// Writes this*v to out, which must not be &v.
  void transform(const float4& v, float4* out) const;
  /// The 3 by 3 part times v.
  float3 rotate(const float3& v) const;
  /// Writes the 3 by 3 part times v to out, which must not be &v.
  void rotate(const float3& v, float3* out) const;

  /// Makes this a perspective projection: fov is the field of view across x in radians, aspect scales y
  /// against x. The clip w of a point is its z; after the division a point at z = front gets depth 0 and one
  /// at z = back depth 1.
  void setPerspectiveProjection(float fov, float front, float back, float aspect);
  /// Makes this a viewport-style transform: x scaled by a*b, y by a*c, depth 0..1 mapped onto d..e, x and y
  /// offset by f and g.
  void setScreenTransform(float a, float b, float c, float d, float e, float f, float g);
  /// Makes this the projection from the point light onto the plane through p with normal n (planar shadows).
  void setPointPlaneProjection(const float3& light, const float3& n, const float3& p);
  /// Makes this the projection along dir onto the plane through p with normal n (planar shadows).
  void setDirectPlaneProjection(const float3& dir, const float3& n, const float3& p);
  /// Moves the near clipping plane of this projection (one built by setPerspectiveProjection) onto the view
  /// space plane: points on it get clip z = -clip w. Only row 2 changes.
  void setObliqueClippingPlanes(const float4& plane);

  /// Column c as a vector.
  float4 getColumn(int c) const { return float4(m[0][c], m[1][c], m[2][c], m[3][c]); }
  /// Row r as a vector.
  float4 getRow(int r) const { return float4(m[r][0], m[r][1], m[r][2], m[r][3]); }
  /// Replaces row r.
  void setRow(int r, const float4& v);

  /// Exact element-wise comparison.
  bool operator==(const float4x4& o) const;
  bool operator!=(const float4x4& o) const { return !(*this == o); }
};

/// Four lines, "/%10g, %10g, %10g, %10g\", "|...|", "|...|" and "\.../", for diagnostics.
lang::String toString(const float4x4& m);

}  // namespace math
