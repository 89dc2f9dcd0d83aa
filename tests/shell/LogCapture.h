#pragma once

// The shell's log lines of in-process tests: the suite is the host, so it offers game_host_log and keeps
// every line.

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
};

}  // namespace shelltest
