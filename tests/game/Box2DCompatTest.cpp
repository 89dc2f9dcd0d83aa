// The mapping of the game's physics onto Box2D 2.4.1: each difference between the older interface and 2.4.1 as
// the game decided it, checked against what a body or joint does in a world.
#include <Box2DCompat.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// Every test steps by 1/30 s, and the expected speeds and times below are multiples of it.
constexpr float STEP = 1.0f / 30.0f;
constexpr float PI = 3.14159265f;

// A world with the game's gravity; restores the process-wide maximum translation afterwards.
class Box2DCompatTest : public ::testing::Test {
 protected:
  // Gravity is 20 towards positive y, and the second argument true lets bodies sleep, as the test
  // without sleeping shows by passing false.
  std::unique_ptr<b2World> world{Box2DCompat::createWorld(b2Vec2(0.0f, 20.0f), true)};
  // This is read when the fixture is built, before a test can change it, so the destructor puts
  // the process-wide value back for the next test.
  float savedMaxTranslation = Box2DCompat::maxTranslation();

  ~Box2DCompatTest() override { Box2DCompat::setMaxTranslation(savedMaxTranslation); }

  // Width and height are full sizes, halved for SetAsBox; a density of 0 makes the body static, so
  // the same helper builds ground and crates.
  b2Body* box(float x, float y, float width, float height, float density) {
    b2BodyDef def = Box2DCompat::bodyDef(x, y, density != 0.0f);
    b2Body* body = world->CreateBody(&def);
    b2PolygonShape shape;
    shape.SetAsBox(width / 2, height / 2);
    body->CreateFixture(&shape, density);
    return body;
  }
  // Each step uses 10 velocity and 10 position iterations.
  void step(int n) {
    for (int i = 0; i < n; ++i) world->Step(STEP, 10, 10);
  }
};

TEST_F(Box2DCompatTest, BodyDefinitionIsTheGames) {
  b2BodyDef dynamic = Box2DCompat::bodyDef(3, -4, true);
  EXPECT_EQ(dynamic.type, b2_dynamicBody);
  EXPECT_EQ(dynamic.position, b2Vec2(3, -4));
  EXPECT_EQ(dynamic.angle, 0.0f);
  EXPECT_EQ(dynamic.linearDamping, 0.0f);
  // The game's angular damping is 1, where a plain Box2D body definition has 0.
  EXPECT_EQ(dynamic.angularDamping, 1.0f);
  EXPECT_TRUE(dynamic.allowSleep && dynamic.awake && dynamic.enabled);
  EXPECT_FALSE(dynamic.bullet || dynamic.fixedRotation);
  EXPECT_EQ(Box2DCompat::bodyDef(0, 0, false).type, b2_staticBody);
}

// Gravity 20 over a 1/30 s step adds 2/3 to the speed each step, so after step 30 the speed is 20;
// the tolerance grows with n because the error accumulates.
TEST_F(Box2DCompatTest, FreeFallGainsTwentyThirtiethsPerStep) {
  b2Body* body = box(0, 0, 1, 1, 1);
  for (int n = 1; n <= 60; ++n) {
    step(1);
    ASSERT_NEAR(body->GetLinearVelocity().y, 20.0f * n / 30.0f, 1e-3f * n) << "after step " << n;
  }
  EXPECT_EQ(body->GetLinearVelocity().x, 0.0f);
}

TEST_F(Box2DCompatTest, MaximumTranslationCapsTheSpeed) {
  b2Body* body = box(0, 0, 1, 1, 1);
  step(150);                                               // free fall would reach 100 units per second
  EXPECT_NEAR(body->GetLinearVelocity().y, 60.0f, 0.01f);  // 2 units per 1/30 s step

  // At 4 units per step the speed limit doubles to 4 x 30 = 120, and Box2D checks the squared
  // value, 16.
  Box2DCompat::setMaxTranslation(4.0f);
  EXPECT_FLOAT_EQ(b2_maxTranslationSquared, 16.0f);
  step(150);
  EXPECT_NEAR(body->GetLinearVelocity().y, 120.0f, 0.01f);
}

TEST_F(Box2DCompatTest, MaximumTranslationMustBePositiveAndFinite) {
  // NaN is among the bad values: it fails every ordinary comparison, so it needs its own refusal,
  // and the stored value must stay unchanged after each throw.
  for (float bad : {0.0f, -2.0f, NAN, INFINITY}) {
    EXPECT_THROW(Box2DCompat::setMaxTranslation(bad), lang::Exception) << bad;
    EXPECT_EQ(Box2DCompat::maxTranslation(), savedMaxTranslation);
  }
}

TEST_F(Box2DCompatTest, RestingBodySleepsAfterAQuarterSecond) {
  box(0, 10.5f, 40, 1, 0);                       // ground, top at y = 10
  // The ground spans y 10 to 11 and the box spans 8.95 to 9.95, so the box starts 0.05 above the
  // ground, within the contact skin, and does not fall.
  b2Body* body = box(0, 9.5f - 0.05f, 1, 1, 1);  // resting on it, inside the contact skin
  step(3);                                       // 0.1 s
  EXPECT_TRUE(body->IsAwake());
  step(9);  // 0.4 s
  EXPECT_FALSE(body->IsAwake());
}

TEST_F(Box2DCompatTest, WorldWithoutSleepingKeepsBodiesAwake) {
  // The second argument false turns sleeping off, so the same resting setup stays awake for a full
  // second.
  world.reset(Box2DCompat::createWorld(b2Vec2(0.0f, 20.0f), false));
  box(0, 10.5f, 40, 1, 0);
  b2Body* body = box(0, 9.45f, 1, 1, 1);
  step(30);
  EXPECT_TRUE(body->IsAwake());
}

TEST_F(Box2DCompatTest, AngleIsTheRotationsAngleWithinHalfATurn) {
  world->SetGravity(b2Vec2(0, 0));
  b2Body* body = box(0, 0, 1, 1, 1);
  body->SetAngularDamping(0.0f);
  // Without gravity or damping, 4 rad/s over 60 steps turns 8 rad, past 2π, while angleOf stays
  // within [-π, π]; equal cosine and sine show that both angles point the same way.
  body->SetAngularVelocity(4.0f);
  for (int i = 0; i < 60; ++i) {
    step(1);
    float angle = Box2DCompat::angleOf(body);
    ASSERT_GE(angle, -PI);
    ASSERT_LE(angle, PI);
    ASSERT_NEAR(std::cos(angle), std::cos(body->GetAngle()), 1e-4f);
    ASSERT_NEAR(std::sin(angle), std::sin(body->GetAngle()), 1e-4f);
  }
  EXPECT_GT(body->GetAngle(), 2 * PI);  // the body's own angle keeps counting turns
}

TEST_F(Box2DCompatTest, FixtureCarriesTheRecord) {
  int record = 0;
  b2BodyDef def = Box2DCompat::bodyDef(0, 0, true);
  b2Body* body = world->CreateBody(&def);
  b2CircleShape circle;
  circle.m_radius = 1;
  b2FixtureDef fixture;
  fixture.shape = &circle;
  // The record is set on the definition and read back from the fixture created from it; a fixture
  // made without one reads back as null.
  Box2DCompat::setFixtureRecord(fixture, &record);
  EXPECT_EQ(Box2DCompat::fixtureRecord(body->CreateFixture(&fixture)), &record);
  EXPECT_EQ(Box2DCompat::fixtureRecord(box(5, 5, 1, 1, 1)->GetFixtureList()), nullptr);
}

TEST_F(Box2DCompatTest, VelocityWakesOnlyWhenNotZero) {
  b2Body* body = box(0, 0, 1, 1, 1);
  body->SetAwake(false);
  // Zero velocities leave a sleeping body asleep, and only a non-zero one wakes it.
  Box2DCompat::setLinearVelocity(body, b2Vec2(0, 0));
  Box2DCompat::setAngularVelocity(body, 0);
  EXPECT_FALSE(body->IsAwake());
  Box2DCompat::setLinearVelocity(body, b2Vec2(1, 0));
  EXPECT_TRUE(body->IsAwake());
  EXPECT_EQ(body->GetLinearVelocity(), b2Vec2(1, 0));

  body->SetAwake(false);
  Box2DCompat::setAngularVelocity(body, -2);
  EXPECT_TRUE(body->IsAwake());
  EXPECT_EQ(body->GetAngularVelocity(), -2.0f);

  b2Body* ground = box(0, 5, 10, 1, 0);
  // A static body keeps zero velocity whatever is set.
  Box2DCompat::setLinearVelocity(ground, b2Vec2(1, 0));
  EXPECT_EQ(ground->GetLinearVelocity(), b2Vec2(0, 0));
}

TEST_F(Box2DCompatTest, ForcesAndImpulsesWakeDynamicBodies) {
  world->SetGravity(b2Vec2(0, 0));
  // A 2 x 2 box of density 1 has mass 4 and inertia m(w² + h²)/12 = 4 · 8 / 12 = 8/3.
  b2Body* body = box(0, 0, 2, 2, 1);  // mass 4, inertia 8/3
  body->SetAwake(false);
  // The impulse (4, 0) gives a linear speed of 4 / 4 = 1, and applied at offset (0, 1) it spins
  // the body at -4 / (8/3) = -1.5.
  Box2DCompat::applyImpulse(body, b2Vec2(4, 0), b2Vec2(0, 1));
  EXPECT_TRUE(body->IsAwake());
  EXPECT_NEAR(body->GetLinearVelocity().x, 1.0f, 1e-5f);
  EXPECT_NEAR(body->GetAngularVelocity(), -4.0f / (8.0f / 3.0f), 1e-4f);  // r x p = (0,1) x (4,0) = -4

  body->SetAwake(false);
  // The force must wake the body, or the step would not integrate it: 8 on mass 4 adds 2 x 1/30 in
  // a single step.
  Box2DCompat::applyForce(body, b2Vec2(0, 8), body->GetWorldCenter());
  EXPECT_TRUE(body->IsAwake());
  step(1);
  EXPECT_NEAR(body->GetLinearVelocity().y, 8.0f / 4.0f * STEP, 1e-5f);

  b2Body* ground = box(0, 5, 10, 1, 0);
  Box2DCompat::applyImpulse(ground, b2Vec2(4, 0), b2Vec2(0, 5));
  EXPECT_EQ(ground->GetLinearVelocity(), b2Vec2(0, 0));
}

TEST_F(Box2DCompatTest, HugeVelocitiesImpulsesAndForcesAreScaledToTheBounds) {
  world->SetGravity(b2Vec2(0, 0));
  b2Body* body = box(0, 0, 2, 2, 1);  // mass 4, inertia 8/3
  constexpr float SPEED = Box2DCompat::MAX_SPEED;
  constexpr float SPIN = Box2DCompat::MAX_SPIN;

  // (3e37, -4e37) points along (0.6, -0.8), so it is shortened to that direction times MAX_SPEED
  // rather than clamped per component.
  Box2DCompat::setLinearVelocity(body, b2Vec2(3e37f, -4e37f));  // shortened in its direction
  EXPECT_NEAR(body->GetLinearVelocity().x, 0.6f * SPEED, 1.0f);
  EXPECT_NEAR(body->GetLinearVelocity().y, -0.8f * SPEED, 1.0f);
  Box2DCompat::setAngularVelocity(body, -1e38f);
  EXPECT_EQ(body->GetAngularVelocity(), -SPIN);

  body->SetLinearVelocity(b2Vec2(0, 0));
  body->SetAngularVelocity(0);
  // Applied at the centre, the huge impulse only moves the body: the speed is capped and the spin
  // stays 0.
  Box2DCompat::applyImpulse(body, b2Vec2(0, 1e38f), body->GetWorldCenter());
  EXPECT_NEAR(body->GetLinearVelocity().y, SPEED, 1.0f);
  EXPECT_EQ(body->GetAngularVelocity(), 0.0f);

  // At a far point the spin is the bound; the push shrinks with it, keeping the point.
  body->SetLinearVelocity(b2Vec2(0, 0));
  // Unbounded, r x p = -1e30 · 4 = -4e30 would spin the body at -1.5e30, so the whole impulse is
  // scaled by k = SPIN · (8/3) / 4e30; the linear speed becomes 4k / 4 = k.
  Box2DCompat::applyImpulse(body, b2Vec2(0, 4), b2Vec2(-1e30f, 0));
  EXPECT_NEAR(body->GetAngularVelocity(), -SPIN, 1.0f);
  EXPECT_NEAR(body->GetLinearVelocity().y, SPIN * (8.0f / 3.0f) / 4e30f, 1e-27f);  // k = SPIN I / |r x p|

  body->SetLinearVelocity(b2Vec2(0, 0));
  body->SetAngularVelocity(0);
  // With the per-step cap lifted, the speed after one step shows only the force bound,
  // MAX_ACCELERATION x 1/30, and the position must stay finite.
  Box2DCompat::setMaxTranslation(1e30f);  // no cap on the step's own speed
  Box2DCompat::applyForce(body, b2Vec2(-1e38f, 0), body->GetWorldCenter());
  step(1);
  EXPECT_NEAR(body->GetLinearVelocity().x, -Box2DCompat::MAX_ACCELERATION * STEP, 1e2f);
  EXPECT_TRUE(body->GetPosition().IsValid());
}

TEST_F(Box2DCompatTest, DynamicBodiesWithoutMassWeighOne) {
  b2Body* plank = box(0, 0, 2, 1, 0);
  EXPECT_EQ(plank->GetMass(), 0.0f);
  Box2DCompat::setBodyType(plank, b2_dynamicBody);
  // Turning a massless body dynamic gives it mass 1 and no rotational inertia, so the game's
  // shapes without density still fall.
  EXPECT_EQ(plank->GetMass(), 1.0f);
  EXPECT_EQ(plank->GetInertia(), 0.0f);
  step(30);
  // With velocity updated before position, each step adds g · dt² · n, so after 30 steps y = 20 /
  // 900 · 465 ≈ 10.33.
  EXPECT_NEAR(plank->GetPosition().y, 20.0f * 30 * 31 / 2 / 900, 1e-3f);  // it falls like any body

  b2Body* crate = box(5, 0, 2, 1, 3);
  Box2DCompat::setBodyType(crate, b2_staticBody);
  Box2DCompat::setBodyType(crate, b2_dynamicBody);
  // A 2 x 1 box of density 3 weighs 6, and the round trip through static keeps that mass.
  EXPECT_FLOAT_EQ(crate->GetMass(), 6.0f);  // its fixture's mass, untouched
}

TEST(Box2DCompatShapes, BoxesCirclesAndMaterials) {
  // A null result means accepted, and a refusal is a message; 0.025 passes where 0.01 is refused.
  EXPECT_EQ(Box2DCompat::boxProblem(1, 2), nullptr);
  EXPECT_EQ(Box2DCompat::boxProblem(0.025f, 0.025f), nullptr);
  for (auto size : {std::pair<float, float>{0, 1}, {1, -1}, {0.01f, 1}, {NAN, 1}, {1, INFINITY}})
    EXPECT_NE(Box2DCompat::boxProblem(size.first, size.second), nullptr) << size.first << " x " << size.second;

  EXPECT_EQ(Box2DCompat::circleProblem(0.001f), nullptr);
  for (float radius : {0.0f, -1.0f, NAN}) EXPECT_NE(Box2DCompat::circleProblem(radius), nullptr) << radius;

  // By these cases, the first two values must be non-negative and finite, while the third may be
  // negative but must be finite.
  EXPECT_EQ(Box2DCompat::materialProblem(0, 0, 0), nullptr);
  EXPECT_EQ(Box2DCompat::materialProblem(2, 0.5f, -0.2f), nullptr);
  EXPECT_NE(Box2DCompat::materialProblem(-1, 0.5f, 0), nullptr);
  EXPECT_NE(Box2DCompat::materialProblem(NAN, 0.5f, 0), nullptr);
  EXPECT_NE(Box2DCompat::materialProblem(1, -0.5f, 0), nullptr);
  EXPECT_NE(Box2DCompat::materialProblem(1, 0.5f, INFINITY), nullptr);
}

struct PolygonCase {
  char const* what;
  std::vector<b2Vec2> vertices;
  bool accepted;
};

TEST(Box2DCompatShapes, PolygonsAreKeptAsGivenOrRefused) {
  std::vector<b2Vec2> octagon;
  for (int i = 0; i < 8; ++i) octagon.emplace_back(std::cos(i * PI / 4), std::sin(i * PI / 4));
  std::vector<b2Vec2> nonagon;
  for (int i = 0; i < 9; ++i) nonagon.emplace_back(std::cos(i * 2 * PI / 9), std::sin(i * 2 * PI / 9));
  std::vector<b2Vec2> star;
  // Stepping 4π/5 visits every second point of a pentagon, which draws a five-pointed star whose
  // edges cross.
  for (int i = 0; i < 5; ++i) star.emplace_back(std::cos(i * 4 * PI / 5), std::sin(i * 4 * PI / 5));

  // Both windings are accepted, and eight vertices pass while nine are refused, matching Box2D's
  // default limit of eight polygon vertices.
  PolygonCase const cases[] = {
      {"triangle, counter-clockwise", {{0, 0}, {1, 0}, {0, 1}}, true},
      {"triangle, clockwise", {{0, 0}, {0, 1}, {1, 0}}, true},
      {"square", {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, true},
      {"eight vertices", octagon, true},
      {"small but clear", {{0, 0}, {0.03f, 0}, {0, 0.03f}}, true},
      {"two vertices", {{0, 0}, {1, 0}}, false},
      {"nine vertices", nonagon, false},
      {"three on a line", {{0, 0}, {1, 0}, {2, 0}}, false},
      {"a vertex on an edge", {{0, 0}, {1, 0}, {2, 0}, {1, 1}}, false},
      {"dart", {{0, 0}, {2, 1}, {0, 2}, {1, 1}}, false},
      {"crossing itself", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, false},
      {"star", star, false},
      {"repeated vertex", {{0, 0}, {1, 0}, {1, 0}, {0, 1}}, false},
      {"vertices within the weld distance", {{0, 0}, {1, 0}, {1.02f, 0.01f}, {0, 1}}, false},
      {"not a number", {{0, 0}, {NAN, 0}, {0, 1}}, false},
  };
  for (PolygonCase const& c : cases) {
    // Only lists with no problem reach setPolygon; their vertex count must survive Box2D's hull
    // unchanged and give positive mass.
    char const* problem = Box2DCompat::polygonProblem(c.vertices.data(), int(c.vertices.size()));
    EXPECT_EQ(problem == nullptr, c.accepted) << c.what << ": " << (problem ? problem : "accepted");
    if (!problem) {
      b2PolygonShape shape;
      Box2DCompat::setPolygon(shape, c.vertices.data(), int(c.vertices.size()));
      EXPECT_EQ(shape.m_count, int(c.vertices.size())) << c.what;
      b2MassData mass;
      shape.ComputeMass(&mass, 1.0f);
      EXPECT_GT(mass.mass, 0.0f) << c.what;
    }
  }
}

// Random vertex lists, many of them near the edge cases (close, flat, tiny): whatever is accepted goes through
// Box2D's hull unchanged in size and gives a body with mass, so no script polygon can reach an assertion.
TEST(Box2DCompatShapes, AcceptedRandomPolygonsAreValidForBox2D) {
  // A fixed seed makes every run draw the same 20000 lists, so a failing trial number can be
  // reproduced.
  std::mt19937 random(20240607);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> count(3, 8);
  b2World world(b2Vec2(0, 0));
  int accepted = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    // The exponent ranges over ±2.5, so the scale runs from 10^-2.5 ≈ 0.003 to 10^2.5 ≈ 316.
    float scale = std::pow(10.0f, unit(random) * 2.5f);  // about 0.003 to 300 units
    int n = count(random);
    std::vector<b2Vec2> points;
    if (trial % 2 == 0) {
      // Around a circle: convex unless the radius wobbles too much; sometimes nearly flat.
      float squash = trial % 10 == 0 ? 1e-4f : 1.0f;
      float start = unit(random) * PI;
      for (int i = 0; i < n; ++i) {
        // The angle jitters by at most 0.3 of a slot, so the points keep their order around the
        // circle, while the ±0.2 radius can still dent the outline.
        float angle = start + 2 * PI * (i + 0.3f * unit(random)) / n;
        float radius = 1.0f + 0.2f * unit(random);
        points.emplace_back(scale * radius * std::cos(angle), scale * squash * radius * std::sin(angle));
      }
    } else {
      for (int i = 0; i < n; ++i) points.emplace_back(scale * unit(random), scale * unit(random));
    }
    // Refused lists are skipped; the checks below cover only what the game would pass on to Box2D.
    if (Box2DCompat::polygonProblem(points.data(), n)) continue;
    ++accepted;
    b2PolygonShape shape;
    Box2DCompat::setPolygon(shape, points.data(), n);
    ASSERT_EQ(shape.m_count, n) << "trial " << trial;
    b2BodyDef def = Box2DCompat::bodyDef(0, 0, true);
    b2Body* body = world.CreateBody(&def);
    body->CreateFixture(&shape, 1.0f);
    ASSERT_GT(body->GetMass(), 0.0f) << "trial " << trial;
    ASSERT_GT(body->GetInertia(), 0.0f) << "trial " << trial;
    world.DestroyBody(body);
  }
  // Requiring over a quarter of the trials to be accepted keeps the checks from passing with
  // nothing tested.
  EXPECT_GT(accepted, 5000);
}

TEST(Box2DCompatJoints, LimitsAndAxes) {
  EXPECT_EQ(Box2DCompat::limitsProblem(0, 5), nullptr);
  // Equal limits are allowed, so a range may shrink to a single value.
  EXPECT_EQ(Box2DCompat::limitsProblem(-1, -1), nullptr);
  EXPECT_NE(Box2DCompat::limitsProblem(2, 1), nullptr);
  EXPECT_NE(Box2DCompat::limitsProblem(NAN, 1), nullptr);
  EXPECT_NE(Box2DCompat::limitsProblem(0, INFINITY), nullptr);

  EXPECT_EQ(Box2DCompat::axisProblem(b2Vec2(0, 3)), nullptr);
  EXPECT_NE(Box2DCompat::axisProblem(b2Vec2(0, 0)), nullptr);
  // A tiny but non-zero axis is refused as well as the zero one.
  EXPECT_NE(Box2DCompat::axisProblem(b2Vec2(1e-9f, 0)), nullptr);
  EXPECT_NE(Box2DCompat::axisProblem(b2Vec2(NAN, 1)), nullptr);
}

TEST_F(Box2DCompatTest, PrismaticAxisLengthDoesNotScaleTheTranslation) {
  world->SetGravity(b2Vec2(0, 0));
  b2Body* ground = box(0, 0, 1, 1, 0);
  b2Body* slider = box(0, 0, 1, 1, 1);
  b2PrismaticJointDef def;
  // The axis (2, 0) is 2 units long, yet the translation is measured in world units, not in axis
  // lengths.
  def.Initialize(ground, slider, b2Vec2(0, 0), b2Vec2(2, 0));
  auto* joint = static_cast<b2PrismaticJoint*>(world->CreateJoint(&def));
  // Only the x part, 3, of the velocity remains, so one second later the slider sits near x = 3
  // with y unchanged.
  slider->SetLinearVelocity(b2Vec2(3, 3));  // the joint keeps only the part along the axis
  step(30);
  EXPECT_NEAR(slider->GetPosition().y, 0.0f, 0.01f);
  EXPECT_NEAR(joint->GetJointTranslation(), slider->GetPosition().x, 1e-4f);
  EXPECT_NEAR(slider->GetPosition().x, 3.0f, 0.05f);
}

// A 1 kg body on a spring to a fixed point, without gravity, let go 1 unit beyond the rest length: the times at
// which it passes the rest length.
std::vector<float> springCrossings(b2World& world, float frequency, float dampingRatio, float seconds) {
  world.SetGravity(b2Vec2(0, 0));
  b2BodyDef groundDef = Box2DCompat::bodyDef(0, 0, false);
  b2Body* ground = world.CreateBody(&groundDef);
  // The body starts at x = 3, one unit beyond the rest length of 2 from the fixed body at the
  // origin.
  b2BodyDef bodyDef = Box2DCompat::bodyDef(3, 0, true);
  bodyDef.angularDamping = 0;
  b2Body* body = world.CreateBody(&bodyDef);
  b2CircleShape circle;
  circle.m_radius = 0.5f;
  // Density 1 / (π · 0.25) on a circle of area π · 0.25 makes the body's mass exactly 1.
  body->CreateFixture(&circle, 1.0f / (PI * 0.25f));
  b2DistanceJointDef def;
  def.bodyA = ground;
  def.bodyB = body;
  def.length = 2;
  Box2DCompat::setDistanceSpring(def, frequency, dampingRatio);
  world.CreateJoint(&def);
  std::vector<float> crossings;
  // The stretch starts at +1, so the first crossing is recorded on the first step that ends at or
  // below the rest length.
  float previous = body->GetPosition().x - 2;
  for (int i = 1; i * STEP <= seconds; ++i) {
    world.Step(STEP, 10, 10);
    float stretch = body->GetPosition().x - 2;
    if ((stretch > 0) != (previous > 0)) crossings.push_back(i * STEP);
    previous = stretch;
  }
  return crossings;
}

TEST_F(Box2DCompatTest, DistanceJointWithFrequencyIsASpring) {
  std::vector<float> crossings = springCrossings(*world, 1.0f, 0.0f, 3.0f);
  ASSERT_GE(crossings.size(), 4u);
  // Consecutive crossings are half a period apart, and a frequency of 1 should give a period near
  // 1 s; the later pair avoids the start-up.
  float period = 2 * (crossings[3] - crossings[2]);
  EXPECT_NEAR(period, 1.0f, 0.2f);
}

TEST_F(Box2DCompatTest, DistanceJointWithoutFrequencyIsARod) {
  // A frequency of 0 makes the joint rigid.
  std::vector<float> crossings = springCrossings(*world, 0.0f, 0.5f, 1.0f);
  // Pulled back to the rest length at once and held there.
  EXPECT_LE(crossings.size(), 1u);
}

TEST_F(Box2DCompatTest, DistanceJointSwitchesBetweenSpringAndRod) {
  world->SetGravity(b2Vec2(0, 0));
  b2Body* a = box(0, 0, 1, 1, 1);
  b2Body* b = box(3, 0, 1, 1, 1);
  b2DistanceJointDef def;
  // Initialize sets the length to the distance between the anchors, 3.
  def.Initialize(a, b, a->GetPosition(), b->GetPosition());
  Box2DCompat::setDistanceSpring(def, 4, 0.5f);
  auto* joint = static_cast<b2DistanceJoint*>(world->CreateJoint(&def));
  EXPECT_GT(joint->GetStiffness(), 0.0f);
  EXPECT_LT(joint->GetMinLength(), joint->GetMaxLength());
  EXPECT_FLOAT_EQ(joint->GetLength(), 3.0f);

  // Switching to frequency 0 on the live joint removes the stiffness and pins both length limits
  // to the length, so a push of 5 units per second leaves it near 3.
  Box2DCompat::setDistanceSpring(joint, 0, 0.5f);
  EXPECT_EQ(joint->GetStiffness(), 0.0f);
  EXPECT_FLOAT_EQ(joint->GetMinLength(), 3.0f);
  EXPECT_FLOAT_EQ(joint->GetMaxLength(), 3.0f);
  b->SetLinearVelocity(b2Vec2(5, 0));
  step(10);
  EXPECT_NEAR(joint->GetCurrentLength(), 3.0f, 0.1f);

  // A frequency again opens the limits and restores stiffness on the same joint.
  Box2DCompat::setDistanceSpring(joint, 2, 0.1f);
  EXPECT_GT(joint->GetStiffness(), 0.0f);
  EXPECT_LT(joint->GetMinLength(), joint->GetMaxLength());
}

}  // namespace
