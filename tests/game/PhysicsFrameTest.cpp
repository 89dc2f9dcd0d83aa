// The frame update: fixed 1/30 s steps over uneven frame times, interpolation between the last two steps, the
// state published to the scripts, destroy timers, touches and the rolling sounds.
#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <framework/App.h>
#include <game/Resources.h>
#include <lang/Math.h>
#include <lua/LuaException.h>
#include <support/AllocationCount.h>

#include <cmath>
#include <vector>

#include "AppTestSupport.h"
#include "PhysicsTestSupport.h"

namespace {

using gametest::PhysicsTest;

constexpr float PI = lang::Math::PI;
// STEP is the fixed step of one thirtieth of a second; a bare frames(n) runs n such steps, which
// is where numbers like 20 * n / 30 come from.
constexpr float STEP = GameLua::FIXED_STEP;

TEST_F(PhysicsTest, FreeFallAndTheSpeedCap) {
  // With gravity 20, each step adds 20 / 30 to the vertical speed, so frame n should show 20 * n /
  // 30.
  game.world->SetGravity(b2Vec2(0, 20));
  lua("createBox('crate', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
  for (int n = 1; n <= 60; ++n) {
    frames(1);
    // The tolerance grows with n because float rounding builds up one step at a time.
    ASSERT_NEAR(body("crate")->GetLinearVelocity().y, 20.0f * n / 30.0f, 1e-3f * n) << "frame " << n;
  }
  frames(60);
  // Left uncapped, 120 frames would reach 20 * 120 / 30 = 80; a cap of 2 units per step at 30
  // steps a second holds it at 60.
  EXPECT_NEAR(body("crate")->GetLinearVelocity().y, 60.0f, 0.01f);  // 2 units per step at most
  lua("setMaxTranslation(4)");
  frames(120);
  // A limit of 4 per step gives 4 * 30 = 120. Gaining 2 / 3 per frame from 60, that takes 90 of
  // the 120 frames.
  EXPECT_NEAR(body("crate")->GetLinearVelocity().y, 120.0f, 0.01f);
  // Zero, a negative value and NaN (0/0 in Lua) are each rejected with an error naming the
  // function, and the limit of 4 set before stays.
  for (const char* bad : {"0", "-1", "0/0"})
    EXPECT_NE(luaError(std::string("setMaxTranslation(") + bad + ")").find("setMaxTranslation:"), std::string::npos);
  EXPECT_EQ(Box2DCompat::maxTranslation(), 4.0f);
}

TEST_F(PhysicsTest, FixedStepsOverUnevenFrames) {
  lua("createBox('crate', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) setVelocity('crate', 3, 0)");
  GameLua::RenderObjectData* crate = record("crate");
  // Snapshots are double-buffered: bufferToggle picks the newest step's pose and the other slot
  // holds the step before it.
  auto snapshotX = [&](bool newer) { return crate->snapshot[newer ? game.bufferToggle : 1 - game.bufferToggle].x; };

  // 0.05 s: one step, a third of a step left over, drawn halfway between the start and the first step.
  frames(1, 0.05f);
  // The counts show removeCount rising once per fixed step and updateCount once per frame.
  EXPECT_EQ(number("removeCount"), 1);
  EXPECT_EQ(number("updateCount"), 1);
  EXPECT_NEAR(game.timeAccumulator, 0.05f - STEP, 1e-6f);
  EXPECT_NEAR(snapshotX(true), 0.1f, 1e-5f);
  EXPECT_NEAR(snapshotX(false), 0.0f, 1e-5f);
  // 0.05 - 1/30 leaves about 0.0167, half a step. The crate moves 3 * 1/30 = 0.1 per step, so it
  // is drawn at 0 + 0.1 * 0.5 = 0.05.
  EXPECT_NEAR(crate->drawX, 0.05f, 1e-4f);
  EXPECT_NEAR(number("objects.world.crate.x"), 0.05f, 1e-4f);

  // 0.11 s more: three steps, of which only the last two are kept.
  frames(1, 0.11f);
  // 0.0167 + 0.11 = 0.1267 holds three steps (0.1) and leaves 0.0267. The crate passes 0.2, 0.3
  // and 0.4, and only the last two stay in the buffers.
  EXPECT_EQ(number("removeCount"), 4);
  EXPECT_NEAR(snapshotX(true), 0.4f, 1e-5f);
  EXPECT_NEAR(snapshotX(false), 0.3f, 1e-5f);
  float alpha = game.timeAccumulator / STEP;
  // 0.0267 / (1/30) = 0.8.
  EXPECT_NEAR(alpha, 0.8f, 1e-3f);
  EXPECT_NEAR(crate->drawX, 0.3f + 0.1f * alpha, 1e-4f);

  // A stall of a whole second: thirty steps in one frame, and still one call of the scripts' update.
  frames(1, 1.0f);
  // 0.0267 + 1.0 holds thirty steps with the same 0.0267 left over, so the count goes from 4 to 34
  // and x goes from 0.4 to 3.4.
  EXPECT_EQ(number("removeCount"), 34);
  EXPECT_EQ(number("updateCount"), 3);
  EXPECT_NEAR(snapshotX(true), 3.4f, 1e-4f);
  EXPECT_NEAR(snapshotX(false), 3.3f, 1e-4f);
  EXPECT_LT(game.timeAccumulator, STEP);

  // A short frame steps nothing and only moves the drawn pose on.
  float before = crate->drawX;
  frames(1, 0.001f);
  EXPECT_EQ(number("removeCount"), 34);
  // The extra 0.001 s raises the share of a step without completing one, so the crate is drawn
  // further along the same two snapshots.
  EXPECT_GT(crate->drawX, before);

  // With physics off nothing steps and no time is kept for later.
  float kept = game.timeAccumulator;
  game.physicsEnabled = false;
  game.update(0.5f);
  EXPECT_EQ(game.timeAccumulator, kept);
  EXPECT_EQ(number("removeCount"), 34);
  // The scripts' update still runs with physics off: once for the short frame and once here, so
  // the count goes from 3 to 5.
  EXPECT_EQ(number("updateCount"), 5);
}

TEST_F(PhysicsTest, AnglesAreInterpolatedTheShortWayRound) {
  lua("createBox('crate', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
  GameLua::RenderObjectData* crate = record("crate");
  struct Case {
    float previous, current, drawn;
  } const cases[] = {
      {1.0f, 2.0f, 1.5f},     {3.1f, -3.1f, -PI},     // through pi, not back through 0
      {-3.1f, 3.1f, PI},      {0.0f, PI, 1.5f * PI},  // exactly half a turn goes round
      {PI, 0.0f, -0.5f * PI},
  };
  for (const Case& c : cases) {
    // Writing both buffers directly sets the two angles to blend without stepping the body.
    crate->snapshot[1 - game.bufferToggle].angle = c.previous;
    crate->snapshot[game.bufferToggle].angle = c.current;
    // Clearing the accumulator makes half a step land the draw exactly halfway, at an alpha of
    // 0.5.
    game.timeAccumulator = 0.0f;
    frames(1, STEP / 2);  // no step: drawn halfway
    // From 3.1 to -3.1 the short way is about 0.083 rad across ±pi, so halfway is 3.1416 in size;
    // the expected sign follows the current angle.
    EXPECT_NEAR(crate->drawAngle, c.drawn, 1e-4f) << c.previous << " -> " << c.current;
  }
}

TEST_F(PhysicsTest, ObjectStateAndMotionFlags) {
  auto flags = [&] {
    return eval(
        "_G.tostring(hasMovingObjects) .. ' ' .. _G.tostring(hasAwakeObjects) .. ' ' .. "
        "_G.tostring(hasMovingObjectsAboveTolerance)");
  };
  frames(1);
  EXPECT_EQ(flags(), "false false false");

  lua(R"(
    setLevelLimits(-3.7, 0, 12.9, 0)
    createBox("deep", "", 0, 21, 1, 1, 1, 0, 0, true, false, 0)
    createBox("right", "", 11.5, 0, 1, 1, 1, 0, 0, true, false, 0)
    createBox("far", "", 13, 0, 1, 1, 1, 0, 0, true, false, 0)
    createBox("left", "", -4, 0, 1, 1, 1, 0, 0, true, false, 0)
    createBox("staticDeep", "", 0, 30, 1, 1, 0, 0, 0, true, false, 0)
  )");
  // The limits are truncated toward zero: -3.7 becomes -3 and 12.9 becomes 12.
  EXPECT_EQ(game.levelLimitLeft, -3);
  EXPECT_EQ(game.levelLimitRight, 12);
  frames(1);
  // Dynamic boxes past the left or right limit, or down at y 21, are marked frozen. The box at
  // 11.5 is inside the limits and is not. The static box at y 30 is not marked, even though it
  // lies deeper.
  EXPECT_EQ(eval("objects.world.deep.frozen"), "true");
  EXPECT_EQ(eval("objects.world.far.frozen"), "true");
  EXPECT_EQ(eval("objects.world.left.frozen"), "true");
  EXPECT_EQ(eval("objects.world.right.frozen"), "nil");
  EXPECT_EQ(eval("objects.world.staticDeep.frozen"), "nil");
  // Resting, barely moving objects: awake but neither moving nor above the tolerance.
  EXPECT_EQ(flags(), "false true false");

  struct Case {
    const char* what;
    const char* setup;
    // Per the cases, a slow drift of 0.1 counts only above the tolerance, spinning counts as
    // moving, and neither a pinned spin nor a drifting projectile counts as moving.
    const char* flags;  // moving, awake, above tolerance
  } const cases[] = {
      {"slow drift", "setVelocity('right', 0.1, 0)", "false true true"},
      {"fast", "setVelocity('right', 3.1, 0)", "true true true"},
      {"spinning counter-clockwise", "setAngularVelocity('right', 0.5)", "true true false"},
      {"spinning clockwise", "setAngularVelocity('right', -0.5)", "true true false"},
      {"spinning on a joint",
       "createJoint({type = 3, name = 'pin', end1 = 'right', end2 = 'staticDeep'}) "
       "setAngularVelocity('right', -0.5)",
       "false true false"},
      {"projectile drifting", "createCircle('shot', '', 6, 0, 0.5, 1, 0, 0, true, 0) setVelocity('shot', 0.5, 0)",
       "false true false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stopping and waking 'right' first keeps each case free of the previous case's motion.
    lua("setVelocity('right', 0, 0) setAngularVelocity('right', 0) setSleeping('right', false) " +
        std::string(c.setup));
    frames(1);
    EXPECT_EQ(flags(), c.flags);
    // The joint and the shot are removed so the next case starts with only the boxes. Destroying a
    // joint named 'pin' when none exists is expected to change nothing.
    lua("destroyJoint('pin')");
    if (game.renderObjects.get("shot")) game.destroyObject(record("shot"));
  }

  lua("createCircle('shot', '', 6, 0, 0.5, 1, 0, 0, true, 0) setVelocity('shot', 2, -1)");
  frames(1);
  // The published velocities are the body's own values, and the published angle is the
  // interpolated draw angle.
  EXPECT_EQ(eval("objects.world.shot.xVel .. ',' .. objects.world.shot.yVel"), "2,-1");
  EXPECT_EQ(number("objects.world.shot.angle"), record("shot")->drawAngle);
  // The shot is a Box2D bullet, which gets continuous collision against other bodies.
  EXPECT_TRUE(body("shot")->IsBullet());
}

TEST_F(PhysicsTest, SleepingObjectsAreReportedOnceMore) {
  game.world->SetGravity(b2Vec2(0, 20));
  lua(R"(
    createBox("ground", "", 0, 10.5, 40, 1, 0, 0, 0, true, false, 0)
    createBox("crate", "", 0, 9.3, 1, 1, 1, 0.5, 0, true, false, 0)
  )");
  b2Body* crate = body("crate");
  std::vector<bool> reported, awake;
  for (int i = 0; i < 40; ++i) {
    // Writing a marker each frame shows whether that frame wrote the crate's table again.
    lua("objects.world.crate.x = 'unreported'");
    frames(1);
    reported.push_back(eval("objects.world.crate.x") != "unreported");
    awake.push_back(crate->IsAwake());
  }
  int asleepAt = 0;
  while (asleepAt < 40 && awake[asleepAt]) ++asleepAt;
  ASSERT_LT(asleepAt, 30) << "the crate never fell asleep";
  // The crate starts 0.2 above the ground's top at 10, so it must first fall and settle; sleeping
  // within four frames would mean it never moved.
  EXPECT_GT(asleepAt, 4);
  // Reported up to and including the frame in which it fell asleep, which brings its table the last pose.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(reported[i], i <= asleepAt) << "frame " << i;
  EXPECT_EQ(eval("hasAwakeObjects"), "false");
  EXPECT_EQ(eval("hasMovingObjects"), "false");

  // Waking it reports it again.
  lua("applyImpulse('crate', 0, -5, 0, 9.3)");
  frames(1);
  EXPECT_EQ(eval("hasAwakeObjects"), "true");
}

TEST_F(PhysicsTest, DestroyTimersRunOutIntoDeadBlocks) {
  lua(R"(
    createBox("fuse", "", 0, 0, 1, 1, 0, 0, 0, true, false, 0)
    objects.world.fuse.strength = 8
  )");
  GameLua::RenderObjectData* fuse = record("fuse");
  fuse->destroyTimerArmed = true;
  fuse->destroyTimer = 0.1f;
  // Two steps add up to 2/30 ≈ 0.067 s, still short of the 0.1 s timer.
  frames(2);
  EXPECT_EQ(number("objects.world.fuse.strength"), 8);
  EXPECT_EQ(eval("deadBlocks.fuse"), "nil");
  frames(2);
  // By four steps (0.133 s) the timer has run out. The block's strength is set to 0, it is listed
  // in deadBlocks, and the timer is disarmed.
  EXPECT_EQ(number("objects.world.fuse.strength"), 0);
  EXPECT_EQ(eval("deadBlocks.fuse == objects.world.fuse"), "true");
  EXPECT_FALSE(fuse->destroyTimerArmed);

  fuse->destroyTimerArmed = true;
  fuse->destroyTimer = 0.01f;
  lua("objects.world.fuse = nil");
  EXPECT_THROW(frames(1), lua::LuaException);  // the scripts dropped the entry the timer must mark
}

TEST_F(PhysicsTest, PendingVelocitiesOfProjectilesApplyAfterTheStep) {
  lua("createCircle('shot', '', 0, 0, 0.5, 1, 0, 0, true, 0) setVelocity('shot', 10, 0)");
  GameLua::RenderObjectData* shot = record("shot");
  shot->pendingVelocity = math::float2(-2, 1);
  shot->velocityPending = true;
  // Half a step completes no step, so the pending velocity waits. The second half completes one
  // step, after which it replaces the body's velocity.
  frames(1, STEP / 2);
  EXPECT_TRUE(shot->velocityPending);  // no step yet
  frames(1, STEP / 2);
  EXPECT_FALSE(shot->velocityPending);
  EXPECT_EQ(shot->body->GetLinearVelocity(), b2Vec2(-2, 1));
}

TEST_F(PhysicsTest, TouchesFollowThePointerButton) {
  // With the left button down, the cursor position is published as touch '1'.
  lua("cursor.x = 5 cursor.y = 6");
  h.app.setKeyDown(framework::App::LBUTTON, true);
  frames(1);
  EXPECT_EQ(number("touchcount"), 1);
  EXPECT_EQ(eval("touches['1'].x .. ',' .. touches['1'].y"), "5,6");
  lua("previous = touches");
  h.app.setKeyDown(framework::App::LBUTTON, false);
  game.physicsEnabled = false;
  // After release, even with physics off, touches is a new empty table and touchcount is 0. The
  // screen width is published in the same update.
  game.update(STEP);
  EXPECT_EQ(number("touchcount"), 0);
  EXPECT_EQ(eval("_G.next(touches)"), "nil");
  EXPECT_EQ(eval("touches ~= previous"), "true");
  EXPECT_EQ(number("screenWidth"), 1920);
  // Still untouched: the empty table stays; one that a script filled is replaced by an empty one.
  lua("previous = touches");
  game.update(STEP);
  EXPECT_EQ(eval("touches == previous"), "true");
  lua("touches.stale = 1");
  game.update(STEP);
  EXPECT_EQ(eval("_G.next(touches)"), "nil");
  EXPECT_EQ(eval("previous.stale"), "1");
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
using testsupport::allocationsDuring;

TEST_F(PhysicsTest, ASteadyFrameAllocatesNothing) {
  game.world->SetGravity(b2Vec2(0, 20));
  lua(R"(
    createBox("ground", "", 0, 10.5, 40, 1, 0, 0, 0, true, false, 0)
    for i = 1, 5 do createBox("crate" .. i, "", i * 2, 9.3, 1, 1, 1, 0.5, 0, true, false, 0) end
  )");
  // The five crates need about 60 frames to settle and sleep. Two more frames run outside the
  // count, so that only steady frames are measured.
  frames(60);
  ASSERT_EQ(eval("hasAwakeObjects"), "false");
  frames(2);
  EXPECT_EQ(allocationsDuring([&] { frames(30); }), 0);
}

TEST_F(PhysicsTest, ASteadyFrameOfFourThousandBodiesAllocatesNothing) {
  // Box2D's step takes room for every body of the world, asleep or not.
  game.world->SetGravity(b2Vec2(0, 0));
  // 4,000 unit boxes spaced 2 apart never touch. With no gravity they fall asleep where they were
  // created, without a ground.
  lua(R"(
    for row = 0, 39 do
      for column = 0, 99 do
        createBox("crate" .. row .. "x" .. column, "", column * 2, row * 2, 1, 1, 1, 0.5, 0, true, false, 0)
      end
    end
  )");
  frames(30);
  ASSERT_EQ(eval("hasAwakeObjects"), "false");
  frames(2);
  EXPECT_EQ(allocationsDuring([&] { frames(10); }), 0);
}
#endif

TEST_F(PhysicsTest, RenderStatesAreDroppedAtTheEndOfTheFrame) {
  // A render state pushed during a frame must not outlive that frame.
  game.renderStateStack.add(gr::RenderState2D());
  frames(1);
  EXPECT_EQ(game.renderStateStack.size(), 0);
}

TEST_F(PhysicsTest, RollingSoundsWithoutAnAudioOutputDoNothing) {
  lua(R"(
    createCircle("ball", "", 0, 0, 0.5, 1, 0, 0, false, 0)
    setMaterial("ball", "wood")
    setAngularVelocity("ball", 5)
  )");
  ASSERT_EQ(h.res->getResources()->getAudioOutput(), nullptr);
  EXPECT_NO_THROW(frames(5));
  game.physicsEnabled = false;
  EXPECT_NO_THROW(game.update(STEP));
  // Without an output no wood loop is started, and the clip id stays at -1.
  EXPECT_EQ(game.woodRollingClip, -1);
}

TEST_F(PhysicsTest, RollingSoundsLoopOncePerMaterial) {
  game::Resources* resources = h.res->getResources();
  audio::AudioConfiguration format(1, 16, 22050);
  audio::AudioOutput* output = resources->createAudioOutput(format);
  // The output may settle on another format, so the clip data is built from the format it reports.
  format = output->configuration();
  // A tenth of a second of silence: 1 channel * 16 / 8 bytes * 22050 / 10 = 4410 bytes in the
  // requested format.
  std::vector<char> silence(size_t(format.channels * format.bitsPerSample / 8 * format.samplesPerSecond / 10), 0);
  for (const char* clip : {"wood_rolling", "rock_rolling", "light_rolling"})
    resources->createAudio(clip, silence.data(), int(silence.size()), format);
  resources->startAudioOutput();

  lua(R"(
    createCircle("log", "", 0, 0, 0.5, 1, 0, 0, false, 0)
    createCircle("twig", "", 2, 0, 0.2, 1, 0, 0, false, 0)
    createCircle("boulder", "", 4, 0, 1, 1, 0, 0, false, 0)
    createCircle("marble", "", 6, 0, 0.2, 1, 0, 0, false, 0)
    setMaterial("log", "wood") setMaterial("twig", "wood") setMaterial("boulder", "rock")
    setAngularVelocity("log", 5) setAngularVelocity("twig", -8) setAngularVelocity("boulder", 3)
  )");
  // The log and the twig are both wood, and the marble does not spin.
  frames(1);
  EXPECT_TRUE(resources->isAudioPlaying("wood_rolling"));
  EXPECT_TRUE(resources->isAudioPlaying("rock_rolling"));
  EXPECT_FALSE(resources->isAudioPlaying("light_rolling"));
  int wood = game.woodRollingClip;
  EXPECT_GE(wood, 0);
  frames(5);
  EXPECT_EQ(game.woodRollingClip, wood);  // the loop goes on, only its volume follows
  // Two clips play: one wood loop shared by the log and the twig, and the rock loop.
  EXPECT_EQ(output->getPlayingClipCount(2), 2);

  lua("setSleeping('log', true) setSleeping('twig', true)");
  // Once both wood bodies sleep, the wood loop stops, while the still-spinning boulder keeps the
  // rock loop going.
  frames(2);
  EXPECT_FALSE(resources->isAudioPlaying("wood_rolling"));
  EXPECT_TRUE(resources->isAudioPlaying("rock_rolling"));

  game.physicsEnabled = false;
  // An update with physics off stops the rolling loop that is left.
  game.update(STEP);
  EXPECT_FALSE(resources->isAudioPlaying("rock_rolling"));
  EXPECT_EQ(output->getPlayingClipCount(2), 0);
}

// In the game application the frame follows the application's zoom and starts its audio output.
TEST(FrameInTheApplication, FollowsTheZoomAndStartsTheAudio) {
  apptest::AppSandbox sandbox;
  apptest::AppRun run(sandbox);
  run.start();
  auto zoomLevel = [&] { return std::stof(run.eval("zoomLevel")); };

  run.lua("zoomLevel = 1");
  run.app().mouseWheel(1);  // a wheel step starts a zoom tween from the zoom it keeps as the reference
  run.frame();
  float reference = run.app().getPreviousZoom();
  float first = run.app().getZoom();
  ASSERT_GT(first, reference);
  // The first frame sets zoomLevel to 1 plus half of the zoom's rise above the reference.
  EXPECT_NEAR(zoomLevel(), 1 + (first - reference) * 0.5f, 1e-5f);
  run.frame();
  // The second frame adds half of the current zoom's distance from the reference, not half of the
  // latest increment, so the sums build on one another.
  EXPECT_NEAR(zoomLevel(), 1 + (first - reference) * 0.5f + (run.app().getZoom() - reference) * 0.5f, 1e-5f);
  while (run.app().isZoomTweening()) run.frame();
  run.lua("setWorldScale(2)");  // the scripts end it
  float settled = zoomLevel();
  run.frame();
  // Once the tween is over and the scripts have taken over, a frame leaves zoomLevel as it is.
  EXPECT_EQ(zoomLevel(), settled);

  game::Resources* resources = run.game().resources;
  audio::AudioOutput* output = resources->getAudioOutput();
  ASSERT_NE(output, nullptr);
  audio::AudioConfiguration format = output->configuration();
  // 100 frames of silence, at channels * bitsPerSample / 8 bytes each.
  std::vector<char> silence(size_t(format.channels * format.bitsPerSample / 8 * 100), 0);
  audio::AudioClip* clip = resources->createAudio("beep", silence.data(), int(silence.size()), format);
  run.app().activateAudio(true);
  struct Case {
    const char* settings;
    bool started;
  } const cases[] = {{"settings.audioEnabled = true", true},
                     {"settings.audioEnabled = false", false},
                     {"settings.audioEnabled = 'yes'", false},
                     {"settings = nil", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    run.lua(std::string("settings = {} ") + c.settings);
    // Stopping the output first leaves the frame alone to decide whether it runs again.
    resources->stopAudioOutput();
    run.frame();
    // playClip gives a negative id while the output is not running.
    int id = output->playClip(clip, 1, false, 0);
    EXPECT_EQ(id >= 0, c.started);
    if (id >= 0) output->stopClip(id);
  }
}

}  // namespace
