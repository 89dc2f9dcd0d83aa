// The game object's construction and teardown: the game table it sets up, the key settings it needs, and a
// teardown that runs the scripts and saves without ever throwing.

#include <MaskedImage.h>
#include <Particles.h>
#include <box2d/b2_world.h>
#include <framework/App.h>
#include <gtest/gtest.h>
#include <lua/LuaException.h>
#include <shell/LogCapture.h>

#include <filesystem>

#include "GameTestSupport.h"

namespace {

using gametest::Harness;
using gametest::logHas;
using gametest::Sandbox;

TEST(GameObject, ConstructionSetsUpTheGameTable) {
  Sandbox sandbox;
  Harness h(sandbox);
  GameLua& game = *h.game;

  EXPECT_TRUE(game.isTable("objects"));
  EXPECT_EQ(game.getTable("objects").size(), 0);
  EXPECT_TRUE(game.isTable("clippedText"));
  EXPECT_EQ(game.getTable("multitouchZoom").getNumber("zoomCoolingTime"), -1);
  for (const char* name : {"keyPressed", "keyReleased", "keyHold", "cursor", "multitouchSweep"}) {
    EXPECT_TRUE(game.isTable(name)) << name;
    EXPECT_EQ(game.getTable(name).size(), 0) << name;
  }
  EXPECT_TRUE(game.isBoolean("VMIDEnabled"));
  EXPECT_FALSE(game.getBoolean("VMIDEnabled"));
  EXPECT_EQ(game.getTable("nuked").size(), 0);
  EXPECT_EQ(game.getTable("highscores").size(), 0);
  EXPECT_EQ(game.getTable("settings").size(), 0);
  EXPECT_EQ(game.getString("uniqueDeviceId").length(), 32);
  EXPECT_EQ(game.getNumber("screenWidth"), 1920);
  EXPECT_EQ(game.getNumber("screenHeight"), 1080);
  // The table of the LuaObject base: the way to the globals and to the table itself.
  EXPECT_EQ(h.evalLua("_G.type(_G.print)"), "function");
  EXPECT_EQ(h.evalLua("_G.tostring(this == _G.rawget(this, 'this'))"), "true");
  // The global the particles publish.
  EXPECT_TRUE(h.state->globals().isTable("particles"));
  EXPECT_EQ(h.evalLua("_G.type(_G.particles.setSoftLimit)"), "function");

  EXPECT_EQ(game.bgColor, -1);
  EXPECT_EQ(game.worldScale, 1);
  EXPECT_EQ(game.physicsSimulationScale, 1);
  EXPECT_FALSE(game.physicsEnabled);
  EXPECT_FALSE(game.scriptsCompiled);
  EXPECT_EQ(game.rockRollingClip, -1);
  EXPECT_EQ(game.trajectoryGroup, 0);
  ASSERT_EQ(game.trajectorySprites[0].size(), 4);
  EXPECT_STREQ(game.trajectorySprites[0][3].c_str(), "KESK_SPECIAL");
  EXPECT_EQ(game.trajectorySprites[1].size(), 0);
  ASSERT_NE(game.world, nullptr);
  EXPECT_EQ(game.world->GetGravity().y, 20);
  EXPECT_TRUE(game.world->GetAllowSleeping());
  ASSERT_NE(game.maskedImage.ptr(), nullptr);
  EXPECT_EQ(game.particles->softLimitCount, 40);
  EXPECT_EQ(game.particles->softLimitFactor, 0.5f);
  EXPECT_EQ(game.particles->hardLimit, 125);
  EXPECT_EQ(game.assetKey.size(), 32);
  EXPECT_EQ(game.userKey.size(), 32);
}

TEST(GameObject, ActivationCallsTheScriptsOnlyOnceTheLogicIsCompiled) {
  Sandbox sandbox;
  Harness h(sandbox);
  h.runLua("function gameResumed() resumed = true end");
  h.game->activate(true);
  EXPECT_FALSE(h.game->isBoolean("resumed"));

  h.game->compile(h.app.path("scripts/gamelogic.lua"));
  ASSERT_TRUE(h.game->scriptsCompiled);
  h.game->activate(true);
  h.game->activate(false);
  EXPECT_EQ(h.evalLua("calls[2] .. ',' .. calls[3]"), "gameResumed,gamePaused");
}

// Each key setting is a file of the data tree; every way it can be wrong stops the construction with a
// message that names the setting and never shows what the file holds.
TEST(GameObject, AMissingOrMalformedKeyStopsConstructionNamingTheSetting) {
  const std::string secret = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeffAA";
  struct Case {
    const char* setting;
    const char* content;  // null: the file is missing
    const char* expected;
  } cases[] = {
      {"asset.key", nullptr, "Key setting asset.key is missing or unreadable"},
      {"user.key", nullptr, "Key setting user.key is missing or unreadable"},
      {"asset.key", "", "Key setting asset.key must hold 64 hexadecimal digits"},
      {"user.key", secret.c_str(), "Key setting user.key must hold 64 hexadecimal digits"},
      {"asset.key", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeg0",
       "Key setting asset.key must hold 64 hexadecimal digits"},
  };
  for (const Case& c : cases) {
    Sandbox sandbox;
    std::filesystem::remove(sandbox.data(c.setting));
    if (c.content) gametest::writeText(sandbox.data(c.setting), c.content);
    try {
      Harness h(sandbox);
      ADD_FAILURE() << "constructed with a bad " << c.setting;
    } catch (const lang::Exception& e) {
      std::string message = testsupport::messageOf(e);
      EXPECT_NE(message.find(c.expected), std::string::npos) << message;
      EXPECT_EQ(message.find("00112233"), std::string::npos) << "the message shows the key text: " << message;
    }
  }
}

TEST(GameObject, KeysWithSurroundingWhiteSpaceAreAccepted) {
  Sandbox sandbox;
  gametest::writeText(sandbox.data("user.key"), "  \n" + gametest::testKeyHex("user.key") + "\r\n\t");
  Harness h(sandbox);
  EXPECT_EQ(h.game->userKey.size(), 32);
}

TEST(GameObject, TeardownRunsTheScriptsThenSavesTheSettings) {
  Sandbox sandbox;
  Harness h(sandbox);
  h.game->compile(h.app.path("scripts/gamelogic.lua"));
  ASSERT_TRUE(h.game->scriptsCompiled);
  h.runLua("settings.volume = 0.5");
  h.destroyGame();
  // calculatePlaytime ran before the save: its count is in the file.
  std::string text = sandbox.openWithOpenssl("settings.lua");
  EXPECT_NE(text.find("playtime = 1"), std::string::npos) << text;
  EXPECT_NE(text.find("volume = 0.5"), std::string::npos) << text;
}

// A teardown step that fails is logged and reported as a teardown failure (which ends the run with 1), never
// thrown: the destructor still saves and frees every member (the sanitizers watch the rest). Without the game
// logic there is no playtime to add up: calculatePlaytime is not called.
TEST(GameObject, TeardownFailuresAreLoggedAndReportedNeverThrown) {
  Sandbox sandbox;
  {
    Harness h(sandbox);
    h.runLua("settings.level = 3");
    shelltest::LogCapture::clear();
    const unsigned failures = framework::App::teardownFailures();
    h.destroyGame();
    EXPECT_EQ(framework::App::teardownFailures(), failures);
    EXPECT_FALSE(logHas("calculatePlaytime")) << "called without the game logic";
  }
  EXPECT_NE(sandbox.openWithOpenssl("settings.lua").find("level = 3"), std::string::npos);

  {
    Harness h(sandbox);
    h.game->compile(h.app.path("scripts/gamelogic.lua"));
    h.runLua("function calculatePlaytime() _G.error('the clock broke') end settings = 'not a table'");
    shelltest::LogCapture::clear();
    const unsigned failures = framework::App::teardownFailures();
    h.destroyGame();
    EXPECT_EQ(framework::App::teardownFailures(), failures + 2);
    EXPECT_TRUE(logHas("ERROR: Game teardown: calculatePlaytime failed: ")) << "no log line";
    EXPECT_TRUE(logHas("the clock broke"));
    EXPECT_TRUE(logHas("ERROR: Game teardown: saving settings.lua failed: "));
  }
  // The failed save left the earlier file alone.
  EXPECT_NE(sandbox.openWithOpenssl("settings.lua").find("level = 3"), std::string::npos);
}

TEST(GameObject, ScriptFunctionsFailCleanlyAfterTheObjectIsGone) {
  Sandbox sandbox;
  Harness h(sandbox);
  h.runLua("kept = checkDirectory");
  lua::LuaTable table = *h.game;
  h.destroyGame();
  try {
    h.state->globals().setTable("gameTable", table);
    const char* text = "gameTable.kept('x')";
    h.state->compile(text, int(strlen(text)), "after", nullptr);
    ADD_FAILURE() << "the call reached a destroyed object";
  } catch (const lua::LuaException& e) {
    EXPECT_NE(testsupport::messageOf(e).find("destroyed"), std::string::npos) << testsupport::messageOf(e);
  }
}

}  // namespace
