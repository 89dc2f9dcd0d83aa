#pragma once

// Rotation quaternion (x, y, z, w): (x, y, z) is the vector part and w, stored last, the scalar part. A unit
// quaternion (sin(a/2)*n, cos(a/2)) stands for the rotation by a about the unit axis n, whose matrix is
// float3x3(q). q and -q stand for the same rotation; nothing here chooses between them.

#include <math/float3.h>

namespace math {

class float3x3;

class quaternion {
 public:
  /// Vector part, x.
  float x = 0.f;
  /// Vector part, y.
  float y = 0.f;
  /// Vector part, z.
  float z = 0.f;
  /// Scalar part.
  float w = 1.f;

  /// The identity rotation (0, 0, 0, 1).
  quaternion() = default;
  /// (x, y, z, w), the scalar part last.
  quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  /// Rotation by -angle about the unit axis (the axis is used as passed): the half angle is negated, so this
  /// is the inverse of float3x3(axis, angle). The sign is intended; pass -angle for a turn by +angle.
  quaternion(const float3& axis, float angle);
  /// The quaternion of the rotation matrix m (one of q and -q).
  explicit quaternion(const float3x3& m);

  /// The product this*b; its matrix is (matrix of this)*(matrix of b), so b is applied first.
  quaternion operator*(const quaternion& b) const;
  /// Component-wise sum.
  quaternion operator+(const quaternion& b) const { return quaternion(x + b.x, y + b.y, z + b.z, w + b.w); }
  /// Every component times s.
  quaternion operator*(float s) const { return quaternion(x * s, y * s, z * s, w * s); }
  /// Exact component-wise comparison.
  bool operator==(const quaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  bool operator!=(const quaternion& o) const { return !(*this == o); }

  /// (-x, -y, -z, w).
  quaternion conjugate() const;
  /// The inverse rotation as a unit quaternion: the conjugate divided by the length.
  quaternion inverse() const;
  /// This scaled to unit length; the zero quaternion gives non-finite components.
  quaternion normalize() const;
  /// Spherical interpolation from this (t = 0) to b (t = 1). There is deliberately no sign flip when the
  /// dot product is negative: the interpolation then runs along the longer arc. Callers that want the
  /// short arc negate b first. Equal and exactly opposite quaternions give this unchanged.
  quaternion slerp(float t, const quaternion& b) const;
  /// Spherical cubic interpolation from this (t = 0) to c (t = 1) with the inner control quaternions a and
  /// b: slerp(slerp(this, c, t), slerp(a, b, t), 2t(1 - t)).
  quaternion squad(float t, const quaternion& a, const quaternion& b, const quaternion& c) const;
  /// The logarithm: (phi*n, 0) for the unit quaternion (sin(phi)*n, cos(phi)).
  quaternion log() const;
  /// The exponential of the vector part (w is not read).
  quaternion exp() const;
  /// The exponential of t times the vector part (w is not read).
  quaternion pow(float t) const;

  /// The vector part.
  float3 xyz() const { return float3(x, y, z); }
  /// True when no component is an infinity or a NaN.
  bool finite() const;
};

/// "(x, y, z, w)" with each component printed as by "%g".
lang::String toString(const quaternion& q);

}  // namespace math
