#pragma once

// A game object ready for physics: the script tables a level load would bind (`world` and `joints` of
// `objects`, `deadBlocks`, `blockTable` with a damage-factor set "standard", `scoreTable`), script callbacks
// that record what they are told, and helpers to run frames and scripts.

#include <Box2DCompat.h>
#include <GameLua.h>
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameTestSupport.h"

namespace gametest {

class PhysicsTest : public ::testing::Test {
 protected:
  Sandbox sandbox;
  // Held by pointer: the application's destructor may throw, which a test fixture's may not.
  std::unique_ptr<Harness> harness{new Harness(sandbox)};
  Harness& h = *harness;
  GameLua& game = *h.game;

  PhysicsTest() {
    lua(R"(
      objects.world = {}
      objects.joints = {}
      deadBlocks = {}
      blockTable = {damageFactors = {standard = {damageMultiplier = {}, velocityMultiplier = {}}}}
      scoreTable = {blocks = {score = 0}}
      calls = {}
      removeCount = 0
      updateCount = 0
      function removeBlocks() removeCount = removeCount + 1 end
      function update(dt, dt2) updateCount = updateCount + 1 end
      function keskCollision(a, b, value, dealt) calls[#calls + 1] = {"kesk", a, b, value, dealt} end
      function blockCollision(a, b, impulse, damaged) calls[#calls + 1] = {"block", a, b, impulse, damaged} end
    )");
    bindLevel();
    // Exact damage numbers need projectiles that keep their velocity until they hit.
    game.world->SetGravity(b2Vec2(0, 0));
  }
  void TearDown() override { Box2DCompat::setMaxTranslation(2.0f); }

  /// Binds the handles that a level load binds.
  void bindLevel() {
    game.worldObjects = game.objects.getTable("world");
    game.deadBlocks = game.getTable("deadBlocks");
    game.blockTable = game.getTable("blockTable");
  }
  /// Runs Lua text with the game table as environment.
  void lua(const std::string& text) { h.runLua(text); }
  /// The value of a Lua expression, as text (tostring).
  std::string eval(const std::string& expression) { return h.evalLua("_G.tostring(" + expression + ")"); }
  /// The value of a Lua expression as a number.
  float number(const std::string& expression) {
    h.runLua("result = " + expression);
    return game.getNumber("result");
  }
  /// Runs frames of dt seconds with physics enabled.
  void frames(int n, float dt = GameLua::FIXED_STEP) {
    game.physicsEnabled = true;
    for (int i = 0; i < n; ++i) game.update(dt);
  }
  /// The record of the object.
  GameLua::RenderObjectData* record(const char* name) { return game.renderObjects.get(name); }
  /// The body of the object.
  b2Body* body(const char* name) { return record(name)->body; }
  /// The message of the error that running the Lua text raises; empty when it raises none.
  std::string luaError(const std::string& text) {
    h.runLua("ok, message = _G.pcall(function() " + text + " end)");
    return game.getBoolean("ok") ? std::string() : std::string(game.getString("message").c_str());
  }
};

}  // namespace gametest
