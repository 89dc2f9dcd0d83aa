#pragma once

// Three-component single-precision vector: positions, directions, normals and RGB colours. Arrays of float3
// are arrays of floats and go to OpenGL ES unchanged, so the type holds its three components and nothing else.

#include <math/float2.h>

namespace math {

// The type may alias other types' storage, because float4::xyz() hands out a float3 view of its own
// components (see float2).
class __attribute__((__may_alias__)) float3 {
 public:
  /// First component.
  float x = 0.f;
  /// Second component.
  float y = 0.f;
  /// Third component.
  float z = 0.f;

  /// The zero vector.
  float3() = default;
  /// (x, y, z).
  float3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  /// (v.x, v.y, z).
  float3(const float2& v, float z_) : x(v.x), y(v.y), z(z_) {}

  float3 operator+(const float3& o) const { return float3(x + o.x, y + o.y, z + o.z); }
  float3 operator-(const float3& o) const { return float3(x - o.x, y - o.y, z - o.z); }
  float3 operator-() const { return float3(-x, -y, -z); }
  float3 operator*(float s) const { return float3(x * s, y * s, z * s); }
  float3 operator/(float s) const { return float3(x / s, y / s, z / s); }
  float3& operator+=(const float3& o) { return *this = *this + o; }
  float3& operator-=(const float3& o) { return *this = *this - o; }
  float3& operator*=(float s) { return *this = *this * s; }
  float3& operator/=(float s) { return *this = *this / s; }
  /// Exact component-wise comparison.
  bool operator==(const float3& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const float3& o) const { return !(*this == o); }

  /// Component i: 0 gives x, 1 y, any other index z.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  /// The first two components: a view of this vector's storage, not a copy.
  const float2& xy() const { return *reinterpret_cast<const float2*>(&x); }

  /// True when no component is an infinity or a NaN.
  bool finite() const;

  /// This vector rotated about axis by angle radians, counter-clockwise when looking from the axis' tip
  /// towards the origin. The axis need not be of unit length; a zero axis gives non-finite components.
  float3 rotate(const float3& axis, float angle) const;
};

inline float3 operator*(float s, const float3& v) { return v * s; }
/// Dot product.
inline float dot(const float3& a, const float3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
/// Right-handed cross product: cross(x axis, y axis) = z axis.
inline float3 cross(const float3& a, const float3& b) {
  return float3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
/// Euclidean length.
inline float length(const float3& v) { return std::sqrt(dot(v, v)); }

/// v scaled to unit length, or the zero vector when |v| is below the smallest normal float.
float3 normalize0(const float3& v);

/// "(x, y, z)" with each component printed as by "%g".
lang::String toString(const float3& v);

}  // namespace math
