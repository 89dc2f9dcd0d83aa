#pragma once

// Two-component single-precision vector. Arrays of float2 are arrays of floats (x, y, x, y, ...) and go to
// OpenGL ES unchanged, so the type holds its two components and nothing else.

#include <lang/String.h>

#include <cmath>

namespace math {

// The type may alias other types' storage: float3::xy() and float4::xy() hand out float2 views of their
// own components, which the optimiser must not assume to be separate objects (without the attribute, -O2
// reorders a store through the vector and a load through its view).
class __attribute__((__may_alias__)) float2 {
 public:
  /// First component.
  float x = 0.f;
  /// Second component.
  float y = 0.f;

  /// The zero vector.
  float2() = default;
  /// (x, y).
  float2(float x_, float y_) : x(x_), y(y_) {}

  float2 operator+(const float2& o) const { return float2(x + o.x, y + o.y); }
  float2 operator-(const float2& o) const { return float2(x - o.x, y - o.y); }
  float2 operator-() const { return float2(-x, -y); }
  float2 operator*(float s) const { return float2(x * s, y * s); }
  float2 operator/(float s) const { return float2(x / s, y / s); }
  float2& operator+=(const float2& o) { return *this = *this + o; }
  float2& operator-=(const float2& o) { return *this = *this - o; }
  float2& operator*=(float s) { return *this = *this * s; }
  float2& operator/=(float s) { return *this = *this / s; }
  /// Exact component-wise comparison.
  bool operator==(const float2& o) const { return x == o.x && y == o.y; }
  bool operator!=(const float2& o) const { return !(*this == o); }

  /// Component i: 0 gives x, any other index y.
  float& operator[](int i) { return i == 0 ? x : y; }
  float operator[](int i) const { return i == 0 ? x : y; }

  /// True when no component is an infinity or a NaN.
  bool finite() const;
};

inline float2 operator*(float s, const float2& v) { return v * s; }
/// Dot product.
inline float dot(const float2& a, const float2& b) { return a.x * b.x + a.y * b.y; }
/// Euclidean length.
inline float length(const float2& v) { return std::sqrt(dot(v, v)); }

/// v scaled to unit length, or the zero vector when |v| is below the smallest normal float (never a NaN for
/// a finite v).
float2 normalize0(const float2& v);

/// "(x, y)" with each component printed as by "%g".
lang::String toString(const float2& v);

}  // namespace math
