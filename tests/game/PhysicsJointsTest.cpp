// Joints as the scripts make, tune and break them: each kind with its defaults, the anchor conventions of
// distance joints, limits and motors, and the refusals that leave nothing half made.
#include <lang/Math.h>

#include <cmath>

#include "PhysicsTestSupport.h"

namespace {

using gametest::PhysicsTest;

// Single-precision pi, used both to write rotation scripts through std::to_string and to compare
// against the float limits Box2D keeps.
constexpr float PI = lang::Math::PI;

// Fixture for the joint tests: "a" at (0, 0) and "b" at (4, 3) are dynamic unit boxes 5 apart (a
// 3-4-5 triangle), and "ground" has density 0, so it is static.
class Joints : public PhysicsTest {
 protected:
  Joints() {
    lua(R"(
      createBox("a", "", 0, 0, 1, 1, 1, 0, 0, true, false, 0)
      createBox("b", "", 4, 3, 1, 1, 1, 0, 0, true, false, 0)
      createBox("ground", "", 0, 10, 20, 1, 0, 0, 0, true, false, 0)
    )");
  }
  // Returns the Box2D joint of the first record in game.joints with this name, or null when none
  // matches. With duplicate names the earliest record wins. Timer links live in game.timerLinks,
  // so this never finds them.
  b2Joint* joint(const char* name) {
    for (const GameLua::jointData& record : game.joints)
      if (record.name == name) return record.joint;
    return nullptr;
  }
  // An unchecked static_cast: the caller must know the joint's kind. A null from joint() stays
  // null.
  template <class T>
  T* jointAs(const char* name) {
    return static_cast<T*>(joint(name));
  }
};

TEST_F(Joints, DistanceJointDefaultsToASpring) {
  // No anchors, frequency or damping are given, so every default applies.
  lua("createJoint({type = 1, name = 'rope', end1 = 'a', end2 = 'b'})");
  auto* rope = jointAs<b2DistanceJoint>("rope");
  ASSERT_NE(rope, nullptr);
  EXPECT_EQ(rope->GetType(), e_distanceJoint);
  // The default anchors are the body positions, so the length is the distance from (0, 0) to (4,
  // 3).
  EXPECT_FLOAT_EQ(rope->GetLength(), 5.0f);  // between the body positions
  EXPECT_EQ(rope->GetLocalAnchorA(), b2Vec2(0, 0));
  // The default frequency of 4 with damping 0.5 gives a positive stiffness and a range of lengths
  // rather than a fixed one.
  EXPECT_GT(rope->GetStiffness(), 0.0f);
  EXPECT_LT(rope->GetMinLength(), rope->GetMaxLength());
  EXPECT_FALSE(rope->GetCollideConnected());
  // Index 0 is the rope, because the fixture makes no joints and records are kept in creation
  // order.
  EXPECT_EQ(game.joints[0].frequency, 4.0f);
  EXPECT_EQ(game.joints[0].dampingRatio, 0.5f);
  EXPECT_EQ(eval("objects.joints.rope.frequency .. ' ' .. objects.joints.rope.dampingRatio"), "4 0.5");
  // A distance joint publishes collideConnected as a number, 0 or 1; the weld in
  // WeldRevoluteAndPrismaticDefaults publishes a boolean.
  EXPECT_EQ(eval("_G.type(objects.joints.rope.collideConnected) .. objects.joints.rope.collideConnected"), "number0");
  EXPECT_EQ(eval("objects.joints.rope.x2 .. ',' .. objects.joints.rope.y2"), "4,3");
  // Concatenates type 1, coordType 0 and end1 "a".
  EXPECT_EQ(eval("objects.joints.rope.type .. objects.joints.rope.coordType .. objects.joints.rope.end1"), "10a");

  // Frequency 0 turns the distance joint into a rigid rod: no stiffness, and the minimum and
  // maximum lengths are equal.
  lua("createJoint({type = 1, name = 'rod', end1 = 'a', end2 = 'ground', frequency = 0, collideConnected = true})");
  auto* rod = jointAs<b2DistanceJoint>("rod");
  EXPECT_EQ(rod->GetStiffness(), 0.0f);
  EXPECT_EQ(rod->GetMinLength(), rod->GetMaxLength());
  EXPECT_TRUE(rod->GetCollideConnected());
  EXPECT_EQ(eval("objects.joints.rod.collideConnected"), "1");
}

TEST_F(Joints, DistanceAnchorConventions) {
  // A quarter turn on "a" makes local and world coordinates of its anchors differ.
  lua("setRotation('a', " + std::to_string(PI / 2) + ")");
  struct Case {
    const char* coordType;
    const char* extra;  // the call's arguments after the table
    int stored;
    b2Vec2 localA, localB;
    float length;
    const char* anchors;  // x1, y1, x2, y2 in the joint's table
  } const cases[] = {
      {"nil", "", 0, {0, 0}, {0, 0}, 5, "0,0,4,3"},
      {"0.5", ", 0, 0, 0, 0, 1, 0, 4, 4", 1, {1, 0}, {0, 1}, 5, "1,0,4,4"},
      {"1.49", ", 0, 0, 0, 0, 0, 2, 4, 2", 1, {0, 2}, {0, -1}, 4, "0,2,4,2"},
      // Local anchors, turned with body a (a quarter turn): (1, 0) on a is the world point (0, 1).
      {"2", "", 2, {1, 0}, {0, 0}, b2Distance(b2Vec2(0, 1), b2Vec2(4, 3)), "1,0,0,0"},
      {"2.5", "", 3, {0, 0}, {0, 0}, 1, "0,0,4,3"},
  };
  // Each case adds one joint, so n names the joints j0, j1 and so on, and n - 1 is the new joint's
  // index in game.joints.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coordType);
    std::string name = "j" + std::to_string(n++);
    // With extra arguments the call takes the positional form createJoint(1, ..., t) with the
    // table last; otherwise it is createJoint(t). The table always carries x1 = 1, y1 = 0, x2 = 0,
    // y2 = 0, which only the local-anchor case uses; every other case publishes other anchors.
    lua("local t = {type = 1, name = '" + name + "', end1 = 'a', end2 = 'b', coordType = " + c.coordType +
        ", x1 = 1, y1 = 0, x2 = 0, y2 = 0} createJoint(" + (c.extra[0] ? "1" : "t") + c.extra +
        (c.extra[0] ? ", t" : "") + ")");
    auto* j = jointAs<b2DistanceJoint>(name.c_str());
    ASSERT_NE(j, nullptr);
    // The cases show a fractional coordType is stored as a whole number: 0.5 and 1.49 are kept as
    // 1, and 2.5 as 3. An absent one is kept as 0.
    EXPECT_EQ(game.joints[n - 1].coordType, c.stored);
    EXPECT_NEAR(j->GetLocalAnchorA().x, c.localA.x, 1e-5f);
    EXPECT_NEAR(j->GetLocalAnchorA().y, c.localA.y, 1e-5f);
    EXPECT_NEAR(j->GetLocalAnchorB().x, c.localB.x, 1e-5f);
    EXPECT_NEAR(j->GetLocalAnchorB().y, c.localB.y, 1e-5f);
    // For the positional cases the length runs between the world anchors given at stack positions
    // 6 to 9. For example (1, 0) to (4, 4) is sqrt(9 + 16) = 5, and (0, 2) to (4, 2) is 4.
    EXPECT_NEAR(j->GetLength(), c.length, 1e-4f);
    EXPECT_EQ(eval("objects.joints." + name + ".x1 .. ',' .. objects.joints." + name + ".y1 .. ',' .. objects.joints." +
                   name + ".x2 .. ',' .. objects.joints." + name + ".y2"),
              c.anchors);
  }
  // coordType 1 without the positional arguments fails at stack position 6, the first world-anchor
  // number.
  EXPECT_NE(luaError("createJoint({type = 1, name = 'bad', end1 = 'a', end2 = 'b', coordType = 1})")
                .find("Excepted type NUMBER at stack position 6"),
            std::string::npos);
}

TEST_F(Joints, WeldRevoluteAndPrismaticDefaults) {
  lua(R"(
    createJoint({type = 2, name = "weld", end1 = "a", end2 = "b"})
    createJoint({type = 3, name = "hinge", end1 = "a", end2 = "ground", x1 = 0.5})
    createJoint({type = 4, name = "slide", end1 = "b", end2 = "ground", worldAxisX = 1})
  )");
  b2Joint* weld = joint("weld");
  EXPECT_EQ(weld->GetType(), e_weldJoint);
  // With no anchors given, the weld sits halfway between (0, 0) and (4, 3), at (2, 1.5).
  EXPECT_NEAR(weld->GetAnchorA().x, 2.0f, 1e-5f);  // midway between the two body positions
  EXPECT_NEAR(weld->GetAnchorA().y, 1.5f, 1e-5f);
  // Unlike the distance joint's number 0, the weld publishes collideConnected as a Lua boolean.
  EXPECT_EQ(eval("_G.type(objects.joints.weld.collideConnected)"), "boolean");

  auto* hinge = jointAs<b2RevoluteJoint>("hinge");
  // Hinge defaults: the motor and limit are off, the maximum torque is 10000, and the upper limit
  // is pi.
  EXPECT_FALSE(hinge->IsMotorEnabled() || hinge->IsLimitEnabled());
  EXPECT_EQ(hinge->GetMaxMotorTorque(), 10000.0f);
  EXPECT_EQ(hinge->GetUpperLimit(), PI);
  // x1 = 0.5 places the anchor in world coordinates, with y at 0.
  EXPECT_EQ(hinge->GetAnchorA(), b2Vec2(0.5f, 0));
  EXPECT_NEAR(number("objects.joints.hinge.upperLimit"), PI, 1e-6f);
  EXPECT_EQ(eval("_G.tostring(objects.joints.hinge.motor) .. ' ' .. _G.tostring(objects.joints.hinge.backAndForth)"),
            "false false");

  auto* slide = jointAs<b2PrismaticJoint>("slide");
  // Unlike the hinge, a prismatic joint starts with both its limit and its motor on. Its range is
  // 0 to 5, its speed 0 and its maximum force 10000, and backAndForth is true.
  EXPECT_TRUE(slide->IsLimitEnabled() && slide->IsMotorEnabled());
  EXPECT_EQ(slide->GetLowerLimit(), 0.0f);
  EXPECT_EQ(slide->GetUpperLimit(), 5.0f);
  EXPECT_EQ(slide->GetMotorSpeed(), 0.0f);
  EXPECT_EQ(slide->GetMaxMotorForce(), 10000.0f);
  EXPECT_EQ(eval("objects.joints.slide.backAndForth"), "true");
  // The axis is published as worldAxisX 1 and worldAxisY 0, concatenated to "10".
  EXPECT_EQ(eval("objects.joints.slide.worldAxisX .. objects.joints.slide.worldAxisY"), "10");
}

TEST_F(Joints, TimerLinksAndDestruction) {
  lua(R"(
    createJoint({type = 5, name = "fuse", end1 = "a", end2 = "b"})
    createJoint({type = 5, name = "slowFuse", end1 = "a", end2 = "nowhere", destroyTimer = 3})
    createJoint({type = 3, name = "hinge", end1 = "a", end2 = "b"})
  )");
  // Type 5 makes timer links with no Box2D joint, so only the hinge counts. A link is made even
  // when an end ("nowhere") names no object.
  EXPECT_EQ(game.world->GetJointCount(), 1);
  ASSERT_EQ(game.timerLinks.size(), 2);
  EXPECT_EQ(game.timerLinks[0].joint, nullptr);
  // A link given no destroyTimer gets 1.
  EXPECT_EQ(number("objects.joints.fuse.destroyTimer"), 1.0f);
  EXPECT_EQ(number("objects.joints.slowFuse.destroyTimer"), 3.0f);

  // An unknown name removes nothing: 2 links plus 1 joint still make 3.
  lua("destroyJoint('nothing')");
  EXPECT_EQ(game.timerLinks.size() + game.joints.size(), 3);
  // Destroying a timer link removes both the link and its objects.joints entry.
  lua("destroyJoint('fuse')");
  EXPECT_EQ(game.timerLinks.size(), 1);
  EXPECT_EQ(eval("objects.joints.fuse"), "nil");
  lua("destroyJoint('hinge')");
  EXPECT_EQ(game.world->GetJointCount(), 0);
  EXPECT_EQ(game.joints.size(), 0);
  EXPECT_EQ(eval("objects.joints.hinge"), "nil");
}

TEST_F(Joints, BadJointsAreRefusedBeforeAnythingIsMade) {
  struct Case {
    const char* table;
    const char* message;
  } const cases[] = {
      {"{type = 3, name = 'j', end1 = 'a', end2 = 'ghost'}", "names no object \"ghost\""},
      {"{type = 3, name = 'j', end1 = 'ghost', end2 = 'a'}", "names no object \"ghost\""},
      {"{type = 2, name = 'j', end1 = 'a', end2 = 'a'}", "has object \"a\" at both ends"},
      {"{type = 4, name = 'j', end1 = 'a', end2 = 'b'}", "the axis has no direction"},
      {"{type = 4, name = 'j', end1 = 'a', end2 = 'b', worldAxisX = 0/0}", "must be a finite number"},
      {"{type = 6, name = 'j', end1 = 'a', end2 = 'b'}", "unknown joint type 6"},
      {"{name = 'j', end1 = 'a', end2 = 'b'}", "unknown joint type 0"},
      {"{type = 3, name = 'j', end1 = 'a', end2 = 'b', lowerLimit = 2, upperLimit = 1}", "lower limit is above"},
      {"{type = 4, name = 'j', end1 = 'a', end2 = 'b', worldAxisY = 1, lowerLimit = 6}", "lower limit is above"},
      {"{type = 1, name = 'j', end1 = 'a', end2 = 'b', frequency = 1/0}", "must be a finite number"},
  };
  // Every refusal must leave no Box2D joint, no record or link, and no objects.joints.j entry.
  for (const Case& c : cases) {
    std::string message = luaError(std::string("createJoint(") + c.table + ")");
    EXPECT_NE(message.find(c.message), std::string::npos) << c.table << "\n" << message;
    EXPECT_EQ(game.world->GetJointCount(), 0) << c.table;
    EXPECT_EQ(game.joints.size() + game.timerLinks.size(), 0) << c.table;
    EXPECT_EQ(eval("objects.joints.j"), "nil") << c.table;
  }
  // Without the objects.joints table, even a valid joint is refused ("type was NIL"), and still
  // nothing is made.
  lua("objects.joints = nil");
  EXPECT_NE(luaError("createJoint({type = 3, name = 'j', end1 = 'a', end2 = 'b'})").find("type was NIL"),
            std::string::npos);
  EXPECT_EQ(game.world->GetJointCount(), 0);
  EXPECT_EQ(game.joints.size(), 0);
  // A call with no argument fails the table check at stack position 1.
  EXPECT_NE(luaError("createJoint()").find("Excepted type TABLE at stack position 1"), std::string::npos);
}

TEST_F(Joints, ParametersTuneMotorsLimitsAndSprings) {
  lua(R"(
    createJoint({type = 3, name = "hinge", end1 = "a", end2 = "ground", lowerLimit = -1, upperLimit = 1})
    createJoint({type = 1, name = "rope", end1 = "b", end2 = "ground"})
    createJoint({type = 2, name = "weld", end1 = "a", end2 = "b"})
  )");
  auto* hinge = jointAs<b2RevoluteJoint>("hinge");
  // A single call sets the motor speed, the torque and the limit switch.
  lua("setJointParameters({name = 'hinge', motor = 1, motorSpeed = 2, maxTorque = 50, limit = true})");
  EXPECT_FALSE(hinge->IsMotorEnabled());  // a number is not a boolean
  EXPECT_EQ(hinge->GetMotorSpeed(), 2.0f);
  EXPECT_EQ(hinge->GetMaxMotorTorque(), 50.0f);
  EXPECT_TRUE(hinge->IsLimitEnabled());
  // The table gets the new values as well as the joint.
  EXPECT_EQ(eval("objects.joints.hinge.motorSpeed .. ' ' .. objects.joints.hinge.maxTorque"), "2 50");
  EXPECT_EQ(eval("_G.tostring(objects.joints.hinge.limit) .. ' ' .. _G.tostring(objects.joints.hinge.motor)"),
            "true false");

  // Only the lower limit changes; the upper one is kept.
  lua("setJointParameters({name = 'hinge', lowerLimit = -0.5})");
  EXPECT_EQ(hinge->GetLowerLimit(), -0.5f);
  EXPECT_EQ(hinge->GetUpperLimit(), 1.0f);
  // Both limits moved past each other in one call: checked as the pair they end up as.
  lua("setJointParameters({name = 'hinge', lowerLimit = 2, upperLimit = 3})");
  EXPECT_EQ(hinge->GetLowerLimit(), 2.0f);
  EXPECT_EQ(hinge->GetUpperLimit(), 3.0f);
  // Upper 1 would fall below the current lower limit of 2, so the call is refused and the upper
  // limit stays 3.
  EXPECT_NE(luaError("setJointParameters({name = 'hinge', upperLimit = 1})").find("lower limit is above"),
            std::string::npos);
  EXPECT_EQ(hinge->GetUpperLimit(), 3.0f);

  auto* rope = jointAs<b2DistanceJoint>("rope");
  // This is the stiffness at the default frequency of 4.
  float stiffness = rope->GetStiffness();
  lua("setJointParameters({name = 'rope', frequency = 8, motorSpeed = 5})");
  // Doubling the frequency from 4 to 8 multiplies the stiffness by 4.
  EXPECT_NEAR(rope->GetStiffness(), 4 * stiffness, 1e-3f * stiffness);  // stiffness grows with the square
  // A distance joint takes the frequency but gets no motorSpeed in its table.
  EXPECT_EQ(eval("objects.joints.rope.frequency .. ' ' .. _G.tostring(objects.joints.rope.motorSpeed)"), "8 nil");
  // Tuning the frequency to 0 makes the rope rigid, as at creation.
  lua("setJointParameters({name = 'rope', frequency = 0})");
  EXPECT_EQ(rope->GetMinLength(), rope->GetMaxLength());

  // A weld accepts the call but gets no motorSpeed field.
  lua("setJointParameters({name = 'weld', motorSpeed = 5, frequency = 3})");
  EXPECT_EQ(eval("_G.tostring(objects.joints.weld.motorSpeed)"), "nil");
  lua("setJointParameters({name = 'nothing', motorSpeed = 5})");
}

TEST_F(Joints, MotorsTurnBackAtTheirLimits) {
  // Each frame, update() calls checkJointLimits on both hinges. Only "hinge" has limits to turn
  // back at.
  lua(R"(
    createJoint({type = 3, name = "hinge", end1 = "a", end2 = "ground", motor = true, motorSpeed = 2,
                 limit = true, lowerLimit = -0.5, upperLimit = 0.5})
    createJoint({type = 3, name = "free", end1 = "b", end2 = "ground", motor = true, motorSpeed = 2})
    function update() checkJointLimits("hinge") checkJointLimits("free") end
  )");
  auto* hinge = jointAs<b2RevoluteJoint>("hinge");
  auto* free = jointAs<b2RevoluteJoint>("free");
  int reversals = 0;
  // Any change of motor speed between frames counts as one reversal.
  float speed = hinge->GetMotorSpeed();
  for (int i = 0; i < 90; ++i) {
    frames(1);
    // The angle must stay within the -0.5 to 0.5 limits, with 0.1 of slack.
    EXPECT_GT(hinge->GetJointAngle(), -0.6f);
    EXPECT_LT(hinge->GetJointAngle(), 0.6f);
    if (hinge->GetMotorSpeed() != speed) ++reversals;
    speed = hinge->GetMotorSpeed();
  }
  EXPECT_GE(reversals, 3);                 // it swings back and forth
  EXPECT_EQ(free->GetMotorSpeed(), 2.0f);  // no limit: never turned back

  lua(R"(
    createBox("c", "", -4, 3, 1, 1, 1, 0, 0, true, false, 0)
    createJoint({type = 4, name = "slide", end1 = "c", end2 = "ground", worldAxisX = 1, motorSpeed = -3,
                 lowerLimit = -1, upperLimit = 1})
  )");
  auto* slide = jointAs<b2PrismaticJoint>("slide");
  // This replaces update(), so only the slide is checked from here on.
  lua("function update() checkJointLimits('slide') end");
  frames(20);  // a third of a second to the lower limit, two thirds back to the upper one
  // The slide started at -3 toward its lower limit of -1; a positive speed means it has turned
  // back.
  EXPECT_GT(slide->GetMotorSpeed(), 0.0f);
}

TEST_F(Joints, MotorsTurnBackAtTheirLimitsFromAnyStart) {
  // Box2D brings a motor to rest at or just short of its limit (2.9999995 for 3), by an amount that depends on
  // where the joint started. Each joint must keep turning at both ends: down, up, down again.
  struct Case {
    const char* setup;  // makes the joint "m" from body positions offset by `start`
    const char* kind;
  } const cases[] = {
      // The lift of the third level: a stone slab with a glass box on it, sliding on a vertical rail.
      {R"(createBox("post", "", 52, -16, 2, 2, 0, 0.8, 0, true, false, 0)
          createBox("lift", "", 52, -7 + start, 6, 1, 2.5, 0.8, 0, true, false, 0)
          createBox("liftBox", "", 52, -8.5 + start, 2, 2, 0.6, 0.3, 0.1, true, false, 0)
          createJoint({type = 4, name = "m", end1 = "post", end2 = "lift", x1 = 0, y1 = 9, worldAxisX = 0,
                       worldAxisY = 1, lowerLimit = -3, upperLimit = 3, motor = true, motorSpeed = 2,
                       maxTorque = 3000}))",
       "lift"},
      {R"(createBox("post", "", 0, 0, 1, 1, 0, 0, 0, true, false, 0)
          createBox("car", "", 2 + start, start, 1, 1, 1, 0, 0, true, false, 0)
          createJoint({type = 4, name = "m", end1 = "post", end2 = "car", worldAxisX = 1, worldAxisY = -0.5,
                       lowerLimit = -1, upperLimit = 1.5, motorSpeed = 3}))",
       "prismatic"},
      {R"(createBox("post", "", 0, 0, 1, 1, 0, 0, 0, true, false, 0)
          createBox("arm", "", 1.5, start, 3, 0.5, 1, 0, 0, true, false, 0)
          setRotation("arm", start)
          createJoint({type = 3, name = "m", end1 = "post", end2 = "arm", x1 = start, motor = true, motorSpeed = 1.5,
                       maxTorque = 1000, limit = true, lowerLimit = -0.4, upperLimit = 0.7}))",
       "revolute"},
  };
  // Gravity loads the motors, so they rest short of their limits by amounts that depend on the
  // start.
  game.world->SetGravity(b2Vec2(0, 20));
  // Every case names its motor joint "m", so one update() checks each case in turn.
  lua("function update() checkJointLimits('m') end");
  for (const Case& c : cases) {
    // Each offset shifts the body positions, and for the arm also its rotation and hinge anchor.
    // Each one changes where the motor comes to rest against its limit.
    for (float start : {0.0f, 0.013f, 0.1f, 0.25f, 0.37f, 0.5f, 0.77f}) {
      SCOPED_TRACE(std::string(c.kind) + " from " + std::to_string(start));
      // This removes all five names, including ones the case never made, so the previous case's
      // bodies and joint "m" are gone. It also sets the Lua global start that the setup reads.
      lua("for _, name in _G.ipairs({'post', 'lift', 'liftBox', 'car', 'arm'}) do removeObject(name) end start = " +
          std::to_string(start));
      lua(c.setup);
      b2Joint* motor = joint("m");
      ASSERT_NE(motor, nullptr);
      // Only the concrete joint classes expose the motor speed, so the lambda picks the cast by
      // joint type.
      auto speedOf = [motor] {
        return motor->GetType() == e_prismaticJoint ? static_cast<b2PrismaticJoint*>(motor)->GetMotorSpeed()
                                                    : static_cast<b2RevoluteJoint*>(motor)->GetMotorSpeed();
      };
      int reversals = 0;
      float speed = speedOf();
      // The loop stops at the third reversal or after 420 frames. Exactly 3 then means down, up
      // and down again, with no stall at either end.
      for (int frame = 0; frame < 420 && reversals < 3; ++frame) {
        frames(1);
        if (speedOf() != speed) ++reversals;
        speed = speedOf();
      }
      EXPECT_EQ(reversals, 3);
    }
  }
}

TEST_F(Joints, FrameUpdatePublishesAnchors) {
  lua(R"(
    createJoint({type = 3, name = "hinge", end1 = "a", end2 = "ground"})
    createJoint({type = 1, name = "anchored", end1 = "b", end2 = "ground", coordType = 2, x1 = 7})
  )");
  game.world->SetGravity(b2Vec2(0, 20));
  // Gravity and ten frames move the bodies, so the published anchors must come from each frame's
  // update rather than from creation.
  frames(10);
  b2Joint* hinge = joint("hinge");
  EXPECT_EQ(number("objects.joints.hinge.x1"), hinge->GetAnchorA().x);
  EXPECT_EQ(number("objects.joints.hinge.y1"), hinge->GetAnchorA().y);
  EXPECT_EQ(number("objects.joints.hinge.y2"), hinge->GetAnchorB().y);
  EXPECT_EQ(number("objects.joints.anchored.x1"), 7.0f);  // local anchors stay as given
}

TEST_F(Joints, RemovedBodiesTakeTheirJointsAlong) {
  lua(R"(
    createJoint({type = 1, name = "rope", end1 = "a", end2 = "b"})
    createJoint({type = 3, name = "hinge", end1 = "b", end2 = "ground"})
  )");
  // Destroying "b" takes both joints, since each has b at one end.
  game.destroyObject(record("b"));
  EXPECT_EQ(game.world->GetJointCount(), 0);
  EXPECT_EQ(game.joints.size(), 0);
  EXPECT_EQ(eval("objects.joints.rope"), "nil");
  frames(5);  // nothing left that points at a destroyed joint
}

TEST_F(Joints, ANameMeansTheFirstJointOfThatName) {
  // Two hinges named "j", on a and then on b. The name means the first while it lasts: objects.joints.j holds its
  // table, setJointParameters tunes it and writes there, destroyJoint takes it. Whichever goes, the name then
  // means the other, every remaining joint publishes into its own table, and the entry is the one that is meant.
  struct Case {
    const char* removal;
    const char* meant;  // end1 of the joint the name means afterwards
    int left;           // joints left
  } const cases[] = {
      {"", "a", 2},
      {"destroyJoint('j')", "b", 1},
      {"removeObject('b')", "a", 1},  // the second's object: the first keeps the entry
      {"removeObject('a')", "b", 1},  // the first's object: the entry passes to the second
      {"objects.joints.j = nil destroyJoint('j')", "b", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removal);
    // Each case starts afresh: removing a and b takes their hinges, objects.joints is emptied, and
    // two hinges both named "j" are made. first holds the table made by the first hinge.
    lua(R"(
      for _, name in _G.ipairs({"a", "b"}) do removeObject(name) end
      objects.joints = {}
      createBox("a", "", 0, 0, 1, 1, 1, 0, 0, true, false, 0)
      createBox("b", "", 4, 3, 1, 1, 1, 0, 0, true, false, 0)
      createJoint({type = 3, name = "j", end1 = "a", end2 = "ground", motor = true})
      first = objects.joints.j
      createJoint({type = 3, name = "j", end1 = "b", end2 = "ground", motor = true})
    )");
    // The second joint of the name does not take over the entry.
    EXPECT_EQ(eval("objects.joints.j == first"), "true");
    lua(c.removal);
    ASSERT_EQ(game.joints.size(), c.left);
    // The meant joint is found by its end1, since the tests do not assume which record index
    // survives a removal.
    const int meant = game.joints[0].end1 == c.meant ? 0 : 1;
    ASSERT_EQ(game.joints[meant].end1, c.meant);
    auto* hinge = static_cast<b2RevoluteJoint*>(game.joints[meant].joint);
    EXPECT_EQ(eval("objects.joints.j.end1"), c.meant);

    // The call must tune the meant joint and write into the entry.
    lua("setJointParameters({name = 'j', motorSpeed = 3, limit = true})");
    EXPECT_EQ(hinge->GetMotorSpeed(), 3.0f);
    EXPECT_TRUE(hinge->IsLimitEnabled());
    EXPECT_EQ(eval("objects.joints.j.motorSpeed .. ' ' .. _G.tostring(objects.joints.j.limit)"), "3 true");
    // With both hinges left, the other keeps its defaults: speed 0 and no limit.
    if (c.left == 2) {
      auto* other = static_cast<b2RevoluteJoint*>(game.joints[1].joint);
      EXPECT_EQ(other->GetMotorSpeed(), 0.0f);
      EXPECT_FALSE(other->IsLimitEnabled());
    }

    // The script's write of 99 must be overwritten by the next frame's publish of the real anchor.
    lua("objects.joints.j.y1 = 99");
    frames(3);
    EXPECT_EQ(number("objects.joints.j.y1"), hinge->GetAnchorA().y);
    // Every remaining joint publishes into its own record's table, not only the one the name
    // reaches.
    for (const GameLua::jointData& record : game.joints)
      EXPECT_EQ(record.table.getNumber("y1"), record.joint->GetAnchorA().y) << record.end1.c_str();

    // Once the scripts drop the entry, tuning the joint is a script error that changes nothing.
    lua("objects.joints.j = nil");
    EXPECT_NE(luaError("setJointParameters({name = 'j', motorSpeed = 5})").find("type was NIL"), std::string::npos);
    EXPECT_EQ(hinge->GetMotorSpeed(), 3.0f);
    // Without the entry, destroyJoint still finds joints by name. Two calls clear both hinges when
    // both remain; otherwise the second call finds nothing.
    lua("destroyJoint('j') destroyJoint('j')");
    EXPECT_EQ(game.joints.size(), 0);
    EXPECT_EQ(game.world->GetJointCount(), 0);
    EXPECT_EQ(eval("objects.joints.j"), "nil");
  }
}

TEST_F(Joints, TimerLinksThatShareANameEachKeepTheirTable) {
  lua(R"(
    createBox("c", "", -4, 0, 1, 1, 1, 0, 0, true, false, 0)
    createJoint({type = 5, name = "fuse", end1 = "a", end2 = "b", destroyTimer = 2})
    createJoint({type = 5, name = "fuse", end1 = "c", end2 = "b", destroyTimer = 3})
    destroyJoint("fuse")
  )");
  EXPECT_EQ(number("objects.joints.fuse.destroyTimer"), 3.0f);
  lua("removeObject('c')");  // arms b's timer from the remaining link's own table
  EXPECT_TRUE(record("b")->destroyTimerArmed);
  EXPECT_EQ(record("b")->destroyTimer, 3.0f);
  // Removing c took the remaining link and its entry with it.
  EXPECT_EQ(eval("objects.joints.fuse"), "nil");
  EXPECT_EQ(game.timerLinks.size(), 0);
}

TEST_F(Joints, SpringsFollowABodyTurningDynamic) {
  lua(R"(
    createBox("post", "", 0, -5, 1, 1, 0, 0, 0, true, false, 0)
    createBox("weight", "", 0, -2, 1, 1, 0, 0, 0, true, false, 0)
    createJoint({type = 1, name = "spring", end1 = "post", end2 = "weight"})
  )");
  auto* spring = jointAs<b2DistanceJoint>("spring");
  EXPECT_EQ(spring->GetStiffness(), 0.0f);  // two static bodies have no mass to spring
  // Parameter code 2 with value 1 makes the static weight dynamic, and the spring's stiffness is
  // worked out again.
  lua("setObjectParameter('weight', 2, 1)");
  EXPECT_GT(spring->GetStiffness(), 0.0f);
  game.world->SetGravity(b2Vec2(0, 20));
  frames(30);
  // The weight starts at y = -2 under gravity along +y. Staying below 2 means it has moved less
  // than 4.
  EXPECT_LT(body("weight")->GetPosition().y, 2.0f);  // held by the spring, not fallen away
}

}  // namespace
