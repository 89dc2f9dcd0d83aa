// Sampling domains: names and parameter layout, the number of random numbers each sample draws, and the
// ranges the samples of every type fall in with a fixed seed of the C library generator.

#include <gtest/gtest.h>
#include <math/Domain.h>
#include <math/RandomUtil.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "MathExpect.h"

using math::Domain;
using math::float2;
using math::float3;
using math::RandomUtil;
using mathtest::near;

namespace {

// Each range test loops this many samples, enough for the nearest and farthest radius checks to
// get close to the bounds.
const int SAMPLES = 2000;

// The first n results of rand() after seeding, turned into [0, 1] the way the sampling does.
std::vector<float> uniforms(unsigned seed, int n) {
  std::srand(seed);
  std::vector<float> u;
  // Each value is rand() divided by 2^31, computed in double and narrowed to float, so the formula
  // checks can rebuild a sample from the same draws.
  for (int i = 0; i < n; ++i) u.push_back(static_cast<float>(std::rand() / 2147483648.0));
  return u;
}

// How many rand() results a sample of d draws: reseed, sample, then find the next result in a replay.
int drawsPerSample(const Domain& d, bool twoD) {
  std::srand(77);
  std::vector<int> replay;
  // With seed 77 the first 8 results are recorded; after reseeding and one sample, the next result
  // sits at index k of this list when the sample took k draws.
  for (int i = 0; i < 8; ++i) replay.push_back(std::rand());
  std::srand(77);
  if (twoD)
    d.getRandomFloat2();
  else
    d.getRandomFloat3();
  const int next = std::rand();
  for (int i = 0; i < 8; ++i)
    if (replay[i] == next) return i;
  // More than 7 draws, or no match at all, gives -1, which fails every expected count.
  return -1;
}

}  // namespace

TEST(MathDomainTest, NamesAndParameterCounts) {
  const char* names[] = {"NONE",      "CONSTANT", "RANGE",  "POINT",        "SPHERE",     "LINE",
                         "BOX",       "CYLINDER", "DISK",   "RECTANGLE",    "TRIANGLE",   "POINT_2D",
                         "CIRCLE_2D", "LINE_2D",  "BOX_2D", "RECTANGLE_2D", "TRIANGLE_2D"};
  const int counts[] = {0, 1, 2, 3, 5, 6, 6, 8, 8, 9, 9, 2, 4, 4, 4, 6, 6};
  for (int t = 0; t < 17; ++t) {
    Domain d;
    d.setType(static_cast<Domain::DomainType>(t));
    EXPECT_STREQ(d.toString(), names[t]);
    // Each name maps back to its index, and each type has a fixed number of float parameters, from
    // 0 for NONE up to 9.
    EXPECT_EQ(Domain::toDomainType(names[t]), t);
    EXPECT_EQ(Domain::getParameterCount(static_cast<Domain::DomainType>(t)), counts[t]);
  }
  EXPECT_EQ(Domain::toDomainType("TRIANGLE_2D"), 16);
  // Any name that is not an exact match, including a different case, a trailing space, empty text
  // or null, maps to 17, the type count.
  EXPECT_EQ(Domain::toDomainType("box"), 17) << "names are case-sensitive";
  EXPECT_EQ(Domain::toDomainType("BOX "), 17);
  EXPECT_EQ(Domain::toDomainType(""), 17);
  EXPECT_EQ(Domain::toDomainType(nullptr), 17);
  EXPECT_EQ(Domain::getParameterCount(Domain::DOMAIN_TYPE_COUNT), 0);
  EXPECT_EQ(Domain::getParameterCount(static_cast<Domain::DomainType>(-1)), 0);
}

TEST(MathDomainTest, UnknownTypesAreNamedInvalidAndSampleZero) {
  // Parameters set before the type is changed to an out-of-range value are ignored: the name is
  // INVALID, the sample is the zero vector and no random numbers are used.
  for (int t : {17, 18, 1000, -1}) {
    Domain d;
    d.setConstant(5);
    d.setType(static_cast<Domain::DomainType>(t));
    EXPECT_STREQ(d.toString(), "INVALID") << t;
    EXPECT_EQ(d.getRandomFloat3(), float3()) << t;
    EXPECT_EQ(drawsPerSample(d, false), 0) << t;
  }
}

TEST(MathDomainTest, DefaultDomainIsNone) {
  const Domain d;
  EXPECT_EQ(d.type(), Domain::NONE);
  EXPECT_STREQ(d.toString(), "NONE");
  // A default domain has all 9 parameters at zero.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(d.getParameter(i), 0.f);
  EXPECT_EQ(d.getRandomFloat3(), float3());
  EXPECT_EQ(d.getRandomFloat2(), float2());
  EXPECT_EQ(drawsPerSample(d, false), 0);
}

TEST(MathDomainTest, SettersStoreTheLayout) {
  Domain d;
  for (int i = 0; i < 9; ++i) d.setParameter(i, 100.f + i);
  // The triangle stores its first vertex and then the two edges from it: (2,1,1) - (1,1,1) =
  // (1,0,0) and (1,3,1) - (1,1,1) = (0,2,0). The rectangle below keeps the three points as given.
  d.setTriangle(float3(1, 1, 1), float3(2, 1, 1), float3(1, 3, 1));
  const float triangle[9] = {1, 1, 1, 1, 0, 0, 0, 2, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(d.getParameter(i), triangle[i]) << i;
  d.setRectangle(float3(1, 1, 1), float3(2, 1, 1), float3(1, 3, 1));
  const float rectangle[9] = {1, 1, 1, 2, 1, 1, 1, 3, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(d.getParameter(i), rectangle[i]) << i;

  // A setter writes only the parameters its type uses.
  d.setSphere(float3(7, 8, 9), 2, 3);
  EXPECT_EQ(d.type(), Domain::SPHERE);
  // The sphere writes centre and the two radii into indices 0 to 4; indices 5 to 8 still hold 1,
  // 1, 3, 1 from the rectangle.
  const float sphere[9] = {7, 8, 9, 2, 3, 1, 1, 3, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(d.getParameter(i), sphere[i]) << i;
  d.setTriangle2D(float2(1, 2), float2(4, 2), float2(1, 7));
  // The 2D triangle likewise stores the point and the edges (4,2) - (1,2) = (3,0) and (1,7) -
  // (1,2) = (0,5).
  const float triangle2D[6] = {1, 2, 3, 0, 0, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d.getParameter(i), triangle2D[i]) << i;
  EXPECT_EQ(d.getParameter(6), 1.f);
  d.setDisk(float3(1, 2, 3), float3(0, 0, 1), 4, 5);
  // For the disk, index 5 is the normal's z of 1 and index 7 the second radius of 5; index 6 holds
  // the first radius 4, which setType keeps.
  EXPECT_EQ(d.getParameter(5), 1.f);
  EXPECT_EQ(d.getParameter(7), 5.f);
  d.setType(Domain::BOX);
  EXPECT_EQ(d.getParameter(6), 4.f) << "setType keeps the parameters";

  // Indices outside 0..8 are ignored.
  d.setParameter(9, 1.f);
  d.setParameter(-1, 1.f);
  // Writes outside 0 to 8 change nothing, and reads there return 0.
  EXPECT_EQ(d.getParameter(9), 0.f);
  EXPECT_EQ(d.getParameter(-1), 0.f);
}

TEST(MathDomainTest, RandomNumbersDrawnPerSample) {
  Domain d;
  struct Case {
    void (*set)(Domain&);
    int draws;
  } cases[] = {
      {[](Domain& x) { x.setConstant(1); }, 0},
      {[](Domain& x) { x.setRange(1, 2); }, 1},
      {[](Domain& x) { x.setPoint(float3(1, 2, 3)); }, 0},
      {[](Domain& x) { x.setSphere(float3(), 1, 2); }, 3},
      {[](Domain& x) { x.setLine(float3(), float3(1, 1, 1)); }, 1},
      {[](Domain& x) { x.setBox(float3(), float3(1, 1, 1)); }, 3},
      {[](Domain& x) { x.setCylinder(float3(), float3(0, 0, 1), 1, 2); }, 3},
      {[](Domain& x) { x.setDisk(float3(), float3(0, 0, 1), 1, 2); }, 2},
      {[](Domain& x) { x.setRectangle(float3(), float3(1, 0, 0), float3(0, 1, 0)); }, 2},
      {[](Domain& x) { x.setTriangle(float3(), float3(1, 0, 0), float3(0, 1, 0)); }, 2},
      {[](Domain& x) { x.setPoint2D(float2(1, 2)); }, 0},
      {[](Domain& x) { x.setCircle2D(float2(), 1, 2); }, 2},
      {[](Domain& x) { x.setLine2D(float2(), float2(1, 1)); }, 1},
      {[](Domain& x) { x.setBox2D(float2(), float2(1, 1)); }, 2},
      {[](Domain& x) { x.setRectangle2D(float2(), float2(1, 0), float2(0, 1)); }, 2},
      {[](Domain& x) { x.setTriangle2D(float2(), float2(1, 0), float2(0, 1)); }, 2},
  };
  for (const Case& c : cases) {
    c.set(d);
    // Each type uses the same number of random numbers whether sampled as float3 or as float2, so
    // callers mixing the two keep the same random sequence.
    EXPECT_EQ(drawsPerSample(d, false), c.draws) << d.toString();
    EXPECT_EQ(drawsPerSample(d, true), c.draws) << d.toString() << " as float2";
  }
}

TEST(MathDomainTest, SamplesFollowTheFormulasInDrawOrder) {
  // u holds the first three values after srand(5); reseeding before each sample lets each
  // coordinate be predicted from the draw that produced it.
  std::vector<float> u = uniforms(5, 3);
  Domain d;
  d.setBox(float3(1, 2, 3), float3(3, 6, 4));
  std::srand(5);
  // The box draws x, y, z in that order, each as min + (max - min) * u.
  EXPECT_TRUE(near(d.getRandomFloat3(), float3(1 + 2 * u[0], 2 + 4 * u[1], 3 + u[2])));
  d.setRange(5, 2);
  std::srand(5);
  // setRange(5, 2) samples 5 + (2 - 5) * u[0], so reversed bounds are used as given.
  EXPECT_FLOAT_EQ(d.getRandomFloat(), 5 - 3 * u[0]);
  d.setRectangle(float3(1, 0, 0), float3(0, 2, 0), float3(0, 0, 3));
  std::srand(5);
  // With the point (1,0,0) and edges (0,2,0) and (0,0,3), the sample is point + u[0] * first edge
  // + u[1] * second edge.
  EXPECT_TRUE(near(d.getRandomFloat3(), float3(1, 2 * u[0], 3 * u[1])));
  d.setCircle2D(float2(1, 1), 2, 2);
  std::srand(5);
  EXPECT_TRUE(
      near(d.getRandomFloat2(), float2(1 + 2 * std::cos(u[1] * 6.2831855f), 1 + 2 * std::sin(u[1] * 6.2831855f))));
  // A sphere sample's direction comes from u and v, its radius from w.
  d.setSphere(float3(), 1, 1);
  std::srand(5);
  EXPECT_NEAR(d.getRandomFloat3().z, 2 * (u[0] - 0.5f), 1e-6f);
}

TEST(MathDomainTest, SampleRangesWithAFixedSeed) {
  std::srand(12345);
  Domain d;

  d.setRange(5, 2);
  for (int i = 0; i < SAMPLES; ++i) {
    // With the bounds reversed every sample still lies between 2 and 5.
    const float v = d.getRandomFloat();
    ASSERT_TRUE(v >= 2 && v <= 5) << v;
  }
  d.setConstant(3.5f);
  EXPECT_EQ(d.getRandomFloat(), 3.5f);
  d.setPoint(float3(4, 5, 6));
  // For a point, getRandomFloat gives its x, and getRandomFloat2 its x and y.
  EXPECT_EQ(d.getRandomFloat(), 4.f);
  EXPECT_EQ(d.getRandomFloat3(), float3(4, 5, 6));
  EXPECT_EQ(d.getRandomFloat2(), float2(4, 5));

  // Corners swapped on x and z still bound the box per axis.
  d.setBox(float3(1, 5, -1), float3(-2, 6, 1));
  for (int i = 0; i < SAMPLES; ++i) {
    const float3 p = d.getRandomFloat3();
    ASSERT_TRUE(p.x >= -2 && p.x <= 1 && p.y >= 5 && p.y <= 6 && p.z >= -1 && p.z <= 1);
  }

  d.setLine(float3(0, 0, 0), float3(2, 4, 6));
  for (int i = 0; i < SAMPLES; ++i) {
    const float3 p = d.getRandomFloat3();
    // On the line from the origin to (2,4,6), y and z stay 2 and 3 times x.
    ASSERT_TRUE(near(p, float3(p.x, 2 * p.x, 3 * p.x), 1e-5f) && p.x >= 0 && p.x <= 2);
  }

  // Shells: the distance from the centre lies between the radii, both orders.
  const float3 centre(1, -2, 3);
  // The outer radius is given first; the nearest and farthest distances show the samples also come
  // close to both radii.
  d.setSphere(centre, 2, 0.5f);
  float nearest = 10, farthest = 0;
  for (int i = 0; i < SAMPLES; ++i) {
    const float r = length(d.getRandomFloat3() - centre);
    ASSERT_TRUE(r >= 0.5f - 1e-5f && r <= 2 + 1e-5f) << r;
    nearest = std::min(nearest, r), farthest = std::max(farthest, r);
  }
  EXPECT_LT(nearest, 0.55f);
  EXPECT_GT(farthest, 1.8f);

  const float3 normal = normalize0(float3(1, 1, 0));
  // The normal (3,3,0) need not be unit length: samples lie in the plane through the centre
  // perpendicular to it, between radii 1 and 3.
  d.setDisk(centre, float3(3, 3, 0), 1, 3);
  for (int i = 0; i < SAMPLES; ++i) {
    const float3 p = d.getRandomFloat3() - centre;
    ASSERT_NEAR(dot(p, normal), 0, 1e-5f) << "in the disk's plane";
    ASSERT_TRUE(length(p) >= 1 - 1e-5f && length(p) <= 3 + 1e-5f) << length(p);
  }

  // A cylinder from a to b: along the axis within the length, around it within the radii.
  const float3 a(0, 0, 1), b(0, 4, 1);
  // The axis runs along y from a to b, so the radial distance is measured in x and z.
  d.setCylinder(a, b, 0.5f, 1);
  for (int i = 0; i < SAMPLES; ++i) {
    const float3 p = d.getRandomFloat3() - a;
    ASSERT_TRUE(p.y >= 0 && p.y <= 4) << p.y;
    const float r = std::sqrt(p.x * p.x + p.z * p.z);
    ASSERT_TRUE(r >= 0.5f - 1e-5f && r <= 1 + 1e-5f) << r;
  }

  // Triangle samples have barycentric coordinates in the triangle, also when u + v reaches 1.
  d.setTriangle(float3(1, 1, 1), float3(3, 1, 1), float3(1, 5, 1));
  for (int i = 0; i < SAMPLES; ++i) {
    const float3 p = d.getRandomFloat3();
    // s and t are the coordinates along the edges (2,0,0) and (0,4,0); the small tolerance on s +
    // t covers rounding at the far edge.
    const float s = (p.x - 1) / 2, t = (p.y - 1) / 4;
    ASSERT_TRUE(s >= 0 && t >= 0 && s + t <= 1 + 1e-6f && p.z == 1) << s << " " << t;
  }
  d.setRectangle(float3(0, 0, 0), float3(2, 0, 0), float3(0, 0, 3));
  for (int i = 0; i < SAMPLES; ++i) {
    const float3 p = d.getRandomFloat3();
    ASSERT_TRUE(p.x >= 0 && p.x <= 2 && p.y == 0 && p.z >= 0 && p.z <= 3);
  }

  // The 2D forms.
  d.setCircle2D(float2(3, 4), 2.5f, 2.5f);
  // Equal inner and outer radii put every sample on the circle of radius 2.5.
  for (int i = 0; i < SAMPLES; ++i) ASSERT_NEAR(length(d.getRandomFloat2() - float2(3, 4)), 2.5f, 1e-5f);
  d.setBox2D(float2(-1, -1), float2(1, 0));
  for (int i = 0; i < SAMPLES; ++i) {
    // A 2D domain sampled through getRandomFloat3 always gives z = 0.
    const float3 p = d.getRandomFloat3();
    ASSERT_TRUE(p.x >= -1 && p.x <= 1 && p.y >= -1 && p.y <= 0 && p.z == 0);
  }
  d.setLine2D(float2(0, 0), float2(3, 3));
  for (int i = 0; i < SAMPLES; ++i) {
    const float2 p = d.getRandomFloat2();
    ASSERT_TRUE(p.x == p.y && p.x >= 0 && p.x <= 3);
  }
  d.setTriangle2D(float2(0, 0), float2(1, 0), float2(0, 1));
  for (int i = 0; i < SAMPLES; ++i) {
    const float2 p = d.getRandomFloat2();
    ASSERT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.y <= 1 + 1e-6f);
  }
  // The point (1,1) with edges (0,2) and (3,0) spans x from 1 to 4 and y from 1 to 3.
  d.setRectangle2D(float2(1, 1), float2(0, 2), float2(3, 0));
  for (int i = 0; i < SAMPLES; ++i) {
    const float2 p = d.getRandomFloat2();
    ASSERT_TRUE(p.x >= 1 && p.x <= 4 && p.y >= 1 && p.y <= 3);
  }
  d.setPoint2D(float2(8, 9));
  EXPECT_EQ(d.getRandomFloat3(), float3(8, 9, 0));
}

TEST(MathDomainTest, RandomUtilRoutines) {
  std::srand(99);
  for (int i = 0; i < SAMPLES; ++i) {
    const float v = RandomUtil::random();
    ASSERT_TRUE(v >= 0 && v <= 1);
  }
  // The cylinder around the origin's z axis and the plain disk.
  for (int i = 0; i < SAMPLES; ++i) {
    // The cylinder stands on the origin along z with height 2 between radii 0.5 and 1; the disk
    // sample lies in the z = 0 plane.
    const float3 p = RandomUtil::getPointInCylinder(2, 1, 0.5f);
    const float r = std::sqrt(p.x * p.x + p.y * p.y);
    ASSERT_TRUE(p.z >= 0 && p.z <= 2 && r >= 0.5f - 1e-5f && r <= 1 + 1e-5f);
    const float3 q = RandomUtil::getPointOnDisk(1, 0.5f);
    ASSERT_EQ(q.z, 0.f);
  }
  float x = -1, y = -1;
  // Zero radii put the sample on the origin, so the written x and y both replace their -1.
  RandomUtil::getPointOnDisk(0, 0, &x, &y);
  EXPECT_EQ(x * x + y * y, 0.f);
}
