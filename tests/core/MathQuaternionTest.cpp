// Quaternions: matrix conversions both ways (also for quaternions that are not of unit length), products,
// slerp and squad, and the logarithm family.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "MathExpect.h"

using math::float3;
using math::float3x3;
using math::quaternion;
using mathtest::near;

namespace {

const float PI = 3.14159265f;

// The unit quaternion turning by angle about the unit axis (positive angle, right-handed).
quaternion turn(const float3& axis, float angle) {
  const float s = std::sin(angle / 2);
  return quaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2));
}

// q and -q are the same rotation.
::testing::AssertionResult sameRotation(const quaternion& a, const quaternion& b, float tol = 1e-5f) {
  if (near(a, b, tol)) return ::testing::AssertionSuccess();
  return near(a, b * -1.f, tol);
}

}  // namespace

TEST(MathQuaternionTest, MatrixOfAQuaternion) {
  // A quarter turn about z takes x to y.
  EXPECT_TRUE(near(float3x3(turn(float3(0, 0, 1), PI / 2)) * float3(1, 0, 0), float3(0, 1, 0)));
  EXPECT_TRUE(near(float3x3(quaternion(0, 0, 0, 1)), float3x3(1)));
  // The same rotation as the axis-angle matrix for any axis and angle.
  const float3 axis = normalize0(float3(1, -2, 0.5f));
  EXPECT_TRUE(near(float3x3(turn(axis, 2.2f)), float3x3(axis, 2.2f)));
}

TEST(MathQuaternionTest, MatrixOfALongerQuaternionIsStillItsRotation) {
  // 3*(0, 0, 0.6, 0.8) stands for the same rotation as (0, 0, 0.6, 0.8): about z by 2*atan2(0.6, 0.8).
  const float angle = 2 * std::atan2(0.6f, 0.8f);
  const float3x3 expected(std::cos(angle), -std::sin(angle), 0, std::sin(angle), std::cos(angle), 0, 0, 0, 1);
  for (float scale : {3.f, 0.25f, -1.f, 1e-3f}) {
    const float3x3 m(quaternion(0, 0, 0.6f, 0.8f) * scale);
    EXPECT_TRUE(near(m, expected, 1e-5f)) << scale;
    EXPECT_NEAR(m.determinant(), 1, 1e-5f) << scale;
  }
  const quaternion q(1, 2, 3, 4);
  EXPECT_TRUE(near(float3x3(q), float3x3(q.normalize())));
  EXPECT_FALSE(float3x3(quaternion(0, 0, 0, 0)).finite());
}

TEST(MathQuaternionTest, AxisAngleConstructorTurnsTheOtherWay) {
  // The half angle is negated: the constructor gives the inverse of float3x3(axis, angle).
  const quaternion q(float3(0, 0, 1), PI / 2);
  EXPECT_TRUE(near(q, quaternion(0, 0, -0.70710677f, 0.70710677f)));
  EXPECT_TRUE(near(float3x3(q) * float3(1, 0, 0), float3(0, -1, 0)));
  EXPECT_TRUE(near(float3x3(q), float3x3(float3(0, 0, 1), PI / 2).transpose()));
}

TEST(MathQuaternionTest, QuaternionOfAMatrix) {
  EXPECT_EQ(quaternion(float3x3(1)), quaternion(0, 0, 0, 1));
  // A half turn about x has trace -1 and takes the largest-diagonal branch.
  EXPECT_TRUE(near(quaternion(float3x3(1, 0, 0, 0, -1, 0, 0, 0, -1)), quaternion(1, 0, 0, 0)));
  EXPECT_TRUE(sameRotation(quaternion(float3x3(-1, 0, 0, 0, 1, 0, 0, 0, -1)), quaternion(0, 1, 0, 0)));
  EXPECT_TRUE(sameRotation(quaternion(float3x3(-1, 0, 0, 0, -1, 0, 0, 0, 1)), quaternion(0, 0, 1, 0)));
  EXPECT_TRUE(near(quaternion(float3x3(quaternion(0, 0, 0.6f, 0.8f))), quaternion(0, 0, 0.6f, 0.8f)));

  // Round trips through every branch.
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> d(-1, 1);
  for (int i = 0; i < 200; ++i) {
    const quaternion q = quaternion(d(gen), d(gen), d(gen), d(gen)).normalize();
    EXPECT_TRUE(sameRotation(quaternion(float3x3(q)), q, 1e-4f)) << i;
  }
}

TEST(MathQuaternionTest, ProductComposesRotations) {
  const quaternion a = turn(normalize0(float3(1, 2, 3)), 0.7f), b = turn(normalize0(float3(-2, 0, 1)), 1.3f);
  EXPECT_TRUE(near(float3x3(a * b), float3x3(a) * float3x3(b)));
  const quaternion q(1, 2, 3, 4);
  EXPECT_EQ(quaternion(0, 0, 0, 1) * q, q);
  EXPECT_EQ(q * q.conjugate(), quaternion(0, 0, 0, 30));
  EXPECT_EQ(q.conjugate(), quaternion(-1, -2, -3, 4));
  EXPECT_TRUE(near(q.normalize() * q.inverse(), quaternion(0, 0, 0, 1)));
  EXPECT_TRUE(near(a.inverse(), a.conjugate()));
  EXPECT_FALSE(quaternion(0, 0, 0, 0).normalize().finite());
}

TEST(MathQuaternionTest, SlerpEndsAndMiddle) {
  const quaternion a = turn(float3(0, 0, 1), 0.2f), b = turn(float3(0, 0, 1), 1.4f);
  EXPECT_TRUE(near(a.slerp(0, b), a));
  EXPECT_TRUE(near(a.slerp(1, b), b));
  // Along the arc at constant angular speed: a quarter of the way is the turn by 0.2 + 0.3.
  EXPECT_TRUE(near(a.slerp(0.25f, b), turn(float3(0, 0, 1), 0.5f)));
  const quaternion c = turn(normalize0(float3(1, 1, 0)), 2.f);
  for (float t : {0.1f, 0.5f, 0.9f}) EXPECT_NEAR(length(math::float4(a.slerp(t, c).xyz(), a.slerp(t, c).w)), 1, 1e-5f);
  EXPECT_EQ(a.slerp(0.3f, a), a);
  // Opposite quaternions: unchanged for every t.
  for (float t : {0.f, 0.4f, 1.f})
    EXPECT_EQ(quaternion(0, 0, 0, 1).slerp(t, quaternion(0, 0, 0, -1)), quaternion(0, 0, 0, 1));
}

TEST(MathQuaternionTest, SlerpTakesTheLongerArcWhenTheDotProductIsNegative) {
  // -b is the same quarter turn about z as b, but the interpolation runs the long way round: halfway
  // between no turn and -270 degrees is -135 degrees.
  const quaternion id(0, 0, 0, 1), b = turn(float3(0, 0, 1), PI / 2) * -1.f;
  const quaternion half = id.slerp(0.5f, b);
  EXPECT_TRUE(near(float3x3(half) * float3(1, 0, 0), float3(-0.70710677f, -0.70710677f, 0)));
}

TEST(MathQuaternionTest, Squad) {
  const quaternion p = turn(float3(1, 0, 0), 0.3f), a = turn(float3(0, 1, 0), 0.5f), b = turn(float3(0, 0, 1), 0.9f),
                   c = turn(normalize0(float3(1, 1, 1)), 1.2f);
  EXPECT_TRUE(near(p.squad(0, a, b, c), p));
  EXPECT_TRUE(near(p.squad(1, a, b, c), c));
  // With the inner controls on the outer arc the curve is the slerp itself.
  EXPECT_TRUE(near(p.squad(0.3f, p, c, c), p.slerp(0.3f, c)));
  // Otherwise, in the middle, it is pulled halfway (2t(1 - t) = 0.5) towards the slerp of the controls.
  EXPECT_TRUE(near(p.squad(0.5f, a, b, c), p.slerp(0.5f, c).slerp(0.5f, a.slerp(0.5f, b))));
  EXPECT_FALSE(near(p.squad(0.5f, a, b, c), p.slerp(0.5f, c), 1e-3f));
}

TEST(MathQuaternionTest, LogExpAndPow) {
  EXPECT_EQ(quaternion(0, 0, 0, 1).log(), quaternion(0, 0, 0, 0));
  EXPECT_EQ(quaternion(0, 0, 0, 5).exp(), quaternion(0, 0, 0, 1));
  EXPECT_TRUE(near(quaternion(0, 0, std::sin(0.5f), std::cos(0.5f)).log(), quaternion(0, 0, 0.5f, 0)));
  const quaternion q = turn(normalize0(float3(2, -1, 0.5f)), 1.7f);
  EXPECT_TRUE(near(q.log().exp(), q));
  for (float w : {0.f, 0.9f, -3.f})
    EXPECT_TRUE(near(quaternion(0, 0, 0.25f, w).pow(2), quaternion(0, 0, std::sin(0.5f), std::cos(0.5f))));
  // q^t of the logarithm is the turn scaled by t.
  EXPECT_TRUE(near(q.log().pow(0.5f), turn(normalize0(float3(2, -1, 0.5f)), 0.85f)));
}
