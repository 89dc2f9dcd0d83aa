/*
 * Runs the frames of one game: run calls enter once, then calls pass until it answers false, and
 * turns any escaping exception into one logged line and the result 1. Each pass takes a time stamp
 * from the clock and adds the elapsed time to the OS interface's idle time. It then clamps the
 * step and hands it to the context's clock and to App::update. m_lastTime and m_frames carry state
 * from one pass to the next.
 */
#include <QvaneEventManager.h>
#include <QvaneGestureRecognition.h>
#include <framework/App.h>
#include <framework/Log.h>
#include <framework/MainLoop.h>
#include <framework/SmartTVOSInterface.h>
#include <gr/Context.h>
#include <lang/System.h>
#include <lang/Throwable.h>

#include <exception>

namespace framework {

namespace {

/// Microseconds to seconds.
constexpr double SECONDS_PER_MICRO = 0.000001;

}  // namespace

MainLoop::MainLoop(SmartTVOSInterface& os, App& app, gr::Context& context, Clock clock)
    : m_os(os),
      m_app(app),
      m_context(context),
      m_clock(clock ? clock : &lang::System::currentTimeMicros),
      m_lastTime(0),
      m_frames(0) {}

int MainLoop::run() {
  try {
    enter();
    while (pass()) {
    }
    return 0;
  } catch (const std::exception& e) {
    Log::printf("Caught runtime exception: %s\n", e.what());
  } catch (const lang::Throwable& e) {
    Log::printf("Caught runtime exception: %s\n", e.getMessage().format().c_str());
  } catch (const char* text) {
    Log::printf("FATAL: %s\n", text ? text : "");
  } catch (int value) {
    Log::printf("int thrown: %d\n", value);
  } catch (...) {
    Log::printf("Unrecognized fatal exception caught from main loop\n");
  }
  return 1;
}

void MainLoop::enter() {
  Log::printf("INFO: Entering main loop\n");
  // The first ready pass measures from this stamp, so its step covers the time from entering the
  // loop.
  m_lastTime = m_clock();
  m_frames = 0;
  QvaneEventManager::IQVEventManager* eventManager = m_os.eventManager();
  if (eventManager) {
    if (!SmartTVOSInterface::setBlankCursor(*eventManager)) Log::printf("WARN: Unable to set cursor shape\n");
    if (!eventManager->HideCursor()) Log::printf("WARN: Unable to hide cursor\n");
    eventManager->SetCursorRange(m_os.width(), m_os.height());
  }
  QvaneGestureRecognition::IQVGestureRecognition* recogniser = m_os.recogniser();
  if (!recogniser || !recogniser->HideHelpBar()) Log::printf("WARN: Unable to hide gesture help bar\n");
}

bool MainLoop::pass() {
  // Both quit triggers run before the quitRequested check, so the loop ends on this same pass.
  if (audio_thread_failed) m_app.quit(0);
  if (m_os.idleTime() > INACTIVITY_LIMIT) {
    Log::printf(
        "INFO: The time elapsed since the last activity (%.2f) has exceeded the limit (%.2f) and the game will now "
        "quit.\n",
        double(m_os.idleTime()) * SECONDS_PER_MICRO, double(INACTIVITY_LIMIT) * SECONDS_PER_MICRO);
    m_app.quit(0);
  }
  if (m_app.quitRequested()) {
    Log::printf("Exiting main loop\n");
    return false;
  }
  // A pass that is not ready takes no stamp and leaves m_lastTime alone. The first ready pass
  // therefore adds the whole wait to the idle time, and its step is cut to MAX_FRAME_TIME.
  if (!m_context.ready()) return true;

  int64_t now = m_clock();
  ++m_frames;
  int64_t elapsed = now - m_lastTime;
  m_os.addIdleTime(elapsed);
  // Every 1000 ready passes one statistics line is written, and the count starts again.
  if (m_frames == STATISTICS_PASSES) {
    Log::printf("INFO: Time since last activity: %.2f\n", double(m_os.idleTime()) * SECONDS_PER_MICRO);
    m_frames = 0;
  }
  // For example, elapsed 250000 µs gives 0.25 s, which is cut to 0.1; elapsed 16000 µs gives
  // 0.016. A step that is not positive becomes 0.
  double dt = double(elapsed) * SECONDS_PER_MICRO;
  if (dt >= MAX_FRAME_TIME)
    dt = MAX_FRAME_TIME;
  else if (dt <= 0)
    dt = 0;

  m_os.updateGestureStatus();
  m_os.handleEvents();
  m_context.setTime(float(double(m_context.time()) + dt));
  m_app.update(float(dt), &m_context, UPDATE_FLAGS);
  SmartTVOSInterface::countFrame();
  // now was taken before the update, so the time the update takes counts in the next pass's step.
  m_lastTime = now;
  // The help bar is hidden again on every pass, and the answer is ignored.
  if (QvaneGestureRecognition::IQVGestureRecognition* recogniser = m_os.recogniser()) recogniser->HideHelpBar();
  return true;
}

}  // namespace framework
