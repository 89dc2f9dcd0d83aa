// Script-driven particles: bursts emitted through the global "particles" from the definitions of the packaged
// "/particles.lua", cut by the soft and hard limits, advanced (motion, scale, removal, animation frames) and
// drawn into a recording context under the camera or in screen pixels. The sprites come from a sheet made by
// ImageMagick and tools/assetbuild.

#include <GameLua.h>
#include <Particles.h>
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <gtest/gtest.h>
#include <lang/Math.h>
#include <support/AllocationCount.h>

#include <cmath>
#include <set>

#include "UiTestSupport.h"

namespace {

using Particle = Particles::ParticleData;

/// The sheet images/frames.dat: sprites DOT, F1, F2, F3 and F4, 8 x 8 with their pivot at their centre.
void buildFramesSheet(const std::string& dataFolder) {
  uitest::cached("frames", dataFolder + "/images", [](const std::string& dir) {
    ASSERT_NO_FATAL_FAILURE(uitest::makeCells(dir + "/frames.png", 8, {"white", "red", "green", "blue", "yellow"}));
    uitest::buildAsset(dir + "/frames.dat",
                       "sheet frames.png\n"
                       "sprite DOT 0 0 8 8 pivot center\n"
                       "sprite F1 8 0 8 8 pivot center\n"
                       "sprite F2 16 0 8 8 pivot center\n"
                       "sprite F3 24 0 8 8 pivot center\n"
                       "sprite F4 32 0 8 8 pivot center\n");
  });
}

class ParticlesTest : public ::testing::Test {
 protected:
  gametest::Sandbox sandbox;
  uitest::UiHarness h{sandbox};

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(buildFramesSheet(sandbox.data("")));
    h.resources().createSpriteSheet("images/frames.dat", false);
    h.game->loadLuaFile("scripts/particles.lua", "particleTable");
  }

  Particles& particles() { return *h.game->particles; }
  lang::Array<Particle>& inGame() { return particles().inGameParticles; }
  lang::Array<Particle>& menu() { return particles().menuParticles; }
  lang::Array<Particle>& level() { return particles().levelParticles; }

  /// Emits through the script function: addParticles(name, amount, x, y, width, height, angle, unlimited, menu).
  void add(const std::string& name, float amount, float x, float y, bool unlimited = false, bool toMenu = false,
           float width = 0, float height = 0, float angle = 0) {
    char call[512];
    snprintf(call, sizeof call, "_G.particles.addParticles('%s', %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %s, %s)",
             name.c_str(), amount, x, y, width, height, angle, unlimited ? "true" : "false", toMenu ? "true" : "false");
    h.runLua(call);
  }

  std::vector<uitest::Draw> drawn(const std::function<void()>& draw) {
    h.context.draws.clear();
    draw();
    return h.context.draws;
  }
};

TEST_F(ParticlesTest, TheGlobalParticlesOffersTheFunctionsAndStartsWithTheDefaultLimits) {
  for (const char* name : {"addParticles", "addLevelParticles", "setSoftLimit", "setHardLimit", "clear"})
    EXPECT_EQ(h.evalLua(std::string("_G.type(_G.particles.") + name + ")"), "function") << name;
  EXPECT_EQ(particles().softLimitCount, 40);
  EXPECT_FLOAT_EQ(particles().softLimitFactor, 0.5f);
  EXPECT_EQ(particles().hardLimit, 125);
  h.runLua("_G.particles.setSoftLimit(10.9, 0.25) _G.particles.setHardLimit(99.7)");
  EXPECT_EQ(particles().softLimitCount, 10);
  EXPECT_FLOAT_EQ(particles().softLimitFactor, 0.25f);
  EXPECT_EQ(particles().hardLimit, 99);

  add("still", 2, 10, -20);
  add("still", 3, 10, 20, false, true);
  h.runLua("_G.particles.addLevelParticles('still', 4, 10, -20, 0, 0, 0, false)");
  EXPECT_EQ(inGame().size(), 2);
  EXPECT_EQ(menu().size(), 3);
  ASSERT_EQ(level().size(), 4);
  // One layer for the whole burst.
  EXPECT_TRUE(level()[0].type == 1 || level()[0].type == 2);
  for (const Particle& p : level()) EXPECT_EQ(p.type, level()[0].type);
  EXPECT_EQ(inGame()[0].type, 0);
  EXPECT_EQ(menu()[0].type, 0);
  // Strict argument types: nil is not a boolean.
  EXPECT_NE(h.luaError("_G.particles.addParticles('still', 1, 0, 0, 0, 0, 0, false)")
                .find("Excepted type BOOLEAN at stack position 9"),
            std::string::npos);
}

TEST_F(ParticlesTest, LimitsCutBurstsThatWouldOverfillAList) {
  struct Case {
    int existing;
    float amount;
    bool unlimited;
    int added;
  };
  const Case cases[] = {
      {0, 10, false, 10},
      // A list reaching exactly the soft count is not cut; above it, the burst is halved.
      {30, 10, false, 10},
      {31, 10, false, 5},
      {40, 10, false, 5},
      // 10 halved to 5, then what the hard limit leaves.
      {120, 10, false, 5},
      {124, 10, false, 1},
      {125, 10, false, 0},
      // A fractional amount counts as the next whole number.
      {0, 0.5f, false, 1},
      {0, 0.5f, true, 1},
      {0, 2.5f, false, 3},
      {0, 0, true, 0},
      {0, -3, true, 0},
      // Unlimited bursts pass both limits, but no list grows beyond its most particles.
      {125, 10, true, 10},
      {Particles::MAX_LIST_LENGTH - 5, 10, true, 5},
      {0, 1e9f, true, Particles::MAX_LIST_LENGTH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.existing) + " + " + std::to_string(c.amount) + (c.unlimited ? " unlimited" : ""));
    particles().clearAll();
    add("still", float(c.existing), 0, -10, true);
    ASSERT_EQ(inGame().size(), c.existing);
    add("still", c.amount, 0, -10, c.unlimited);
    EXPECT_EQ(inGame().size(), c.existing + c.added);
  }

  // A burst cut to nothing reads no definition: an unknown name raises nothing.
  particles().clearAll();
  add("still", 125, 0, -10, true);
  EXPECT_NO_THROW(add("undefined", 10, 0, -10));
  EXPECT_FALSE(particles().systems.containsKey("undefined"));
  // The lists are limited apart.
  add("still", 10, 0, 10, false, true);
  EXPECT_EQ(menu().size(), 10);
  // Limits that the scripts raise without end still leave the most particles of a list.
  particles().clearAll();
  h.runLua("_G.particles.setSoftLimit(1e9, 1) _G.particles.setHardLimit(1e9)");
  add("still", 3000, 0, 10, false, true);
  EXPECT_EQ(menu().size(), Particles::MAX_LIST_LENGTH);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
TEST_F(ParticlesTest, ListsFillUpToTheirHardLimitWithoutAllocating) {
  // The title screen's sparkles come one at a time while older ones die: however many its frame rate keeps
  // alive, a list within its limit takes nothing from the heap.
  const lang::String still("still");
  particles().addParticles(still, 1, 0, -10, 0, 0, 0, false, false);  // reads the definition once
  for (const int limit : {Particles::DEFAULT_HARD_LIMIT, 300}) {
    SCOPED_TRACE(limit);
    h.runLua("_G.particles.setSoftLimit(" + std::to_string(limit) + ", 1) _G.particles.setHardLimit(" +
             std::to_string(limit) + ")");
    particles().clearAll();
    EXPECT_EQ(testsupport::allocationsDuring([&] {
                for (int i = 0; i < limit + 5; ++i) {
                  particles().addParticles(still, 1, 0, -10, 0, 0, 0, false, false);
                  particles().addParticles(still, 1, 0, -10, 0, 0, 0, false, true);
                  particles().addLevelParticles(still, 1, 0, -10, 0, 0, 0, false);
                }
              }),
              0);
    EXPECT_EQ(inGame().size(), limit);
    EXPECT_EQ(menu().size(), limit);
    EXPECT_EQ(level().size(), limit);
  }
}
#endif

TEST_F(ParticlesTest, AnimatedParticlesStepThroughTheirFramesOverTheirLifetime) {
  game::SpriteSheet* sheet = h.resources().getSpriteSheet("frames");
  ASSERT_NE(sheet, nullptr);
  // Menu particles, which live their full lifetime wherever they are.
  add("frames", 1, 100, 100, false, true);
  add("frameless", 1, 100, 100, false, true);
  ASSERT_EQ(menu().size(), 2);
  EXPECT_EQ(menu()[0].spriteName, "F1");
  EXPECT_EQ(menu()[0].sprite.ptr(), sheet->getSprite("F1"));
  const lang::String chosen = menu()[1].spriteName;

  struct Step {
    float age;
    int frame;
  };
  // Four frames over two seconds: frame n from an age just above (n - 1) / 2.
  const Step steps[] = {{0.25f, 1}, {0.5f, 1}, {0.75f, 2}, {1.0f, 2}, {1.25f, 3}, {1.5f, 3}, {1.75f, 4}, {2.0f, 4}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.age);
    particles().update(0.25f, true);
    ASSERT_EQ(menu().size(), 2);
    const Particle& p = menu()[0];
    EXPECT_FLOAT_EQ(p.age, step.age);
    EXPECT_EQ(p.frame, step.frame);
    const std::string name = "F" + std::to_string(step.frame);
    EXPECT_EQ(p.spriteName, name.c_str());
    EXPECT_EQ(p.sprite.ptr(), sheet->getSprite(name.c_str()));
    // "lifetime" in another case is no animation: the sprite chosen at birth stays.
    EXPECT_EQ(menu()[1].spriteName, chosen);
    EXPECT_EQ(menu()[1].frame, 1);
  }
  // Past its lifetime a particle is gone.
  particles().update(0.25f, true);
  EXPECT_EQ(menu().size(), 0);
}

TEST_F(ParticlesTest, ParticlesFallGrowAndLeaveTheWorldBelowTheGround) {
  add("falling", 1, 100, -500);
  particles().update(0.5f, false);
  ASSERT_EQ(inGame().size(), 1);
  // The velocity takes the acceleration first, the position the new velocity.
  EXPECT_FLOAT_EQ(inGame()[0].vy, 50);
  EXPECT_FLOAT_EQ(inGame()[0].y, -475);
  EXPECT_FLOAT_EQ(inGame()[0].scale, 1.1f);
  particles().update(0.5f, false);
  EXPECT_FLOAT_EQ(inGame()[0].vy, 100);
  EXPECT_FLOAT_EQ(inGame()[0].y, -425);
  EXPECT_FLOAT_EQ(inGame()[0].scale, 1.2f);
  EXPECT_FLOAT_EQ(inGame()[0].x, 100);

  // Just above the ground: it moves below it, and is gone at the next step; in the menu list it lives on.
  particles().clearAll();
  add("falling", 1, 0, -1);
  add("falling", 1, 0, -1, false, true);
  particles().createParticles(level(), "falling", 1, 1, 0, -1, 0, 0, 0, false);
  particles().update(0.5f, false);
  particles().update(0.5f, true);
  particles().updateLevelParticles(0.5f);
  EXPECT_FLOAT_EQ(inGame()[0].y, 24);
  EXPECT_EQ(level().size(), 1);
  particles().update(0.5f, false);
  particles().update(0.5f, true);
  particles().updateLevelParticles(0.5f);
  EXPECT_EQ(inGame().size(), 0);
  EXPECT_EQ(level().size(), 0);
  EXPECT_EQ(menu().size(), 1);
}

TEST_F(ParticlesTest, ALifetimeOfZeroEndsAtOnceWithoutDividingByIt) {
  add("instant", 1, 10, 10, false, true);
  particles().update(0, true);
  ASSERT_EQ(menu().size(), 1);
  EXPECT_FLOAT_EQ(menu()[0].scale, 2);
  EXPECT_EQ(menu()[0].frame, 1);
  particles().update(0.01f, true);
  EXPECT_EQ(menu().size(), 0);
}

TEST_F(ParticlesTest, BurstsArePlacedAndAimedAsTheirDefinitionsSay) {
  // Without randomizeBirthPosition everything starts at the burst's centre.
  add("still", 5, 100, -50, false, false, 40, 20, 0.3f);
  for (const Particle& p : inGame()) {
    EXPECT_FLOAT_EQ(p.x, 100);
    EXPECT_FLOAT_EQ(p.y, -50);
  }
  // Otherwise over the rectangle, every range drawn apart.
  particles().clearAll();
  add("spread", 60, 100, -50, true, false, 40, 20, 0);
  std::set<std::string> sprites;
  for (const Particle& p : inGame()) {
    EXPECT_TRUE(p.x >= 80 && p.x <= 120) << p.x;
    EXPECT_TRUE(p.y >= -60 && p.y <= -40) << p.y;
    EXPECT_TRUE(p.vx >= 5 && p.vx <= 10) << p.vx;
    EXPECT_TRUE(p.vy >= 5 && p.vy <= 10) << p.vy;
    EXPECT_TRUE(p.angularVelocity >= 1 && p.angularVelocity <= 2);
    EXPECT_TRUE(p.scaleBegin >= 0.5f && p.scaleBegin <= 1.5f);
    EXPECT_TRUE(p.scaleEnd >= 2 && p.scaleEnd <= 4);
    EXPECT_EQ(p.scale, p.scaleBegin);
    EXPECT_TRUE(p.angle >= 0 && p.angle <= 2 * lang::Math::PI + 1e-5f);
    EXPECT_FLOAT_EQ(p.lifeTime, 1);
    EXPECT_NE(p.sprite.ptr(), nullptr);
    sprites.insert(p.spriteName.c_str());
  }
  EXPECT_EQ(sprites, (std::set<std::string>{"DOT", "F1"}));
  // The rectangle turns with the burst's angle: a quarter turn makes its width run down the screen.
  particles().clearAll();
  add("spread", 30, 100, -50, true, false, 40, 0, lang::Math::PI / 2);
  for (const Particle& p : inGame()) {
    EXPECT_NEAR(p.x, 100, 1e-3);
    EXPECT_TRUE(p.y >= -70.001f && p.y <= -29.999f) << p.y;
  }
  // Emitter angles aim the velocity (90 degrees is down) and turn the particle.
  particles().clearAll();
  add("aimed", 1, 0, -50);
  EXPECT_NEAR(inGame()[0].vx, 0, 1e-5);
  EXPECT_FLOAT_EQ(inGame()[0].vy, 10);
  EXPECT_FLOAT_EQ(inGame()[0].angle, lang::Math::PI / 2);
  // One emitter angle alone is none: the full turn.
  add("oneAngle", 1, 0, -50);
  const Particles::ParticleSystemData& one = particles().systems.get("oneAngle");
  EXPECT_FALSE(one.hasEmitterAngles);
  EXPECT_EQ(one.minAngleEmitter, 0);
  EXPECT_EQ(one.maxAngleEmitter, 360);
  // No sprites, no particles; a sprite nothing registers, a particle without one.
  particles().clearAll();
  add("empty", 3, 0, -50);
  EXPECT_EQ(inGame().size(), 0);
  add("unseen", 1, 0, -50);
  ASSERT_EQ(inGame().size(), 1);
  EXPECT_EQ(inGame()[0].sprite.ptr(), nullptr);
}

TEST_F(ParticlesTest, DefinitionsAreReadOnceFromTheParticleTables) {
  // A missing definition raises the lookup's error and changes nothing.
  EXPECT_NE(h.luaError("_G.particles.addParticles('later', 1, 0, 0, 0, 0, 0, false, true)")
                .find("Tried to get value later from table"),
            std::string::npos);
  EXPECT_EQ(menu().size(), 0);
  EXPECT_FALSE(particles().systems.containsKey("later"));
  h.runLua("particleTable.particles.later = {sprites = {'DOT'}, lifeTime = 3}");
  add("later", 1, 0, 0, false, true);
  EXPECT_FLOAT_EQ(menu()[0].lifeTime, 3);
  // Read once: a change afterwards is not seen.
  h.runLua("particleTable.particles.later.lifeTime = 7");
  add("later", 1, 0, 0, false, true);
  EXPECT_FLOAT_EQ(menu()[1].lifeTime, 3);
  // sprites must be a table.
  h.runLua("particleTable.particles.broken = {sprites = 'DOT'}");
  EXPECT_NE(h.luaError("_G.particles.addParticles('broken', 1, 0, 0, 0, 0, 0, false, true)").find("Tried to get value"),
            std::string::npos);

  // With g_quorrenEnabled the second table serves the names the first lacks; the first wins the others.
  h.runLua(R"(quorrenParticleTable = {particles = {
      onlyThere = {sprites = {'F2'}, lifeTime = 1}, shared = {sprites = {'F3'}, lifeTime = 1}}})");
  EXPECT_NE(
      h.luaError("_G.particles.addParticles('onlyThere', 1, 0, 0, 0, 0, 0, false, true)").find("Tried to get value"),
      std::string::npos);
  h.runLua("g_quorrenEnabled = true");
  particles().clearAll();
  add("onlyThere", 1, 0, 0, false, true);
  add("shared", 1, 0, 0, false, true);
  EXPECT_EQ(menu()[0].spriteName, "F2");
  EXPECT_EQ(menu()[1].spriteName, "DOT");
  // Without particleTable nothing is read in either mode.
  h.runLua("particleTable = nil");
  EXPECT_NE(
      h.luaError("_G.particles.addParticles('another', 1, 0, 0, 0, 0, 0, false, true)").find("Tried to get value"),
      std::string::npos);
}

TEST_F(ParticlesTest, ClearEmptiesExactlyTheNamedList) {
  struct Case {
    const char* list;
    int inGame, menu, level;
  };
  const Case cases[] = {
      {"ingame", 0, 2, 3}, {"menu", 1, 0, 3}, {"level", 1, 2, 0}, {"all", 1, 2, 3}, {"INGAME", 1, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    particles().clearAll();
    add("still", 1, 0, -10);
    add("still", 2, 0, -10, false, true);
    h.runLua("_G.particles.addLevelParticles('still', 3, 0, -10, 0, 0, 0, false)");
    h.runLua(std::string("_G.particles.clear('") + c.list + "')");
    EXPECT_EQ(inGame().size(), c.inGame);
    EXPECT_EQ(menu().size(), c.menu);
    EXPECT_EQ(level().size(), c.level);
  }
  particles().clearAll();
  EXPECT_EQ(inGame().size() + menu().size() + level().size(), 0);
}

TEST_F(ParticlesTest, WorldParticlesAreDrawnUnderTheCameraAndMenuParticlesInScreenPixels) {
  h.game->topLeft = math::float2(100, -400);
  h.game->worldScale = 0.5f;
  add("still", 1, 300, -200);
  add("aimed", 1, 500, -300);
  inGame()[1].scale = 2;
  std::vector<uitest::Draw> draws = drawn([&] { particles().draw(&h.context, false); });
  ASSERT_EQ(draws.size(), 2u);
  // The sprite's pivot lands at (position - topLeft) * worldScale; the particle's scale comes on top.
  EXPECT_FLOAT_EQ(draws[0].screenX(4), 100);
  EXPECT_FLOAT_EQ(draws[0].screenY(4), 100);
  EXPECT_FLOAT_EQ(draws[0].state.scale[0], 0.5f);
  EXPECT_FLOAT_EQ(draws[0].state.pivot[0], 4);
  EXPECT_FLOAT_EQ(draws[1].screenX(4), 200);
  EXPECT_FLOAT_EQ(draws[1].screenY(4), 50);
  EXPECT_FLOAT_EQ(draws[1].state.scale[1], 1);
  EXPECT_FLOAT_EQ(draws[1].state.rotationAngle, lang::Math::PI / 2);
  EXPECT_NEAR(draws[1].state.rotation[0], 0, 1e-6);
  EXPECT_FLOAT_EQ(draws[1].state.rotation[1], 1);
  EXPECT_FLOAT_EQ(draws[1].state.rotation[2], -1);
  // The render state is left as the last particle set it.
  EXPECT_FLOAT_EQ(h.context.getRenderState2D().translation[0], -50);

  // Level particles: all layers at their own size, or one layer, layer 2 twice as large and twice as far.
  particles().createParticles(level(), "still", 1, 1, 300, -200, 0, 0, 0, false);
  particles().createParticles(level(), "still", 2, 1, 300, -200, 0, 0, 0, false);
  draws = drawn([&] { particles().drawLevelParticles(&h.context, 0); });
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_FLOAT_EQ(draws[1].screenX(4), 100);
  draws = drawn([&] { particles().drawLevelParticles(&h.context, 2); });
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_FLOAT_EQ(draws[0].screenX(4), 200);
  EXPECT_FLOAT_EQ(draws[0].screenY(4), 200);
  EXPECT_FLOAT_EQ(draws[0].state.scale[0], 1);
  EXPECT_EQ(drawn([&] { particles().drawLevelParticles(&h.context, 1); }).size(), 1u);

  // Menu particles: at their position on the screen, times the scripts' menu scale.
  h.runLua("g_menu_particle_scale = 2");
  add("still", 1, 500, 300, false, true);
  draws = drawn([&] { particles().draw(&h.context, true); });
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_FLOAT_EQ(draws[0].screenX(4), 500);
  EXPECT_FLOAT_EQ(draws[0].screenY(4), 300);
  EXPECT_FLOAT_EQ(draws[0].state.scale[0], 2);
  EXPECT_FLOAT_EQ(draws[0].state.translation[0], 0);

  // What would divide by 0 is not drawn: a menu scale of 0 or none, a particle at scale 0.
  h.runLua("g_menu_particle_scale = 0");
  EXPECT_TRUE(drawn([&] { particles().draw(&h.context, true); }).empty());
  h.runLua("g_menu_particle_scale = nil");
  EXPECT_TRUE(drawn([&] { particles().draw(&h.context, true); }).empty());
  inGame()[0].scale = 0;
  EXPECT_EQ(drawn([&] { particles().draw(&h.context, false); }).size(), 1u);
  // A particle without a sprite is not drawn.
  particles().clearAll();
  add("unseen", 1, 0, -10);
  EXPECT_TRUE(drawn([&] { particles().draw(&h.context, false); }).empty());
}

TEST_F(ParticlesTest, ParticlesKeepDrawingAfterTheirSheetIsReleased) {
  add("still", 1, 300, -200);
  add("frames", 1, 300, 200, false, true);
  h.resources().releaseSpriteSheet("images/frames.dat");
  ASSERT_EQ(h.resources().getSpriteSheet("frames"), nullptr);
  EXPECT_EQ(drawn([&] { particles().draw(&h.context, false); }).size(), 1u);
  // A new frame of a sheet that is gone has no sprite: the particle goes on undrawn.
  particles().update(0.75f, true);
  EXPECT_EQ(menu()[0].frame, 2);
  EXPECT_EQ(menu()[0].sprite.ptr(), nullptr);
}

TEST_F(ParticlesTest, TheFrameUpdateAdvancesTheMenuAlwaysAndTheWorldOnlyWithPhysics) {
  h.runLua("function update() end g_menu_particle_scale = 1");
  add("still", 1, 300, -200);
  add("still", 1, 300, 200, false, true);
  h.context.draws.clear();
  h.game->update(0.25f);
  EXPECT_FLOAT_EQ(inGame()[0].age, 0);
  EXPECT_FLOAT_EQ(menu()[0].age, 0.25f);
  // The menu particles were drawn after the scripts' update, in screen pixels.
  ASSERT_EQ(h.context.draws.size(), 1u);
  EXPECT_FLOAT_EQ(h.context.draws[0].screenX(4), 300);
  // With physics on (over an empty level), the world's lists move too.
  h.runLua("objects.world = {} deadBlocks = {} function removeBlocks() end");
  h.game->worldObjects = h.game->objects.getTable("world");
  h.game->deadBlocks = h.game->getTable("deadBlocks");
  h.game->setPhysicsEnabled(true);
  h.game->update(0.25f);
  EXPECT_FLOAT_EQ(inGame()[0].age, 0.25f);
}

}  // namespace
