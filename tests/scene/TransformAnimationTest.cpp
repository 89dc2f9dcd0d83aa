// Transform animations: the four end behaviours before, inside and after the keys, Catmull-Rom positions and
// slerped rotations against reference formulas, time-stamped keys, cutting to an end time, velocities, and
// the whole-animation edits (scale, rotate) on packed and time-keyed channels.
#include <gr/GraphicsException.h>
#include <hgr/KeyframeSequence.h>
#include <hgr/TransformAnimation.h>
#include <lang/Math.h>

#include <cmath>
#include <limits>
#include <vector>

#include "AnimationTestSupport.h"

using animtest::expectNear;
using animtest::expectSameRotation;
using gr::VertexFormat;
using hgr::KeyframeSequence;
using hgr::TransformAnimation;
using lang::Ptr;
using math::float3;
using math::float3x3;
using math::float3x4;
using math::float4;
using math::quaternion;

namespace {

// Used both as a time and as a key value, to reach the paths that handle non-finite input.
const float NaN = std::numeric_limits<float>::quiet_NaN();

/// Four position keys whose x values tell the frames apart; y and z stay 0.
const double KEY_X[4] = {0, 10, 30, 60};

// Rates of 1 put key i at time i, so whole and fractional times map directly onto key indices and
// u.
Ptr<TransformAnimation> fourKeys(TransformAnimation::BehaviourType behaviour) {
  std::vector<float3> keys;
  for (double x : KEY_X) keys.push_back(float3(float(x), 0, 0));
  return new TransformAnimation(behaviour, animtest::sequence3(keys), animtest::sequence4({quaternion()}), nullptr, 1,
                                1, 1);
}

// eval needs all three outputs even though only the position's x is checked.
float positionX(const TransformAnimation& anim, float time) {
  float3 p, s;
  quaternion q;
  anim.eval(time, &p, &q, &s);
  return p.x;
}

// frames lists the four keys, by index into KEY_X, that feed the Catmull-Rom segment, and u is the
// parameter within it.
struct FrameCase {
  TransformAnimation::BehaviourType behaviour;
  float time;
  int frames[4];
  double u;
};

TEST(TransformAnimation, EndBehavioursBeforeInsideAndAfterTheKeys) {
  using T = TransformAnimation;
  // As an example, REPEAT at -0.5 wraps into the last interval, so frames 2, 3, 0, 1 at u 0.5
  // expect catmullRom(30, 60, 0, 10, 0.5).
  const FrameCase cases[] = {
      // Before the first key: the cycles run backwards, RESET and STOP hold the first key.
      {T::REPEAT, -0.5f, {2, 3, 0, 1}, 0.5},
      {T::OSCILLATE, -0.5f, {1, 0, 0, 1}, 0.5},
      {T::RESET, -0.5f, {0, 0, 1, 2}, 0},
      {T::STOP, -0.5f, {0, 0, 1, 2}, 0},
      // Inside.
      {T::REPEAT, 1.5f, {0, 1, 2, 3}, 0.5},
      {T::OSCILLATE, 1.5f, {0, 1, 2, 3}, 0.5},
      {T::RESET, 1.5f, {0, 1, 2, 3}, 0.5},
      {T::STOP, 1.5f, {0, 1, 2, 3}, 0.5},
      // The last interval: REPEAT and RESET run towards key 0.
      {T::REPEAT, 3.5f, {2, 3, 0, 1}, 0.5},
      {T::RESET, 3.5f, {2, 3, 0, 0}, 0.5},
      // After the end.
      {T::REPEAT, 4.25f, {3, 0, 1, 2}, 0.25},
      {T::REPEAT, 10.25f, {1, 2, 3, 0}, 0.25},
      {T::OSCILLATE, 5.5f, {3, 2, 1, 0}, 0.5},
      {T::OSCILLATE, 10.25f, {1, 2, 3, 3}, 0.25},
      {T::RESET, 10.25f, {0, 0, 0, 0}, 0},
      {T::STOP, 10.25f, {3, 3, 3, 3}, 1},
  };
  for (const FrameCase& c : cases) {
    // The reference value is computed in double from the listed frames, so only the animation's
    // float path is under test.
    const double want =
        animtest::catmullRom(KEY_X[c.frames[0]], KEY_X[c.frames[1]], KEY_X[c.frames[2]], KEY_X[c.frames[3]], c.u);
    // Each case builds a fresh animation, so no state carries over from an earlier evaluation.
    EXPECT_NEAR(positionX(*fourKeys(c.behaviour), c.time), want, 1e-4)
        << "behaviour " << c.behaviour << " at " << c.time;
  }
  // After the end STOP shows the last key and RESET the first.
  EXPECT_FLOAT_EQ(positionX(*fourKeys(T::STOP), 100.f), 60.f);
  // Compared exactly: a held key is returned as stored, with no interpolation rounding.
  EXPECT_FLOAT_EQ(positionX(*fourKeys(T::RESET), 100.f), 0.f);
}

// Eight keys at rate 4 serve both position and scale; under REPEAT the key before key 0 is key 7,
// so at t = 0.3125, x = 1.25 uses keys 0, 1, 2, 3 at u 0.25.
TEST(TransformAnimation, CatmullRomFollowsTheReferenceCurveOnEveryComponent) {
  std::vector<float3> keys;
  for (int i = 0; i < 8; ++i) keys.push_back(float3(std::sin(0.7f * i), 0.25f * i * i, -3.f * i));
  TransformAnimation anim(TransformAnimation::REPEAT, animtest::sequence3(keys), nullptr, animtest::sequence3(keys), 4,
                          0, 4);
  for (float t = 0.f; t < 1.75f; t += 0.0625f) {
    const double x = t * 4.0;
    const int i = int(x);
    // (i + 7) % 8 is i - 1 wrapped into range, and the other two indices wrap the same way.
    const int k[4] = {(i + 7) % 8, i, (i + 1) % 8, (i + 2) % 8};
    float3 p, s;
    quaternion q;
    anim.eval(t, &p, &q, &s);
    for (int c = 0; c < 3; ++c) {
      const double want = animtest::catmullRom(keys[k[0]][c], keys[k[1]][c], keys[k[2]][c], keys[k[3]][c], x - i);
      // The tolerance grows with the size of the value, since the components here reach magnitudes
      // of about 20.
      EXPECT_NEAR(p[c], want, 2e-5 * (1 + std::fabs(want))) << "t " << t << " component " << c;
      EXPECT_NEAR(s[c], want, 2e-5 * (1 + std::fabs(want)));
    }
  }
}

// Whether the second key is stored as q1 or as -q1, the slerp must follow the same quarter turn
// and keep unit length.
TEST(TransformAnimation, RotationsSlerpAlongTheShorterArc) {
  const double quarter = lang::Math::PI / 2;
  // Keys: identity, a quarter turn about z, and the same quarter turn stored negated.
  const quaternion q1 = animtest::turn(0, 0, 1, quarter);
  const quaternion keys[] = {quaternion(), q1, q1 * -1.f};
  for (int second = 1; second <= 2; ++second) {
    TransformAnimation anim(TransformAnimation::STOP, nullptr, animtest::sequence4({keys[0], keys[second]}), nullptr, 0,
                            2, 0);
    for (double u : {0.0, 0.25, 0.5, 0.9, 1.0}) {
      float3 p, s;
      quaternion q;
      // With two keys at rate 2, key 1 stands at time 0.5, so the parameter u maps to time u / 2.
      anim.eval(float(u / 2), &p, &q, &s);
      expectSameRotation(q, animtest::turn(0, 0, 1, quarter * u));
      EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.f, 1e-5f);
    }
  }
  // q and -q are the same rotation: nothing turns between them.
  TransformAnimation flip(TransformAnimation::REPEAT, nullptr, animtest::sequence4({q1, q1 * -1.f}), nullptr, 0, 1, 0);
  float3 p, s;
  quaternion q;
  flip.eval(0.5f, &p, &q, &s);
  expectSameRotation(q, q1);
}

// A channel with no sequence, an empty sequence or no time keys evaluates to position 0, identity
// rotation and scale 1.
TEST(TransformAnimation, MissingOrEmptyChannelsEvaluateToNeutralValues) {
  float3 p, s;
  quaternion q;
  // The cast gives the null the KeyframeSequence pointer type, so the sequence constructor is
  // chosen.
  TransformAnimation none(TransformAnimation::REPEAT, static_cast<KeyframeSequence*>(nullptr), nullptr, nullptr, 10, 10,
                          10);
  none.eval(1.f, &p, &q, &s);
  EXPECT_EQ(p, float3(0, 0, 0));
  EXPECT_EQ(q, quaternion());
  EXPECT_EQ(s, float3(1, 1, 1));
  EXPECT_EQ(none.endTime(), 0.f);

  // Zero-length sequences in the float3 and float4 formats the position, rotation and scale
  // channels use.
  Ptr<KeyframeSequence> empty3 = new KeyframeSequence(0, VertexFormat::V3_32);
  Ptr<KeyframeSequence> empty4 = new KeyframeSequence(0, VertexFormat::V4_32);
  TransformAnimation empty(TransformAnimation::STOP, empty3, empty4, empty3, 10, 10, 10);
  empty.eval(-3.f, &p, &q, &s);
  EXPECT_EQ(p, float3(0, 0, 0));
  EXPECT_EQ(q, quaternion());
  EXPECT_EQ(s, float3(1, 1, 1));

  Ptr<TransformAnimation::Float3Anim> noKeys = new TransformAnimation::Float3Anim();
  TransformAnimation emptyTimed(TransformAnimation::REPEAT, noKeys, nullptr, noKeys, 10, 10, 10, 1.f);
  emptyTimed.eval(0.5f, &p, &q, &s);
  EXPECT_EQ(p, float3(0, 0, 0));
  EXPECT_EQ(s, float3(1, 1, 1));

  // The counting constructor without scale keys has no scale channel.
  TransformAnimation counted(TransformAnimation::REPEAT, 3, 3, 0, 10, 10, 10);
  // Three keys at rate 10 give an end time of 0.3, so 0.15 falls inside the keys.
  counted.eval(0.15f, &p, &q, &s);
  EXPECT_EQ(p, float3(0, 0, 0));
  expectSameRotation(q, quaternion());
  EXPECT_EQ(s, float3(1, 1, 1));
  EXPECT_EQ(counted.scaleSequence(), nullptr);
  EXPECT_FLOAT_EQ(counted.endTime(), 0.3f);
}

// A single key, a key rate of 0, and every time from -1000 to infinity and NaN all yield the first
// key.
TEST(TransformAnimation, OneKeyRateZeroAndOddTimesHoldAKey) {
  TransformAnimation single(TransformAnimation::REPEAT, animtest::sequence3({{1, 2, 3}}), nullptr, nullptr, 30, 0, 0);
  // A rate of 0 never leaves the first key; the end time of such an animation is 0, not a division by 0.
  TransformAnimation still(TransformAnimation::OSCILLATE, animtest::sequence3({{1, 2, 3}, {9, 9, 9}, {7, 7, 7}}),
                           nullptr, nullptr, 0, 0, 0);
  EXPECT_EQ(still.endTime(), 0.f);
  TransformAnimation counted(TransformAnimation::REPEAT, 5, 5, 5, 256, 256, 256);  // rates keep their low byte: 0
  // The rate of 256 is read back as 0, and an end time of 0 follows from it.
  EXPECT_EQ(counted.positionKeyRate(), 0);
  EXPECT_EQ(counted.endTime(), 0.f);
  for (float t : {-1000.f, -0.5f, 0.f, 0.3f, 17.f, 1e30f, NaN, std::numeric_limits<float>::infinity()}) {
    float3x4 tm;
    single.eval(t, &tm);
    EXPECT_EQ(tm.translation(), float3(1, 2, 3)) << t;
    still.eval(t, &tm);
    EXPECT_EQ(tm.translation(), float3(1, 2, 3)) << t;
  }
}

// eval to a matrix applies scale, then rotation, then adds the position; a NaN anywhere leaves
// every entry zero.
TEST(TransformAnimation, TransformCombinesTheChannelsAndZeroesNonFiniteResults) {
  const quaternion quarter = animtest::turn(0, 0, 1, lang::Math::PI / 2);
  TransformAnimation anim(TransformAnimation::REPEAT, animtest::sequence3({{5, 6, 7}}), animtest::sequence4({quarter}),
                          animtest::sequence3({{2, 3, 4}}), 1, 1, 1);
  float3x4 tm;
  anim.eval(0.f, &tm);
  // The x axis, scaled by 2, turns onto +y; the translation is the position.
  expectNear(tm.transform(float3(1, 0, 0)), float3(5, 8, 7));
  // The z axis is scaled by 4 to (0,0,4), unchanged by a turn about z, then moved by (5,6,7) to
  // (5,6,11).
  expectNear(tm.transform(float3(0, 0, 1)), float3(5, 6, 11));

  TransformAnimation broken(TransformAnimation::REPEAT, animtest::sequence3({{NaN, 0, 0}}), nullptr, nullptr, 1, 1, 1);
  broken.eval(0.f, &tm);
  EXPECT_EQ(tm, float3x4(0.f));
}

// Each time key holds a value in x, y, z and its time in w, and samples between keys blend
// linearly: 0.25 is a quarter of the way to (10,20,0), giving (2.5,5,0).
TEST(TransformAnimation, TimeKeysBlendLinearlyAndWrapAtTheLastKey) {
  Ptr<TransformAnimation::Float3Anim> keys = new TransformAnimation::Float3Anim();
  keys->keys().add(float4(0, 0, 0, 0));
  keys->keys().add(float4(10, 20, 0, 1));
  keys->keys().add(float4(30, 0, -4, 2));
  struct Case {
    int behaviour;
    float time;
    float3 want;
  };
  // Under REPEAT, 2.5 wraps to 0.5 and 2.0 wraps to the first key, while negative and NaN times
  // give the last key; OSCILLATE at 4.75 runs forward again at 0.75.
  const Case cases[] = {
      {TransformAnimation::REPEAT, 0.25f, {2.5f, 5, 0}}, {TransformAnimation::REPEAT, 1.5f, {20, 10, -2}},
      {TransformAnimation::REPEAT, 2.5f, {5, 10, 0}},    {TransformAnimation::REPEAT, -0.5f, {30, 0, -4}},
      {TransformAnimation::STOP, 3.f, {30, 0, -4}},      {TransformAnimation::STOP, 2.f, {30, 0, -4}},
      {TransformAnimation::RESET, 2.5f, {5, 10, 0}},     {TransformAnimation::OSCILLATE, 4.75f, {7.5f, 15, 0}},
      {TransformAnimation::REPEAT, NaN, {30, 0, -4}},    {TransformAnimation::REPEAT, 2.f, {0, 0, 0}},
  };
  // sample takes the behaviour as a plain int, which is why Case.behaviour is an int.
  for (const Case& c : cases) expectNear(keys->sample(c.time, c.behaviour), c.want);

  // Keys out of order (a damaged file) still give a value from the keys.
  std::swap(keys->keys()[0], keys->keys()[2]);
  const float3 v = keys->sample(0.5f, TransformAnimation::REPEAT);
  EXPECT_TRUE(v.finite());

  // A lone key is returned at any time, even before its own time of 5.
  Ptr<TransformAnimation::Float3Anim> one = new TransformAnimation::Float3Anim();
  one->keys().add(float4(1, 2, 3, 5));
  expectNear(one->sample(-7.f, TransformAnimation::STOP), float3(1, 2, 3));
}

// The counting constructor's 100 keys at rate 10 end at 10; setEndTime(t) keeps t * 10 + 1 keys: 2
// gives 21 and 9.9 gives 100, while 20 never adds keys, 0 or -5 leave one, and NaN cuts nothing.
TEST(TransformAnimation, SetEndTimeCutsSequencesButNeverLengthensThem) {
  struct Case {
    float time;
    int keys;
  };
  const Case cases[] = {{2.f, 21}, {20.f, 100}, {9.9f, 100}, {0.f, 1}, {-5.f, 1}, {NaN, 100}};
  for (const Case& c : cases) {
    TransformAnimation anim(TransformAnimation::REPEAT, 100, 100, 100, 10, 10, 10);
    EXPECT_FLOAT_EQ(anim.endTime(), 10.f);
    anim.setEndTime(c.time);
    EXPECT_EQ(anim.positionKeys(), c.keys) << c.time;
    EXPECT_EQ(anim.rotationKeys(), c.keys) << c.time;
    EXPECT_EQ(anim.scaleKeys(), c.keys) << c.time;
  }
  // Time keys are not cut.
  Ptr<TransformAnimation::Float3Anim> keys = new TransformAnimation::Float3Anim();
  for (int i = 0; i < 5; ++i) keys->keys().add(float4(float(i), 0, 0, float(i)));
  // The last constructor argument is the end time for time-keyed channels, here 4.
  TransformAnimation timed(TransformAnimation::REPEAT, keys, nullptr, nullptr, 1, 1, 1, 4.f);
  timed.setEndTime(1.f);
  // Time keys keep all five entries; only the reported end time changes.
  EXPECT_EQ(timed.positionKeys(), 5);
  EXPECT_EQ(timed.endTime(), 1.f);
}

// Names match in any letter case; an unknown name, an empty one or one with a trailing space
// throws a GraphicsException that quotes the input.
TEST(TransformAnimation, BehaviourNamesInAnyCase) {
  EXPECT_EQ(TransformAnimation::toBehaviour("repeat"), TransformAnimation::REPEAT);
  EXPECT_EQ(TransformAnimation::toBehaviour("oscillate"), TransformAnimation::OSCILLATE);
  EXPECT_EQ(TransformAnimation::toBehaviour("Reset"), TransformAnimation::RESET);
  EXPECT_EQ(TransformAnimation::toBehaviour("STOP"), TransformAnimation::STOP);
  for (const char* bad : {"LOOP", "", "stop "}) {
    try {
      TransformAnimation::toBehaviour(bad);
      ADD_FAILURE() << bad;
    } catch (const gr::GraphicsException& e) {
      EXPECT_EQ(animtest::message(e), std::string("Invalid animation end behavior: ") + bad);
    }
  }
}

// Velocity is the difference of the two keys around the time, times the rate: at 0.1 the keys
// (0,0,0) and (1,0,0) at rate 2 give (2,0,0), and at 1.6 the last two keys give (3,2,0) × 2 =
// (6,4,0).
TEST(TransformAnimation, LinearVelocityFromTheKeysAroundTheTime) {
  TransformAnimation anim(TransformAnimation::REPEAT, animtest::sequence3({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {6, 2, 0}}),
                          nullptr, nullptr, 2, 0, 0);
  struct Case {
    float time;
    float3 want;
  };
  const Case cases[] = {
      {0.1f, {2, 0, 0}},   // keys 0 and 1, two keys per second
      {0.6f, {4, 0, 0}},   // keys 1 and 2
      {1.6f, {6, 4, 0}},   // the last interval uses the last two keys
      {2.1f, {2, 0, 0}},   // wraps around
      {-0.6f, {6, 4, 0}},  // a negative time wraps as well: key interval -1 is the last one
      {NaN, {2, 0, 0}},
  };
  for (const Case& c : cases) expectNear(anim.getLinearVelocity(c.time), c.want);

  Ptr<TransformAnimation::Float3Anim> keys = new TransformAnimation::Float3Anim();
  keys->keys().add(float4(0, 0, 0, 0));
  keys->keys().add(float4(4, 0, 0, 2));
  // Keys at times 0 and 2 that are 4 apart in x give (2,0,0); with a rate of 0 the velocity is
  // zero, and so it is with a single key.
  TransformAnimation timed(TransformAnimation::STOP, keys, nullptr, nullptr, 4, 0, 0, 2.f);
  expectNear(timed.getLinearVelocity(0.5f), float3(2, 0, 0));
  TransformAnimation rateless(TransformAnimation::STOP, keys, nullptr, nullptr, 0, 0, 0, 2.f);
  EXPECT_EQ(rateless.getLinearVelocity(0.5f), float3(0, 0, 0));
  TransformAnimation single(TransformAnimation::REPEAT, animtest::sequence3({{1, 1, 1}}), nullptr, nullptr, 5, 0, 0);
  EXPECT_EQ(single.getLinearVelocity(0.5f), float3(0, 0, 0));
}

// Each packed format stores the new key, and reading it back must come within one quantization
// step.
TEST(TransformAnimation, KeySettersStoreDecodedValuesInPackedSequences) {
  std::vector<float3> keys;
  for (int i = 0; i < 10; ++i) keys.push_back(float3(-20.f + 4.f * i, 3.f, float(i % 3)));
  for (VertexFormat::DataFormat format : {VertexFormat::V3_32, VertexFormat::V3_16, VertexFormat::V3_16F}) {
    Ptr<KeyframeSequence> packed =
        animtest::sequence3(keys)->getPacked(format, format == VertexFormat::V3_16 ? 32767.f : 1.f);
    TransformAnimation anim(TransformAnimation::REPEAT, packed, nullptr, nullptr, 1, 0, 0);
    // scale() is the packed sequence's step, used as the tolerance for the round trip.
    const float step = packed->scale();
    anim.setPositionKey(2, float3(-15.f, 3.f, -1.5f));
    expectNear(anim.getPositionKey(2), float3(-15.f, 3.f, -1.5f), step + 1e-5f);
  }
  // Constant keys pack with scale 0, which decodes every stored value to the centre; a store must still land.
  Ptr<KeyframeSequence> flat =
      animtest::sequence3({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}})->getPacked(VertexFormat::V3_32, 1.f);
  TransformAnimation anim(TransformAnimation::REPEAT, flat, nullptr, nullptr, 1, 0, 0);
  // Key 1 must read back as stored, and key 0 must keep its old value.
  anim.setPositionKey(1, float3(4, 5, 6));
  expectNear(anim.getPositionKey(1), float3(4, 5, 6));
  expectNear(anim.getPositionKey(0), float3(1, 2, 3));
}

// scale multiplies the position and scale values, and rotate turns the position and the rotation:
// (1,0,0) becomes (2,0,0) and then (0,2,0), and scale 1 becomes 2, for both packed sequences and
// time keys.
TEST(TransformAnimation, ScaleAndRotateActOnSequencesAndTimeKeys) {
  const float3x3 quarter(float3(0, 0, 1), float(lang::Math::PI / 2));  // +x onto +y
  Ptr<TransformAnimation::Float3Anim> timeKeys = new TransformAnimation::Float3Anim();
  timeKeys->keys().add(float4(1, 0, 0, 0));
  timeKeys->keys().add(float4(2, 0, 0, 1));
  Ptr<TransformAnimation::Float3Anim> scaleKeys = new TransformAnimation::Float3Anim();
  scaleKeys->keys().add(float4(1, 1, 1, 0));

  TransformAnimation sequenced(TransformAnimation::REPEAT, animtest::sequence3({{1, 0, 0}, {2, 0, 0}}),
                               animtest::sequence4({quaternion(), quaternion()}), animtest::sequence3({{1, 1, 1}}), 1,
                               1, 1);
  TransformAnimation timed(TransformAnimation::REPEAT, timeKeys, animtest::sequence4({quaternion(), quaternion()}),
                           scaleKeys, 1, 1, 1, 2.f);
  for (TransformAnimation* anim : {&sequenced, &timed}) {
    anim->scale(2.f);
    anim->rotate(quarter);
    float3 p, s;
    quaternion q;
    anim->eval(0.f, &p, &q, &s);
    expectNear(p, float3(0, 2, 0));
    expectNear(s, float3(2, 2, 2));
    expectSameRotation(q, animtest::turn(0, 0, 1, lang::Math::PI / 2));
  }
  // Key 1's w, its time, is still 1 after both edits.
  EXPECT_EQ(timeKeys->keys()[1].w, 1.f);  // times stay
}

// evalBezier4 must match the reference Bernstein form at every eighth of t from 0 to 1 inclusive.
TEST(TransformAnimation, BezierMatchesTheBernsteinForm) {
  const double p[4] = {1, -3, 7, 2};
  const float pf[4] = {1, -3, 7, 2};
  // The control points are handed over as floats, while the reference computes in double.
  for (double t = 0; t <= 1.0; t += 0.125) EXPECT_NEAR(hgr::evalBezier4(float(t), pf), animtest::bezier(t, p), 1e-5);
}

// isFinite accepts null, and it turns false as soon as any key's time in w is infinite.
TEST(TransformAnimation, FiniteTimeKeys) {
  EXPECT_TRUE(TransformAnimation::isFinite(nullptr));
  Ptr<TransformAnimation::Float3Anim> keys = new TransformAnimation::Float3Anim();
  keys->keys().add(float4(1, 2, 3, 0));
  EXPECT_TRUE(TransformAnimation::isFinite(keys));
  keys->keys().add(float4(1, 2, 3, std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(TransformAnimation::isFinite(keys));
}

}  // namespace
