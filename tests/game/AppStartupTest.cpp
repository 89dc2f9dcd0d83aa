// The application's start-up as the shell runs it (configure, then init) on the application test game: the
// order of its steps as the scripts saw them, what it publishes, the resource pack, the stored volume, and the
// failures that stop it with a message naming their cause.
#include <GameApp.h>
#include <GameLua.h>
#include <gtest/gtest.h>
#include <io/FileInputStream.h>
#include <lang/GlobalStorage.h>
#include <shell/LogCapture.h>
#include <support/SystemFaults.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "AppTestSupport.h"

namespace apptest {
namespace {

using Lines = std::vector<std::string>;

/// The script table `startup`, one line per entry.
Lines startupNotes(AppRun& run) {
  Lines lines;
  const int count = std::stoi(run.eval("#startup"));
  for (int i = 1; i <= count; ++i) lines.push_back(run.eval("startup[" + std::to_string(i) + "]"));
  return lines;
}

TEST(GameAppStartup, TheScriptsSeeEveryStepInItsOrder) {
  AppSandbox sandbox;
  AppRun run(sandbox);
  run.start();
  run.app().activate(true);

  // Before the game logic: the two data tables and the directory names; the key tables still empty. Then
  // updateValues, then the start-up assets with the block table and all 91 key names set to false, and last
  // the activation.
  const Lines expected = {
      "gamelogic starTable=300",
      "gamelogic loadlist=loaded into the game table",
      "gamelogic scriptPath=scripts imagePath=images fontPath=fonts audioPath=audio "
      "localizationPath=localization levelPath=levels deviceModel=smarttv",
      "gamelogic versions=false,false,false",
      "gamelogic keys=0,0,0",
      "gamelogic blockTable=nil",
      "updateValues",
      "createStartUpAssets blockTable=10",
      "createStartUpAssets keys=91,91,91 true=0 NONE=false KEY_ZOOM=false 0=false",
      "gameResumed",
  };
  EXPECT_EQ(startupNotes(run), expected);

  // The names themselves are emptied once the logic is compiled; the game table and the data path keep them.
  for (const lang::String* name :
       {&gDataPath, &gImagePath, &gFontPath, &gAudioPath, &gLocalizationPath, &gLevelPath, &gScriptPath, &gDeviceModel})
    EXPECT_EQ(std::string(name->c_str()), "");
  EXPECT_EQ(run.eval("scriptPath"), "scripts");
  EXPECT_EQ(std::string(run.app().path("scripts/x.lua").c_str()), sandbox.root() + "/data/scripts/x.lua");
  EXPECT_EQ(std::string(run.context->shaderPath().c_str()), sandbox.root() + "/data/shaders/");
  EXPECT_EQ(lang::GlobalStorage::sm_instance.app, &run.app());
  EXPECT_FALSE(run.app().isZoomTweening());
  EXPECT_EQ(run.app().getZoom(), 1.f);

  run.stop();
  EXPECT_EQ(lang::GlobalStorage::sm_instance.app, nullptr);
}

TEST(GameAppStartup, FilesListedInTheResourcePackAreReadFromThePack) {
  AppSandbox sandbox;
  {
    AppRun run(sandbox);
    shelltest::LogCapture::clear();
    run.start();
    EXPECT_TRUE(shelltest::LogCapture::has("Can't find bundle, using files directly..."));
    EXPECT_EQ(io::FileInputStream::sm_fileBundle, nullptr);
    EXPECT_EQ(run.eval("blockTable.wood.strength"), "10");
  }

  // A pack whose slice for scripts/blocks.lua holds the packaged star limits, behind 7 bytes of padding.
  std::ifstream stars(sandbox.data("scripts/starLimits.lua"), std::ios::binary);
  const std::string packaged((std::istreambuf_iterator<char>(stars)), std::istreambuf_iterator<char>());
  std::ofstream(sandbox.data("pack.bin"), std::ios::binary) << "padding" << packaged;
  std::ofstream(sandbox.data("bundleIndex.idx")) << "pack.bin,scripts/blocks.lua,7," << packaged.size() << "\n";
  {
    AppRun run(sandbox);
    shelltest::LogCapture::clear();
    run.start();
    EXPECT_FALSE(shelltest::LogCapture::has("Can't find bundle, using files directly..."));
    EXPECT_NE(io::FileInputStream::sm_fileBundle, nullptr);
    EXPECT_EQ(run.eval("blockTable.limits and blockTable.limits[2]"), "200");
    EXPECT_EQ(run.eval("starTable.limits[2]"), "200");
    run.stop();
    // The pack went with the application: nothing may still look files up in it.
    EXPECT_EQ(io::FileInputStream::sm_fileBundle, nullptr);
  }
}

TEST(GameAppStartup, TheStoredVolumeBecomesTheMasterVolume) {
  struct Case {
    const char* settings;  // the plain-text save "settings.lua"; null for none
    float volume;
  };
  const Case cases[] = {
      {nullptr, 1.f},
      {"volume = 0.3\n", 0.3f},
      {"volume = 0\n", 0.f},
      {"volume = \"loud\"\n", 1.f},
      {"audioEnabled = true\n", 1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings ? c.settings : "no settings file");
    AppSandbox sandbox;
    if (c.settings) std::ofstream(sandbox.save("settings.lua")) << c.settings;
    AppRun run(sandbox);
    run.start();
    EXPECT_FLOAT_EQ(run.app().getVolume(), c.volume);
    EXPECT_EQ(run.eval("settings.audioEnabled"),
              c.settings && std::string(c.settings).find("audio") == 0 ? "true" : "nil");
  }
}

TEST(GameAppStartup, ASilentProfileSwitchesTheSoundOff) {
  AppSandbox sandbox;
  AppRun run(sandbox);
  run.os.silentProfile = true;
  run.start();
  EXPECT_EQ(run.eval("settings.audioEnabled"), "false");
}

TEST(GameAppStartup, WhatTheGameCannotLoadStopsTheStartWithItsName) {
  struct Case {
    const char* name;
    std::function<void(AppSandbox&)> breakTree;
    const char* message;  // a part of the message init throws
  };
  namespace fs = std::filesystem;
  const Case cases[] = {
      {"the game logic does not compile",
       [](AppSandbox& s) {
         fs::copy_file(s.data("scripts/brokenlogic.lua"), s.data("scripts/gamelogic.lua"),
                       fs::copy_options::overwrite_existing);
       },
       "/data/scripts/gamelogic.lua did not load (running): Error while compiling Lua"},
      {"the game logic is missing", [](AppSandbox& s) { fs::remove(s.data("scripts/gamelogic.lua")); },
       "/data/scripts/gamelogic.lua did not load (reading): Failed to open"},
      {"the star limits are missing", [](AppSandbox& s) { fs::remove(s.data("scripts/starLimits.lua")); },
       "starLimits.lua"},
      {"the block table is missing", [](AppSandbox& s) { fs::remove(s.data("scripts/blocks.lua")); }, "blocks.lua"},
      {"a 2D effect is missing", [](AppSandbox& s) { fs::remove(s.data("shaders/2d-sprite-alpha-masked.fx")); },
       "2d-sprite-alpha-masked"},
      {"the asset key is missing", [](AppSandbox& s) { fs::remove(s.data("asset.key")); }, "asset.key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppSandbox sandbox;
    c.breakTree(sandbox);
    AppRun run(sandbox);
    testing::internal::CaptureStdout();
    try {
      run.start();
      ADD_FAILURE() << "the start-up went on";
    } catch (const lang::Throwable& e) {
      EXPECT_NE(testsupport::messageOf(e).find(c.message), std::string::npos) << testsupport::messageOf(e);
    }
    // The reason goes to the log and on with the exception; nothing is printed on standard output.
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("EXCEPTION"), std::string::npos) << printed;
    // The App is unregistered and no pack is left behind. (The shell logs the reason: the hook passes it on.)
    EXPECT_EQ(lang::GlobalStorage::sm_instance.app, nullptr);
    EXPECT_EQ(io::FileInputStream::sm_fileBundle, nullptr);
  }
}

// A save that the system fails to read stops the start as what the game cannot load does, with the file and
// the error named (the shell logs it and ends the run with 1); no save is written on the way out. The next
// start without the fault reads the save as it was.
TEST(GameAppStartup, ASaveTheSystemCannotReadStopsTheStartAndIsLeftAsItIs) {
  AppSandbox sandbox;
  const std::string path = sandbox.save("settings.lua");
  std::ofstream(path) << "volume = 0.3\n";
  {
    AppRun run(sandbox);
    testsupport::Faults failingOpen;
    failingOpen.file = "settings.lua";
    failingOpen.call = testsupport::Faults::OPEN;
    failingOpen.error = EIO;
    testsupport::SystemFaults inForce(failingOpen);
    try {
      run.start();
      ADD_FAILURE() << "the start-up went on";
    } catch (const lang::Throwable& e) {
      EXPECT_EQ(testsupport::messageOf(e).rfind("The save file " + path + " did not read, errno " +
                                                    std::to_string(EIO) + " (" + strerror(EIO) + "): Failed to open " +
                                                    path + " with errno " + std::to_string(EIO),
                                                0),
                0u)
          << testsupport::messageOf(e);
    }
    EXPECT_EQ(lang::GlobalStorage::sm_instance.app, nullptr);
  }
  EXPECT_EQ(gametest::readText(path), "volume = 0.3\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sandbox.saveDirectory()),
                          std::filesystem::directory_iterator()),
            1);

  AppRun run(sandbox);
  run.start();
  EXPECT_FLOAT_EQ(run.app().getVolume(), 0.3f);
}

}  // namespace
}  // namespace apptest
