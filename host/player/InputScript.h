#pragma once

// The game player's input script: the key, pointer and gesture events of a run, each at the frame in which the
// game receives it, so that headless runs and tests can play.
//
// One event per line, "FRAME EVENT ARGUMENTS"; '#' starts a comment, blank lines are skipped:
//
//   12 key down enter      # a remote key: power, return, exit, enter, or an SDL key number 0..511
//   13 key up enter
//   20 move 100 -40        # relative pointer motion in raw units (-1000..1000 reach the game)
//   25 button down         # the pointer's button
//   26 button up
//   30 status idle         # the gesture recogniser reports this from now on: stop, idle, monitor,
//                          # moving, analysing, a number 0..99, or fail (the query fails)
//
// Frames count from 1, the first frame the game draws; the game receives the events of frame N while it
// makes frame N, in the order of the script.

#include <string>
#include <vector>

namespace player {

/// One event of the script.
struct InputEvent {
  enum Kind { KEY_DOWN, KEY_UP, MOVE, BUTTON_DOWN, BUTTON_UP, STATUS };

  /// The frame in which the game receives it, from 1.
  int frame = 1;
  Kind kind = KEY_DOWN;
  /// KEY_DOWN, KEY_UP: the key symbol. MOVE: the horizontal motion. STATUS: the status (STATUS_FAIL for a
  /// failing query).
  int a = 0;
  /// MOVE: the vertical motion.
  int b = 0;
};

/// A parsed input script: its events ordered by frame, in script order within a frame.
class InputScript {
 public:
  /// Highest frame number a script may name.
  static constexpr int MAX_FRAME = 10000000;
  /// Most events a script may give one frame (SDL's event queue holds fewer than 128).
  static constexpr int MAX_EVENTS_PER_FRAME = 100;
  /// Largest script file in bytes.
  static constexpr size_t MAX_BYTES = 1 << 20;
  /// The STATUS value of "fail".
  static constexpr int STATUS_FAIL = -1;
  /// Remote-control key symbols of the TV's SDL.
  static constexpr int KEY_POWER = 333, KEY_RETURN = 344, KEY_EXIT = 345, KEY_ENTER = 354;

  /// Parses script text; name is used in error messages. Throws std::runtime_error "NAME line N: problem"
  /// for the first malformed line.
  static InputScript parse(const std::string& text, const std::string& name);
  /// Reads and parses a file; throws std::runtime_error when it cannot be read, is larger than MAX_BYTES or
  /// is malformed.
  static InputScript load(const std::string& path);

  /// The events, ordered by frame.
  const std::vector<InputEvent>& events() const { return m_events; }

 private:
  std::vector<InputEvent> m_events;
};

}  // namespace player
