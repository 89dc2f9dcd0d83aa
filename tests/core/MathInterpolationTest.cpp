// Key-frame lookup for the four end behaviours, including times outside the animation, and Catmull-Rom
// interpolation against the spline's textbook polynomial.

#include <gtest/gtest.h>
#include <math/InterpolationUtil.h>

#include <cfloat>
#include <cmath>
#include <vector>

using math::InterpolationUtil;

namespace {

struct Frame {
  int k[4];
  float fraction;
};

Frame frameAt(float x, InterpolationUtil::BehaviourType b, int keyCount) {
  Frame f{{-9, -9, -9, -9}, -9.f};
  InterpolationUtil::getFrame(x, b, keyCount, 1.f, f.k, &f.fraction);
  return f;
}

// 0.5*(2*p1 + (p2 - p0)*t + (2*p0 - 5*p1 + 4*p2 - p3)*t^2 + (3*p1 - p0 - 3*p2 + p3)*t^3)
float catmullRom(float p0, float p1, float p2, float p3, float t) {
  return 0.5f *
         (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t + (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
}

}  // namespace

TEST(MathInterpolationTest, FramesOfEachBehaviour) {
  using IU = InterpolationUtil;
  struct Case {
    IU::BehaviourType behaviour;
    int keyCount;
    float x;
    int k0, k1, k2, k3;
    float fraction;
  } cases[] = {
      {IU::REPEAT, 4, 5.25f, 0, 1, 2, 3, 0.25f},
      {IU::REPEAT, 4, 3.5f, 2, 3, 0, 1, 0.5f},  // the last key runs into the first
      {IU::REPEAT, 4, 0.f, 3, 0, 1, 2, 0.f},
      {IU::OSCILLATE, 3, 3.5f, 2, 2, 1, 0, 0.5f},
      {IU::OSCILLATE, 3, 0.5f, 0, 0, 1, 2, 0.5f},  // the first key is held before the turn as well
      {IU::OSCILLATE, 3, 2.5f, 1, 2, 2, 1, 0.5f},  // holding the last key
      {IU::OSCILLATE, 3, 6.5f, 0, 0, 1, 2, 0.5f},  // the next cycle
      {IU::RESET, 4, 3.5f, 2, 3, 0, 0, 0.5f},
      {IU::RESET, 4, 4.5f, 3, 0, 0, 0, 0.f},  // back on the first key
      {IU::RESET, 4, 10.f, 0, 0, 0, 0, 0.f},
      {IU::RESET, 4, 1.25f, 0, 1, 2, 3, 0.25f},
      {IU::STOP, 4, 3.5f, 2, 3, 3, 3, 0.5f},
      {IU::STOP, 4, 10.f, 3, 3, 3, 3, 1.f},
      {IU::STOP, 4, 0.75f, 0, 0, 1, 2, 0.75f},
      {static_cast<IU::BehaviourType>(7), 4, 5.25f, 0, 1, 2, 3, 0.25f},  // acts as REPEAT
  };
  for (const Case& c : cases) {
    const Frame f = frameAt(c.x, c.behaviour, c.keyCount);
    EXPECT_EQ(f.k[0], c.k0) << IU::toString(c.behaviour) << " " << c.x;
    EXPECT_EQ(f.k[1], c.k1) << IU::toString(c.behaviour) << " " << c.x;
    EXPECT_EQ(f.k[2], c.k2) << IU::toString(c.behaviour) << " " << c.x;
    EXPECT_EQ(f.k[3], c.k3) << IU::toString(c.behaviour) << " " << c.x;
    EXPECT_FLOAT_EQ(f.fraction, c.fraction) << IU::toString(c.behaviour) << " " << c.x;
  }
}

TEST(MathInterpolationTest, TimeIsScaledByTheRate) {
  int k[4];
  float fraction;
  InterpolationUtil::getFrame(2.625f, InterpolationUtil::REPEAT, 4, 2.f, k, &fraction);  // x = 5.25
  EXPECT_EQ(k[1], 1);
  EXPECT_FLOAT_EQ(fraction, 0.25f);
  // The fraction pointer may be null.
  InterpolationUtil::getFrame(3.5f, InterpolationUtil::STOP, 4, 1.f, k, nullptr);
  EXPECT_EQ(k[0], 2);
  EXPECT_EQ(k[3], 3);
}

TEST(MathInterpolationTest, SingleKeyGivesKeyZero) {
  for (int b = 0; b < 4; ++b)
    for (int keyCount : {1, 0, -3}) {
      const Frame f = frameAt(2.7f, static_cast<InterpolationUtil::BehaviourType>(b), keyCount);
      EXPECT_EQ(f.k[0] | f.k[1] | f.k[2] | f.k[3], 0);
      EXPECT_EQ(f.fraction, 0.f);
    }
}

TEST(MathInterpolationTest, NegativeTimesContinueTheCycleOrHoldTheFirstKey) {
  // REPEAT runs backwards through the cycle: a quarter interval before 0 is three quarters into the last one.
  Frame f = frameAt(-0.25f, InterpolationUtil::REPEAT, 4);
  EXPECT_EQ(f.k[0], 2);
  EXPECT_EQ(f.k[1], 3);
  EXPECT_EQ(f.k[2], 0);
  EXPECT_EQ(f.k[3], 1);
  EXPECT_FLOAT_EQ(f.fraction, 0.75f);
  // OSCILLATE likewise: x = -0.5 is x = 5.5 of the 6-interval cycle of 3 keys.
  f = frameAt(-0.5f, InterpolationUtil::OSCILLATE, 3);
  const Frame g = frameAt(5.5f, InterpolationUtil::OSCILLATE, 3);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(f.k[k], g.k[k]);
  EXPECT_FLOAT_EQ(f.fraction, 0.5f);
  // RESET and STOP show the first key before the start.
  for (auto b : {InterpolationUtil::RESET, InterpolationUtil::STOP})
    for (float x : {-0.5f, -1.5f, -1e9f}) {
      f = frameAt(x, b, 4);
      EXPECT_EQ(f.k[1], 0) << x;
      EXPECT_EQ(f.fraction, 0.f) << x;
    }
}

TEST(MathInterpolationTest, EveryTimeGivesIndicesWithinTheKeys) {
  std::vector<float> times = {NAN, INFINITY, -INFINITY, FLT_MAX, -FLT_MAX, 3e9f, -3e9f, -1e-30f, -FLT_MIN};
  for (float x = -40.f; x <= 40.f; x += 0.37f) times.push_back(x);
  for (int keyCount : {2, 3, 5, 16})
    for (int b = 0; b < 5; ++b)
      for (float x : times) {
        const Frame f = frameAt(x, static_cast<InterpolationUtil::BehaviourType>(b), keyCount);
        for (int k = 0; k < 4; ++k) {
          ASSERT_GE(f.k[k], 0) << b << " " << keyCount << " " << x;
          ASSERT_LT(f.k[k], keyCount) << b << " " << keyCount << " " << x;
        }
        ASSERT_GE(f.fraction, 0.f) << b << " " << keyCount << " " << x;
        ASSERT_LE(f.fraction, 1.f) << b << " " << keyCount << " " << x;
      }
}

TEST(MathInterpolationTest, CatmullRomFollowsTheSpline) {
  const float k0 = 0, k1 = 1, k2 = 2, k3 = 3;
  float out = -1;
  InterpolationUtil::interpolateVectorCatmullRom(1, 0.5f, &k0, &k1, &k2, &k3, &out);
  EXPECT_FLOAT_EQ(out, 1.5f);
  out = -1;
  InterpolationUtil::interpolateVectorCatmullRom(0, 0.5f, &k0, &k1, &k2, &k3, &out);
  EXPECT_EQ(out, -1.f) << "nothing written for n = 0";

  const float a[3] = {0, 5, -1}, b[3] = {2, 1, 0}, c[3] = {3, -2, 4}, d[3] = {1, 0, 8};
  for (float t : {0.f, 0.2f, 0.5f, 0.9f, 1.f}) {
    float v[3];
    InterpolationUtil::interpolateVectorCatmullRom(3, t, a, b, c, d, v);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], catmullRom(a[i], b[i], c[i], d[i], t), 1e-5f) << t << " " << i;
    if (t == 0) {
      EXPECT_EQ(v[0], b[0]);
    }
    if (t == 1) {
      EXPECT_EQ(v[1], c[1]);
    }
  }
}

TEST(MathInterpolationTest, CatmullRomOfLongVectorsStaysInBounds) {
  // Longer than the 16-float scratch: every component is interpolated and nothing past n is touched.
  const int n = 37;
  std::vector<float> k[4];
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < n; ++i) k[j].push_back(std::sin(float(i * 4 + j)));
  std::vector<float> out(n + 1, 42.f);
  InterpolationUtil::interpolateVectorCatmullRom(n, 0.3f, k[0].data(), k[1].data(), k[2].data(), k[3].data(),
                                                 out.data());
  for (int i = 0; i < n; ++i) EXPECT_NEAR(out[i], catmullRom(k[0][i], k[1][i], k[2][i], k[3][i], 0.3f), 1e-5f) << i;
  EXPECT_EQ(out[n], 42.f);

  // The result may overwrite one of the keys.
  std::vector<float> expected(n);
  for (int i = 0; i < n; ++i) expected[i] = catmullRom(k[0][i], k[1][i], k[2][i], k[3][i], 0.7f);
  InterpolationUtil::interpolateVectorCatmullRom(n, 0.7f, k[0].data(), k[1].data(), k[2].data(), k[3].data(),
                                                 k[1].data());
  for (int i = 0; i < n; ++i) EXPECT_NEAR(k[1][i], expected[i], 1e-5f) << i;
}

TEST(MathInterpolationTest, BehaviourNames) {
  EXPECT_STREQ(InterpolationUtil::toString(InterpolationUtil::REPEAT), "REPEAT");
  EXPECT_STREQ(InterpolationUtil::toString(InterpolationUtil::OSCILLATE), "OSCILLATE");
  EXPECT_STREQ(InterpolationUtil::toString(InterpolationUtil::RESET), "RESET");
  EXPECT_STREQ(InterpolationUtil::toString(InterpolationUtil::STOP), "STOP");
  EXPECT_STREQ(InterpolationUtil::toString(static_cast<InterpolationUtil::BehaviourType>(7)), "INVALID");
}
