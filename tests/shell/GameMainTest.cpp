// Game_Main called in this process, as the host calls it, with the test application behind the hooks and
// the player's frame driver ending the run with the power key.
#include <QvaneStandIn.h>
#include <SDL_gles_host.h>
#include <framework/GameMain.h>
#include <framework/SmartTVOSInterface.h>
#include <gtest/gtest.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <lang/GlobalStorage.h>
#include <player/FrameDriver.h>

#include "LogCapture.h"

namespace shelltest {
namespace {

TEST(GameMain, NullDirectoriesBecomeEmptyPathsAndTheRunGoesOn) {
  qvane::StandIn::reset();
  framework::SmartTVOSInterface::resetInputState();
  LogCapture::clear();
  player::FrameDriver::Plan plan;
  plan.frameLimit = 2;
  player::FrameDriver driver(plan);
  SDL_GLES_SetFrameHook(&player::FrameDriver::hook, &driver);
  int result = Game_Main(nullptr, nullptr);
  SDL_GLES_SetFrameHook(nullptr, nullptr);

  EXPECT_EQ(result, 0);
  EXPECT_EQ(driver.framesShown(), 2);
  EXPECT_TRUE(LogCapture::has("INFO: save data path: , "));
  EXPECT_TRUE(LogCapture::has("TEST: App created; data path ; default data path "));
  EXPECT_TRUE(LogCapture::has("INFO: Game_Main2() -> 0"));
  // Nothing of the run is left registered, and the save directory is reset.
  EXPECT_EQ(lang::GlobalStorage::sm_instance.app, nullptr);
  EXPECT_EQ(io::AppDataInputStream::m_rootPath, "");
  EXPECT_EQ(io::AppDataOutputStream::m_rootPath, "");
  // The scene graph's resource manager keeps the graphics context for the rest of the process.
  EXPECT_NE(lang::GlobalStorage::sm_instance.sceneGlobals, nullptr);
}

}  // namespace
}  // namespace shelltest
