// The view frustum: field-of-view conversions, the view size at the near plane, and boxes and spheres tested
// against the six planes, with the expected answers worked out here from the frustum's geometry.
#include <gtest/gtest.h>
#include <hgr/ViewFrustum.h>
#include <math/float3x3.h>

#include <cmath>

using hgr::ViewFrustum;
using math::float3;
using math::float3x4;
using math::float4;

namespace {

constexpr float QUARTER_TURN = 1.57079633f;

float3x4 at(const float3& p) { return float3x4(math::float3x3(1.f), p); }

/// A frustum with a horizontal field of view of 90 degrees at aspect 1 (the side planes are x = +-z and
/// y = +-z), front 1 and back 10, and its planes for a camera at the origin looking along +Z.
struct UnitFrustum {
  ViewFrustum frustum;
  float4 planes[ViewFrustum::PLANE_COUNT];
  explicit UnitFrustum(const float3x4& camera = float3x4(1.f)) {
    frustum.setAspect(1.f);
    frustum.setHorizontalFov(QUARTER_TURN);
    frustum.setFront(1.f);
    frustum.setBack(10.f);
    frustum.getPlanes(camera, planes);
  }
};

}  // namespace

TEST(ViewFrustumTest, FieldOfViewKeepsTheAngleSetLast) {
  ViewFrustum f;
  EXPECT_NEAR(f.horizontalFov(), 1.57f, 1e-5f);
  EXPECT_NEAR(f.verticalFov(), 1.2886412f, 1e-5f);
  EXPECT_TRUE(f.isVertical());

  // A new aspect keeps the vertical angle and changes the derived horizontal one.
  const float vertical = f.verticalFov();
  f.setAspect(2.f);
  EXPECT_FLOAT_EQ(f.verticalFov(), vertical);
  EXPECT_NEAR(f.horizontalFov(), 2.f * std::atan(2.f * std::tan(vertical / 2.f)), 1e-5f);

  f.setHorizontalFov(1.f);
  f.setAspect(0.5f);
  EXPECT_FLOAT_EQ(f.horizontalFov(), 1.f);
  EXPECT_NEAR(f.verticalFov(), 2.f * std::atan(std::tan(0.5f) / 0.5f), 1e-5f);

  // The front distance does not enter the conversion; 0 gives the same angle rather than 0/0.
  for (float front : {0.f, 1e-6f, 1.f, 5000.f}) {
    EXPECT_NEAR(ViewFrustum::getVerticalFov(1.2f, front, 1.5f), 2.f * std::atan(std::tan(0.6f) / 1.5f), 1e-6f) << front;
    EXPECT_NEAR(ViewFrustum::getHorizontalFov(1.2f, front, 1.5f), 2.f * std::atan(std::tan(0.6f) * 1.5f), 1e-6f)
        << front;
  }
  f.setFront(0.f);
  EXPECT_TRUE(std::isfinite(f.verticalFov()));
}

TEST(ViewFrustumTest, ViewDimensionsAtTheNearPlane) {
  ViewFrustum f;
  f.setFront(1.f);
  f.setAspect(1.6f);
  f.setHorizontalFov(QUARTER_TURN);
  float w = 0, h = 0, d = 0;
  f.getViewDimensions(&w, &h, &d);
  EXPECT_NEAR(w, 2.f, 1e-5f);
  EXPECT_NEAR(h, 2.f / 1.6f, 1e-5f);
  EXPECT_FLOAT_EQ(d, 1.f);

  f.setFront(0.f);
  f.getViewDimensions(&w, &h, nullptr);
  EXPECT_EQ(w, 0.f);
  EXPECT_EQ(h, 0.f);
}

TEST(ViewFrustumTest, PlanesPointOutOfTheVolume) {
  const UnitFrustum u;
  const float r = std::sqrt(0.5f);
  const float4 expected[6] = {
      float4(-r, 0, -r, 0), float4(r, 0, -r, 0), float4(0, 0, -1, 1),
      float4(0, 0, 1, -10), float4(0, r, -r, 0), float4(0, -r, -r, 0),
  };
  for (int i = 0; i < 6; ++i)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(u.planes[i][c], expected[i][c], 1e-6f) << "plane " << i << " " << c;
}

TEST(ViewFrustumTest, AxisAlignedBoxes) {
  const UnitFrustum u;
  struct {
    float3 min, max;
    int result, cullPlane;
  } cases[] = {
      {{0, 0, 5}, {0, 0, 5}, 1, 0},            // a point inside
      {{0, 0, .5f}, {0, 0, .5f}, 0, 2},        // before the near plane
      {{0, 0, 11}, {0, 0, 11}, 0, 3},          // beyond the far plane
      {{-8, -1, 4}, {-6, 1, 5}, 0, 0},         // left of x = -z
      {{6, -1, 4}, {8, 1, 5}, 0, 1},           // right of x = z
      {{-1, 6, 4}, {1, 8, 5}, 0, 4},           // above y = z
      {{-1, -8, 4}, {1, -6, 5}, 0, 5},         // below y = -z
      {{-6, -1, 4}, {-4, 1, 6}, 1, 0},         // straddles the left plane: min outside, max inside
      {{-20, -20, 2}, {20, 20, 20}, 1, 0},     // encloses the volume's middle
      {{-3, -3, 9.99f}, {3, 3, 10.5f}, 1, 0},  // crosses the far plane
  };
  for (const auto& c : cases) {
    int cullPlane = 0;
    EXPECT_EQ(ViewFrustum::testAABox(c.min, c.max, u.planes, cullPlane), c.result)
        << c.min.x << "," << c.min.y << "," << c.min.z;
    EXPECT_EQ(cullPlane, c.cullPlane) << c.min.x << "," << c.min.y << "," << c.min.z;
  }
}

TEST(ViewFrustumTest, RememberedPlaneIsTestedFirst) {
  const UnitFrustum u;
  // A point behind the camera lies outside every plane but the far one: the plane that reports it shows
  // the test order. Boxes try the cull plane, then the rest ascending with 0 in the cull plane's place;
  // spheres go round from the cull plane. A cull plane outside 0..5 counts as 0.
  const float3 behind(0, 0, -5);
  struct {
    int given, box, sphere;
  } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 1, 4}, {4, 4, 4}, {5, 5, 5}, {-1, 0, 0}, {6, 0, 0}, {1000, 0, 0}};
  for (const auto& c : cases) {
    int boxPlane = c.given;
    EXPECT_EQ(ViewFrustum::testAABox(behind, behind, u.planes, boxPlane), 0);
    EXPECT_EQ(boxPlane, c.box) << "box, given " << c.given;
    int obbPlane = c.given;
    EXPECT_EQ(ViewFrustum::testOBox(at(behind), float3(-.1f, -.1f, -.1f), float3(.1f, .1f, .1f), u.planes, obbPlane),
              0);
    EXPECT_EQ(obbPlane, c.box) << "oriented box, given " << c.given;
    int spherePlane = c.given;
    EXPECT_EQ(ViewFrustum::testSphere(at(behind), .1f, u.planes, spherePlane), 0);
    EXPECT_EQ(spherePlane, c.sphere) << "sphere, given " << c.given;
  }

  // A box beyond the far plane only: rejected by plane 3 whatever the start, and a visible box leaves the
  // remembered plane alone.
  int plane = 0;
  EXPECT_EQ(ViewFrustum::testAABox(float3(0, 0, 12), float3(1, 1, 13), u.planes, plane), 0);
  EXPECT_EQ(plane, 3);
  EXPECT_EQ(ViewFrustum::testAABox(float3(0, 0, 12), float3(1, 1, 13), u.planes, plane), 0);
  EXPECT_EQ(plane, 3);
  EXPECT_EQ(ViewFrustum::testAABox(float3(0, 0, 5), float3(1, 1, 6), u.planes, plane), 1);
  EXPECT_EQ(plane, 3);
}

TEST(ViewFrustumTest, OrientedBoxesTurnWithTheirTransform) {
  const UnitFrustum u;
  // A rod 12 long along its local x axis, centred at z = 14: lying across the view it is wholly beyond the
  // far plane; turned a quarter about y it reaches from z = 8 to z = 20 and crosses it.
  const float3 min(-6, -.1f, -.1f), max(6, .1f, .1f);
  float3x4 across = at(float3(0, 0, 14));
  float3x4 along = across;
  along.setRotation(float3(0, 1, 0), QUARTER_TURN);
  int plane = 0;
  EXPECT_EQ(ViewFrustum::testOBox(across, min, max, u.planes, plane), 0);
  EXPECT_EQ(plane, 3);
  plane = 0;
  EXPECT_EQ(ViewFrustum::testOBox(along, min, max, u.planes, plane), 1);

  // Scaled by 0.2 the turned rod reaches only from z = 12.8 to 15.2.
  const float3x4 small = along * float3x4(0.2f);
  EXPECT_EQ(ViewFrustum::testOBox(small, min, max, u.planes, plane), 0);
  EXPECT_EQ(plane, 3);
}

TEST(ViewFrustumTest, SpheresScaleWithTheirTransform) {
  const UnitFrustum u;
  // The centre lies 1.5 beyond the far plane: a radius of 1 is outside, 2 reaches in; a transform scaled by
  // 2 doubles the radius.
  const float3x4 beyond = at(float3(0, 0, 11.5f));
  int plane = 0;
  EXPECT_EQ(ViewFrustum::testSphere(beyond, 1.f, u.planes, plane), 0);
  EXPECT_EQ(plane, 3);
  EXPECT_EQ(ViewFrustum::testSphere(beyond, 2.f, u.planes, plane), 1);
  EXPECT_EQ(ViewFrustum::testSphere(beyond * float3x4(2.f), 1.f, u.planes, plane), 1);
  // A scale that differs per axis takes the largest.
  float3x4 stretched = beyond;
  stretched.m[1][1] = 3.f;
  EXPECT_EQ(ViewFrustum::testSphere(stretched, .6f, u.planes, plane), 1);
}

TEST(ViewFrustumTest, PlanesFollowTheCamera) {
  // A camera at (100, 0, 0) turned a quarter about y looks along +X.
  float3x4 camera = at(float3(100, 0, 0));
  camera.setRotation(float3(0, 1, 0), QUARTER_TURN);
  const UnitFrustum u(camera);
  int plane = 0;
  EXPECT_EQ(ViewFrustum::testAABox(float3(104, -1, -1), float3(106, 1, 1), u.planes, plane), 1);
  EXPECT_EQ(ViewFrustum::testAABox(float3(100.1f, -.05f, -.05f), float3(100.2f, .05f, .05f), u.planes, plane), 0);
  EXPECT_EQ(plane, 2);
  EXPECT_EQ(ViewFrustum::testAABox(float3(111, -1, -1), float3(112, 1, 1), u.planes, plane), 0);
  EXPECT_EQ(plane, 3);
  EXPECT_EQ(ViewFrustum::testAABox(float3(0, 0, 5), float3(1, 1, 6), u.planes, plane), 0);
}
