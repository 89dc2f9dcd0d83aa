// The smart TV's input translation: SDL key and mouse events and the gesture recogniser's statuses reach the
// App as the remote, the motion-sensing pointer and the recogniser's states mean them. Each case plays an
// input script pass by pass as the main loop does (status changes, then the recogniser poll, then the SDL
// queue) and compares the App calls.
#include <player/DesktopKeys.h>
#include <player/FrameDriver.h>
#include <player/InputScript.h>

#include "ShellTestSupport.h"

namespace shelltest {
namespace {

using framework::App;
using framework::SmartTVOSInterface;
using Calls = std::vector<std::string>;

class InputTranslation : public ShellFixture {
 protected:
  /// Plays the script's passes 1..last through updateGestureStatus and handleEvents; SDL events of each pass
  /// are pushed by the player's own frame driver.
  void play(const std::string& script, int passes) {
    player::FrameDriver::Plan plan;
    plan.events = player::InputScript::parse(script, "case").events();
    player::FrameDriver driver(plan);
    for (int pass = 1; pass <= passes; ++pass) {
      driver.onFrame(pass - 1);  // queues the events of this pass
      os->updateGestureStatus();
      os->handleEvents();
      SmartTVOSInterface::countFrame();
    }
    for (const std::string& problem : driver.problems()) ADD_FAILURE() << problem;
  }
};

struct Case {
  const char* name;
  std::vector<int> statuses;
  const char* script;
  int passes;
  Calls expected;
};

const Case CASES[] = {
    {"remote keys map to App keys; a held key goes down once",
     {2},
     "1 key down enter\n1 key up enter\n"
     "2 key down return\n2 key down return\n2 key up return\n"
     "3 key down exit\n3 key down 65\n3 key up 65\n",
     3,
     {"setControlsPresent true", "mouseMove 960 540", "keyDown RETURN", "keyUp RETURN", "keyDown KEY_BACK",
      "keyUp KEY_BACK", "softQuit"}},
    {"the pointer moves 0.7 pixels per unit and stays on the screen; the first motion is dropped",
     {2},
     "2 move 10 0\n2 move 100 -100\n"
     "3 move 1000 0\n3 move 1000 0\n3 move 1001 0\n3 move -1000 -1000\n",
     3,
     {"setControlsPresent true", "mouseMove 960 540", "mouseMove 1030 470", "motion 90 -90", "mouseMove 1730 470",
      "motion 900 0", "mouseMove 1920 470", "motion 900 0", "mouseMove 1220 0", "motion -900 -900"}},
    {"before any status the pointer is reported from the origin, after one dropped motion",
     {qvane::StandIn::FAILED_QUERY},
     "1 move 10 0\n1 move 10 20\n",
     1,
     {"mouseMove 7 14", "motion 9 18"}},
    {"IDLE hides the controls and stops reporting the pointer, but a button-up still releases",
     {2},
     "2 button down\n3 status idle\n3 button up\n4 button down\n4 move 50 0\n",
     4,
     {"setControlsPresent true", "mouseMove 960 540", "keyDown LBUTTON", "setControlsPresent false", "keyUp LBUTTON"}},
    {"back in use after IDLE the pointer is centred again",
     {2},
     "2 move 1 1\n2 move 100 0\n3 status idle\n4 status moving\n5 move 5 5\n5 move 10 0\n",
     5,
     {"setControlsPresent true", "mouseMove 960 540", "mouseMove 1030 540", "motion 90 0", "setControlsPresent false",
      "setControlsPresent true", "mouseMove 960 540", "mouseMove 967 540", "motion 9 0"}},
    {"STOP holds F8, ignores the pointer and holds KEY_GAMING_A with every later key",
     {2},
     "2 status stop\n2 key down enter\n2 move 100 0\n2 button down\n3 key down exit\n3 key up enter\n",
     3,
     {"setControlsPresent true", "mouseMove 960 540", "keyDown F8", "keyDown RETURN", "keyDown KEY_GAMING_A",
      "softQuit", "keyUp RETURN"}},
};

TEST_F(InputTranslation, EventsReachTheAppAsTheyMean) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    qvane::StandIn::settings().statuses = c.statuses;
    play(c.script, c.passes);
    EXPECT_EQ(app->take(), c.expected);
  }
}

TEST_F(InputTranslation, PowerKeyRequestsQuitAndTheRestOfThePassRuns) {
  pushKey(SmartTVOSInterface::SDLK_REMOTE_POWER, true);
  pushKey(SmartTVOSInterface::SDLK_REMOTE_ENTER, true);
  os->handleEvents();
  EXPECT_TRUE(app->quitRequested());
  EXPECT_EQ(app->take(), Calls({"keyDown RETURN"}));
  EXPECT_TRUE(LogCapture::has("INFO: SDLK_REMOTE_POWER"));
  EXPECT_TRUE(LogCapture::has("INFO: SDLK_REMOTE_ENTER(down)"));
}

TEST_F(InputTranslation, APassWithoutEventsReportsAStillPointer) {
  app->recordIdlePointer = true;
  os->handleEvents();
  EXPECT_EQ(app->take(), Calls({"mouseMove 0 0", "motion 0 0"}));
}

TEST_F(InputTranslation, DroppedMotionsAreLogged) {
  play("1 move 10 0\n1 move 2000 0\n", 1);
  EXPECT_TRUE(LogCapture::has("INFO: Ignoring the first nonzero motion after recognition start: [10, 0]"));
  EXPECT_TRUE(LogCapture::has("WARN: Huge raw relative, ignoring: [2000, 0]"));
  EXPECT_EQ(os->pointerX(), 960);
}

TEST_F(InputTranslation, ARefusedControlsChangeIsOfferedAgainEachPass) {
  app->acceptControls = false;
  play("", 2);
  EXPECT_EQ(app->take(), Calls({"setControlsPresent true", "setControlsPresent true"}));
  app->acceptControls = true;
  play("", 1);
  EXPECT_EQ(app->take(), Calls({"setControlsPresent true", "mouseMove 960 540"}));
  play("", 1);
  EXPECT_TRUE(app->take().empty());
}

TEST_F(InputTranslation, StatusChangesAreLoggedAndResetTheIdleTime) {
  os->addIdleTime(5000000);
  qvane::StandIn::settings().statuses = {2, 2, 7};
  play("", 1);
  EXPECT_EQ(os->idleTime(), 0);
  EXPECT_TRUE(LogCapture::has("INFO: New recognition status: RECOG_GESTURE_MONITOR"));
  os->addIdleTime(5000000);
  play("", 1);
  EXPECT_EQ(os->idleTime(), 5000000);  // no change, no event
  play("", 1);
  EXPECT_TRUE(LogCapture::has("INFO: New recognition status: UNKNOWN STATUS"));
  // The cursor picture is set again on each change.
  int blanks = 0;
  for (const std::string& call : qvane::StandIn::calls()) blanks += call == "SetCursorImage(4,1,16,blank)";
  EXPECT_EQ(blanks, 2);
}

TEST_F(InputTranslation, IdleReportsTheFramesSinceTheButtonWentUp) {
  play("1 button down\n1 button up\n4 status idle\n", 4);
  EXPECT_TRUE(LogCapture::has("INFO: Received after 3 frames from MOUSE_UP"));
  EXPECT_EQ(SmartTVOSInterface::framesSinceMouseUp(), -1);
}

TEST_F(InputTranslation, AnyEventResetsTheIdleTimeAndUnknownEventsAreLogged) {
  os->addIdleTime(123);
  SDL_Event event;
  memset(&event, 0, sizeof event);
  event.type = SDL_USEREVENT;
  ASSERT_EQ(SDL_PushEvent(&event), 0);
  os->handleEvents();
  EXPECT_EQ(os->idleTime(), 0);
  EXPECT_TRUE(LogCapture::has("INFO: Unknown SDL event: " + std::to_string(SDL_USEREVENT)));
}

// In a window the mouse is the pointer: each of its motions, as SDL reports it (where the mouse is, and how far
// it moved), passes the player's desktop filter, and the game's pointer lands on the mouse's pixel, pass after
// pass, across the screen, at its edges and after jumps, without drifting.
TEST_F(InputTranslation, InAWindowThePointerStaysUnderTheMouse) {
  player::DesktopKeys::install();
  SDL_EventFilter filter = SDL_GetEventFilter();
  ASSERT_NE(filter, nullptr);
  std::vector<std::pair<int, int>> path = {{970, 545}, {975, 545}, {0, 0},     {1919, 1079}, {1, 1078},
                                           {1918, 2},  {960, 540}, {961, 540}, {961, 541}};
  for (int i = 0; i < 300; ++i) path.emplace_back(path.back().first + (i < 150 ? 3 : -5), path.back().second + 1);
  int lastX = 960, lastY = 540;
  for (const auto& mouse : path) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = SDL_MOUSEMOTION;
    event.motion.x = Uint16(mouse.first);
    event.motion.y = Uint16(mouse.second);
    event.motion.xrel = Sint16(mouse.first - lastX);
    event.motion.yrel = Sint16(mouse.second - lastY);
    lastX = mouse.first;
    lastY = mouse.second;
    // As SDL does with the events it reads from the window.
    if (filter(&event)) {
      ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
    os->updateGestureStatus();
    os->handleEvents();
    EXPECT_EQ(int(os->pointerX()), mouse.first);
    EXPECT_EQ(int(os->pointerY()), mouse.second);
  }
}

}  // namespace
}  // namespace shelltest
