// Physics objects as the scripts make and steer them: each object is a record, a Box2D body and a Lua table kept
// in step; bad input is refused with a script error and leaves nothing half made.
#include <lang/Math.h>
#include <shell/LogCapture.h>

#include <cmath>

#include "PhysicsTestSupport.h"

namespace {

using gametest::PhysicsTest;

// Single-precision pi, for the rotation cases and the angles they are expected to store.
constexpr float PI = lang::Math::PI;

TEST_F(PhysicsTest, CreatedObjectsAreRecordBodyAndTable) {
  // The arguments shown are name, an empty string, x, y, size (width and height, or radius),
  // density, friction, restitution, flags and z order. Density 0 makes a static body.
  lua(R"(
    createBox("crate", "", 1, 2, 3, 4, 0.5, 0.3, 0.1, true, false, 2)
    createCircle("ball", "", 5, 6, 0.5, 2, 0.4, 0.2, false, 998.9)
    clearVertices() addVertex(0, 0) addVertex(2, 0) addVertex(0, 2)
    createPolygon("wedge", "", 7, 8, 11, 12, 0, 0.6, 0.3, false, false, 4)
  )");
  ASSERT_EQ(game.world->GetBodyCount(), 3);

  GameLua::RenderObjectData* crate = record("crate");
  EXPECT_EQ(crate->body->GetType(), b2_dynamicBody);
  EXPECT_EQ(crate->body->GetPosition(), b2Vec2(1, 2));
  // A box that is not a projectile gets angular damping 1 and no linear damping.
  EXPECT_EQ(crate->body->GetAngularDamping(), 1.0f);
  EXPECT_EQ(crate->body->GetLinearDamping(), 0.0f);
  // The mass is density times area: 0.5 * 3 * 4 = 6.
  EXPECT_NEAR(crate->body->GetMass(), 0.5f * 3 * 4, 1e-4f);
  // The fixture's record leads back to the registry record, which links each Box2D body to its
  // game object.
  EXPECT_EQ(Box2DCompat::fixtureRecord(crate->body->GetFixtureList()), crate);
  EXPECT_FLOAT_EQ(crate->body->GetFixtureList()->GetFriction(), 0.3f);
  // A radius of -1 marks an object that is not a circle.
  EXPECT_EQ(crate->radius, -1.0f);
  EXPECT_TRUE(crate->collides);
  EXPECT_FALSE(crate->rolling || crate->projectile || crate->ignoreImmovable);
  // The draw position and the snapshot poses start at the creation position, so the first drawn
  // frame does not slide in from the origin.
  EXPECT_EQ(crate->drawX, 1.0f);
  EXPECT_EQ(crate->snapshot[1].y, 2.0f);
  // A number set through the record's table is seen at objects.world.crate, so both are one Lua
  // table.
  crate->table.setNumber("marker", 7);
  EXPECT_EQ(eval("objects.world.crate.marker"), "7");
  EXPECT_EQ(eval("objects.world.crate.type .. objects.world.crate.width .. objects.world.crate.height"), "box34");
  EXPECT_EQ(number("objects.world.crate.mass"), 6.0f);
  EXPECT_EQ(number("objects.world.crate.z_order"), 2.0f);
  // The velocities and angle are all published as 0, so their sum prints as "0".
  EXPECT_EQ(eval("objects.world.crate.xVel + objects.world.crate.yVel + objects.world.crate.angle"), "0");

  GameLua::RenderObjectData* ball = record("ball");
  EXPECT_EQ(ball->radius, 0.5f);
  // A circle is marked as rolling.
  EXPECT_TRUE(ball->collides && ball->rolling);
  EXPECT_FALSE(ball->ignoreImmovable);  // 998.9 truncates to 998
  EXPECT_EQ(eval("objects.world.ball.type .. objects.world.ball.radius"), "circle0.5");
  EXPECT_EQ(eval("objects.world.ball.width"), "nil");

  GameLua::RenderObjectData* wedge = record("wedge");
  // Density 0 makes the wedge static, and its published mass is 0.
  EXPECT_EQ(wedge->body->GetType(), b2_staticBody);
  EXPECT_EQ(number("objects.world.wedge.mass"), 0.0f);
  EXPECT_EQ(eval("objects.world.wedge.type .. objects.world.wedge.width"), "polygon11");
  // The polygon keeps all three vertices from the list.
  EXPECT_EQ(static_cast<b2PolygonShape*>(wedge->body->GetFixtureList()->GetShape())->m_count, 3);
  EXPECT_EQ(game.vertices.size(), 3);  // the list stays for the next polygon
}

TEST_F(PhysicsTest, ProjectileFlagsByShape) {
  lua(R"(
    createBox("boxShot", "", 0, 0, 1, 1, 1, 0, 0, true, true, 0)
    createCircle("ballShot", "", 3, 0, 0.5, 1, 0, 0, true, 999.9)
    clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0, 1)
    createPolygon("wedgeShot", "", 6, 0, 1, 1, 1, 0, 0, true, true, 0)
  )");
  // A projectile box keeps angular damping 1, while projectile circles and polygons get 2.
  EXPECT_EQ(body("boxShot")->GetAngularDamping(), 1.0f);
  EXPECT_EQ(body("ballShot")->GetAngularDamping(), 2.0f);
  EXPECT_EQ(body("wedgeShot")->GetAngularDamping(), 2.0f);
  // Together with the ball in CreatedObjectsAreRecordBodyAndTable (998.9, not set), this places
  // the threshold at a truncated z order of 999.
  EXPECT_TRUE(record("ballShot")->ignoreImmovable);  // 999.9 truncates to 999
  ASSERT_EQ(game.projectiles.size(), 1);             // only circles take part in the pending velocities
  EXPECT_EQ(game.projectiles[0], record("ballShot"));
}

TEST_F(PhysicsTest, BadObjectsAreRefusedBeforeAnythingIsMade) {
  struct Case {
    const char* script;
    const char* message;
  } const cases[] = {
      {"createBox('a', '', 0, 0, 0, 1, 1, 0, 0, true, false, 0)", "createBox: a box must be at least"},
      {"createBox('a', '', 0, 0, 1, 1, -1, 0, 0, true, false, 0)", "createBox: the density must be"},
      {"createBox('a', '', 0/0, 0, 1, 1, 1, 0, 0, true, false, 0)", "createBox: the position must be finite"},
      {"createBox('a', '', 0, 0, 1, 1, 1, -0.5, 0, true, false, 0)", "createBox: the friction must be"},
      {"createCircle('a', '', 0, 0, 0, 1, 0, 0, false, 0)", "createCircle: the radius must be"},
      {"createCircle('a', '', 0, 0, 1, 1, 0, 0, false, 1/0)", "createCircle: the z order must be"},
      {"clearVertices() addVertex(0, 0) addVertex(1, 0) createPolygon('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)",
       "createPolygon: a polygon takes 3 to 8 vertices"},
      {"clearVertices() for i = 0, 8 do addVertex(_G.math.cos(i * 0.698), _G.math.sin(i * 0.698)) end "
       "createPolygon('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)",
       "createPolygon: a polygon takes 3 to 8 vertices"},
      {"clearVertices() addVertex(0, 0) addVertex(2, 1) addVertex(0, 2) addVertex(1, 1) "
       "createPolygon('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)",
       "createPolygon: the vertices do not make a convex polygon"},
      {"objects.world = nil createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)", "world"},
  };
  for (const auto& c : cases) {
    // The world table is restored before each case, since the last case deletes it.
    lua("objects.world = {}");
    std::string message = luaError(c.script);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.script << "\n" << message;
    // Every refusal must leave no body, no record and no projectile behind.
    EXPECT_EQ(game.world->GetBodyCount(), 0) << c.script;
    EXPECT_EQ(game.renderObjects.size(), 0) << c.script;
    EXPECT_EQ(game.projectiles.size(), 0) << c.script;
  }
}

TEST_F(PhysicsTest, SecondObjectOfANameReplacesTheFirst) {
  lua(R"(
    createCircle("shot", "", 0, 0, 0.5, 1, 0, 0, true, 0)
    createBox("post", "", 3, 0, 1, 1, 1, 0, 0, true, false, 0)
    createJoint({type = 3, name = "hinge", end1 = "shot", end2 = "post"})
    createCircle("shot", "", 10, 0, 0.5, 1, 0, 0, true, 0)
  )");
  // The first "shot" is gone, so only the new shot and the post remain.
  EXPECT_EQ(game.world->GetBodyCount(), 2);
  EXPECT_EQ(game.renderObjects.size(), 2);
  GameLua::RenderObjectData* shot = record("shot");
  EXPECT_EQ(shot->body->GetPosition(), b2Vec2(10, 0));
  // The projectile list holds only the new shot, not a pointer to the destroyed one.
  ASSERT_EQ(game.projectiles.size(), 1);
  EXPECT_EQ(game.projectiles[0], shot);
  // The hinge went with the first body, and its record and table with it.
  EXPECT_EQ(game.world->GetJointCount(), 0);
  EXPECT_EQ(game.joints.size(), 0);
  EXPECT_EQ(eval("objects.joints.hinge"), "nil");
  // Every fixture in the world points at a live record of the registry.
  for (b2Body* b = game.world->GetBodyList(); b; b = b->GetNext()) {
    // Each body here has one fixture. Its record must be the registry's current entry for that
    // name.
    auto* r = static_cast<GameLua::RenderObjectData*>(Box2DCompat::fixtureRecord(b->GetFixtureList()));
    EXPECT_EQ(game.renderObjects.get(r->name), r);
  }
  // Stepping must not touch anything left from the replaced body.
  frames(3);
}

TEST_F(PhysicsTest, UnknownNamesRaiseErrorsExceptForVelocitiesAndForces) {
  for (const char* call : {"getAngle('ghost')", "getWorldPoint('ghost', 0, 0)", "getLocalPoint('ghost', 0, 0)",
                           "setPosition('ghost', 0, 0)", "setRotation('ghost', 0)", "setSleeping('ghost', true)",
                           "setMaterial('ghost', 'wood')", "setSprite('ghost', 'x')", "setTexture('ghost', 'x')",
                           "setObjectParameter('ghost', 1, 1)", "setupCompoObject('ghost', {}, 1)"}) {
    std::string message = luaError(call);
    EXPECT_NE(message.find("there is no object named \"ghost\""), std::string::npos) << call << ": " << message;
  }
  // These four calls do nothing for an unknown name, without an error.
  for (const char* call : {"setVelocity('ghost', 1, 1)", "setAngularVelocity('ghost', 1)",
                           "applyForce('ghost', 1, 1, 0, 0)", "applyImpulse('ghost', 1, 1, 0, 0)"})
    EXPECT_EQ(luaError(call), "") << call;
}

TEST_F(PhysicsTest, PositionAndRotationMoveWithoutInterpolation) {
  lua("createBox('crate', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
  lua("setPosition('crate', 4, -5)");
  GameLua::RenderObjectData* crate = record("crate");
  EXPECT_EQ(crate->body->GetPosition(), b2Vec2(4, -5));
  EXPECT_EQ(crate->drawX, 4.0f);
  EXPECT_EQ(crate->drawY, -5.0f);
  // Every snapshot pose was moved to (4, -5); here that is checked through x + y = -1.
  for (const GameLua::Pose& pose : crate->snapshot) EXPECT_EQ(pose.x + pose.y, -1.0f);
  EXPECT_EQ(eval("objects.world.crate.x .. ',' .. objects.world.crate.y"), "4,-5");

  struct {
    float angle;
    float stored;
  } const turns[] = {{-PI / 2, 3 * PI / 2}, {7.0f, 7.0f - 2 * PI}, {PI, PI}, {-4 * PI, 0.0f}};
  for (const auto& turn : turns) {
    // This calls the C++ method directly rather than through Lua.
    game.setRotation("crate", turn.angle);
    EXPECT_NEAR(crate->body->GetAngle(), turn.stored, 1e-5f) << turn.angle;
    EXPECT_NEAR(crate->drawAngle, turn.stored, 1e-5f);
    EXPECT_NEAR(crate->snapshot[0].angle, turn.stored, 1e-5f);
    EXPECT_NEAR(number("objects.world.crate.angle"), turn.stored, 1e-5f);
    EXPECT_EQ(crate->body->GetPosition(), b2Vec2(4, -5));
  }

  lua("objects.world.crate = nil");
  EXPECT_NE(luaError("setRotation('crate', 1)").find("type was NIL"), std::string::npos);
  // The last turn left the angle at 0, and the refused call did not change it.
  EXPECT_NEAR(crate->body->GetAngle(), 0.0f, 1e-5f);  // nothing changed
}

TEST_F(PhysicsTest, VelocitiesForcesAndSleep) {
  lua(R"(
    createBox("ground", "", 0, 10, 20, 1, 0, 0, 0, true, false, 0)
    createBox("crate", "", 0, 0, 2, 2, 1, 0, 0, true, false, 0)
  )");
  b2Body* crate = body("crate");
  // A static body ignores velocities; they are not an error.
  lua("setVelocity('ground', 3, 0) setAngularVelocity('ground', 2)");
  EXPECT_EQ(body("ground")->GetLinearVelocity(), b2Vec2(0, 0));
  EXPECT_EQ(body("ground")->GetAngularVelocity(), 0.0f);

  lua("setSleeping('crate', true)");
  EXPECT_FALSE(crate->IsAwake());
  // The crate is 2 by 2 with density 1, so its mass is 4, and an impulse of 8 gives a speed of 8 /
  // 4 = 2.
  lua("applyImpulse('crate', 8, 0, 0, 0)");
  EXPECT_TRUE(crate->IsAwake());
  EXPECT_NEAR(crate->GetLinearVelocity().x, 2.0f, 1e-5f);

  // A velocity wakes a sleeping body (Box2D 2.4.1's rule, which the game keeps).
  lua("setSleeping('crate', true) setVelocity('crate', 0, -3)");
  EXPECT_TRUE(crate->IsAwake());
  EXPECT_EQ(crate->GetLinearVelocity(), b2Vec2(0, -3));
  lua("setSleeping('crate', true) setAngularVelocity('crate', -1.5)");
  EXPECT_TRUE(crate->IsAwake());
  EXPECT_EQ(crate->GetAngularVelocity(), -1.5f);
  lua("setSleeping('crate', false)");
  EXPECT_TRUE(crate->IsAwake());

  lua("setSleeping('crate', true) applyForce('crate', 0, 40, 0, 0)");
  EXPECT_TRUE(crate->IsAwake());
  // A NaN velocity is refused by name; an infinite impulse component is refused too.
  EXPECT_NE(luaError("setVelocity('crate', 0/0, 1)").find("setVelocity: the velocity must be finite"),
            std::string::npos);
  EXPECT_NE(luaError("applyImpulse('crate', 1, 1/0, 0, 0)").find("applyImpulse:"), std::string::npos);
}

TEST_F(PhysicsTest, WorldAndLocalPoints) {
  // The crate sits at (2, 3) and is turned a quarter turn, so local (1, 0) maps to the world point
  // (2, 3) + (0, 1) = (2, 4).
  lua("createBox('crate', '', 2, 3, 1, 1, 1, 0, 0, true, false, 0) setRotation('crate', " + std::to_string(PI / 2) +
      ")");
  lua("wx, wy = getWorldPoint('crate', 1, 0) lx, ly = getLocalPoint('crate', wx, wy)");
  EXPECT_NEAR(game.getNumber("wx"), 2.0f, 1e-5f);
  EXPECT_NEAR(game.getNumber("wy"), 4.0f, 1e-5f);
  EXPECT_NEAR(game.getNumber("lx"), 1.0f, 1e-5f);
  EXPECT_NEAR(game.getNumber("ly"), 0.0f, 1e-5f);
  // A numeric string is not accepted where a number is expected.
  EXPECT_NE(luaError("getWorldPoint('crate', '1', 0)").find("Excepted type NUMBER at stack position 2"),
            std::string::npos);
  EXPECT_NE(luaError("getLocalPoint(1, 0, 0)").find("Excepted type STRING at stack position 1"), std::string::npos);
}

TEST_F(PhysicsTest, MaterialsAndObjectParameters) {
  lua("createBox('crate', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
  GameLua::RenderObjectData* crate = record("crate");
  struct {
    const char* material;
    int kind;
  } const materials[] = {{"rock", 2}, {"Wood", 2}, {"wood", 1}, {"light", 3}, {"glass", 3}};
  for (const auto& m : materials) {
    // This calls the C++ method directly. The cases show that matching is case-sensitive: "Wood"
    // gets kind 2 like "rock", while "wood" gets 1.
    game.setMaterial("crate", m.material);
    EXPECT_EQ(crate->materialKind, m.kind) << m.material;
  }
  // The material kind stays in the record; the table gets no material field.
  EXPECT_EQ(eval("objects.world.crate.material"), "nil");

  lua("setObjectParameter('crate', 1, 1.9)");
  EXPECT_TRUE(crate->lateDraw);
  lua("setObjectParameter('crate', 1.5, 2)");
  EXPECT_FALSE(crate->lateDraw);
  lua("setObjectParameter('crate', 5, 1.5) setObjectParameter('crate', 6, 1)");
  EXPECT_TRUE(crate->customScale);
  // Only the sum of the four scale fields is checked.
  EXPECT_EQ(crate->customScaleX + crate->customScaleY + crate->afterScaleX + crate->afterScaleY, 6.0f);
  lua("setObjectParameter('crate', 3, 7) setObjectParameter('crate', 0/0, 7)");  // no such code: nothing
  lua("setObjectParameter('crate', 2, 0)");
  // Code 2 with value 0 makes the crate static; value 0.5 makes it dynamic again.
  EXPECT_EQ(crate->body->GetType(), b2_staticBody);
  lua("setObjectParameter('crate', 2, 0.5)");
  EXPECT_EQ(crate->body->GetType(), b2_dynamicBody);
  EXPECT_FLOAT_EQ(crate->body->GetMass(), 1.0f);
}

TEST_F(PhysicsTest, CompoPartsFillInTraversalOrder) {
  lua("createBox('crate', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
  // The log is cleared so the check below sees only this call's messages.
  shelltest::LogCapture::clear();
  // The table has three entries: a part table, the number 5 and {x = "3"}. The part list is sized
  // by the table's length, 3, and filled only from entries that are tables.
  lua(R"(setupCompoObject("crate", {{sprite = "LID", x = 1, y = 2, angle = 0.5, scale = 2}, 5, {x = "3"}}, 1.5))");
  GameLua::RenderObjectData* crate = record("crate");
  ASSERT_EQ(crate->parts.size(), 3);
  EXPECT_EQ(crate->parts[0].x, 1.0f);
  EXPECT_EQ(crate->parts[0].y, 2.0f);
  EXPECT_EQ(crate->parts[0].angle, 0.5f);
  EXPECT_EQ(crate->parts[0].scale, 2.0f);
  // The number 5 fills no part, so the second part comes from {x = "3"}, with the string read as
  // 3.
  EXPECT_EQ(crate->parts[1].x, 3.0f);
  // A part given no scale gets 0.
  EXPECT_EQ(crate->parts[1].scale, 0.0f);
  EXPECT_EQ(crate->compoScale, 1.5f);
  for (const GameLua::RenderObjectChildData& part : crate->parts)
    EXPECT_TRUE(!part.sprite && !part.compoSprite);  // nothing loaded: nothing to draw
  // A sprite that cannot be found is logged, not raised as an error.
  EXPECT_TRUE(shelltest::LogCapture::has("Sprite not found: LID"));

  // Entries beyond the table's length have no part to fill.
  lua(R"(setupCompoObject("crate", {a = {x = 1}, b = {x = 2}}, 1))");
  // With no array entries the length is 0, so no parts are made even though the table holds two.
  EXPECT_EQ(crate->parts.size(), 0);
  lua(R"(setupCompoObject("crate", {{x = 4}, extra = {x = 5}}, 1))");
  ASSERT_EQ(crate->parts.size(), 1);
  // Length 1 makes one part. Either entry may fill it, since the traversal order of the table is
  // not fixed.
  EXPECT_EQ(crate->parts[0].x == 4.0f || crate->parts[0].x == 5.0f, true);
  // The parts argument must be a table.
  EXPECT_NE(luaError("setupCompoObject('crate', 5, 1)").find("Excepted type TABLE at stack position 2"),
            std::string::npos);
}

}  // namespace
