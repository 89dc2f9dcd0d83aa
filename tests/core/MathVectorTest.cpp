// Vectors and half floats: memory layout, safe normalisation, rotation, planes, text forms, and the half-float
// conversion of every 16-bit pattern against a conversion written here with floating-point arithmetic.

#include <gtest/gtest.h>
#include <lang/String.h>
#include <math/half.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>

#include "MathExpect.h"

using math::float2;
using math::float3;
using math::float4;
using mathtest::near;

namespace {

uint32_t bitsOf(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

float floatOf(uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

// binary16 value by its definition: (-1)^s * 2^(e-15) * (1 + f/1024), subnormals 2^-14 * f/1024.
double referenceHalfValue(uint16_t h) {
  const int s = h >> 15, e = (h >> 10) & 31, f = h & 1023;
  double v;
  if (e == 31)
    v = f == 0 ? INFINITY : NAN;
  else if (e == 0)
    v = std::ldexp(f, -24);
  else
    v = std::ldexp(1024 + f, e - 25);
  return s ? -v : v;
}

// Nearest binary16 with ties away from zero, by scaling to units of the half's last place and rounding.
uint16_t referenceFloatToHalf(float f) {
  const uint16_t sign = std::signbit(f) ? 0x8000 : 0;
  if (std::isnan(f)) return 0;  // not used for NaNs
  const double a = std::fabs(static_cast<double>(f));
  double ulp;
  int biased;  // exponent field of the result before rounding
  if (a < std::ldexp(1.0, -14)) {
    ulp = std::ldexp(1.0, -24);
    biased = 0;
  } else {
    int e;
    std::frexp(a, &e);  // a = m * 2^e with m in [0.5, 1)
    ulp = std::ldexp(1.0, e - 11);
    biased = e - 1 + 15;
  }
  const double units = std::floor(a / ulp + 0.5);  // ties away from zero (a is not negative)
  long code;
  if (biased == 0)
    code = static_cast<long>(units);  // 1024 units is the smallest normal, encoded 0x400
  else
    code = (static_cast<long>(biased) << 10) + static_cast<long>(units) - 1024;  // 2048 units carries on
  if (biased > 30 || code >= 0x7c00) code = 0x7c00;
  return static_cast<uint16_t>(sign | code);
}

}  // namespace

TEST(MathVectorTest, LayoutIsTheComponentsOnly) {
  static_assert(sizeof(float2) == 2 * sizeof(float), "float2 holds two floats");
  static_assert(sizeof(float3) == 3 * sizeof(float), "float3 holds three floats");
  static_assert(sizeof(float4) == 4 * sizeof(float), "float4 holds four floats");
  static_assert(sizeof(math::quaternion) == 4 * sizeof(float), "quaternion holds four floats");
  static_assert(std::is_standard_layout<float3>::value && std::is_trivially_copyable<float3>::value,
                "vectors can be handed to OpenGL ES as float arrays");
  float3 v[2] = {float3(1, 2, 3), float3(4, 5, 6)};
  const float* f = &v[0].x;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f[i], float(i + 1));
  const math::quaternion q(1, 2, 3, 4);
  EXPECT_EQ((&q.x)[3], 4.f) << "the scalar part is stored last";
}

TEST(MathVectorTest, ViewsShareTheStorage) {
  float4 v(1, 2, 3, 4);
  EXPECT_EQ(static_cast<const void*>(&v.xyz()), static_cast<const void*>(&v));
  EXPECT_EQ(static_cast<const void*>(&v.xy()), static_cast<const void*>(&v));
  v.x = 9;
  EXPECT_EQ(v.xyz(), float3(9, 2, 3));
  EXPECT_EQ(v.xy(), float2(9, 2));
  const float3 w(5, 6, 7);
  EXPECT_EQ(w.xy(), float2(5, 6));
  EXPECT_EQ(float3(float2(1, 2), 3), float3(1, 2, 3));
  EXPECT_EQ(float4(float3(1, 2, 3), 4), float4(1, 2, 3, 4));
  EXPECT_EQ(float4(float2(1, 2), 3, 4), float4(1, 2, 3, 4));
}

TEST(MathVectorTest, ArithmeticFollowsTheFormulas) {
  const float3 a(1, 2, 3), b(-4, 5, 0.5f);
  EXPECT_EQ(a + b, float3(-3, 7, 3.5f));
  EXPECT_EQ(a - b, float3(5, -3, 2.5f));
  EXPECT_EQ(2.f * a, float3(2, 4, 6));
  EXPECT_EQ(dot(a, b), -4 + 10 + 1.5f);
  EXPECT_EQ(cross(float3(1, 0, 0), float3(0, 1, 0)), float3(0, 0, 1)) << "right-handed";
  EXPECT_EQ(dot(cross(a, b), a), 0.f);
  EXPECT_EQ(length(float2(3, 4)), 5.f);
  EXPECT_EQ(length(float4(1, 1, 1, 1)), 2.f);
}

TEST(MathVectorTest, Normalize0NeverGivesNaN) {
  EXPECT_TRUE(near(normalize0(float2(3, 4)), float2(0.6f, 0.8f)));
  EXPECT_TRUE(near(normalize0(float3(0, 0, -7)), float3(0, 0, -1)));
  EXPECT_TRUE(near(normalize0(float4(2, 0, 0, 0)), float4(1, 0, 0, 0)));
  EXPECT_EQ(normalize0(float2()), float2());
  EXPECT_EQ(normalize0(float3()), float3());
  EXPECT_EQ(normalize0(float4()), float4());
  // Squared length underflows to zero.
  EXPECT_EQ(normalize0(float3(1e-30f, 1e-30f, 0)), float3());
  EXPECT_EQ(normalize0(float2(FLT_TRUE_MIN, 0)), float2());
}

TEST(MathVectorTest, FiniteRejectsInfinitiesAndNaNs) {
  EXPECT_FALSE(float2(NAN, 0).finite());
  EXPECT_FALSE(float2(0, INFINITY).finite());
  EXPECT_TRUE(float2(3.40282347e+38f, -3.40282347e+38f).finite());
  EXPECT_FALSE(float3(0, 0, -INFINITY).finite());
  EXPECT_TRUE(float3(1, 2, 3).finite());
  EXPECT_FALSE(float4(0, 0, 0, NAN).finite());
  EXPECT_TRUE(float4(FLT_MAX, 0, 0, -FLT_MAX).finite());
}

TEST(MathVectorTest, RotateIsRightHandedAndIgnoresAxisLength) {
  const float pi = 3.14159265f;
  EXPECT_TRUE(near(float3(1, 0, 0).rotate(float3(0, 0, 2), pi / 2), float3(0, 1, 0)));
  EXPECT_TRUE(near(float3(0, 1, 0).rotate(float3(1, 0, 0), pi / 2), float3(0, 0, 1)));
  EXPECT_TRUE(near(float3(0, 0, 1).rotate(float3(0, 3, 0), pi / 2), float3(1, 0, 0)));
  // A third of a turn about the diagonal cycles the axes.
  EXPECT_TRUE(near(float3(1, 0, 0).rotate(float3(1, 1, 1), 2 * pi / 3), float3(0, 1, 0)));
  EXPECT_FALSE(float3(1, 0, 0).rotate(float3(), 1.f).finite());
}

TEST(MathVectorTest, SetPlaneGoesThroughThePoint) {
  float4 plane;
  plane.setPlane(float3(0, 1, 0), float3(5, 2, 7));
  EXPECT_EQ(plane, float4(0, 1, 0, -2));
  plane.setPlane(float3(0, 0, 2), float3(1, 1, 3));
  EXPECT_EQ(plane, float4(0, 0, 2, -6)) << "the normal is not normalised";
  EXPECT_EQ(dot(plane.xyz(), float3(9, -4, 3)) + plane.w, 0.f);
}

TEST(MathVectorTest, ToStringPrintsLikePercentG) {
  EXPECT_STREQ(math::toString(float2(1, 2.5f)).c_str(), "(1, 2.5)");
  EXPECT_STREQ(math::toString(float3(-0.125f, 1e10f, 0)).c_str(), "(-0.125, 1e+10, 0)");
  EXPECT_STREQ(math::toString(float4(1, 2, 3, 4)).c_str(), "(1, 2, 3, 4)");
}

TEST(MathHalfTest, EveryHalfConvertsToItsValue) {
  for (uint32_t h = 0; h < 0x10000; ++h) {
    const float f = math::halfToFloat(static_cast<uint16_t>(h));
    const double expected = referenceHalfValue(static_cast<uint16_t>(h));
    if (std::isnan(expected)) {
      ASSERT_TRUE(std::isnan(f)) << std::hex << h;
      ASSERT_EQ(bitsOf(f), ((h & 0x8000u) << 16) | 0x7f800000u | ((h & 0x3ffu) << 13))
          << std::hex << h << ": sign and fraction kept";
    } else {
      ASSERT_EQ(static_cast<double>(f), expected) << std::hex << h;
      ASSERT_EQ(std::signbit(f), (h & 0x8000u) != 0) << std::hex << h;
    }
  }
}

TEST(MathHalfTest, EveryHalfValueConvertsBack) {
  for (uint32_t h = 0; h < 0x10000; ++h) {
    if ((h & 0x7c00u) == 0x7c00u && (h & 0x3ffu)) continue;  // NaNs: below
    ASSERT_EQ(math::floatToHalf(math::halfToFloat(static_cast<uint16_t>(h))), h) << std::hex << h;
  }
}

TEST(MathHalfTest, FloatsBetweenHalvesRoundToNearestWithTiesAwayFromZero) {
  // Around every finite half: the midpoint to the next one up in magnitude and the floats just beside it.
  for (uint32_t h = 0; h < 0x7c00; ++h) {
    const double lo = referenceHalfValue(static_cast<uint16_t>(h));
    const double hi = h + 1 == 0x7c00 ? 65536.0 : referenceHalfValue(static_cast<uint16_t>(h + 1));
    const float mid = static_cast<float>((lo + hi) / 2);  // exact: at most 12 significant bits
    const float cases[] = {mid, std::nextafter(mid, 0.f), std::nextafter(mid, INFINITY)};
    for (float f : cases) {
      ASSERT_EQ(math::floatToHalf(f), referenceFloatToHalf(f)) << std::hex << h << " " << f;
      ASSERT_EQ(math::floatToHalf(-f), referenceFloatToHalf(-f)) << std::hex << h << " " << -f;
    }
    ASSERT_EQ(math::floatToHalf(mid), h + 1) << "a tie goes away from zero";
  }
}

TEST(MathHalfTest, RandomFloatsRoundLikeTheReference) {
  std::mt19937 gen(7);
  // Exponents from far below the subnormal halves to beyond the largest half.
  std::uniform_int_distribution<uint32_t> exponent(90, 150), fraction(0, 0x7fffff), sign(0, 1);
  for (int i = 0; i < 200000; ++i) {
    const float f = floatOf((sign(gen) << 31) | (exponent(gen) << 23) | fraction(gen));
    ASSERT_EQ(math::floatToHalf(f), referenceFloatToHalf(f)) << f;
  }
}

TEST(MathHalfTest, EdgeCases) {
  struct Case {
    uint32_t floatBits;
    uint16_t half;
  } cases[] = {
      {bitsOf(1.f), 0x3c00},
      {bitsOf(65504.f), 0x7bff},
      {bitsOf(65519.f), 0x7bff},
      {bitsOf(65520.f), 0x7c00},  // rounds up into infinity
      {bitsOf(-0.f), 0x8000},
      {bitsOf(std::ldexp(1.f, -24)), 0x0001},
      {bitsOf(std::ldexp(1.f, -25)), 0x0001},  // the tie rounds away from zero
      {bitsOf(std::ldexp(1.f, -26)), 0x0000},
      {bitsOf(-std::ldexp(1.f, -26)), 0x8000},
      {bitsOf(-std::ldexp(1.f, -25)), 0x8001},
      {bitsOf(FLT_TRUE_MIN), 0x0000},
      {bitsOf(1e30f), 0x7c00},
      {bitsOf(INFINITY), 0x7c00},
      {bitsOf(-INFINITY), 0xfc00},
      {0x7f800001u, 0x7c01},                                          // a NaN with only low fraction bits stays a NaN
      {0xff800003u, 0xfc01},                                          // with its sign
      {0x7fc00000u, 0x7e00},                                          // the quiet NaN
      {bitsOf(std::ldexp(1.f, -14) - std::ldexp(1.f, -25)), 0x0400},  // a carry into the smallest normal
  };
  for (const Case& c : cases) EXPECT_EQ(math::floatToHalf(floatOf(c.floatBits)), c.half) << std::hex << c.floatBits;

  EXPECT_EQ(math::halfToFloat(0x0001), std::ldexp(1.f, -24));
  EXPECT_EQ(math::halfToFloat(0x03ff), std::ldexp(1023.f, -24)) << "the largest subnormal";
  EXPECT_EQ(bitsOf(math::halfToFloat(0x8000)), 0x80000000u);
  EXPECT_EQ(math::halfToFloat(0x7c00), INFINITY);
  EXPECT_EQ(math::halfToFloat(0xfc00), -INFINITY);
  EXPECT_TRUE(std::isnan(math::halfToFloat(0x7c01)));
}
