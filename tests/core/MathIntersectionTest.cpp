// Intersection tests: the hand-worked cases at planes, triangles, spheres, capped cylinders and boxes, and
// segments against rotated boxes compared with slab clipping done here in the box's own frame.

#include <gtest/gtest.h>
#include <math/IntersectionUtil.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "MathExpect.h"

using math::float3;
using math::float3x3;
using math::float4;
using math::float4x4;
using math::IntersectionUtil;
using mathtest::near;

namespace {

// Clips the segment p0 + t*delta, t in [0, 1], against the box -h..h placed by m (slab method in the box's
// frame). Returns the entry and exit parameters; entry > exit when the segment misses.
void clipSegment(const float3& p0, const float3& delta, const float4x4& m, const float3& h, double* entry,
                 double* exit) {
  double lo = 0, hi = 1;
  for (int i = 0; i < 3; ++i) {
    const float3 a(m.m[0][i], m.m[1][i], m.m[2][i]);
    const double s = dot(p0 - m.translation(), a), d = dot(delta, a);
    if (std::fabs(d) < 1e-12) {
      if (std::fabs(s) > h[i]) lo = 2, hi = -1;
      continue;
    }
    double t0 = (-h[i] - s) / d, t1 = (h[i] - s) / d;
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
  }
  *entry = lo;
  *exit = hi;
}

float4x4 boxFrame(const float3& axis, float angle, const float3& centre) {
  return float4x4(float3x3(axis, angle), centre);
}

}  // namespace

TEST(MathIntersectionTest, RayAndLineAgainstPlane) {
  const float4 plane(0, 1, 0, 0);
  float t = -1;
  EXPECT_TRUE(IntersectionUtil::findRayPlaneIntersection(float3(0, 5, 0), float3(0, -1, 0), plane, &t));
  EXPECT_EQ(t, 5.f);
  EXPECT_TRUE(IntersectionUtil::findRayPlaneIntersection(float3(1, 5, 2), float3(0, -4, 1), plane, &t));
  EXPECT_EQ(t, 1.25f) << "t in units of the direction";
  EXPECT_FALSE(IntersectionUtil::findRayPlaneIntersection(float3(0, -5, 0), float3(0, 1, 0), plane, &t))
      << "from behind";
  EXPECT_FALSE(IntersectionUtil::findRayPlaneIntersection(float3(0, 5, 0), float3(1, 0, 0), plane, &t)) << "parallel";
  EXPECT_FALSE(IntersectionUtil::findRayPlaneIntersection(float3(0, 0, 0), float3(0, -1, 0), plane, &t))
      << "on the plane";
  EXPECT_FALSE(IntersectionUtil::findRayPlaneIntersection(float3(0, 5, 0), float3(0, 1, 0), plane, &t))
      << "moving away";

  EXPECT_FALSE(IntersectionUtil::findLinePlaneIntersection(float3(0, 5, 0), float3(0, -5, 0), plane, &t))
      << "the segment's end is not part of it";
  EXPECT_TRUE(IntersectionUtil::findLinePlaneIntersection(float3(0, 5, 0), float3(0, -10, 0), plane, &t));
  EXPECT_EQ(t, 0.5f);
  EXPECT_TRUE(IntersectionUtil::findLinePlaneIntersection(float3(0, 5, 0), float3(0, -10, 0), plane, nullptr));
  // A plane y = 3 with a longer normal.
  EXPECT_TRUE(IntersectionUtil::findRayPlaneIntersection(float3(0, 5, 0), float3(0, -1, 0), float4(0, 2, 0, -6), &t));
  EXPECT_EQ(t, 2.f);
}

TEST(MathIntersectionTest, RayAndLineAgainstTriangle) {
  const float3 a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
  float t = -1;
  EXPECT_TRUE(IntersectionUtil::findRayTriangleIntersection(float3(0.5f, 0.5f, 3), float3(0, 0, -1), a, b, c, &t));
  EXPECT_EQ(t, 3.f);
  EXPECT_TRUE(IntersectionUtil::findRayTriangleIntersection(float3(0.5f, 0.5f, -3), float3(0, 0, 2), a, b, c, &t))
      << "the back side";
  EXPECT_EQ(t, 1.5f);
  EXPECT_TRUE(IntersectionUtil::findRayTriangleIntersection(float3(2, 0, 1), float3(0, 0, -1), a, b, c, &t))
      << "through a corner";
  EXPECT_TRUE(IntersectionUtil::findRayTriangleIntersection(float3(1, 1, 1), float3(0, 0, -1), a, b, c, &t))
      << "through the hypotenuse";
  EXPECT_FALSE(IntersectionUtil::findRayTriangleIntersection(float3(1.01f, 1.01f, 1), float3(0, 0, -1), a, b, c, &t));
  EXPECT_FALSE(IntersectionUtil::findRayTriangleIntersection(float3(-0.01f, 1, 1), float3(0, 0, -1), a, b, c, &t));
  EXPECT_FALSE(IntersectionUtil::findRayTriangleIntersection(float3(0.5f, 0.5f, 1), float3(1, 0, 0), a, b, c, &t))
      << "parallel";
  EXPECT_FALSE(IntersectionUtil::findRayTriangleIntersection(float3(0.5f, 0.5f, 1), float3(0, 0, 1), a, b, c, &t))
      << "pointing away";

  EXPECT_TRUE(IntersectionUtil::findLineTriangleIntersection(float3(0.5f, 0.5f, 1), float3(0, 0, -4), a, b, c, &t));
  EXPECT_EQ(t, 0.25f);
  EXPECT_FALSE(
      IntersectionUtil::findLineTriangleIntersection(float3(0.5f, 0.5f, 1), float3(0, 0, -1), a, b, c, nullptr));
}

TEST(MathIntersectionTest, RayAndLineAgainstSphere) {
  const float3 centre(10, 0, 0);
  float t = -1;
  EXPECT_TRUE(IntersectionUtil::findRaySphereIntersection(float3(0, 0, 0), float3(2, 0, 0), centre, 3, &t));
  EXPECT_FLOAT_EQ(t, 3.5f) << "the first entry point, x = 7";
  EXPECT_TRUE(IntersectionUtil::findRaySphereIntersection(float3(11, 1, 0), float3(0, 1, 0), centre, 3, &t));
  EXPECT_EQ(t, 0.f) << "inside";
  EXPECT_TRUE(IntersectionUtil::findRaySphereIntersection(float3(13, 0, 0), float3(1, 0, 0), centre, 3, &t));
  EXPECT_EQ(t, 0.f) << "on the surface";
  EXPECT_FALSE(IntersectionUtil::findRaySphereIntersection(float3(0, 0, 0), float3(-1, 0, 0), centre, 3, &t))
      << "pointing away";
  EXPECT_FALSE(IntersectionUtil::findRaySphereIntersection(float3(0, 4, 0), float3(1, 0, 0), centre, 3, &t))
      << "passing beside";
  EXPECT_FALSE(IntersectionUtil::findRaySphereIntersection(float3(0, 0, 0), float3(), centre, 3, &t)) << "no direction";
  // Grazing: the ray y = 3 touches the sphere at (10, 3, 0).
  EXPECT_TRUE(IntersectionUtil::findRaySphereIntersection(float3(0, 3, 0), float3(1, 0, 0), centre, 3, nullptr));

  EXPECT_TRUE(IntersectionUtil::findLineSphereIntersection(float3(0, 0, 0), float3(8, 0, 0), centre, 3, &t));
  EXPECT_FLOAT_EQ(t, 7.f / 8);
  EXPECT_FALSE(IntersectionUtil::findLineSphereIntersection(float3(0, 0, 0), float3(6, 0, 0), centre, 3, &t));
}

TEST(MathIntersectionTest, RayAgainstCappedCylinder) {
  const float3 centre(0, 0, 0), axis(0, 0, 1);
  float t = -1;
  float3 n;
  // Along the axis onto the top cap.
  EXPECT_TRUE(
      IntersectionUtil::findRayCylinderIntersection(float3(0, 0, 10), float3(0, 0, -1), centre, axis, 1, 2, &t, &n));
  EXPECT_FLOAT_EQ(t, 8);
  EXPECT_TRUE(near(n, float3(0, 0, 1)));
  // Across the axis onto the side.
  EXPECT_TRUE(
      IntersectionUtil::findRayCylinderIntersection(float3(-5, 0, 0), float3(1, 0, 0), centre, axis, 1, 2, &t, &n));
  EXPECT_FLOAT_EQ(t, 4);
  EXPECT_TRUE(near(n, float3(-1, 0, 0)));
  // Obliquely from below through the bottom cap: z = -2 at t = 1, where x = -0.5.
  EXPECT_TRUE(
      IntersectionUtil::findRayCylinderIntersection(float3(-1, 0, -3), float3(0.5f, 0, 1), centre, axis, 1, 2, &t, &n));
  EXPECT_NEAR(t, 1, 1e-5f);
  EXPECT_TRUE(near(n, float3(0, 0, -1)));
  // Obliquely through the side: from (-3, 0, 0.5) along (1, 0, 0.25) meets x = -1 at t = 2, z = 1.
  EXPECT_TRUE(IntersectionUtil::findRayCylinderIntersection(float3(-3, 0, 0.5f), float3(1, 0, 0.25f), centre, axis, 1,
                                                            2, &t, &n));
  EXPECT_NEAR(t, 2, 1e-5f);
  EXPECT_TRUE(near(n, float3(-1, 0, 0)));
  // A cylinder lying along x, away from the origin.
  EXPECT_TRUE(IntersectionUtil::findRayCylinderIntersection(float3(5, 10, 3), float3(0, -2, 0), float3(5, 0, 3),
                                                            float3(1, 0, 0), 1.5f, 4, &t, &n));
  EXPECT_NEAR(t, 4.25f, 1e-5f);
  EXPECT_TRUE(near(n, float3(0, 1, 0)));

  // Misses write the largest float.
  EXPECT_FALSE(
      IntersectionUtil::findRayCylinderIntersection(float3(-5, 0, 3), float3(1, 0, 0), centre, axis, 1, 2, &t, nullptr))
      << "above the top";
  EXPECT_EQ(t, FLT_MAX);
  EXPECT_FALSE(IntersectionUtil::findRayCylinderIntersection(float3(-5, 0, 0), float3(-1, 0, 0), centre, axis, 1, 2, &t,
                                                             nullptr))
      << "pointing away";
  EXPECT_FALSE(
      IntersectionUtil::findRayCylinderIntersection(float3(-5, 0, 0), float3(), centre, axis, 1, 2, &t, nullptr))
      << "no direction";
  EXPECT_EQ(t, FLT_MAX);
}

TEST(MathIntersectionTest, CylinderOriginInsideUsesTheNearerSurface) {
  const float3 centre(0, 0, 0), axis(0, 0, 1);
  float t = -1;
  float3 n;
  EXPECT_TRUE(IntersectionUtil::findRayCylinderIntersection(float3(0, 0.2f, 1.9f), float3(1, 0, 0), centre, axis, 1, 2,
                                                            &t, &n));
  EXPECT_EQ(t, 0.f);
  EXPECT_TRUE(near(n, float3(0, 0, 1))) << "0.1 below the top, 0.8 from the side";
  EXPECT_TRUE(
      IntersectionUtil::findRayCylinderIntersection(float3(0, -0.9f, -1), float3(1, 0, 0), centre, axis, 1, 2, &t, &n));
  EXPECT_TRUE(near(n, float3(0, -1, 0))) << "0.1 from the side";
  EXPECT_TRUE(
      IntersectionUtil::findRayCylinderIntersection(float3(0, 0, 0), float3(1, 0, 0), centre, axis, 1, 0.5f, &t, &n));
  EXPECT_TRUE(near(n, float3(0, 0, 1))) << "on the axis, nearer to the caps";
}

TEST(MathIntersectionTest, LineAgainstCappedCylinder) {
  const float3 centre(0, 0, 0), axis(0, 0, 1);
  float t = -1;
  float3 n;
  EXPECT_TRUE(
      IntersectionUtil::findLineCylinderIntersection(float3(-5, 0, 0), float3(10, 0, 0), centre, axis, 1, 2, &t, &n));
  EXPECT_FLOAT_EQ(t, 0.4f);
  // Too short to reach the side: no hit, but the normal of the ray's hit has been written.
  n = float3();
  t = -1;
  EXPECT_FALSE(
      IntersectionUtil::findLineCylinderIntersection(float3(-5, 0, 0), float3(2, 0, 0), centre, axis, 1, 2, &t, &n));
  EXPECT_EQ(t, -1.f);
  EXPECT_TRUE(near(n, float3(-1, 0, 0)));
}

TEST(MathIntersectionTest, PointInBox) {
  const float4x4 m = boxFrame(float3(0, 0, 1), 0.5f, float3(1, 2, 3));
  const float3 h(1, 2, 3);
  const float3 a0(m.m[0][0], m.m[1][0], m.m[2][0]), a1(m.m[0][1], m.m[1][1], m.m[2][1]);
  const float3 centre(1, 2, 3);
  EXPECT_TRUE(IntersectionUtil::testPointBox(centre, m, h));
  EXPECT_TRUE(IntersectionUtil::testPointBox(centre + a0 * 0.99f + a1 * 1.99f, m, h));
  EXPECT_FALSE(IntersectionUtil::testPointBox(centre + a0 * 1.01f, m, h));
  EXPECT_FALSE(IntersectionUtil::testPointBox(centre + float3(0, 0, 3.01f), m, h));
  // Exactly on a face counts as inside.
  EXPECT_TRUE(IntersectionUtil::testPointBox(float3(1, 0, 0), float4x4(1), float3(1, 1, 1)));
  EXPECT_TRUE(IntersectionUtil::testPointBox(float3(1, -1, 1), float4x4(1), float3(1, 1, 1)));
  // The corner form.
  EXPECT_TRUE(IntersectionUtil::testPointBox(float3(0.5f, 4, 0), float4x4(1), float3(0, 3, -1), float3(1, 5, 0)));
  EXPECT_FALSE(IntersectionUtil::testPointBox(float3(0.5f, 2.9f, 0), float4x4(1), float3(0, 3, -1), float3(1, 5, 0)));
}

TEST(MathIntersectionTest, LineAgainstBoxFindsTheFirstFace) {
  const float4x4 id(1);
  const float3 h(1, 2, 3);
  float t = -1;
  float3 n;
  struct Case {
    float3 p0, delta;
    float t;
    float3 normal;
  } cases[] = {
      {float3(0, 0, -10), float3(0, 0, 10), 0.7f, float3(0, 0, -1)},
      {float3(0, 0, 10), float3(0, 0, -10), 0.7f, float3(0, 0, 1)},
      {float3(5, 0, 0), float3(-8, 0, 0), 0.5f, float3(1, 0, 0)},
      {float3(-5, 0, 0), float3(8, 0, 0), 0.5f, float3(-1, 0, 0)},
      {float3(0, 6, 0), float3(0, -8, 0), 0.5f, float3(0, 1, 0)},
      {float3(0, -6, 0), float3(0, 8, 0), 0.5f, float3(0, -1, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(IntersectionUtil::findLineBoxIntersection(c.p0, c.delta, id, h, &t, &n))
        << math::toString(c.p0).c_str();
    EXPECT_NEAR(t, c.t, 1e-6f) << math::toString(c.p0).c_str();
    EXPECT_EQ(n, c.normal) << math::toString(c.p0).c_str();
  }
  // A start inside or on the box hits at once with the zero normal.
  EXPECT_TRUE(IntersectionUtil::findLineBoxIntersection(float3(0.5f, 0, 0), float3(9, 0, 0), id, h, &t, &n));
  EXPECT_EQ(t, 0.f);
  EXPECT_EQ(n, float3());
  // Too short, and passing beside: no hit, t is 1.
  EXPECT_FALSE(IntersectionUtil::findLineBoxIntersection(float3(5, 0, 0), float3(-3, 0, 0), id, h, &t, &n));
  EXPECT_EQ(t, 1.f);
  EXPECT_FALSE(
      IntersectionUtil::findLineBoxIntersection(float3(5, 2.5f, 0), float3(-10, 0, 0), id, h, nullptr, nullptr));
  // The corner form and a moved, turned box.
  const float4x4 m = boxFrame(float3(0, 0, 1), 3.14159265f / 2, float3(10, 0, 0));
  // The box's own (x, y, z) lies at world (10 - y, x, z): it spans x 6..8, y 1..3, z 1..2, and its -x face
  // sits at world y = 1.
  EXPECT_TRUE(IntersectionUtil::findLineBoxIntersection(float3(7, -10, 1.5f), float3(0, 20, 0), m, float3(1, 2, 1),
                                                        float3(3, 4, 2), &t, &n));
  EXPECT_NEAR(t, 0.55f, 1e-5f);
  EXPECT_TRUE(near(n, float3(0, -1, 0)));
}

TEST(MathIntersectionTest, LineAgainstBoxAgreesWithSlabClipping) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> d(-1, 1);
  int hits = 0, misses = 0;
  for (int i = 0; i < 3000; ++i) {
    const float4x4 m = boxFrame(float3(d(gen), d(gen), d(gen) + 0.01f), 3 * d(gen), float3(d(gen), d(gen), d(gen)));
    const float3 h(0.2f + 1.5f * std::fabs(d(gen)), 0.2f + 0.5f * std::fabs(d(gen)), 0.2f + 3 * std::fabs(d(gen)));
    // Aimed at points around the box, reaching from half way to twice as far.
    const float3 p0(4 * d(gen), 4 * d(gen), 4 * d(gen));
    const float3 target = m.translation() + float3(1.5f * d(gen), 1.5f * d(gen), 1.5f * d(gen));
    const float3 delta = (target - p0) * (1.25f + 0.75f * d(gen));
    double entry, exit;
    clipSegment(p0, delta, m, h, &entry, &exit);
    // Leave out near-tangent cases where rounding may decide.
    if (std::fabs(exit - entry) < 1e-3 || std::fabs(entry) < 1e-3 || std::fabs(entry - 1) < 1e-3) continue;
    const bool expected = entry < exit;
    (expected ? hits : misses)++;
    ASSERT_EQ(IntersectionUtil::testLineBox(p0, delta, m, h), expected) << i;
    float t;
    ASSERT_EQ(IntersectionUtil::findLineBoxIntersection(p0, delta, m, h, &t, nullptr), expected) << i;
    if (expected) {
      ASSERT_NEAR(t, entry, 1e-4) << i;
    }
  }
  EXPECT_GT(hits, 300);
  EXPECT_GT(misses, 300);
}

TEST(MathIntersectionTest, LineBoxTestUsesEachAxisBound) {
  // A flat segment cutting the corner of a tall box: only the axis delta x z separates it, and that axis
  // needs the x and y extents, not the z one.
  const float4x4 id(1);
  const float3 tall(1, 1, 10), flat(1, 1, 0.1f);
  EXPECT_TRUE(IntersectionUtil::testLineBox(float3(-0.2f, 2, 0), float3(2.2f, -2.2f, 0), id, tall));
  EXPECT_TRUE(IntersectionUtil::testLineBox(float3(-0.2f, 2, 0), float3(2.2f, -2.2f, 0), id, flat));
  EXPECT_FALSE(IntersectionUtil::testLineBox(float3(-0.5f, 3, 0), float3(3.5f, -3.5f, 0), id, tall));
  EXPECT_FALSE(IntersectionUtil::testLineBox(float3(-0.5f, 3, 0), float3(3.5f, -3.5f, 0), id, flat));
  // The same in the other two planes.
  EXPECT_TRUE(IntersectionUtil::testLineBox(float3(0, -0.2f, 2), float3(0, 2.2f, -2.2f), id, float3(10, 1, 1)));
  EXPECT_FALSE(IntersectionUtil::testLineBox(float3(0, -0.5f, 3), float3(0, 3.5f, -3.5f), id, float3(10, 1, 1)));
  EXPECT_TRUE(IntersectionUtil::testLineBox(float3(2, 0, -0.2f), float3(-2.2f, 0, 2.2f), id, float3(1, 0.1f, 1)));
  EXPECT_FALSE(IntersectionUtil::testLineBox(float3(3, 0, -0.5f), float3(-3.5f, 0, 3.5f), id, float3(1, 10, 1)));
  EXPECT_TRUE(IntersectionUtil::testLineBox(float3(0.5f, 0, 0), float3(9, 9, 9), id, flat)) << "starts inside";
}

TEST(MathIntersectionTest, BoxAgainstBox) {
  const float3 h(0.5f, 0.5f, 0.5f);
  EXPECT_TRUE(IntersectionUtil::testBoxBox(h, float4x4(float3x3(1), float3(1, 0, 0)), h)) << "touching";
  EXPECT_FALSE(IntersectionUtil::testBoxBox(h, float4x4(float3x3(1), float3(1.0001f, 0, 0)), h));
  EXPECT_TRUE(IntersectionUtil::testBoxBox(h, float4x4(float3x3(1), float3(0.3f, -0.9f, 0.2f)), h));
  EXPECT_FALSE(IntersectionUtil::testBoxBox(h, float4x4(float3x3(1), float3(0, 0, -1.2f)), h));
  // Turned by 45 degrees about z, box B reaches 0.7071 along x.
  const float3x3 r45(float3(0, 0, 1), 3.14159265f / 4);
  EXPECT_TRUE(IntersectionUtil::testBoxBox(h, float4x4(r45, float3(1.2f, 0, 0)), h));
  EXPECT_FALSE(IntersectionUtil::testBoxBox(h, float4x4(r45, float3(1.21f, 0, 0)), h));
  // Two crossing bars: one lifted just clear of the other, one resting into it.
  const float3 thin(5, 0.1f, 0.1f);
  const float3x3 rz(float3(0, 0, 1), 3.14159265f / 2);
  EXPECT_FALSE(IntersectionUtil::testBoxBox(thin, float4x4(rz, float3(0, 0, 0.25f)), thin));
  EXPECT_TRUE(IntersectionUtil::testBoxBox(thin, float4x4(rz, float3(0, 0, 0.15f)), thin));
}

TEST(MathIntersectionTest, BoxAgainstBoxAgreesWithProjectedCorners) {
  // Reference: project all corners of both boxes onto the fifteen candidate axes; the boxes are apart when
  // the intervals are apart on one of them. Cases within a small margin of touching are left out.
  std::mt19937 gen(9);
  std::uniform_real_distribution<float> d(-1, 1);
  int overlaps = 0, apart = 0;
  for (int i = 0; i < 3000; ++i) {
    const float3 hA(0.1f + std::fabs(d(gen)), 0.1f + std::fabs(d(gen)), 0.1f + std::fabs(d(gen)));
    const float3 hB(0.1f + std::fabs(d(gen)), 0.1f + std::fabs(d(gen)), 0.1f + std::fabs(d(gen)));
    const float4x4 m =
        boxFrame(float3(d(gen), d(gen), d(gen) + 0.01f), 3 * d(gen), float3(2 * d(gen), 2 * d(gen), 2 * d(gen)));
    float3 cornersA[8], cornersB[8];
    for (int c = 0; c < 8; ++c) {
      const float3 s((c & 1) ? 1.f : -1.f, (c & 2) ? 1.f : -1.f, (c & 4) ? 1.f : -1.f);
      cornersA[c] = float3(s.x * hA.x, s.y * hA.y, s.z * hA.z);
      cornersB[c] = m.transform(float3(s.x * hB.x, s.y * hB.y, s.z * hB.z));
    }
    float3 axes[15];
    for (int k = 0; k < 3; ++k) {
      axes[k] = float3(k == 0, k == 1, k == 2);
      axes[3 + k] = float3(m.m[0][k], m.m[1][k], m.m[2][k]);
    }
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) axes[6 + 3 * a + b] = cross(axes[a], axes[3 + b]);
    double widestGap = -1e30;
    for (const float3& axis : axes) {
      const double len = length(axis);
      if (len < 1e-3) continue;
      double minA = 1e30, maxA = -1e30, minB = 1e30, maxB = -1e30;
      for (int c = 0; c < 8; ++c) {
        const double pa = dot(cornersA[c], axis) / len, pb = dot(cornersB[c], axis) / len;
        minA = std::min(minA, pa), maxA = std::max(maxA, pa), minB = std::min(minB, pb), maxB = std::max(maxB, pb);
      }
      widestGap = std::max(widestGap, std::max(minB - maxA, minA - maxB));
    }
    if (std::fabs(widestGap) < 1e-3) continue;
    const bool expected = widestGap < 0;
    (expected ? overlaps : apart)++;
    ASSERT_EQ(IntersectionUtil::testBoxBox(hA, m, hB), expected) << i;
  }
  EXPECT_GT(overlaps, 300);
  EXPECT_GT(apart, 300);
}
