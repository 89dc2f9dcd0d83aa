// Contact damage and the collision filter: what a projectile does to a block, what two blocks do to each other,
// which objects touch at all, and what happens when the scripts' callbacks fail or try to change the world
// while it steps.
#include <lua/LuaException.h>

#include <cmath>

#include "PhysicsTestSupport.h"

namespace {

using gametest::PhysicsTest;

class Contacts : public PhysicsTest {
 protected:
  // Removes every object and starts the script tables afresh.
  void clearWorld() {
    while (game.renderObjects.size() > 0) game.destroyObject(game.renderObjects.begin().value());
    lua("objects.world = {} deadBlocks = {} calls = {} scoreTable = {blocks = {score = 0}}");
    bindLevel();
  }
  // Gives the object's body exactly this mass, keeping its centre.
  void setMass(const char* name, float mass) {
    b2MassData data;
    body(name)->GetMassData(&data);
    data.mass = mass;
    body(name)->SetMassData(&data);
  }
  // Runs frames until a callback reports; false when none does within two seconds.
  bool untilReported() {
    for (int i = 0; i < 60; ++i) {
      frames(1);
      if (number("#calls") > 0) return true;
    }
    return false;
  }
  // A projectile "shot" of the mass flying at the speed towards a static block "block" (centre 5, 0).
  void shootAtBlock(float mass, float speed, const std::string& blockFields, const std::string& shotFields = "") {
    clearWorld();
    lua("createBox('block', '', 5, 0, 1, 1, 0, 0, 0, true, false, 0) createCircle('shot', '', 0, 0, 0.5, 1, 0, 0, "
        "true, 0) for k, v in _G.pairs({" +
        blockFields + "}) do objects.world.block[k] = v end objects.world.shot.damageFactors = 'standard' " +
        shotFields);
    setMass("shot", mass);
    game.setVelocity("shot", speed, 0);
  }
};

TEST_F(Contacts, ProjectileAgainstBlock) {
  lua(R"(
    blockTable.damageFactors.standard.damageMultiplier = {stone = 2, foam = 0}
    blockTable.damageFactors.standard.velocityMultiplier = {glass = 0.5}
  )");
  struct Case {
    const char* what;
    float mass, speed;
    const char* block;
    const char* shot;
    float strength;  // afterwards; NAN when the block carries none
    bool dead;
    float value, dealt;
    float velocityNow;  // the projectile's speed right after the frame of the hit; NAN: not checked
    bool pending;
  } const cases[] = {
      {"absorbs part", 1, 50, "strength = 10, defence = 2", "", 7, false, 5, 3, 0, false},
      {"absorbs all", 1, 50, "strength = 10, defence = 6", "", 10, false, 5, -1, NAN, false},
      {"defence equals damage", 1, 50, "strength = 10, defence = 5", "", 10, false, 5, 0, NAN, false},
      {"breaks through", 3, 40, "strength = 4, defence = 2", "", -6, true, 12, 4, 40 * 8.0f / 12, true},
      {"legacy break", 10, 12, "strength = 4, defence = 2", "objects.world.shot.useLegacyCollisionPath = false", -6,
       true, 12, 4, 12 * 0.875f, false},
      {"a string is not legacy", 3, 40, "strength = 4, defence = 2",
       "objects.world.shot.useLegacyCollisionPath = 'true'", -6, true, 12, 4, 40 * 8.0f / 12, true},
      {"velocity multiplier", 3, 40, "strength = 4, defence = 2, material = 'glass'", "", -6, true, 12, 4,
       40 * 8.0f / 12 * 0.5f, true},
      {"damage multiplier", 1, 50, "strength = 20, material = 'stone'", "", 10, false, 10, 10, NAN, false},
      {"strength as text", 1, 50, "strength = '10', defence = '2'", "", 7, false, 5, 3, NAN, false},
      {"no strength", 1, 50, "defence = 2", "", NAN, false, 5, 0, NAN, false},
      // No damage, yet the negative defence breaks the block: the share of velocity is undefined (0 / 0), and
      // the projectile keeps its whole velocity instead of taking a NaN.
      {"no damage", 1, 50, "strength = 3, defence = -5, material = 'foam'", "", -2, true, 0, 3, 50, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shootAtBlock(c.mass, c.speed, c.block, c.shot);
    ASSERT_TRUE(untilReported());
    EXPECT_EQ(eval("calls[1][1] .. calls[1][2] .. calls[1][3]"), "keskshotblock");
    EXPECT_NEAR(number("calls[1][4]"), c.value, 1e-4f);
    EXPECT_EQ(number("calls[1][5]"), c.dealt);
    if (std::isnan(c.strength))
      EXPECT_EQ(eval("objects.world.block.strength"), "nil");
    else
      EXPECT_NEAR(number("objects.world.block.strength"), c.strength, 1e-4f);
    EXPECT_EQ(eval("deadBlocks.block == objects.world.block"), c.dead ? "true" : "false");
    GameLua::RenderObjectData* shot = record("shot");
    EXPECT_FALSE(shot->velocityPending);  // applied after the step
    b2Vec2 velocity = shot->body->GetLinearVelocity();
    EXPECT_TRUE(velocity.IsValid());
    // A broken block's contact is disabled for the step: the block takes nothing off the velocity beyond the
    // share the rule keeps.
    if (!std::isnan(c.velocityNow)) {
      EXPECT_NEAR(velocity.x, c.velocityNow, 1e-3f);
      EXPECT_EQ(velocity.y, 0.0f);
    }
  }
}

TEST_F(Contacts, BoxProjectilesGetAPendingVelocityThatNothingApplies) {
  clearWorld();
  lua(R"(
    createBox("block", "", 5, 0, 1, 1, 0, 0, 0, true, false, 0)
    objects.world.block.strength = 1
    createBox("brick", "", 0, 0, 1, 1, 1, 0, 0, true, true, 0)
    objects.world.brick.damageFactors = "standard"
  )");
  setMass("brick", 3);
  game.setVelocity("brick", 40, 0);
  ASSERT_TRUE(untilReported());
  GameLua::RenderObjectData* brick = record("brick");
  EXPECT_TRUE(brick->velocityPending);
  EXPECT_NEAR(brick->pendingVelocity.x, 40 * 11.0f / 12, 1e-3f);
  EXPECT_NEAR(brick->body->GetLinearVelocity().x, 40, 1e-3f);
}

TEST_F(Contacts, DeadBlockTakesNoMoreDamage) {
  shootAtBlock(1, 50, "strength = 10, defence = 2", "deadBlocks.block = objects.world.block");
  ASSERT_TRUE(untilReported());
  EXPECT_EQ(number("objects.world.block.strength"), 10);
  EXPECT_EQ(number("calls[1][5]"), 0);
  EXPECT_LT(record("shot")->body->GetPosition().x, 5.0f);  // stopped by the block, not let through

  // A new object of the same name is another block: the old listing does not protect it.
  shootAtBlock(1, 50, "strength = 10, defence = 2", "");
  lua("deadBlocks.block = {}");
  ASSERT_TRUE(untilReported());
  EXPECT_EQ(number("objects.world.block.strength"), 7);
}

TEST_F(Contacts, TwoProjectilesReportTheFasterOnesMomentum) {
  clearWorld();
  lua(R"(
    createCircle("a", "", 0, 0, 0.5, 1, 0, 0, true, 0)
    createCircle("b", "", 4, 0, 0.5, 1, 0, 0, true, 0)
    objects.world.a.strength = 5
  )");
  setMass("a", 1);
  setMass("b", 2);
  game.setVelocity("a", 30, 0);
  game.setVelocity("b", -10, 0);
  ASSERT_TRUE(untilReported());
  EXPECT_EQ(number("#calls"), 1);
  std::string pair = eval("calls[1][2] .. calls[1][3]");
  EXPECT_TRUE(pair == "ab" || pair == "ba") << pair;
  EXPECT_NEAR(number("calls[1][4]"), 3.0f, 1e-4f);  // 30 * 1 / 10
  EXPECT_EQ(number("calls[1][5]"), 0);
  EXPECT_EQ(number("objects.world.a.strength"), 5);
}

TEST_F(Contacts, TwoBlocks) {
  struct Case {
    const char* what;
    const char* first;  // fields of the moving block
    const char* second;
    float firstStrength, secondStrength;  // afterwards; NAN for none
    bool damaged;
    float score;
  } const cases[] = {
      {"both damaged", "strength = 10", "strength = 10", 6.5f, 6.5f, true, 5 + 70},
      {"both absorb", "strength = 10, defence = 5", "strength = 10, defence = 5", 10, 10, false, 5},
      {"one absorbs", "strength = 10, defence = 5", "strength = 10, defence = 1", 10, 7.5f, true, 5 + 20},
      {"ground without strength", "", "strength = 10", NAN, 6.5f, true, 5 + 30},
      {"impulse equal to defence", "strength = 10, defence = 3.5", "strength = 10, defence = 3.5", 10, 10, true, 5},
      {"breaks", "strength = 2", "strength = 10", -1.5f, 6.5f, true, 5 + 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearWorld();
    lua(std::string("scoreTable.blocks.score = 5 ") +
        "createBox('mover', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) createBox('still', '', 3, 0, 1, 1, 1, 0, 0, "
        "true, false, 0) for k, v in _G.pairs({" +
        c.first + "}) do objects.world.mover[k] = v end for k, v in _G.pairs({" + c.second +
        "}) do objects.world.still[k] = v end");
    setMass("mover", 1);
    setMass("still", 1);
    game.setVelocity("mover", 35, 0);  // impulse |1 * 35 - 1 * 0| * 0.1 = 3.5
    ASSERT_TRUE(untilReported());
    EXPECT_EQ(number("#calls"), 1);
    EXPECT_EQ(eval("calls[1][1]"), "block");
    bool moverFirst = eval("calls[1][2]") == "mover";
    EXPECT_EQ(eval("calls[1][3]"), moverFirst ? "still" : "mover");
    EXPECT_EQ(number("calls[1][4]"), 3.5f);
    EXPECT_EQ(eval("calls[1][5]"), c.damaged ? "true" : "false");
    if (std::isnan(c.firstStrength))
      EXPECT_EQ(eval("objects.world.mover.strength"), "nil");
    else
      EXPECT_NEAR(number("objects.world.mover.strength"), c.firstStrength, 1e-5f);
    EXPECT_NEAR(number("objects.world.still.strength"), c.secondStrength, 1e-5f);
    EXPECT_EQ(number("scoreTable.blocks.score"), c.score);
    EXPECT_EQ(eval("deadBlocks.mover ~= nil"), c.firstStrength <= 0 ? "true" : "false");
  }
}

TEST_F(Contacts, FilterKeepsApartWhatMustNotTouch) {
  struct Case {
    const char* what;
    const char* setup;
    bool touch;
  } const cases[] = {
      {"ordinary", "createBox('wall', '', 3, 0, 1, 4, 0, 0, 0, true, false, 0)", true},
      {"wall that does not collide", "createBox('wall', '', 3, 0, 1, 4, 0, 0, 0, false, false, 0)", false},
      {"immovable wall",
       "createBox('wall', '', 3, 0, 1, 4, 0, 0, 0, true, false, 0) objects.world.wall.material = "
       "'immovable'",
       false},
      {"case matters",
       "createBox('wall', '', 3, 0, 1, 4, 0, 0, 0, true, false, 0) objects.world.wall.material = "
       "'Immovable'",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearWorld();
    lua(std::string(c.setup) + " createCircle('ghost', '', 0, 0, 0.5, 1, 0, 0, false, 999)");
    game.setVelocity("ghost", 20, 0);
    frames(20);
    EXPECT_EQ(number("#calls") > 0, c.touch);
    EXPECT_EQ(body("ghost")->GetPosition().x > 3.0f, !c.touch);
  }
}

TEST_F(Contacts, IgnoredContacts) {
  struct Case {
    const char* what;
    void (*prepare)(GameLua&);
  } const cases[] = {
      {"level loading", [](GameLua& g) { g.levelLoading = true; }},
      {"table gone from world", [](GameLua& g) { g.worldObjects.remove("wall"); }},
      {"no level bound", [](GameLua& g) { g.worldObjects = lua::LuaTable(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearWorld();
    lua("createBox('wall', '', 3, 0, 1, 4, 0, 0, 0, true, false, 0) objects.world.wall.strength = 1 "
        "createBox('crate', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
    game.setVelocity("crate", 20, 0);
    c.prepare(game);
    frames(20);
    game.levelLoading = false;
    EXPECT_EQ(number("#calls"), 0);
    EXPECT_LT(body("crate")->GetPosition().x, 3.0f);  // still a solid wall
  }
}

TEST_F(Contacts, FailuresLeaveTheStepAndTheWorldUsable) {
  shootAtBlock(1, 50, "strength = 10", "objects.world.shot.damageFactors = 'missing'");
  try {
    frames(60);
    FAIL() << "no error";
  } catch (const lua::LuaException& e) {
    EXPECT_NE(std::string(e.getMessage().format().c_str()).find("type was NIL instead of TABLE"), std::string::npos)
        << e.getMessage().format().c_str();
  }
  EXPECT_FALSE(game.world->IsLocked());
  lua("objects.world.shot.damageFactors = 'standard'");
  frames(5);  // the world steps again

  shootAtBlock(1, 50, "strength = 10");
  lua("keskCollision = nil");
  EXPECT_THROW(frames(60), lua::LuaException);
  EXPECT_FALSE(game.world->IsLocked());
}

TEST_F(Contacts, CallbacksCannotChangeTheWorldWhileItSteps) {
  struct Case {
    const char* call;
  } const cases[] = {
      {"createBox('new', '', 9, 9, 1, 1, 1, 0, 0, true, false, 0)"},
      {"createCircle('new', '', 9, 9, 1, 1, 0, 0, false, 0)"},
      {"setPosition('block', 9, 9)"},
      {"setRotation('block', 1)"},
      {"setObjectParameter('block', 2, 1)"},
      {"createJoint({type = 3, name = 'j', end1 = 'shot', end2 = 'block'})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Caught by the script: the callback goes on and the step ends normally.
    shootAtBlock(1, 50, "strength = 10");
    lua(std::string("function keskCollision(a, b) ok, message = _G.pcall(function() ") + c.call +
        " end) calls[#calls + 1] = 1 end");
    ASSERT_TRUE(untilReported());
    EXPECT_EQ(eval("ok"), "false");
    EXPECT_NE(eval("message").find("the physics world is stepping"), std::string::npos) << eval("message");
    EXPECT_EQ(game.world->GetBodyCount(), 2);
    EXPECT_EQ(game.world->GetJointCount(), 0);
    EXPECT_EQ(body("block")->GetPosition(), b2Vec2(5, 0));
    EXPECT_EQ(body("block")->GetType(), b2_staticBody);

    // Not caught: the error leaves the frame once the step is over.
    shootAtBlock(1, 50, "strength = 10");
    lua(std::string("function keskCollision(a, b) ") + c.call + " end");
    EXPECT_THROW(frames(60), lua::LuaException);
    EXPECT_FALSE(game.world->IsLocked());
    EXPECT_EQ(game.world->GetBodyCount(), 2);
  }
  lua("function keskCollision() destroyJoint('j') end");  // a name without a joint changes nothing
  shootAtBlock(1, 50, "strength = 10");
  EXPECT_NO_THROW(frames(60));
}

}  // namespace
