// Levels: the level that the build packs with datapack (levels/1-1.lua of the test tree) loaded and built by a
// small level script, refused level files, the world reset, level names that would leave their directory, the
// saved level read by stock lua5.1, and the removal of one object with its joints and timer links.
#include <Box2DCompat.h>
#include <GameLua.h>
#include <Particles.h>
#include <box2d/box2d.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <shell/LogCapture.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "GameTestSupport.h"

namespace gametest {
namespace {

// Builds the loaded level the way a game's scripts do: an object per world entry from its block kind, the
// joints, the theme.
const char* const LEVEL_SCRIPT = R"(
  scriptPath = "scripts"
  objects.world = {}
  objects.joints = {}
  deadBlocks = {}
  function buildLevel()
    local level = loadedObjects
    for name, entry in _G.pairs(level.world) do
      local kind = blockTable.kinds[entry.definition]
      if kind.radius then
        createCircle(name, "", entry.x, entry.y, kind.radius, kind.density, 0.5, 0.1, true, 0)
      else
        createBox(name, "", entry.x, entry.y, kind.width, kind.height, kind.density, 0.5, 0.1, true, false, 0)
      end
      setRotation(name, entry.angle)
    end
    for name, joint in _G.pairs(level.joints) do
      createJoint(joint)
    end
    setTheme(level.theme)
  end
)";

class Levels : public ::testing::Test {
 protected:
  Sandbox sandbox;
  std::unique_ptr<Harness> harness{new Harness(sandbox)};
  Harness& h = *harness;
  GameLua& game = *h.game;

  Levels() {
    // The particle definitions a level load reads beside "blocks.lua".
    sandbox.pack("scripts/particles.lua", "dust = { sprites = { 'DUST' }, lifeTime = 1 }");
    h.runLua(LEVEL_SCRIPT);
  }
  void TearDown() override { Box2DCompat::setMaxTranslation(2.0f); }

  std::string eval(const std::string& expression) { return h.evalLua("_G.tostring(" + expression + ")"); }
  /// The message of the error that running the Lua text raises; empty when it raises none.
  std::string luaError(const std::string& text) {
    try {
      h.runLua(text);
    } catch (const lang::Throwable& e) {
      return testsupport::messageOf(e);
    }
    return "";
  }
  void loadAndBuild(const char* name = "levels/1-1") {
    h.runLua(std::string("loadLevel('") + name + "') buildLevel()");
  }
};

TEST_F(Levels, ThePackedLevelLoadsItsObjectsJointsAndTheme) {
  shelltest::LogCapture::clear();
  loadAndBuild();
  EXPECT_TRUE(logHas("Loading blocks..."));
  EXPECT_TRUE(logHas("Removing physics objects..."));
  EXPECT_TRUE(logHas("Loading level from file..."));
  EXPECT_FALSE(logHas("Unable to load level."));
  EXPECT_FALSE(game.levelLoading);

  EXPECT_EQ(eval("loadedObjects.filename"), "1-1.lua");
  EXPECT_EQ(eval("loadedObjects.keskCameraData.scale"), "0.5");
  EXPECT_EQ(eval("particleTable.dust.lifeTime"), "1");
  ASSERT_EQ(game.renderObjects.size(), 4);
  EXPECT_EQ(game.world->GetBodyCount(), 4);
  EXPECT_EQ(game.renderObjects.get("ground")->body->GetType(), b2_staticBody);
  EXPECT_EQ(game.renderObjects.get("left")->body->GetType(), b2_dynamicBody);
  EXPECT_FLOAT_EQ(game.renderObjects.get("right")->drawAngle, 0.25f);
  ASSERT_EQ(game.projectiles.size(), 1);
  EXPECT_EQ(game.projectiles[0]->name, "kesk");
  ASSERT_EQ(game.joints.size(), 1);
  EXPECT_EQ(game.joints[0].name, "hinge");

  // The theme "meadow" of the tree's blocks.lua, with the defaults its short layer entries leave.
  EXPECT_EQ(game.themeColor[0], 120.f);
  EXPECT_EQ(game.themeColor[2], 255.f);
  EXPECT_EQ(game.groundColor[1], 120.f);
  ASSERT_EQ(game.bgLayers.size(), 1);
  EXPECT_EQ(game.bgLayers[0].spriteName, "SKY");
  EXPECT_EQ(game.bgLayers[0].parallax, 1.f);
  ASSERT_EQ(game.fgLayers.size(), 1);
  EXPECT_FLOAT_EQ(game.fgLayers[0].parallax, 1.2f);

  // The handles a level load binds are the scripts' tables.
  h.runLua("objects.world.marker = 1 deadBlocks.marker = 2");
  EXPECT_EQ(game.worldObjects.getNumber("marker"), 1.f);
  EXPECT_EQ(game.deadBlocks.getNumber("marker"), 2.f);
  EXPECT_TRUE(game.blockTable.isTable("kinds"));
}

TEST_F(Levels, LoadingResetsTheWorldBeforeTheLevelIsRead) {
  loadAndBuild();
  h.runLua(R"(
    startNewTrajectory() addToTrajectory(1, 10, 20) addPuffToTrajectory(2, 30, 40)
    createJoint({type = 5, name = "fuse", end1 = "left", end2 = "right", destroyTimer = 2})
  )");
  game.particles->inGameParticles.add(Particles::ParticleData());
  game.particles->levelParticles.add(Particles::ParticleData());
  game.particles->setSoftLimit(10, 0.1f);
  game.particles->setHardLimit(20);
  Box2DCompat::setMaxTranslation(7.f);
  game.timeAccumulator = 0.02f;
  game.woodRollingClip = 3;
  h.runLua("objects.keep = true");

  // A level that cannot be read resets the world all the same.
  h.runLua("loadLevel('levels/missing')");
  EXPECT_EQ(game.renderObjects.size(), 0);
  EXPECT_EQ(game.world->GetBodyCount(), 0);
  EXPECT_EQ(game.world->GetJointCount(), 0);
  EXPECT_EQ(game.joints.size(), 0);
  EXPECT_EQ(game.timerLinks.size(), 0);
  EXPECT_EQ(game.projectiles.size(), 0);
  for (int slot = 0; slot < GameLua::TRAJECTORY_SLOTS; ++slot) {
    EXPECT_EQ(game.trajectoryPoints[slot].size(), 0) << slot;
    EXPECT_EQ(game.trajectoryPuffs[slot].size(), 0) << slot;
  }
  EXPECT_EQ(game.trajectoryGroup, 3);
  EXPECT_EQ(game.particles->inGameParticles.size(), 0);
  EXPECT_EQ(game.particles->levelParticles.size(), 0);
  EXPECT_EQ(game.particles->softLimitCount, 40);
  EXPECT_EQ(game.particles->softLimitFactor, 0.5f);
  EXPECT_EQ(game.particles->hardLimit, 125);
  EXPECT_EQ(Box2DCompat::maxTranslation(), 2.f);
  EXPECT_EQ(game.timeAccumulator, 0.f);
  EXPECT_EQ(game.woodRollingClip, -1);
  EXPECT_FALSE(game.levelLoading);
  // The scripts' own tables stay theirs.
  EXPECT_EQ(eval("objects.keep"), "true");
  EXPECT_EQ(eval("objects.joints.fuse.destroyTimer"), "2");
  EXPECT_EQ(eval("loadedObjects.filename"), "1-1.lua");

  // The next level builds into the empty world.
  loadAndBuild();
  EXPECT_EQ(game.world->GetBodyCount(), 4);
}

TEST_F(Levels, ALevelThatDoesNotNameItsOwnFileIsRefused) {
  struct Case {
    const char* what;
    std::string text;
    bool packed;
  };
  const Case cases[] = {
      {"the file name with its folder", "filename = 'levels/2-1.lua' theme = 'bad'", true},
      {"the base name alone", "filename = '2-1' theme = 'bad'", true},
      {"another level's name", "filename = '1-1.lua' theme = 'bad'", true},
      {"no name", "theme = 'bad'", true},
      {"a name that is no string", "filename = {} theme = 'bad'", true},
      {"a text that fails as it runs", "filename = '2-1.lua' theme = 'bad' local x = nil + 1", true},
      {"a text that is no Lua", "filename = '2-1.lua' theme = ", true},
      {"plain text, not packaged", "filename = '2-1.lua' theme = 'bad'", false},
  };
  h.runLua("loadLevel('levels/1-1')");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.packed)
      sandbox.pack("levels/2-1.lua", c.text);
    else
      writeText(sandbox.data("levels/2-1.lua"), c.text);
    shelltest::LogCapture::clear();
    EXPECT_EQ(luaError("loadLevel('levels/2-1')"), "");
    EXPECT_TRUE(shelltest::LogCapture::has("Unable to load level."));
    EXPECT_EQ(eval("loadedObjects.filename"), "1-1.lua");
    EXPECT_EQ(eval("loadedObjects.theme"), "meadow");
    EXPECT_FALSE(game.levelLoading);
  }

  // The same file naming itself loads.
  sandbox.pack("levels/2-1.lua", "filename = '2-1.lua' theme = 'good'");
  h.runLua("loadLevel('levels/2-1')");
  EXPECT_EQ(eval("loadedObjects.theme"), "good");
}

// What the text of a level that did not read whole, or that is refused, built is gone once the load is over:
// the loader collects it at once, as a save's reader does, rather than leave up to the read's 64 MB to the
// incremental collector, which frees it only as the game goes on allocating. Each text builds some 12 MB.
TEST_F(Levels, ALevelThatDidNotLoadLeavesNoGarbage) {
  const std::string builds = "t = {} for i = 1, 200000 do t[i] = { i } end\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a text that fails as it runs", "filename = '2-1.lua'\n" + builds + "error('late')\n"},
      {"a text that names another file", "filename = '1-1.lua'\n" + builds},
  };
  lua_State* L = h.state->interpreter();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sandbox.pack("levels/2-1.lua", c.text);
    h.runLua("loadLevel('levels/1-1')");
    h.state->collectGarbage();
    const int before = lua_gc(L, LUA_GCCOUNT, 0);
    shelltest::LogCapture::clear();
    h.runLua("loadLevel('levels/2-1')");
    EXPECT_TRUE(shelltest::LogCapture::has("Unable to load level."));
    EXPECT_LT(lua_gc(L, LUA_GCCOUNT, 0) - before, 2048);
  }
}

// A level file that is a named pipe (which would hold the game for good) or a directory is refused at once, as a
// level that does not load.
TEST_F(Levels, ALevelFileThatIsNoRegularFileIsRefused) {
  h.runLua("loadLevel('levels/1-1')");
  for (const char* what : {"a named pipe", "a directory"}) {
    SCOPED_TRACE(what);
    const std::string path = sandbox.data("levels/2-1.lua");
    std::filesystem::remove_all(path);
    if (std::string(what) == "a directory")
      std::filesystem::create_directory(path);
    else
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    shelltest::LogCapture::clear();
    EXPECT_EQ(luaError("loadLevel('levels/2-1')"), "");
    EXPECT_TRUE(shelltest::LogCapture::has("Unable to load level."));
    EXPECT_EQ(eval("loadedObjects.filename"), "1-1.lua");
    EXPECT_FALSE(game.levelLoading);
  }
}

TEST_F(Levels, ALevelUnderAnotherKeyIsRefused) {
  h.runLua("loadLevel('levels/1-1')");
  sandbox.pack("levels/2-1.lua", "filename = '2-1.lua'", std::string(64, '7'));
  shelltest::LogCapture::clear();
  h.runLua("loadLevel('levels/2-1')");
  EXPECT_TRUE(logHas("does not decrypt with the asset key"));
  EXPECT_EQ(eval("loadedObjects.filename"), "1-1.lua");
}

TEST_F(Levels, LevelNamesStayInTheirDirectory) {
  loadAndBuild();
  for (const char* name : {"../data/levels/1-1", "/levels/1-1", "levels/../../data/levels/1-1",
                           "levels\\\\..\\\\..\\\\x", "c:levels/1-1", ".."}) {
    SCOPED_TRACE(name);
    for (const char* function : {"loadLevel", "saveLevel"}) {
      const std::string message = luaError(std::string(function) + "('" + name + "')");
      EXPECT_NE(message.find(std::string(function) + ": the level name must not"), std::string::npos) << message;
    }
    // Refused before anything changed.
    EXPECT_EQ(game.renderObjects.size(), 4);
  }
  EXPECT_FALSE(game.levelLoading);
}

TEST_F(Levels, AFailingDataTableLeavesTheWorldAndTheLoadingFlagAsTheyWere) {
  loadAndBuild();
  std::filesystem::remove(sandbox.data("scripts/particles.lua"));
  EXPECT_NE(luaError("loadLevel('levels/1-1')").find("particles.lua"), std::string::npos);
  EXPECT_FALSE(game.levelLoading);
  EXPECT_EQ(game.renderObjects.size(), 4);
  EXPECT_EQ(game.world->GetBodyCount(), 4);

  // Without the scripts' tables the level is refused before the world is touched.
  h.runLua("scriptPath = 'scripts' objects.world = nil");
  sandbox.pack("scripts/particles.lua", "dust = {}");
  EXPECT_NE(luaError("loadLevel('levels/1-1')").find("world"), std::string::npos);
  EXPECT_FALSE(game.levelLoading);
  EXPECT_EQ(game.renderObjects.size(), 4);
}

// --- Saving ---

class SavedLevels : public Levels {
 protected:
  /// Runs stock lua5.1 on the saved level and returns what the expression prints.
  std::string stockLua(const std::string& file, const std::string& expression) {
    const std::string check = sandbox.save("check.lua");
    writeText(check, "dofile(\"" + sandbox.save(file) + "\") io.write(tostring(" + expression + "))");
    CommandResult result = run("lua5.1 " + check);
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
  }
};

TEST_F(SavedLevels, TheSavedLevelIsLuaTextThatStockLuaReads) {
  h.runLua(R"(
    objects.theme = "meadow"
    objects.physicsToWorld = 20
    objects.doNotWaitForMovingObjects = true
    objects.keskCameraData = { x = 1.5, y = -2 }
    objects.castleCameraData = { x = 900 }
    objects.counts = { blocks = 3, [1] = "first" }
    objects.themeSprites = { { name = "cloud", x = 10 } }
    objects.levelParticles = {}
    objects.joints = { hinge = { name = "hinge", type = 3, end1 = "a", end2 = "b" } }
    objects.unsaved = "not a level field"
    objects.world = {
      a = { name = "a", definition = "woodBox", x = 1.25, y = 2, angle = 0.5, owner = 2, startNumber = 1,
            strength = 10 },
      b = { x = 3 },
      ["with space"] = { name = "s", definition = "slab", owner = "no number" },
      count = 5,
    }
    saveLevel("levels/saved")
  )");
  const std::string file = "levels/saved.lua";
  ASSERT_TRUE(std::filesystem::exists(sandbox.save(file)));
  EXPECT_FALSE(std::filesystem::exists(sandbox.data(file)));
  CommandResult checked = run("luac5.1 -p " + sandbox.save(file));
  EXPECT_EQ(checked.status, 0) << checked.output;

  const struct {
    const char* expression;
    const char* value;
  } expected[] = {
      {"theme", "meadow"},
      {"physicsToWorld", "20"},
      {"doNotWaitForMovingObjects", "true"},
      {"keskCameraData.x", "1.5"},
      {"castleCameraData.x", "900"},
      {"counts[1]", "first"},
      {"themeSprites[1].name", "cloud"},
      {"next(levelParticles)", "nil"},
      {"joints.hinge.end2", "b"},
      {"unsaved", "nil"},
      {"filename", "nil"},
      {"world.a.x", "1.25"},
      {"world.a.angle", "0.5"},
      {"world.a.definition", "woodBox"},
      {"world.a.owner", "2"},
      {"world.a.startNumber", "1"},
      {"world.a.strength", "nil"},
      {"world.b.name .. '|' .. world.b.definition .. '|' .. world.b.y .. '|' .. world.b.angle", "||0|0"},
      {"world.b.owner", "nil"},
      {"world['with space'].definition", "slab"},
      {"world['with space'].owner", "nil"},
      {"world.count", "nil"},
  };
  for (const auto& e : expected) EXPECT_EQ(stockLua(file, e.expression), e.value) << e.expression;

  // Packed with its own name, the saved level loads as a level.
  sandbox.pack("levels/saved.lua", readText(sandbox.save(file)) + "\nfilename = \"saved.lua\"\n");
  h.runLua("loadLevel('levels/saved')");
  EXPECT_EQ(eval("loadedObjects.world.a.definition"), "woodBox");
  EXPECT_EQ(eval("loadedObjects.theme"), "meadow");
}

TEST_F(SavedLevels, WithoutAWorldTheSavedWorldIsEmptyAndAThemeNumberIsText) {
  h.runLua("objects.world = nil objects.theme = 3 objects.physicsToWorld = '20' saveLevel('plain')");
  EXPECT_EQ(stockLua("plain.lua", "next(world)"), "nil");
  EXPECT_EQ(stockLua("plain.lua", "type(theme) .. theme"), "string3");
  EXPECT_EQ(stockLua("plain.lua", "physicsToWorld"), "nil");
}

// Values that the Lua text must keep exactly: names and definitions with NUL bytes, signed zeros and
// infinities in any order of the text, a NaN. Each expression is true when the value read back is right;
// the game reads the level back and so does stock lua5.1.
TEST_F(SavedLevels, AwkwardValuesReadBackEqualInTheGameAndInStockLua) {
  h.runLua(R"(
    local negzero = -_G.tonumber("0")
    objects.theme = "dark\0night"
    objects.joints = { ["j\0k"] = { name = "j\0k", type = 3, end1 = "a\0b", end2 = "z" } }
    objects.world = {
      ["a\0b"] = { name = "a\0b", definition = "wood\0Box", x = negzero, y = 1/0, angle = -1/0, owner = 0/0 },
      z = { name = "z", definition = "\0", x = 0, y = negzero, angle = 1/0, startNumber = negzero },
      n = { name = "n\0", definition = "box\0\0", x = -1/0, y = 0, angle = negzero, owner = 0 },
    }
    saveLevel("levels/awkward")
  )");
  const char* const expressions[] = {
      "level.theme == 'dark\\0night'",
      "level.joints['j\\0k'].end1 == 'a\\0b'",
      "level.world['a\\0b'].name == 'a\\0b'",
      "level.world['a\\0b'].definition == 'wood\\0Box'",
      "1 / level.world['a\\0b'].x == -1/0",
      "level.world['a\\0b'].y == 1/0",
      "level.world['a\\0b'].angle == -1/0",
      "level.world['a\\0b'].owner ~= level.world['a\\0b'].owner",
      "level.world.z.definition == '\\0'",
      "1 / level.world.z.x == 1/0",
      "1 / level.world.z.y == -1/0",
      "level.world.z.angle == 1/0",
      "1 / level.world.z.startNumber == -1/0",
      "level.world.n.name == 'n\\0'",
      "level.world.n.definition == 'box\\0\\0'",
      "level.world.n.x == -1/0",
      "1 / level.world.n.y == 1/0",
      "1 / level.world.n.angle == -1/0",
      "1 / level.world.n.owner == 1/0",
  };
  const std::string file = "levels/awkward.lua";
  sandbox.pack("levels/awkward.lua", readText(sandbox.save(file)) + "\nfilename = \"awkward.lua\"\n");
  h.runLua("loadLevel('levels/awkward')");
  ASSERT_EQ(eval("loadedObjects.filename"), "awkward.lua");
  for (const char* e : expressions) {
    EXPECT_EQ(stockLua(file, std::string("(function() local level = _G return ") + e + " end)()"), "true") << e;
    EXPECT_EQ(eval(std::string("(function() local level = loadedObjects return ") + e + " end)()"), "true") << e;
  }
}

TEST_F(SavedLevels, AnObjectOrJointKeyedUnderscoreGIsRefused) {
  // The writer passes the key _G over (it stands for the globals table): such an object or joint would
  // be lost without a word.
  for (const char* setup : {"objects.world = { _G = { name = '_G', x = 1 } }",
                            "objects.world = {} objects.joints = { _G = { name = '_G', type = 3 } }"}) {
    h.runLua(setup);
    EXPECT_NE(luaError("saveLevel('globals')").find("saveLevel: objects."), std::string::npos) << setup;
    EXPECT_NE(luaError("saveLevel('globals')").find("keyed _G"), std::string::npos) << setup;
    EXPECT_FALSE(std::filesystem::exists(sandbox.save("globals.lua"))) << setup;
  }
  // A value under _G that a saved level does not keep anyway is no reason to refuse.
  h.runLua("objects.joints = {} objects.world = { _G = 5 } saveLevel('globals')");
  EXPECT_EQ(stockLua("globals.lua", "next(world)"), "nil");
}

TEST_F(SavedLevels, FailuresReachTheScripts) {
  h.runLua("objects.world = { [1] = { x = 1 } }");
  EXPECT_NE(luaError("saveLevel('numbered')").find("saveLevel: the keys of objects.world must be names"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(sandbox.save("numbered.lua")));

  // A folder that cannot be made, and a table that cannot be written.
  h.runLua("objects.world = {}");
  writeText(sandbox.save("blocked"), "a file where the folder should be");
  EXPECT_NE(luaError("saveLevel('blocked/level')").find("blocked"), std::string::npos);
  const std::string inner = luaError("saveLevel('blocked/inner/level')");
  EXPECT_NE(inner.find("Failed to make the folders of " + sandbox.save("blocked/inner/level.lua") + ": errno 20"),
            std::string::npos)
      << inner;
  h.runLua("objects.counts = {} objects.counts.self = objects.counts");
  EXPECT_NE(luaError("saveLevel('cyclic')"), "");
  EXPECT_FALSE(std::filesystem::exists(sandbox.save("cyclic.lua")));
}

// --- Removing objects ---

class RemovedObjects : public Levels {
 protected:
  RemovedObjects() {
    h.runLua(R"(
      createBox("A", "", 0, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)
      createBox("B", "", 2, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)
      createBox("C", "", 4, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)
      createJoint({type = 5, name = "fuse", end1 = "A", end2 = "B", destroyTimer = 2})
      createJoint({type = 3, name = "hinge", end1 = "A", end2 = "C"})
    )");
  }
};

TEST_F(RemovedObjects, RemovingTheFirstEndArmsTheTimerOfTheSecond) {
  ASSERT_EQ(luaError("removeObject('A')"), "");
  EXPECT_EQ(game.renderObjects.get("A"), nullptr);
  EXPECT_EQ(game.world->GetBodyCount(), 2);
  GameLua::RenderObjectData* b = game.renderObjects.get("B");
  EXPECT_TRUE(b->destroyTimerArmed);
  EXPECT_EQ(b->destroyTimer, 2.f);
  EXPECT_FALSE(game.renderObjects.get("C")->destroyTimerArmed);
  EXPECT_EQ(game.timerLinks.size(), 0);
  EXPECT_EQ(game.joints.size(), 0);
  EXPECT_EQ(game.world->GetJointCount(), 0);
  EXPECT_EQ(eval("_G.next(objects.joints)"), "nil");
  // The object's own table stays for the scripts.
  EXPECT_EQ(eval("objects.world.A.name"), "A");
}

TEST_F(RemovedObjects, RemovingTheSecondEndOnlyDropsTheLink) {
  h.runLua("removeObject('B')");
  EXPECT_FALSE(game.renderObjects.get("A")->destroyTimerArmed);
  EXPECT_EQ(game.timerLinks.size(), 0);
  EXPECT_EQ(eval("objects.joints.fuse"), "nil");
  EXPECT_EQ(game.joints.size(), 1);
  EXPECT_EQ(eval("objects.joints.hinge.name"), "hinge");
}

TEST_F(RemovedObjects, AnUnknownNameStillDropsTheLinksThatNameIt) {
  h.runLua(R"(
    createJoint({type = 5, name = "ghostFuse", end1 = "ghost", end2 = "C", destroyTimer = 0.5})
    removeObject("ghost")
  )");
  EXPECT_TRUE(game.renderObjects.get("C")->destroyTimerArmed);
  EXPECT_EQ(game.renderObjects.get("C")->destroyTimer, 0.5f);
  EXPECT_EQ(game.timerLinks.size(), 1);
  EXPECT_EQ(eval("objects.joints.ghostFuse"), "nil");
  EXPECT_EQ(game.world->GetBodyCount(), 3);
}

TEST_F(RemovedObjects, AProjectileLeavesTheProjectiles) {
  h.runLua("createCircle('shot', '', 8, 0, 0.5, 2, 0.5, 0.1, true, 0)");
  ASSERT_EQ(game.projectiles.size(), 1);
  h.runLua("removeObject('shot')");
  EXPECT_EQ(game.projectiles.size(), 0);
  EXPECT_EQ(game.renderObjects.get("shot"), nullptr);
}

TEST_F(RemovedObjects, WithoutTheJointTablesTheRemovalIsAScriptError) {
  h.runLua("objects.joints = nil");
  EXPECT_NE(luaError("removeObject('B')").find("joints"), std::string::npos);
}

}  // namespace
}  // namespace gametest
