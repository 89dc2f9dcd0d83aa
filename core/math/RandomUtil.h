#pragma once

// Random numbers and random points on or in shapes, drawn from the C library's rand(). The generator is the
// one the scripts' math library seeds, so a script's randomseed makes every sample here reproducible.
// Where a routine draws several numbers, they are drawn in the order its comment names them (u, v, w).

#include <math/float2.h>
#include <math/float3.h>

namespace math {

class RandomUtil {
 public:
  /// rand() times 2^-31, rounded to float: a value in [0, 1]; the largest results of rand() round to 1.
  static float random();
  /// a + (b - a)*u; b may be below a.
  static float getRandom(float a, float b);

  /// a + u*(b - a).
  static float3 getPointOnLine(const float3& a, const float3& b);
  /// a + u*(b - a).
  static float2 getPointOnLine(const float2& a, const float2& b);
  /// Per axis x, y, z: a + (b - a)*u with a fresh u each.
  static float3 getPointInBox(const float3& a, const float3& b);
  /// Per axis x, y: a + (b - a)*u with a fresh u each.
  static float2 getPointInBox(const float2& a, const float2& b);
  /// corner + u*edge1 + v*edge2.
  static float3 getPointOnRectangle(const float3& corner, const float3& edge1, const float3& edge2);
  /// corner + u*edge1 + v*edge2.
  static float2 getPointOnRectangle(const float2& corner, const float2& edge1, const float2& edge2);
  /// a + u*e1 + v*e2 after reflecting (u, v) to (1 - u, 1 - v) when u + v >= 1: uniform over the triangle
  /// with the corner a and the edges e1, e2.
  static float3 getPointOnTriangle(const float3& a, const float3& e1, const float3& e2);
  /// The 2D form of the triangle sample.
  static float2 getPointOnTriangle(const float2& a, const float2& e1, const float2& e2);

  /// A point of the ring between the radii r2 and r1 around the origin: radius r2 + (r1 - r2)*u^2 (crowded
  /// towards r2), angle v*2pi.
  static void getPointOnDisk(float r1, float r2, float* x, float* y);
  /// (x, y, 0) of the ring sample.
  static float3 getPointOnDisk(float r1, float r2);
  /// centre + (x, y) of the ring sample.
  static float2 getPointOnDisk(const float2& centre, float r1, float r2);
  /// The ring sample in the plane through centre perpendicular to normal (normal need not be of unit length).
  static float3 getPointOnDisk(const float3& centre, const float3& normal, float r1, float r2);
  /// (x, y, w*h): the ring sample (u, v), then w.
  static float3 getPointInCylinder(float h, float r1, float r2);
  /// The ring sample (u, v) around the axis from a to b, moved w of the way along it.
  static float3 getPointInCylinder(const float3& a, const float3& b, float r1, float r2);
  /// Uniform direction (z = 2(u - 0.5), angle v*2pi) at radius r2 + (r1 - r2)*w^3 around the origin.
  static float3 getPointInSphere(float r1, float r2);
};

}  // namespace math
