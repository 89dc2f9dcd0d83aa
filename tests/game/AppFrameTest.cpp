// The application's frames in process: the key tables as the scripts read them, the volume keys, the pointer,
// the pinch, wheel and tween zoom, the calls into the scripts, the resolution request and the capture.
#include <GameApp.h>
#include <GameLua.h>
#include <gtest/gtest.h>
#include <lua.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"

namespace apptest {
namespace {

using Key = framework::App::KeyType;

class AppFrameTest : public ::testing::Test {
 protected:
  AppSandbox sandbox;
  AppRun run{sandbox};

  void SetUp() override { run.start(); }

  /// What the OS interface does when a key goes down or up.
  void press(Key key) {
    run.app().keyDown(key);
    run.app().setKeyDown(key, true);
  }
  void release(Key key) {
    run.app().keyUp(key);
    run.app().setKeyDown(key, false);
  }

  /// "pressed,released,held" of the key's name in the three tables.
  std::string tables(const char* name) {
    const std::string key = std::string("['") + name + "']";
    return run.eval("keyPressed" + key) + "," + run.eval("keyReleased" + key) + "," + run.eval("keyHold" + key);
  }
};

TEST_F(AppFrameTest, KeyEdgesReachTheScriptsOnceAndTheHeldStateWhileHeld) {
  press(Key::RETURN);
  run.frame();
  EXPECT_EQ(tables("RETURN"), "true,false,true");
  run.frame();
  EXPECT_EQ(tables("RETURN"), "false,false,true");
  release(Key::RETURN);
  run.frame();
  EXPECT_EQ(tables("RETURN"), "false,true,false");
  run.frame();
  EXPECT_EQ(tables("RETURN"), "false,false,false");

  // Down and up between two frames: pressed and released, not held.
  press(Key::KEY_BACK);
  release(Key::KEY_BACK);
  run.frame();
  EXPECT_EQ(tables("KEY_BACK"), "true,true,false");

  // Only the twelve mirrored keys are written; the others keep what they hold.
  press(Key::A);
  run.frame();
  EXPECT_EQ(tables("A"), "false,false,false");
  for (Key key : GameApp::MIRRORED_KEYS) press(key);
  run.frame();
  for (Key key : GameApp::MIRRORED_KEYS)
    EXPECT_EQ(tables(GameApp::toString(key)), "true,false,true") << GameApp::toString(key);
  EXPECT_EQ(run.eval("keyHold.A"), "false");

  // Activation releases every key.
  run.app().activate(true);
  run.frame();
  EXPECT_EQ(tables("RETURN"), "false,false,false");
}

TEST(AppVolumeKeys, EachPressStepsTheVolumeTheGameKeepsAndStoresIt) {
  struct Case {
    const char* name;
    const char* settings;  // plain-text save; null for none
    std::vector<Key> pressed;
    const char* script;  // Lua run before the frame
    float volume;
  };
  // The output's own master volume is a stub that reads 0: stepping from it would store 0.1 whatever the
  // player had set. The steps start from the stored volume instead.
  const Case cases[] = {
      {"up from a stored 0.8", "volume = 0.8\n", {Key::VOLUME_UP}, "", 0.9f},
      {"down from a stored 0.8", "volume = 0.8\n", {Key::VOLUME_DOWN}, "", 0.7f},
      {"up and down in one frame", "volume = 0.8\n", {Key::VOLUME_UP, Key::VOLUME_DOWN}, "", 0.8f},
      {"up from the default", nullptr, {Key::VOLUME_UP}, "", 1.f},
      {"down stops at 0", "volume = 0.05\n", {Key::VOLUME_DOWN}, "", 0.f},
      {"ADD set by the scripts", "volume = 0.5\n", {}, "keyPressed.ADD = true", 0.6f},
      {"SUBTRACT set by the scripts", "volume = 0.5\n", {}, "keyPressed.SUBTRACT = true", 0.4f},
      {"from what the scripts stored", "volume = 0.5\n", {Key::VOLUME_UP}, "settings.volume = 0.25", 0.35f},
      {"from the last step when the scripts dropped it",
       "volume = 0.5\n",
       {Key::VOLUME_UP},
       "settings.volume = nil",
       0.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppSandbox sandbox;
    if (c.settings) std::ofstream(sandbox.save("settings.lua")) << c.settings;
    AppRun run(sandbox);
    run.start();
    for (Key key : c.pressed) run.app().keyDown(key);
    run.lua(c.script);
    run.frame();
    EXPECT_NEAR(run.app().getVolume(), c.volume, 1e-6);
    EXPECT_NEAR(std::stof(run.eval("settings.volume")), c.volume, 1e-6);
  }
}

// Whether the running script code is within a callback's limits (their count hook is set): the engine sets
// none between callbacks.
int withinLimits(lua_State* lua) {
  lua_pushboolean(lua, (lua_gethookmask(lua) & LUA_MASKCOUNT) != 0);
  return 1;
}

// A script's finalizer runs only inside the scripts' callbacks, within their limits, and by the end of the
// callback in which the collector found it due: each callback ends by running the finalizers queued, so that
// none waits into the engine's calls between two callbacks (the key tables, the cursor), where no limit could
// stop one, however the collector stands and however the callbacks allocate. In the first case updates that
// call library functions only (whose steps of the collector may run no finalizer) follow the one that drops the
// userdata, and one of them finds it due. In the second the first update leaves the collector in its finalize
// phase past its threshold with the finalizer queued: a step multiplier of 1 makes each step one piece of a
// cycle, the first finalizer (of the newest userdata) tells when that phase has begun, and a table's growth
// allocates without a step. The callbacks may run an hour, so that the steps of a cycle taken one by one meet no
// limit on a busy machine.
TEST(AppFinalizers, AScriptsFinalizerRunsByTheEndOfTheCallbackThatFoundItDue) {
  struct Case {
    const char* name;
    const char* firstFrame;
    const char* laterFrames;
    int frames;  // by whose end the finalizer has run
  } const cases[] = {
      {"updates of library calls only",
       "do local p = _G.newproxy(true) _G.getmetatable(p).__gc = record end",
       "for i = 1, 10000 do local s = _G.tostring(i) end", 0},
      {"the collector in its finalize phase past its threshold",
       "_G.collectgarbage('setstepmul', 1) "
       "do local p = _G.newproxy(true) _G.getmetatable(p).__gc = record end "
       "do local p = _G.newproxy(true) _G.getmetatable(p).__gc = function() finalizing = true end end "
       "while not finalizing do _G.collectgarbage('step', 0) end "
       "for i = 1, 2^16 do kept[i] = i end",
       "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppSandbox sandbox;
    std::ofstream(sandbox.data("script.seconds")) << "3600";
    AppRun run(sandbox);
    run.start();
    lua_register(run.game().state()->interpreter(), "withinLimits", withinLimits);
    run.lua(std::string("kept = {} frames = 0 "
                        "function record() ranInFrame = frames ranWithinLimits = _G.withinLimits() end "
                        "function update() frames = frames + 1 if frames == 1 then ") +
            c.firstFrame + " else " + c.laterFrames + " end end");
    int frames = 0;
    while (run.eval("ranInFrame") == "nil" && frames < 100) {
      run.frame();
      ++frames;
    }
    EXPECT_EQ(run.eval("ranWithinLimits"), "true");
    if (c.frames != 0) {
      EXPECT_EQ(run.eval("ranInFrame"), std::to_string(c.frames));
    }
  }
}

TEST_F(AppFrameTest, ThePointerReachesTheCursorTable) {
  run.app().mouseMove(100, 200);
  EXPECT_EQ(run.eval("cursor.x .. ',' .. cursor.y .. ',' .. cursor.xwin .. ',' .. cursor.ywin"), "100,200,100,200");
  run.app().motion(3.5, -4);
  EXPECT_EQ(run.eval("cursor.x .. ',' .. cursor.xmotion .. ',' .. cursor.ymotion"), "100,3.5,-4");
  run.frame();
  // The motion is this frame's; the position stays.
  EXPECT_EQ(run.eval("cursor.x .. ',' .. cursor.xmotion .. ',' .. cursor.ymotion"), "100,0,0");

  // Captured, the position stays and the motion takes its place.
  run.os.mouseCaptured = true;
  run.app().mouseMove(5, 6);
  run.app().motion(7, 8);
  EXPECT_EQ(run.eval("cursor.x .. ',' .. cursor.y .. ',' .. cursor.xwin .. ',' .. cursor.ywin"), "7,8,5,6");

  run.app().mouseWheel(-2);
  EXPECT_EQ(run.eval("cursor.wheel .. ',' .. _G.tostring(cursor.wheelTriggered)"), "-2,true");
  run.frame();
  EXPECT_EQ(run.eval("cursor.wheel .. ',' .. _G.tostring(cursor.wheelTriggered)"), "-2,false");
}

TEST_F(AppFrameTest, ATwoFingerPinchScalesTheZoomByTheDistance) {
  using Touch = framework::TouchEvent;
  run.app().touchBegan(Touch(1, 100, 100));
  run.frame();
  run.app().touchBegan(Touch(2, 200, 100));
  run.frame();
  EXPECT_EQ(run.app().getZoom(), 1.f);
  run.app().touchMoved(Touch(2, 300, 100));
  run.frame();
  EXPECT_FLOAT_EQ(run.app().getZoom(), 2.f);
  run.app().touchMoved(Touch(2, 100, 400));
  run.frame();
  EXPECT_FLOAT_EQ(run.app().getZoom(), 3.f);
  // A finger lifted ends the pinch; the next one starts from the zoom it finds.
  run.app().touchEnded(Touch(2, 100, 400));
  run.frame();
  run.app().touchBegan(Touch(3, 100, 150));
  run.frame();
  run.app().touchMoved(Touch(3, 100, 125));
  run.frame();
  EXPECT_FLOAT_EQ(run.app().getZoom(), 1.5f);
  // Two fingers that began on one spot cannot scale: the zoom stays.
  run.app().touchCancel();
  run.frame();
  run.app().touchBegan(Touch(4, 10, 10));
  run.app().touchBegan(Touch(5, 10, 10));
  run.frame();
  run.app().touchMoved(Touch(5, 50, 10));
  run.frame();
  EXPECT_FLOAT_EQ(run.app().getZoom(), 1.5f);
}

TEST_F(AppFrameTest, ZoomTweensEaseOutToTheirTargetWithinTheLimits) {
  GameApp& app = run.app();
  run.lua("setZoom(1, 3, 0.5)");
  run.frame(0.5f);
  // 1 + (2 - 1) * ((0.5 - 1)^3 + 1)
  EXPECT_FLOAT_EQ(app.getZoom(), 1.875f);
  run.frame(0.5f);
  EXPECT_FLOAT_EQ(app.getZoom(), 2.f);
  // The time equals the duration: the tween ends only when it passes it.
  EXPECT_TRUE(app.isZoomTweening());
  run.frame(0.01f);
  EXPECT_FALSE(app.isZoomTweening());
  EXPECT_FLOAT_EQ(app.getZoom(), 2.f);

  struct Case {
    const char* call;
    float zoom;
  };
  const Case cases[] = {
      {"setZoom(1, 3, -3)", 1.f},      {"setZoom(1, 3, 7)", 3.f}, {"setZoom(0, 1000, 1)", 100.f},
      {"setZoom(0, 0.001, 1)", 0.01f}, {"toggleZoom(1, 3)", 3.f}, {"toggleZoom(1, 3)", 1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    run.lua(c.call);
    for (int i = 0; i < 12; ++i) {
      run.frame(0.1f);
      EXPECT_GE(app.getZoom(), GameApp::MIN_ZOOM);
      EXPECT_LE(app.getZoom(), GameApp::MAX_ZOOM);
    }
    EXPECT_FALSE(app.isZoomTweening());
    EXPECT_FLOAT_EQ(app.getZoom(), c.zoom);
  }
  EXPECT_EQ(run.eval("isZoomedIn(1, 3)"), "false");
}

TEST_F(AppFrameTest, TheWheelStartsOrExtendsAHalfSecondTween) {
  GameApp& app = run.app();
  app.mouseWheel(1);
  EXPECT_EQ(app.getPreviousZoom(), 1.f);
  for (int i = 0; i < 6; ++i) run.frame(0.1f);
  EXPECT_FLOAT_EQ(app.getZoom(), 1.2f);

  // With SHIFT the steps are finer; with CONTROL the zoom stays and only the cursor hears of it.
  app.setKeyDown(Key::SHIFT, true);
  app.mouseWheel(1);
  for (int i = 0; i < 6; ++i) run.frame(0.1f);
  EXPECT_FLOAT_EQ(app.getZoom(), 1.21f);
  app.setKeyDown(Key::SHIFT, false);
  app.setKeyDown(Key::CONTROL, true);
  app.mouseWheel(5);
  EXPECT_FALSE(app.isZoomTweening());
  EXPECT_EQ(run.eval("cursor.wheel"), "5");
  app.setKeyDown(Key::CONTROL, false);

  // A script tween at its very end, extended by the wheel, has a duration of 0: the frame lands on the target
  // instead of dividing by zero.
  run.lua("setZoom(1, 3, 1)");
  run.frame(1.f);
  ASSERT_TRUE(app.isZoomTweening());
  app.mouseWheel(1);
  run.frame(0.f);
  EXPECT_TRUE(std::isfinite(app.getZoom()));
  EXPECT_FLOAT_EQ(app.getZoom(), 3.1f);
}

TEST_F(AppFrameTest, ControlsSoftQuitAndActivationReachTheScripts) {
  EXPECT_TRUE(run.app().setControlsPresent(true));
  EXPECT_TRUE(run.app().setControlsPresent(false));
  EXPECT_EQ(
      run.eval("#controlsPresent .. ',' .. _G.tostring(controlsPresent[1]) .. ',' .. _G.tostring(controlsPresent[2])"),
      "2,true,false");
  run.app().softQuit();
  EXPECT_EQ(run.eval("softQuits"), "1");
  run.app().activate(false);
  EXPECT_EQ(run.eval("startup[#startup]"), "gamePaused");
  // A script error reaches the caller (the main loop ends the game with it).
  run.lua("function setControlsPresent() _G.error('no controls here') end");
  EXPECT_THROW(run.app().setControlsPresent(true), lang::Throwable);
}

TEST_F(AppFrameTest, TheAudioSwitchIsRecordedForTheFrames) {
  EXPECT_FALSE(run.app().isAudioActive());
  EXPECT_TRUE(run.app().activateAudio(true));
  EXPECT_TRUE(run.app().isAudioActive());
  run.frame();
  EXPECT_TRUE(run.app().activateAudio(false));
  EXPECT_FALSE(run.app().isAudioActive());
}

TEST_F(AppFrameTest, OnlyTheExactDeviceModelAsksForAResolution) {
  struct Case {
    const char* script;
    const char* resolution;  // the OS interface's call; null: none
  };
  const Case cases[] = {
      {"deviceModel = 'iphone4' changeResolution = true wantedResolution = 'FULL'", "setResolution 1920 1080"},
      {"deviceModel = 'iphone4' changeResolution = true wantedResolution = 'HALF'", "setResolution 960 540"},
      {"deviceModel = 'iphone4s' changeResolution = true", nullptr},
      {"deviceModel = 'iphone4' changeResolution = 'yes'", nullptr},
      {"deviceModel = 'smarttv' changeResolution = true", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    run.os.calls.clear();
    run.lua(c.script);
    run.frame();
    if (c.resolution) {
      EXPECT_EQ(run.os.calls, std::vector<std::string>{c.resolution});
      EXPECT_EQ(run.eval("changeResolution"), "false");
    } else {
      EXPECT_TRUE(run.os.calls.empty());
    }
  }
}

TEST_F(AppFrameTest, TheFrameEmptiesTheStackAndWritesTheRequestedCapture) {
  run.lua("function frameHook() pushRenderState() pushRenderState() popRenderState() captureScreen('frame.png') end");
  run.frame();
  EXPECT_EQ(run.game().renderStateStack.size(), 0);
  EXPECT_FALSE(run.game().captureRequested);
  EXPECT_TRUE(std::filesystem::exists(sandbox.save("frame.png")));
  // The background the frame cleared to: white until the scripts set it.
  const Picture picture = Picture::read(sandbox.save("frame.png"));
  ASSERT_FALSE(picture.empty());
  EXPECT_EQ(picture.at(960, 540), (std::array<int, 3>{255, 255, 255}));
}

}  // namespace
}  // namespace apptest
