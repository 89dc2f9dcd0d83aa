#pragma once

// What the player does at each frame of a run: deliver the input script's events, take the screenshot and end
// the run at the frame limit with the power key.

#include <player/InputScript.h>
#include <player/Screenshot.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

namespace player {

/// The SDL GLES add-on's frame hook of one run. The events of frame N are pushed into SDL's queue (statuses
/// go to the Qvane stand-in) when frame N - 1 is presented, or when the OpenGL ES version is accepted for
/// frame 1, so that the game's main loop receives them while it makes frame N. With pacing, a frame is
/// presented no earlier than one frame time after the one before, as a display's refresh holds it back, so
/// that the game's clock runs at the display's pace however fast the machine draws.
class FrameDriver {
 public:
  /// What one run does. frameLimit 0: no limit.
  struct Plan {
    std::vector<InputEvent> events;
    int frameLimit = 0;
    std::vector<ShotRequest> screenshots;
    /// Map desktop keys to remote keys (windowed runs).
    bool desktopKeys = false;
    /// Frames presented per second at most; 0: no pacing.
    int framesPerSecond = 0;
  };

  explicit FrameDriver(Plan plan);

  /// The hook for SDL_GLES_SetFrameHook; user is the FrameDriver.
  static void hook(int frame, void* user);
  /// Frame 0 (SDL video is up) or a frame about to be presented.
  void onFrame(int frame);
  /// Presses the power key at the next frame hook, as the TV's power key would, once however often it is
  /// called. Safe in a signal handler.
  void pressPower() { m_powerPressed = 1; }

  /// The last frame presented so far.
  int framesShown() const { return m_framesShown; }
  /// Whether the plan's screenshot number i was written.
  bool screenshotWritten(size_t i) const { return m_shotsWritten.at(i); }
  /// Problems met on the way (a full event queue, a screenshot that could not be written), one per entry.
  const std::vector<std::string>& problems() const { return m_problems; }

 private:
  Plan m_plan;
  size_t m_next;
  int m_framesShown;
  std::vector<bool> m_shotsWritten;
  /// pressPower was called (1), and its key went to the game (2).
  volatile std::sig_atomic_t m_powerPressed;
  std::vector<std::string> m_problems;
  /// When the next frame may be presented, with pacing.
  std::chrono::steady_clock::time_point m_due;

  void pace(int frame);

  void deliver(int frame);
  void push(int frame, const InputEvent& event);
  void pushPower(int frame);
};

}  // namespace player
