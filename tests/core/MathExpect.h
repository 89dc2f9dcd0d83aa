/*
 * Gives the math tests `near` checks that compare vectors, quaternions and matrices component by
 * component against an absolute tolerance, returning a gtest AssertionResult for use inside
 * EXPECT_TRUE or ASSERT_TRUE. Each typed overload passes the address of its first component and a
 * float count to the array form, so it reads 2, 3, 4, 9, 12 or 16 consecutive floats. On failure
 * the message names the first component out of tolerance, then lists every pair as a/b.
 */
#pragma once

// Comparison helpers for the math tests: vectors and matrices equal up to an absolute tolerance.

#include <gtest/gtest.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float3x3.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <math/quaternion.h>

namespace mathtest {

inline ::testing::AssertionResult near(const float* a, const float* b, int n, float tol) {
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(a[i] - b[i]) <= tol)) {
      ::testing::AssertionResult r = ::testing::AssertionFailure();
      r << "component " << i << ": " << a[i] << " vs " << b[i] << " (tolerance " << tol << "); all:";
      // All pairs are printed, not just the failing one, so a row or sign mix-up in a matrix shows
      // at once.
      for (int k = 0; k < n; ++k) r << " " << a[k] << "/" << b[k];
      return r;
    }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near(const math::float2& a, const math::float2& b, float tol = 1e-5f) {
  return near(&a.x, &b.x, 2, tol);
}
inline ::testing::AssertionResult near(const math::float3& a, const math::float3& b, float tol = 1e-5f) {
  return near(&a.x, &b.x, 3, tol);
}
inline ::testing::AssertionResult near(const math::float4& a, const math::float4& b, float tol = 1e-5f) {
  return near(&a.x, &b.x, 4, tol);
}
inline ::testing::AssertionResult near(const math::quaternion& a, const math::quaternion& b, float tol = 1e-5f) {
  return near(&a.x, &b.x, 4, tol);
}
// The matrix forms start at m[0][0] and walk the whole m array in memory order.
inline ::testing::AssertionResult near(const math::float3x3& a, const math::float3x3& b, float tol = 1e-5f) {
  return near(&a.m[0][0], &b.m[0][0], 9, tol);
}
inline ::testing::AssertionResult near(const math::float3x4& a, const math::float3x4& b, float tol = 1e-5f) {
  return near(&a.m[0][0], &b.m[0][0], 12, tol);
}
inline ::testing::AssertionResult near(const math::float4x4& a, const math::float4x4& b, float tol = 1e-5f) {
  return near(&a.m[0][0], &b.m[0][0], 16, tol);
}

}  // namespace mathtest
