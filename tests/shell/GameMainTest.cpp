// Game_Main called in this process, as the host calls it, with the test application behind the hooks and
// the player's frame driver ending the run with the power key.
#include <QvaneStandIn.h>
#include <SDL_gles_host.h>
#include <framework/GameMain.h>
#include <framework/SaveDirectoryLock.h>
#include <framework/SmartTVOSInterface.h>
#include <gtest/gtest.h>
#include <io/AppDataRoot.h>
#include <lang/GlobalStorage.h>
#include <player/FrameDriver.h>
#include <support/SharedTestSupport.h>
#include <support/SystemFaults.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LogCapture.h"

namespace shelltest {
namespace {

/// Game_Main on the save directory (none for null) and the data directory (none for null), ended by the power
/// key after two frames; its result, with the frames shown. The stand-in of the GLES add-on counts frames on from
/// one run to the next in a process: the runs after the first one are ended by the power key pressed at once.
int runGame(const char* saveDirectory, int* framesShown = nullptr, const char* dataDirectory = nullptr) {
  static bool first = true;
  qvane::StandIn::reset();
  framework::SmartTVOSInterface::resetInputState();
  LogCapture::clear();
  player::FrameDriver::Plan plan;
  plan.frameLimit = 2;
  player::FrameDriver driver(plan);
  if (!first) driver.pressPower();
  first = false;
  SDL_GLES_SetFrameHook(&player::FrameDriver::hook, &driver);
  std::vector<char> save, data;
  if (saveDirectory) save.assign(saveDirectory, saveDirectory + strlen(saveDirectory) + 1);
  if (dataDirectory) data.assign(dataDirectory, dataDirectory + strlen(dataDirectory) + 1);
  int result = Game_Main(dataDirectory ? data.data() : nullptr, saveDirectory ? save.data() : nullptr);
  SDL_GLES_SetFrameHook(nullptr, nullptr);
  if (framesShown) *framesShown = driver.framesShown();
  return result;
}

TEST(GameMain, NullDirectoriesBecomeEmptyPathsAndTheRunGoesOn) {
  int frames = 0;
  EXPECT_EQ(runGame(nullptr, &frames), 0);
  EXPECT_EQ(frames, 2);
  EXPECT_TRUE(LogCapture::has("INFO: save data path: , "));
  EXPECT_TRUE(LogCapture::has("TEST: App created; data path ; default data path "));
  EXPECT_TRUE(LogCapture::has("INFO: Game_Main2() -> 0"));
  // Nothing of the run is left registered, and the save directory is reset.
  EXPECT_EQ(lang::GlobalStorage::sm_instance.app, nullptr);
  EXPECT_EQ(io::AppDataRoot::current().path(), "");
  EXPECT_EQ(io::AppDataRoot::current().directory(), -1);
  // The scene graph's resource manager keeps the graphics context for the rest of the process.
  EXPECT_NE(lang::GlobalStorage::sm_instance.sceneGlobals, nullptr);
}

// The save directory is the run's alone from before anything starts until its teardown has ended: a directory
// that another game holds stops the start at once, and games one after another in one process each take it
// and give it back. A directory that cannot be opened stops the start as well, with its name and reason.
TEST(GameMain, TheSaveDirectoryIsTheRunsAlone) {
  testsupport::TempDir dir("game-main");
  const std::string save = dir.file("save"), absent = dir.file("absent");
  ASSERT_TRUE(std::filesystem::create_directory(save));
  {
    framework::SaveDirectoryLock otherGame(save.c_str());
    EXPECT_EQ(runGame(save.c_str()), 1);
    EXPECT_TRUE(LogCapture::has("ERROR: Start-up failed: The save directory " + save + " is in use by another game"));
    EXPECT_TRUE(LogCapture::has("INFO: Game_Main2() -> exception"));
    EXPECT_FALSE(LogCapture::has("Qvane platform version number: 1001")) << "the start went on";
    EXPECT_TRUE(std::filesystem::is_empty(save));
  }
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(runGame(save.c_str()), 0);
    EXPECT_TRUE(LogCapture::has("INFO: Game_Main2() -> 0"));
    EXPECT_TRUE(std::filesystem::exists(save + "/testapp.sav"));
    // Given back at the end of the run.
    EXPECT_NO_THROW(framework::SaveDirectoryLock afterwards(save.c_str()));
  }
  EXPECT_EQ(runGame(absent.c_str()), 1);
  EXPECT_TRUE(LogCapture::has("ERROR: Start-up failed: The save directory " + absent +
                              " cannot be opened: errno 2 (No such file or directory)"));
}

// Memory that runs out for good (the suite's C++ allocations included) from the moment a save opens: in the
// start, as the App writes its first save, or in the teardown of a start that failed, as the App writes its last
// one. The teardown goes on and logs its steps, and the run ends with 1 and the failures that the host keeps as
// the player does (the host's own copy of each line needs memory and loses them).
TEST(GameMain, MemoryRunningOutEndsTheRunWithOneAndItsReasons) {
  struct Case {
    const char* name;
    const char* settings;
    const char* save;
    std::vector<std::string> reasons;
  };
  const Case cases[] = {
      {"in the start", "", "testapp.sav", {"ERROR: Start-up failed: std::bad_alloc"}},
      {"in the teardown",
       "throw activate\nsave destructor\n",
       "last.sav",
       {"ERROR: The App's destruction failed: std::bad_alloc", "ERROR: Start-up failed: The test game cannot resume"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir("game-main");
    const std::string data = dir.file("data"), save = dir.file("save");
    ASSERT_TRUE(std::filesystem::create_directory(data));
    ASSERT_TRUE(std::filesystem::create_directory(save));
    std::ofstream(data + "/testgame.cfg") << c.settings;
    testsupport::Faults memoryRunsOut;
    memoryRunsOut.file = c.save;
    memoryRunsOut.failAllocationsFrom = 1;
    int result = -1;
    {
      testsupport::SystemFaults inForce(memoryRunsOut);
      result = runGame(save.c_str(), nullptr, data.c_str());
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(LogCapture::reasons(), c.reasons);
    // The teardown ended: no App is left, and the save directory is reset and given back.
    EXPECT_EQ(lang::GlobalStorage::sm_instance.app, nullptr);
    EXPECT_EQ(io::AppDataRoot::current().path(), "");
    EXPECT_NO_THROW(framework::SaveDirectoryLock afterwards(save.c_str()));
  }
}

}  // namespace
}  // namespace shelltest
