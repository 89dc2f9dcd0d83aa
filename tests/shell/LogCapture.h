#pragma once

// The shell's log lines of in-process tests: the suite is the host, so it offers game_host_log. Like the game
// player, it keeps the failure lines (player::FailureReasons, which takes no memory) and then every line (which
// does: a line that finds no memory is lost, and the host's game_host_log throws std::bad_alloc).

#include <string>
#include <vector>

namespace shelltest {

class LogCapture {
 public:
  /// Forgets the lines logged so far.
  static void clear();
  /// The lines logged since the last clear, each without its line feed.
  static std::vector<std::string> lines();
  /// Whether a line equals text.
  static bool has(const std::string& text);
  /// The last line logged, as the host received it (with its line feed); "" when none was.
  static std::string last();
  /// The failure lines kept since the last clear, as the player keeps them to show why a run failed.
  static std::vector<std::string> reasons();
};

}  // namespace shelltest
