// The platform bindings: what the scripts' calls ask of the OS interface and the application, the fixed
// answers of the platform services, and local notifications delivered to the script function the scripts name.

#include <gtest/gtest.h>
#include <lua/LuaException.h>

#include "GameTestSupport.h"

namespace {

using gametest::Harness;
using gametest::Sandbox;

// The script's setter calls are recorded by the OS interface in call order, but its queries
// (isMouseCaptured, isInFullScreenMode) are not: ten script calls leave eight entries.
TEST(PlatformBindings, ScriptCallsReachTheOSInterface) {
  Sandbox sandbox;
  Harness h(sandbox);
  h.runLua(R"(
    setGameOn(true)
    setGameOn(false)
    setResolution(640.9, 480.2)
    setResolution(1e10, -1e10)
    setResolution(0/0, -7.9)
    moved = setMousePosition(3, 4)
    captureMouse(true)
    captured = isMouseCaptured()
    setFullScreenMode(false)
    fullscreen = isInFullScreenMode()
  )");
  // Truncated toward zero; beyond the int range the nearest end, NaN 0.
  std::vector<std::string> expected = {
      "allowSleep 0",       "allowSleep 1",         "setResolution 640 480", "setResolution 2147483647 -2147483648",
      "setResolution 0 -7", "setMousePosition 3 4", "captureMouse 1",        "setFullscreen 0"};
  EXPECT_EQ(h.os.calls, expected);
  EXPECT_TRUE(h.game->getBoolean("moved"));
  // The queries answer from the harness's OS interface, not from what was set: fullscreen reads
  // true although the last call was setFullScreenMode(false).
  EXPECT_TRUE(h.game->getBoolean("captured"));
  EXPECT_TRUE(h.game->getBoolean("fullscreen"));

  // requestExit goes to the application rather than the OS interface, and it asks for exit code 0.
  EXPECT_FALSE(h.app.quitRequested());
  h.runLua("requestExit()");
  EXPECT_TRUE(h.app.quitRequested());
  EXPECT_EQ(h.app.exitCode(), 0);
}

TEST(PlatformBindings, AVideoThatDoesNotPlayPausesNothing) {
  Sandbox sandbox;
  Harness h(sandbox);
  h.runLua("playVideo('videos/intro.mp4')");
  // A video that did not start pauses nothing, so neither startUpdate nor an audio switch is
  // recorded.
  EXPECT_TRUE(h.os.calls.empty());
  EXPECT_TRUE(h.app.audioSwitches.empty());
  // The end of a video resumes both.
  h.game->videoPlayEnded();
  // videoPlayEnded resumes updates and switches audio on even when nothing was paused.
  EXPECT_EQ(h.os.calls, std::vector<std::string>{"startUpdate"});
  EXPECT_EQ(h.app.audioSwitches, std::vector<bool>{true});
}

TEST(PlatformBindings, PlatformServicesAnswerWhatThePlatformHas) {
  Sandbox sandbox;
  Harness h(sandbox);
  h.runLua(R"(
    answers = getOSName() .. getOSVersion() .. getModel() .. getManufacturer()
    opened = openProgram('browser') or canOpenProgram('browser')
    scheduled = addNotificationAfter('daily', 60, 'Come back') or removeNotification('daily')
    removeAllNotifications()
    print('100%s done %n')
    checkMainMenuAd('main')
  )");
  EXPECT_EQ(h.game->getString("answers"), "UnknownUnknownUnknownUnknown");
  EXPECT_FALSE(h.game->getBoolean("opened"));
  // isBoolean comes first so that a nil from an unbound function cannot pass as the expected
  // false.
  EXPECT_TRUE(h.game->isBoolean("scheduled"));
  EXPECT_FALSE(h.game->getBoolean("scheduled"));
}

TEST(PlatformBindings, NotificationsReachTheScriptFunctionTheScriptsName) {
  Sandbox sandbox;
  Harness h(sandbox);
  h.runLua("received = {} function onNote(text) received[#received + 1] = text end");
  // With no callback named yet, a notification is dropped without an error.
  h.game->notificationReceived("before");
  h.runLua("setNotificationCallback('onNote')");
  h.game->notificationReceived("hello");
  // An empty name clears the callback, so "after" is dropped like "before".
  h.runLua("setNotificationCallback('')");
  h.game->notificationReceived("after");
  EXPECT_EQ(h.evalLua("#received .. received[1]"), "1hello");

  h.runLua("setNotificationCallback('nothingHere')");
  // A name that resolves to no function makes the delivery raise a Lua error in C++.
  EXPECT_THROW(h.game->notificationReceived("lost"), lua::LuaException);
  // Delivering again after a failure must leave the Lua stack top unchanged, so a failed delivery
  // leaves nothing pushed.
  int top = h.state->top();
  EXPECT_THROW(h.game->notificationReceived("lost"), lua::LuaException);
  EXPECT_EQ(h.state->top(), top);
}

}  // namespace
