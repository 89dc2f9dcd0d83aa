#pragma once

// Four-component single-precision vector: homogeneous points, RGBA colours (x, y, z, w = r, g, b, a) and
// planes. A plane (a, b, c, d) holds the points p with a*px + b*py + c*pz + d = 0; n.p + d, with n = (a, b, c),
// is positive on the side the normal points to (the front). The normal need not be of unit length.
// Arrays of float4 go to OpenGL ES unchanged, so the type holds its four components and nothing else.

#include <math/float3.h>

namespace math {

class float4 {
 public:
  /// First component (also red, or the plane normal's x).
  float x = 0.f;
  /// Second component (also green, or the plane normal's y).
  float y = 0.f;
  /// Third component (also blue, or the plane normal's z).
  float z = 0.f;
  /// Fourth component (also alpha, or the plane's constant d).
  float w = 0.f;

  /// The zero vector.
  float4() = default;
  /// (x, y, z, w).
  float4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  /// (v.x, v.y, v.z, w).
  float4(const float3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
  /// (v.x, v.y, z, w).
  float4(const float2& v, float z_, float w_) : x(v.x), y(v.y), z(z_), w(w_) {}

  float4 operator+(const float4& o) const { return float4(x + o.x, y + o.y, z + o.z, w + o.w); }
  float4 operator-(const float4& o) const { return float4(x - o.x, y - o.y, z - o.z, w - o.w); }
  float4 operator-() const { return float4(-x, -y, -z, -w); }
  float4 operator*(float s) const { return float4(x * s, y * s, z * s, w * s); }
  float4 operator/(float s) const { return float4(x / s, y / s, z / s, w / s); }
  float4& operator+=(const float4& o) { return *this = *this + o; }
  float4& operator-=(const float4& o) { return *this = *this - o; }
  float4& operator*=(float s) { return *this = *this * s; }
  float4& operator/=(float s) { return *this = *this / s; }
  /// Exact component-wise comparison.
  bool operator==(const float4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  bool operator!=(const float4& o) const { return !(*this == o); }

  /// Component i: 0 gives x, 1 y, 2 z, any other index w.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

  /// The first three components: a view of this vector's storage, not a copy.
  const float3& xyz() const { return *reinterpret_cast<const float3*>(&x); }
  /// The first two components: a view of this vector's storage, not a copy.
  const float2& xy() const { return *reinterpret_cast<const float2*>(&x); }

  /// True when no component is an infinity or a NaN.
  bool finite() const;

  /// Makes this the plane through p with normal n: (n.x, n.y, n.z, -(n.p)). n is used as passed.
  void setPlane(const float3& n, const float3& p);
};

inline float4 operator*(float s, const float4& v) { return v * s; }
/// Dot product of all four components.
inline float dot(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
/// Euclidean length of all four components.
inline float length(const float4& v) { return std::sqrt(dot(v, v)); }

/// v scaled to unit length, or the zero vector when |v| is below the smallest normal float.
float4 normalize0(const float4& v);

/// "(x, y, z, w)" with each component printed as by "%g".
lang::String toString(const float4& v);

}  // namespace math
