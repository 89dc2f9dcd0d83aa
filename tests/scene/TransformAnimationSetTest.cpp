// Animation sets by node name: end time, whole-set edits on a node's children, and blending several sets
// onto one node.
#include <hgr/Node.h>
#include <hgr/TransformAnimation.h>
#include <hgr/TransformAnimationSet.h>
#include <lang/Math.h>
#include <math/float3x3.h>
#include <math/float3x4.h>

#include <cmath>

#include "AnimationTestSupport.h"

using animtest::expectNear;
using animtest::expectSameRotation;
using hgr::Node;
using hgr::TransformAnimation;
using hgr::TransformAnimationSet;
using lang::Ptr;
using math::float3;
using math::float3x3;
using math::float3x4;
using math::quaternion;

namespace {

// Kept as a double so turn angles such as PI / 2 are formed in double and narrowed to float only
// where a float3x3 needs one.
const double PI = lang::Math::PI;

/// One still pose: a single key per channel.
Ptr<TransformAnimation> pose(const float3& position, const quaternion& rotation, const float3& scale) {
  // With a single key per channel, evaluating at any time gives exactly these values, so the tests
  // can compare against one fixed transform.
  return new TransformAnimation(TransformAnimation::REPEAT, animtest::sequence3({position}),
                                animtest::sequence4({rotation}), animtest::sequence3({scale}), 1, 1, 1);
}

// Returns a Ptr so each test keeps every node alive itself, not only through the parent link.
Ptr<Node> named(const char* name, Node* parent = nullptr) {
  Ptr<Node> node = new Node();
  node->setName(name);
  if (parent) node->linkTo(parent);
  return node;
}

// Compares all twelve entries of the 3x4 matrix within 1e-5 and names the row and column of any
// miss.
void expectTransform(const float3x4& got, const float3x4& want) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-5f) << "element " << r << "," << c;
}

// A lookup that misses returns a null Ptr, not an exception, and names match case for case: "Arm"
// does not find "arm".
TEST(TransformAnimationSet, MissingNamesGiveNoAnimation) {
  TransformAnimationSet unsized;
  EXPECT_EQ(unsized.capacity(), 0);
  EXPECT_EQ(unsized.get("any").ptr(), nullptr);
  TransformAnimationSet sized(10);
  // The capacity requested is not the one kept: asking for 10 reports 37.
  EXPECT_EQ(sized.capacity(), 37);
  sized["arm"] = pose(float3(1, 2, 3), quaternion(), float3(1, 1, 1));
  EXPECT_NE(sized.get("arm").ptr(), nullptr);
  EXPECT_EQ(sized.get("Arm").ptr(), nullptr);
}

// Still poses of one key leave the set's end time at 0; it takes the end time of the animation
// given one.
TEST(TransformAnimationSet, EndTimeComesFromTheFirstAnimationThatMoves) {
  TransformAnimationSet set(4);
  EXPECT_EQ(set.endTime(), 0.f);
  set["still"] = pose(float3(0, 0, 0), quaternion(), float3(1, 1, 1));
  set["still too"] = pose(float3(1, 0, 0), quaternion(), float3(1, 1, 1));
  EXPECT_EQ(set.endTime(), 0.f);
  // The counting constructor takes behaviour, then key counts for position, rotation and scale,
  // then a rate for each.
  set["walk"] = new TransformAnimation(TransformAnimation::REPEAT, 1, 25, 0, 1, 10, 1);  // rotation keys only
  set["walk"]->setEndTime(2.5f);
  EXPECT_EQ(set.endTime(), 2.5f);
}

// Scale and rotate edit only the animations named after root's direct children: position (1,0,0)
// scaled by 2 is (2,0,0), and a quarter turn about z takes it to (0,2,0), while root's and
// grandchild's animations keep their pose.
TEST(TransformAnimationSet, ScaleAndRotateReachOnlyTheNodesDirectChildren) {
  Ptr<Node> root = named("root");
  Ptr<Node> child = named("child", root);
  Ptr<Node> sibling = named("sibling", root);
  Ptr<Node> grandchild = named("grandchild", child);
  TransformAnimationSet set(8);
  for (const char* name : {"root", "child", "sibling", "grandchild"})
    set[name] = pose(float3(1, 0, 0), quaternion(), float3(1, 1, 1));

  set.scale(root, 2.f);
  set.rotate(root, float3x3(float3(0, 0, 1), float(PI / 2)));
  // A null node is accepted, and the checks below show that no factor of 5 reaches any animation.
  set.scale(nullptr, 5.f);
  float3x4 tm;
  for (const char* name : {"child", "sibling"}) {
    // Evaluated at time 0; with one key per channel any time gives the same pose.
    set.get(name)->eval(0.f, &tm);
    expectNear(tm.translation(), float3(0, 2, 0));
    expectNear(tm.transform(float3(1, 0, 0)), float3(0, 4, 0));  // turned and scaled by 2 like the position
  }
  for (const char* name : {"root", "grandchild"}) {
    set.get(name)->eval(0.f, &tm);
    expectTransform(tm, float3x4(quaternion(), float3(1, 0, 0), float3(1, 1, 1)));
  }
}

// setEndBehaviour and optimize both reach each animation in the set; after optimize, a position
// channel whose keys are all equal is held as one key, with no sequence.
TEST(TransformAnimationSet, WholeSetEditsReachEveryAnimation) {
  TransformAnimationSet set(4);
  set["a"] = new TransformAnimation(TransformAnimation::REPEAT, 10, 10, 10, 5, 5, 5);
  set["b"] = new TransformAnimation(TransformAnimation::REPEAT, 10, 10, 0, 5, 5, 5);
  set.setEndBehaviour(TransformAnimation::STOP);
  set.optimize();
  for (const char* name : {"a", "b"}) {
    EXPECT_EQ(set.get(name)->endBehaviour(), TransformAnimation::STOP);
    EXPECT_EQ(set.get(name)->positionSequence(), nullptr);
    EXPECT_EQ(set.get(name)->positionKeys(), 1);  // all keys equal
  }
  // b was built with no scale keys, and optimize leaves it with none.
  EXPECT_EQ(set.get("b")->scaleKeys(), 0);
}

// A single set at weight 1 must give the node exactly the transform that set's animation evaluates
// to.
TEST(TransformAnimationSet, BlendOfOneFullWeightIsThatAnimation) {
  const quaternion turn = animtest::turn(1, 0, 0, 0.7);
  TransformAnimationSet set(4);
  set["n"] = pose(float3(1, 2, 3), turn, float3(2, 2, 2));
  Ptr<Node> node = named("n");
  TransformAnimationSet* sets[] = {&set};
  const float times[] = {0.f}, weights[] = {1.f};
  TransformAnimationSet::blend(sets, times, weights, 1, node);
  float3x4 want;
  set.get("n")->eval(0.f, &want);
  expectTransform(node->transform(), want);
}

// At half and half the positions average to (1,0,0) and the scales to 2, so rotating +z gives
// (0,0,2).
TEST(TransformAnimationSet, BlendAveragesPositionsAndSlerpsRotations) {
  TransformAnimationSet a(4), b(4);
  a["n"] = pose(float3(0, 0, 0), quaternion(), float3(1, 1, 1));
  b["n"] = pose(float3(2, 0, 0), animtest::turn(0, 0, 1, PI), float3(3, 3, 3));
  Ptr<Node> node = named("n");
  TransformAnimationSet* sets[] = {&a, &b};
  const float times[] = {0.f, 0.f};
  const float halves[] = {0.5f, 0.5f};
  TransformAnimationSet::blend(sets, times, halves, 2, node);
  // Half of a half turn about z is a quarter turn about z; which sense depends on the sign the half turn's
  // w happens to round to, as the two senses are equally short.
  const float3x4& tm = node->transform();
  expectNear(tm.translation(), float3(1, 0, 0));
  expectNear(tm.rotate(float3(0, 0, 1)), float3(0, 0, 2));
  const float3 x = tm.rotate(float3(1, 0, 0));
  EXPECT_NEAR(x.x, 0.f, 1e-5f);
  EXPECT_NEAR(std::fabs(x.y), 2.f, 1e-5f);

  // A first weight of 0 adds nothing, and the next contribution replaces its rotation.
  const float second[] = {0.f, 1.f};
  // With weights 0 and 1 the result is b's pose unchanged: rotation, position (2,0,0) and scale 3.
  TransformAnimationSet::blend(sets, times, second, 2, node);
  expectTransform(node->transform(), float3x4(animtest::turn(0, 0, 1, PI), float3(2, 0, 0), float3(3, 3, 3)));
}

// A null set is skipped and a set holding no animation for the node contributes nothing; the node
// keeps its rotation and position, but its scale comes out 1.
TEST(TransformAnimationSet, BlendWithoutAnimationsKeepsTheNodesPose) {
  Ptr<Node> node = named("n");
  const quaternion turn = animtest::turn(0, 1, 0, 0.5);
  node->setTransform(float3x4(turn, float3(4, 5, 6), float3(3, 3, 3)));
  TransformAnimationSet other(4);
  other["someone else"] = pose(float3(9, 9, 9), quaternion(), float3(1, 1, 1));
  TransformAnimationSet* sets[] = {nullptr, &other};
  const float times[] = {0.f, 0.f}, weights[] = {0.25f, 0.75f};
  TransformAnimationSet::blend(sets, times, weights, 2, node);
  expectTransform(node->transform(), float3x4(turn, float3(4, 5, 6), float3(1, 1, 1)));

  // No contributions at all: identity rotation scaled by nothing.
  TransformAnimationSet::blend(sets, times, weights, 0, node);
  // With a count of 0 every entry, the rotation part included, is zero.
  expectTransform(node->transform(), float3x4(0.f));
  // A null node is accepted and the call simply returns.
  TransformAnimationSet::blend(sets, times, weights, 2, nullptr);
}

// One STOP animation sampled at 0 gives x 0 and at 5, past its last key, holds x 10; equal halves
// give x 5.
TEST(TransformAnimationSet, BlendEvaluatesEachSetAtItsOwnTime) {
  TransformAnimationSet run(4);
  run["n"] = new TransformAnimation(TransformAnimation::STOP, animtest::sequence3({{0, 0, 0}, {10, 0, 0}}), nullptr,
                                    nullptr, 1, 0, 0);
  Ptr<Node> node = named("n");
  TransformAnimationSet* sets[] = {&run, &run};
  const float times[] = {0.f, 5.f}, weights[] = {0.5f, 0.5f};
  TransformAnimationSet::blend(sets, times, weights, 2, node);
  expectNear(node->transform().translation(), float3(5, 0, 0));
}

}  // namespace
