#pragma once

// The main loop: one pass per frame until the App requests quit.

#include <audio/audio_thread_failed.h>

#include <cstdint>

namespace gr {
class Context;
}

namespace framework {

class App;
class SmartTVOSInterface;

/// The main loop of Game_Main2. Each pass checks the quit conditions, measures the frame time, polls the
/// gesture recogniser and the SDL events through the OS interface, advances the context's clock and calls
/// the App's update, which draws and presents. The loop never sleeps: presenting paces it.
class MainLoop {
 public:
  /// Source of the time stamps, in microseconds.
  using Clock = int64_t (*)();

  /// Idle time after which the game quits, in microseconds (48 hours); the idle time must exceed it.
  static constexpr int64_t INACTIVITY_LIMIT = 172800000000LL;
  /// Passes between two statistics lines.
  static constexpr int STATISTICS_PASSES = 1000;
  /// Upper bound of the frame time handed to the App, in seconds.
  static constexpr double MAX_FRAME_TIME = 0.1;
  /// Third argument of every App::update.
  static constexpr int UPDATE_FLAGS = 3;

  /// A loop over these objects, which must outlive it.
  MainLoop(SmartTVOSInterface& os, App& app, gr::Context& context, Clock clock = nullptr);

  /// The whole protected region: enter, then passes until one ends the loop. Answers 0 after a quit
  /// ("Exiting main loop"), 1 when an exception ended the loop (logged by its type).
  int run();
  /// Loop entry: logs "Entering main loop", takes the first time stamp, blanks and hides the runtime's
  /// cursor, widens its range to the screen and hides the recogniser's help bar. Exceptions pass on.
  void enter();
  /// One pass; false when it ended the loop because quit was requested. Exceptions pass on.
  bool pass();

 private:
  SmartTVOSInterface& m_os;
  App& m_app;
  gr::Context& m_context;
  Clock m_clock;
  int64_t m_lastTime;
  int m_frames;
};

}  // namespace framework
