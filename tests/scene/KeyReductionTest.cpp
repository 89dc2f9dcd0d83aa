// Key reduction: equally spaced position and scale keys become time-stamped keys at the points where the
// motion changes character, plus a bounded number of keys where the linear approximation is worst.
#include <hgr/KeyframeSequence.h>
#include <hgr/TransformAnimation.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "AnimationTestSupport.h"

using animtest::expectNear;
using hgr::KeyframeSequence;
using hgr::TransformAnimation;
using lang::Ptr;
using math::float3;
using math::float4;
using math::quaternion;

namespace {

std::vector<float4> keysOf(const TransformAnimation::Float3Anim* anim) {
  return std::vector<float4>(anim->keys().begin(), anim->keys().end());
}

Ptr<TransformAnimation> positions(const std::vector<float3>& keys, int rate) {
  return new TransformAnimation(TransformAnimation::REPEAT, animtest::sequence3(keys),
                                animtest::sequence4({quaternion(), animtest::turn(0, 1, 0, 1.0)}), nullptr, rate, 1, 0);
}

TEST(KeyReduction, StraightRunKeepsItsCornersAndTheEndKey) {
  for (float ratio : {0.05f, 1.f}) {  // a budget of 5 adds nothing: the corners reproduce the run exactly
    Ptr<TransformAnimation> anim = positions({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, 1);
    KeyframeSequence* rotation = anim->rotationSequence();
    anim->optimize(ratio);
    EXPECT_EQ(anim->positionSequence(), nullptr);
    ASSERT_NE(anim->positionTimeKeys(), nullptr);
    const std::vector<float4> want = {{0, 0, 0, 0}, {1, 0, 0, 1}, {4, 0, 0, 4}, {4, 0, 0, 5}};
    EXPECT_EQ(keysOf(anim->positionTimeKeys()), want) << ratio;
    EXPECT_EQ(anim->positionKeys(), 4);
    expectNear(anim->positionTimeKeys()->sample(2.5f, TransformAnimation::REPEAT), float3(2.5f, 0, 0));

    // Rotation and the absent scale channel are left alone.
    EXPECT_EQ(anim->rotationSequence(), rotation);
    EXPECT_EQ(anim->rotationKeys(), 2);
    EXPECT_EQ(anim->scaleSequence(), nullptr);
    EXPECT_EQ(anim->scaleTimeKeys(), nullptr);
  }
}

TEST(KeyReduction, ComponentsThatSelectTheSameTimesShareKeys) {
  Ptr<TransformAnimation> anim = positions({{0, 0, 7}, {1, -1, 7}, {2, -2, 7}, {3, -3, 7}, {4, -4, 7}}, 2);
  anim->optimize(0.05f);
  const std::vector<float4> want = {{0, 0, 7, 0}, {1, -1, 7, 0.5f}, {4, -4, 7, 2}, {4, -4, 7, 2.5f}};
  EXPECT_EQ(keysOf(anim->positionTimeKeys()), want);
}

TEST(KeyReduction, EqualKeysBecomeOneKeyAndScaleChannelsAreReducedToo) {
  TransformAnimation anim(TransformAnimation::STOP, animtest::sequence3({{2, 3, 4}, {2, 3, 4}, {2, 3, 4}}), nullptr,
                          animtest::sequence3({{1, 1, 1}, {1, 1, 1}, {1, 2, 1}, {1, 1, 1}}), 10, 0, 10);
  anim.optimize(0.05f);
  EXPECT_EQ(keysOf(anim.positionTimeKeys()), std::vector<float4>({{2, 3, 4, 0}}));
  ASSERT_NE(anim.scaleTimeKeys(), nullptr);
  EXPECT_EQ(anim.scaleSequence(), nullptr);
  float3 p, s;
  quaternion q;
  anim.eval(0.2f, &p, &q, &s);  // the bump of the scale keys survives
  expectNear(p, float3(2, 3, 4));
  expectNear(s, float3(1, 2, 1));

  // A second pass finds no sequences left and changes nothing.
  const std::vector<float4> before = keysOf(anim.scaleTimeKeys());
  anim.optimize(0.05f);
  EXPECT_EQ(keysOf(anim.scaleTimeKeys()), before);
}

TEST(KeyReduction, DegenerateChannelsNeitherCrashNorDivideByZero) {
  // No keys, and keys at a rate of 0 (which never leave the first key).
  Ptr<KeyframeSequence> empty = new KeyframeSequence(0, gr::VertexFormat::V3_32);
  TransformAnimation none(TransformAnimation::REPEAT, empty, nullptr, nullptr, 10, 0, 0);
  none.optimize(0.05f);
  EXPECT_EQ(none.positionKeys(), 0);
  TransformAnimation still(TransformAnimation::REPEAT, animtest::sequence3({{1, 2, 3}, {4, 5, 6}}), nullptr, nullptr, 0,
                           0, 0);
  still.optimize(0.05f);
  EXPECT_EQ(keysOf(still.positionTimeKeys()), std::vector<float4>({{1, 2, 3, 0}}));
  // A huge or negative ratio is only a budget.
  for (float ratio : {-1.f, 1e30f, std::nanf("")}) {
    Ptr<TransformAnimation> anim = positions({{0, 0, 0}, {1, 5, 0}, {2, 0, 0}, {4, 1, 0}}, 3);
    anim->optimize(ratio);
    for (const float4& key : anim->positionTimeKeys()->keys()) EXPECT_TRUE(key.finite());
  }
}

/// A sampled curve: a sine and a damped cosine over 120 keys at 10 keys per second, and a straight line.
std::vector<float3> curve() {
  std::vector<float3> keys;
  for (int k = 0; k < 120; ++k) {
    const double t = k / 10.0;
    keys.push_back(float3(float(std::sin(1.3 * t)), float(3 * std::exp(-0.2 * t) * std::cos(0.7 * t)), 0.5f * k));
  }
  return keys;
}

struct Reduced {
  std::vector<float4> keys;
  double maxError;  // over all input keys and components, of the time keys against the input
};

Reduced reduce(float ratio) {
  const std::vector<float3> input = curve();
  Ptr<TransformAnimation> anim = positions(input, 10);
  anim->optimize(ratio);
  Reduced r{keysOf(anim->positionTimeKeys()), 0};
  for (int k = 0; k < int(input.size()); ++k) {
    const float3 got = anim->positionTimeKeys()->sample(k / 10.f, TransformAnimation::STOP);
    for (int c = 0; c < 3; ++c) r.maxError = std::fmax(r.maxError, std::fabs(got[c] - input[k][c]));
  }
  return r;
}

TEST(KeyReduction, SampledCurveKeepsExtremesAndStaysWithinTheKeyBudget) {
  const std::vector<float3> input = curve();
  const int n = int(input.size());
  const Reduced features = reduce(0.f);
  const Reduced budgeted = reduce(0.05f);
  const Reduced full = reduce(1.f);

  for (const Reduced* r : {&features, &budgeted, &full}) {
    // Times rise strictly, and every stored key is an input key (or the last one, at the end key's time).
    for (size_t i = 1; i < r->keys.size(); ++i) EXPECT_LT(r->keys[i - 1].w, r->keys[i].w);
    for (const float4& key : r->keys) {
      const int k = int(std::lround(key.w * 10));
      EXPECT_EQ(key.xyz(), input[std::min(k, n - 1)]) << "time " << key.w;
    }
    // Every local maximum or minimum of x and y is kept.
    std::set<int> kept;
    for (const float4& key : r->keys) kept.insert(int(std::lround(key.w * 10)));
    for (int k = 1; k + 1 < n; ++k)
      for (int c = 0; c < 2; ++c) {
        const bool extreme = (input[k][c] - input[k - 1][c]) * (input[k + 1][c] - input[k][c]) < 0;
        if (extreme) {
          EXPECT_TRUE(kept.count(k)) << "extreme at key " << k << " of component " << c;
        }
      }
    EXPECT_EQ(r->keys.back().w, n / 10.f);
  }

  // The refinement adds at most n * ratio keys per component, and they go where the error was worst.
  EXPECT_LE(budgeted.keys.size(), features.keys.size() + 3 * size_t(n * 0.05f));
  EXPECT_GT(budgeted.keys.size(), features.keys.size());
  EXPECT_LT(budgeted.maxError, features.maxError);
  // With budget to spare the refinement goes on until the keys reproduce the input exactly: a curve bent at
  // every key keeps them all, plus the end key.
  EXPECT_EQ(full.maxError, 0.0);
  EXPECT_EQ(full.keys.size(), size_t(n + 1));
}

}  // namespace
