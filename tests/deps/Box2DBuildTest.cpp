// Box2D carries the game's tuning, and the largest distance a body may move in one step is a run-time
// setting.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

namespace {

// Position after one 1/30 s step of a body launched at 300 units per second (10 units per step) without
// gravity, under the given maximum translation per step.
float distanceInOneStep(float maxTranslation) {
  const float savedMax = b2_maxTranslation;
  const float savedSquared = b2_maxTranslationSquared;
  b2_maxTranslation = maxTranslation;
  b2_maxTranslationSquared = maxTranslation * maxTranslation;

  b2World world(b2Vec2(0.0f, 0.0f));
  b2BodyDef def;
  def.type = b2_dynamicBody;
  def.bullet = false;
  b2Body* body = world.CreateBody(&def);
  b2CircleShape circle;
  circle.m_radius = 0.5f;
  body->CreateFixture(&circle, 1.0f);
  body->SetLinearVelocity(b2Vec2(300.0f, 0.0f));
  world.Step(1.0f / 30.0f, 10, 10);
  float x = body->GetPosition().x;

  b2_maxTranslation = savedMax;
  b2_maxTranslationSquared = savedSquared;
  return x;
}

TEST(Box2DBuild, TuningConstants) {
  EXPECT_FLOAT_EQ(b2_linearSlop, 0.05f);
  EXPECT_FLOAT_EQ(b2_timeToSleep, 0.25f);
  EXPECT_FLOAT_EQ(b2_linearSleepTolerance, 0.1f);
  EXPECT_FLOAT_EQ(b2_maxTranslation, 2.0f);
  EXPECT_FLOAT_EQ(b2_maxTranslationSquared, 4.0f);
}

TEST(Box2DBuild, MaximumTranslationLimitsOneStep) {
  EXPECT_NEAR(distanceInOneStep(2.0f), 2.0f, 1e-4f);
  EXPECT_NEAR(distanceInOneStep(5.0f), 5.0f, 1e-4f);
  EXPECT_NEAR(distanceInOneStep(100.0f), 10.0f, 1e-3f);  // below the limit the velocity decides
}

}  // namespace
