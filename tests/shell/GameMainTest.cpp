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

#include <cstring>
#include <filesystem>
#include <vector>

#include "LogCapture.h"

namespace shelltest {
namespace {

/// Game_Main on the save directory (none for null), ended by the power key after two frames; its result, with
/// the frames shown. The stand-in of the GLES add-on counts frames on from one run to the next in a process: the
/// runs after the first one are ended by the power key pressed at once.
int runGame(const char* saveDirectory, int* framesShown = nullptr) {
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
  std::vector<char> save;
  if (saveDirectory) save.assign(saveDirectory, saveDirectory + strlen(saveDirectory) + 1);
  int result = Game_Main(nullptr, saveDirectory ? save.data() : nullptr);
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

}  // namespace
}  // namespace shelltest
