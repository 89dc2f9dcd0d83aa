// The main loop over a headless OpenGL ES 2.0 context, with a clock the test sets: frame times, the inactivity
// limit, the statistics line, the audio flag, loop entry and the exception handlers.
#include <SDL_gles.h>
#include <framework/MainLoop.h>
#include <gr/Context.h>
#include <gr/gles2/GLES2_Context.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lang/throwError.h>

#include <functional>
#include <stdexcept>

#include "ShellTestSupport.h"

namespace shelltest {
namespace {

using framework::MainLoop;

// Tests framework::MainLoop against one GLES2 context shared by the suite and a clock that only
// reads g_now, so each test moves time by changing g_now before a pass. SetUpTestSuite makes the
// context once, and SetUp resets both g_now and the context's own time, because the context
// outlives each test. Each test builds a fresh loop through loop() and calls enter() before
// pass(). pass() answers true while the loop goes on and false once it ends. The fixture's app
// counts updates and the last dt, and LogCapture holds the lines each test checks.
int64_t g_now = 0;
int64_t testClock() { return g_now; }

class MainLoopTest : public ShellFixture {
 protected:
  static void SetUpTestSuite() {
    // The GLES version attribute must be set before GLES2_createContext makes the context.
    ASSERT_EQ(SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2), 0) << SDL_GetError();
    s_context = gr::GLES2_createContext(1920, 1080, gr::Context::ORIENTATION_0);
  }
  static void TearDownTestSuite() {
    // The context is released before SDL_GLES_Quit, so it never outlives the GLES library.
    s_context = nullptr;
    SDL_GLES_Quit();
  }
  void SetUp() override {
    ShellFixture::SetUp();
    // Recogniser queries fail, so that no status change resets the idle time behind the test's back.
    qvane::StandIn::settings().statuses = {qvane::StandIn::FAILED_QUERY};
    // A nonzero start shows that frame times come from differences between clock readings and not
    // from the clock's absolute value.
    g_now = 1000000;
    s_context->setTime(0);
  }
  void TearDown() override {
    // audio_thread_failed is global, so a test that sets it would otherwise end every later loop
    // at its first pass.
    framework::audio_thread_failed = false;
    ShellFixture::TearDown();
  }

  MainLoop loop() { return MainLoop(*os, *app, *s_context, testClock); }

  static lang::Ptr<gr::Context> s_context;
};

lang::Ptr<gr::Context> MainLoopTest::s_context;

TEST_F(MainLoopTest, FrameTimesAreMeasuredFromLoopEntryAndKeptWithinATenthOfASecond) {
  MainLoop mainLoop = loop();
  mainLoop.enter();
  const struct {
    int64_t step;
    float dt;
  } passes[] = {{16667, 0.016667f}, {5000000, 0.1f}, {-1000000, 0.f}, {100000, 0.1f}, {0, 0.f}, {40000, 0.04f}};
  double clock = 0;
  for (const auto& pass : passes) {
    g_now += pass.step;
    ASSERT_TRUE(mainLoop.pass());
    EXPECT_FLOAT_EQ(app->lastDt, pass.dt) << pass.step;
    // The context's time should equal the sum of the clamped dts (0.256667 s), not the raw clock
    // span.
    clock += pass.dt;
  }
  EXPECT_NEAR(s_context->time(), clock, 1e-5);
  EXPECT_EQ(app->updates, 6);
  // The first recorded call is the update from the first pass, with flags 3.
  EXPECT_EQ(app->take().front(), "update 3");
}

TEST_F(MainLoopTest, TheGameQuitsOnlyOnceTheIdleTimeExceedsFortyEightHours) {
  MainLoop mainLoop = loop();
  mainLoop.enter();
  // Reaching exactly INACTIVITY_LIMIT still lets the pass go on. Only one unit more ends the loop.
  os->addIdleTime(MainLoop::INACTIVITY_LIMIT);
  EXPECT_TRUE(mainLoop.pass());
  EXPECT_FALSE(app->quitRequested());
  os->addIdleTime(1);
  EXPECT_FALSE(mainLoop.pass());
  EXPECT_TRUE(app->quitRequested());
  // The ending pass quits before updating, so only the first pass's update is counted.
  EXPECT_EQ(app->updates, 1);
  EXPECT_TRUE(LogCapture::has(
      "INFO: The time elapsed since the last activity (172800.00) has exceeded the limit (172800.00) and the game "
      "will now quit."));
  EXPECT_TRUE(LogCapture::has("Exiting main loop"));
}

TEST_F(MainLoopTest, StatisticsAreLoggedEveryThousandPasses) {
  MainLoop mainLoop = loop();
  mainLoop.enter();
  std::vector<int> statisticsPasses;
  for (int pass = 1; pass <= 2000; ++pass) {
    // 1000 passes of 1000 units add up to 1000000 units, which the statistics line shows as 1.00.
    g_now += 1000;
    // The log is cleared before each pass, so a statistics line found belongs to that pass alone.
    LogCapture::clear();
    ASSERT_TRUE(mainLoop.pass());
    for (const std::string& line : LogCapture::lines())
      if (line.rfind("INFO: Time since last activity: ", 0) == 0) statisticsPasses.push_back(pass);
    if (pass == 1000) {
      EXPECT_TRUE(LogCapture::has("INFO: Time since last activity: 1.00"));
    }
  }
  EXPECT_EQ(statisticsPasses, std::vector<int>({1000, 2000}));
  EXPECT_TRUE(LogCapture::has("INFO: Time since last activity: 2.00"));
}

TEST_F(MainLoopTest, AFailedAudioThreadEndsTheLoopBeforeAnotherFrame) {
  MainLoop mainLoop = loop();
  mainLoop.enter();
  ASSERT_TRUE(mainLoop.pass());
  framework::audio_thread_failed = true;
  EXPECT_FALSE(mainLoop.pass());
  EXPECT_EQ(app->updates, 1);
  EXPECT_TRUE(app->quitRequested());
}

TEST_F(MainLoopTest, LoopEntrySetsUpTheCursorAndWarnsAboutRefusals) {
  // Each refused call should still be made and the loop should carry on, with a warning for each.
  // SetCursorRange is not refused and gets no warning.
  qvane::StandIn::settings().refused = {"SetCursorImage", "HideCursor", "HideHelpBar"};
  loop().enter();
  EXPECT_EQ(qvane::StandIn::calls(), std::vector<std::string>({"SetCursorImage(4,1,16,blank)", "HideCursor",
                                                               "SetCursorRange(1920,1080)", "HideHelpBar"}));
  EXPECT_TRUE(LogCapture::has("INFO: Entering main loop"));
  EXPECT_TRUE(LogCapture::has("WARN: Unable to set cursor shape"));
  EXPECT_TRUE(LogCapture::has("WARN: Unable to hide cursor"));
  EXPECT_TRUE(LogCapture::has("WARN: Unable to hide gesture help bar"));
}

TEST_F(MainLoopTest, TheRuntimeCallsAreRecordedOnlyWhenAsked) {
  MainLoop mainLoop = loop();
  mainLoop.enter();
  ASSERT_TRUE(mainLoop.pass());
  const size_t perPass = qvane::StandIn::calls().size();
  ASSERT_TRUE(mainLoop.pass());
  // The recogniser is asked on every pass, so the count grows while recording is on.
  EXPECT_GT(qvane::StandIn::calls().size(), perPass);  // every pass asks the recogniser
  qvane::StandIn::settings().recordCalls = false;
  const size_t recorded = qvane::StandIn::calls().size();
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(mainLoop.pass());
  EXPECT_EQ(qvane::StandIn::calls().size(), recorded);
}

TEST_F(MainLoopTest, RunAnswersZeroAfterAQuitFromTheGame) {
  struct QuittingApp : RecordingApp {
    using RecordingApp::RecordingApp;
    // Quits with code 5 on the third update. run() still answers 0, so the game's own quit code is
    // not passed on as run's result.
    void update(float dt, gr::Context* context, int flags) override {
      RecordingApp::update(dt, context, flags);
      if (updates == 3) quit(5);
    }
  };
  auto quitting = std::make_shared<QuittingApp>(os.get());
  os->setApp(quitting);
  EXPECT_EQ(MainLoop(*os, *quitting, *s_context, testClock).run(), 0);
  EXPECT_EQ(quitting->updates, 3);
  EXPECT_TRUE(LogCapture::has("Exiting main loop"));
}

struct Odd {};

TEST_F(MainLoopTest, AnExceptionEndsTheLoopWithOneAndALineByItsType) {
  const struct {
    std::function<void()> raise;
    const char* line;
  } table[] = {
      {[] { throw std::runtime_error("out of range"); }, "Caught runtime exception: out of range"},
      {[] { lang::throwError(lang::Exception(lang::Format("Script error in {0}", "update"))); },
       "Caught runtime exception: Script error in update"},
      {[] { throw "bare text"; }, "FATAL: bare text"},
      {[] { throw 42; }, "int thrown: 42"},
      {[] { throw Odd(); }, "Unrecognized fatal exception caught from main loop"},
  };
  // A fresh app per row, installed with setApp, keeps one row's raise from reaching another row's
  // loop.
  struct ThrowingApp : RecordingApp {
    using RecordingApp::RecordingApp;
    std::function<void()> raise;
    void update(float, gr::Context*, int) override { raise(); }
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.line);
    LogCapture::clear();
    auto throwing = std::make_shared<ThrowingApp>(os.get());
    throwing->raise = row.raise;
    os->setApp(throwing);
    EXPECT_EQ(MainLoop(*os, *throwing, *s_context, testClock).run(), 1);
    EXPECT_TRUE(LogCapture::has(row.line));
    // The exception path skips the normal exit line.
    EXPECT_FALSE(LogCapture::has("Exiting main loop"));
  }
}

}  // namespace
}  // namespace shelltest
