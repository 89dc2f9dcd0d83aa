// Box2D carries the game's tuning, and the largest distance a body may move in one step is a run-time
// setting.
#include <box2d/b2_stack_allocator.h>
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>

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

// The world's per-step allocations come from one stack allocator, one block after another: arrays of 12-byte
// positions and velocities are followed by arrays of pointers.
TEST(Box2DBuild, StackAllocatorBlocksAreAligned) {
  std::unique_ptr<b2StackAllocator> stack(new b2StackAllocator);
  void* blocks[6];
  int const sizes[6] = {12, 36, 1, 8 * 3, 12 * 1201, 4};
  for (int i = 0; i < 6; ++i) {
    blocks[i] = stack->Allocate(sizes[i]);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i]) % alignof(std::max_align_t), 0u) << "block " << i;
  }
  for (int i = 5; i >= 0; --i) stack->Free(blocks[i]);
}

// A pile of 1,500 boxes on the ground, each row hinged into a chain whose links still push on each other: one
// island whose arrays (bodies, contacts, joints, velocities, positions) fill the stack allocator, the last of
// them spilling to the heap.
TEST(Box2DBuild, PileOfFifteenHundredBodiesSteps) {
  b2World world(b2Vec2(0.0f, 20.0f));
  b2BodyDef groundDef;
  groundDef.position.Set(0.0f, 1.0f);
  b2PolygonShape groundShape;
  groundShape.SetAsBox(60.0f, 1.0f);
  world.CreateBody(&groundDef)->CreateFixture(&groundShape, 0.0f);

  b2PolygonShape box;
  box.SetAsBox(0.5f, 0.5f);
  int const columns = 50;
  int const rows = 30;
  for (int row = 0; row < rows; ++row) {
    b2Body* previous = nullptr;
    for (int column = 0; column < columns; ++column) {
      b2BodyDef def;
      def.type = b2_dynamicBody;
      def.position.Set(-25.0f + column, -0.5f - row * 1.0f);
      b2Body* body = world.CreateBody(&def);
      body->CreateFixture(&box, 1.0f);
      if (previous) {
        b2RevoluteJointDef hinge;
        hinge.Initialize(previous, body, def.position + b2Vec2(-0.5f, -0.5f));
        hinge.collideConnected = true;
        world.CreateJoint(&hinge);
      }
      previous = body;
    }
  }
  ASSERT_EQ(world.GetBodyCount(), 1 + columns * rows);
  for (int i = 0; i < 5; ++i) world.Step(1.0f / 30.0f, 8, 3);

  for (b2Body* body = world.GetBodyList(); body; body = body->GetNext()) {
    ASSERT_TRUE(body->GetPosition().IsValid());
    if (body->GetType() == b2_staticBody) continue;
    EXPECT_LT(body->GetPosition().y, 0.5f);  // on the ground, not through it
    EXPECT_GT(body->GetPosition().y, -rows - 1.0f);
  }
}

}  // namespace
