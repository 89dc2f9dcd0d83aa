// The game object's construction and teardown: the game table it sets up, the key settings it needs, and a
// teardown that runs the scripts and saves without ever throwing.

#include <CallbackLimits.h>
#include <MaskedImage.h>
#include <Particles.h>
#include <box2d/b2_world.h>
#include <framework/App.h>
#include <gtest/gtest.h>
#include <lua/LuaBudget.h>
#include <lua/LuaException.h>
#include <shell/LogCapture.h>
#include <support/SystemFaults.h>

#include <filesystem>
#include <memory>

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

// Finalizers that tell when they finish, through a C function of the interpreter: the count outlives it.
int finishedFinalizers = 0;

int finishFinalizer(lua_State*) {
  ++finishedFinalizers;
  return 0;
}

// The scripts' finalizers run within a callback's time at the teardown's collection and at the interpreter's
// close, and the settings are saved whatever they do. For finalizers that loop the clock leaps an hour at every
// reading, so that the time is up at the hook's first look; each finishes after a million iterations, which a
// look every thousand stops. Finalizers that fail, still queued when the settings are written, run at the close
// and not inside the save, whose read-back of some 10 KB of text allocates past the collector's threshold:
// without a memory limit the teardown makes no room and so collects nothing before the save, and the collector
// stands in its finalize phase (a step multiplier of 1 makes each step at an allocation one piece of a cycle,
// and the first finalizer, of the newest userdata, tells when that phase has begun). Nor does a finalizer run
// inside calculatePlaytime, whose allocations complete cycles of the collector under a callback's limits: it
// runs at the close. The scripts run within limits, as the game's callbacks do, so that their own steps may
// run finalizers.
TEST(GameObject, TeardownRunsTheFinalizersWithinTheLimitsAndSavesTheSettings) {
  struct Case {
    const char* what;
    size_t memoryLimit;
    bool clockLeaps;
    const char* script;
    const char* logged;  // a line the teardown logs; null for none
    bool compiled;       // whether the game logic is compiled, so that the teardown calls calculatePlaytime
    int finishedAtTheClose;
  };
  const Case cases[] = {
      {"finalizers that loop", CallbackLimits::MEMORY_BYTES, true,
       "for i = 1, 3 do local p = _G.newproxy(true) "
       "_G.getmetatable(p).__gc = function() for j = 1, 1e6 do end _G.finish() end end",
       "ERROR: Game teardown: making room in the interpreter failed: The game logic's collection at teardown was "
       "stopped: Lua code ran past its time limit of 10 seconds",
       false, 0},
      {"finalizers that fail, queued when the settings are written", 0, false,
       "settings.names = {} for i = 1, 1000 do settings.names[i] = 'name ' .. i end "
       "_G.collectgarbage('setstepmul', 1) "
       "for i = 1, 100 do local p = _G.newproxy(true) "
       "_G.getmetatable(p).__gc = function() _G.error('finalizer failed') end end "
       "do local p = _G.newproxy(true) _G.getmetatable(p).__gc = function() _G.finalizing = true end end "
       "while not _G.finalizing do local garbage = {} end",
       nullptr, false, 0},
      {"a finalizer queued when calculatePlaytime runs", 0, false,
       "do local p = _G.newproxy(true) _G.getmetatable(p).__gc = function() _G.finish() end end "
       "function calculatePlaytime() for i = 1, 100000 do local t = {} end end",
       nullptr, true, 1},
  };
  testsupport::Faults leaping;
  leaping.stall = 3600;
  leaping.stallEveryReading = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    finishedFinalizers = 0;
    auto h = std::make_unique<Harness>(sandbox);
    h->state->setMemoryLimit(c.memoryLimit);
    lua_register(h->state->interpreter(), "finish", finishFinalizer);
    if (c.compiled) h->game->compile(h->app.path("scripts/gamelogic.lua"));
    {
      lua::LuaBudget budget(h->state, 100000000, 0);
      h->runLua(std::string("settings.level = 3 ") + c.script);
    }
    shelltest::LogCapture::clear();
    testsupport::SystemFaults faults(c.clockLeaps ? leaping : testsupport::Faults());
    h->destroyGame();
    EXPECT_EQ(finishedFinalizers, 0) << "a finalizer finished at the teardown";
    if (c.logged) {
      EXPECT_TRUE(logHas(c.logged)) << "no log line";
    }
    EXPECT_FALSE(logHas("saving settings.lua failed"));
    EXPECT_NE(sandbox.openWithOpenssl("settings.lua").find("level = 3"), std::string::npos);
    h.reset();
    EXPECT_EQ(finishedFinalizers, c.finishedAtTheClose) << "finalizers finished at the close";
  }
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
