// The application's easing curves and its segment-to-segment transform, against their ends and shapes.
#include <GameApp.h>
#include <gtest/gtest.h>

namespace {

TEST(Tween, CubicCurvesRunFromTheirStartToTheirEnd) {
  // From 2 to 2 + 6 over 4 seconds.
  EXPECT_FLOAT_EQ(tweenEaseCubicOut(0, 2, 6, 4), 2);
  EXPECT_FLOAT_EQ(tweenEaseCubicOut(2, 2, 6, 4), 2 + 6 * (1 - 0.125f));  // decelerating: 7/8 of the way at half time
  EXPECT_FLOAT_EQ(tweenEaseCubicOut(4, 2, 6, 4), 8);
  EXPECT_FLOAT_EQ(tweenEaseCubicInOut(0, 2, 6, 4), 2);
  EXPECT_FLOAT_EQ(tweenEaseCubicInOut(1, 2, 6, 4), 2 + 3 * 0.125f);
  EXPECT_FLOAT_EQ(tweenEaseCubicInOut(2, 2, 6, 4), 5);  // half way at half time
  EXPECT_FLOAT_EQ(tweenEaseCubicInOut(3, 2, 6, 4), 8 - 3 * 0.125f);
  EXPECT_FLOAT_EQ(tweenEaseCubicInOut(4, 2, 6, 4), 8);
  // A tween without length is over: its end.
  for (float d : {0.f, -1.f}) {
    EXPECT_FLOAT_EQ(tweenEaseCubicOut(0, 2, 6, d), 8);
    EXPECT_FLOAT_EQ(tweenEaseCubicInOut(0, 2, 6, d), 8);
  }
}

TEST(Tween, TheSpaceConversionPutsOneSegmentOnTheOther) {
  struct Case {
    math::float3 a, b, c, d;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}},   // identity
      {{0, 0, 0}, {1, 0, 0}, {5, 5, 0}, {5, 7, 0}},   // turned a quarter and doubled
      {{1, 2, 0}, {4, 6, 0}, {-3, 1, 0}, {2, 1, 0}},  // length 5 onto length 5
      {{2, -1, 0}, {2, 3, 0}, {0, 0, 0}, {-1, -1, 0}},
  };
  for (const Case& c : cases) {
    const math::float3x4 m = spaceConversionMatrix(c.a, c.b, c.c, c.d);
    const math::float3 a = m.transform(c.a), b = m.transform(c.b);
    EXPECT_NEAR(a.x, c.c.x, 1e-4);
    EXPECT_NEAR(a.y, c.c.y, 1e-4);
    EXPECT_NEAR(b.x, c.d.x, 1e-4);
    EXPECT_NEAR(b.y, c.d.y, 1e-4);
  }
}

}  // namespace
