// The demo's title screen in the player's own main loop, in process: Game_Main on the demo's packed data tree,
// headless, ended by the player's frame driver at a frame limit, with the heap allocations of its steady frames
// counted (the game's frame runs on the thread that called Game_Main).
#include <QvaneStandIn.h>
#include <SDL_gles_host.h>
#include <framework/GameMain.h>
#include <gtest/gtest.h>
#include <player/FrameDriver.h>
#include <support/AllocationCount.h>
#include <support/SharedTestSupport.h>

#include <filesystem>
#include <string>

namespace {

// Counts the allocations of the frames from FIRST to LAST, long after the title screen has come up.
struct CountingHook {
  static constexpr int FIRST = 60;
  static constexpr int LAST = 120;
  player::FrameDriver driver{player::FrameDriver::Plan{{}, LAST, {}, false}};
  bool counting = false;
  long allocations = -1;

  static void hook(int frame, void* user) {
    CountingHook& self = *static_cast<CountingHook*>(user);
    if (frame == FIRST) self.counting = testsupport::startCountingAllocations();
    if (frame == LAST && self.counting) self.allocations = testsupport::stopCountingAllocations();
    player::FrameDriver::hook(frame, &self.driver);
  }
};

#if defined(__SANITIZE_ADDRESS__)
TEST(TitleScreenTest, ASteadyFrameAllocatesNothing) {
  // The add-on counts frames on for the life of the process (the shell never quits it): a frame limit ends
  // only the first run.
  static bool ran = false;
  if (ran) GTEST_SKIP() << "Game_Main runs once per process";
  ran = true;
  testsupport::TempDir save("title-save");
  ASSERT_TRUE(save.valid());
  // As the player runs unless asked to record the runtime's calls.
  qvane::StandIn::settings().recordCalls = false;
  CountingHook hook;
  SDL_GLES_SetFrameHook(&CountingHook::hook, &hook);
  std::string data = DEMO_DATA_ROOT;
  std::string saveDirectory = save.file("save");
  std::filesystem::create_directory(saveDirectory);
  const int result = Game_Main(&data[0], &saveDirectory[0]);
  SDL_GLES_SetFrameHook(nullptr, nullptr);
  EXPECT_EQ(result, 0);
  ASSERT_GE(hook.driver.framesShown(), CountingHook::LAST);
  EXPECT_EQ(hook.allocations, 0);
}
#endif

}  // namespace
