#pragma once

// The game's log lines that tell why a run failed, kept so that the player can show them on standard error when
// the game ends with a failure, whatever its log options.

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace player {

/// The last failure lines of a run's log. note may be called from any thread that logs.
class FailureReasons {
 public:
  /// How many of the last failure lines are kept.
  static constexpr size_t KEPT = 8;

  /// Whether a log line reports a failure: an "ERROR" or "FATAL" line, or one of the lines with which the main
  /// loop reports the exception that ended it.
  static bool isReason(const std::string& line);

  /// Keeps the line, without its line feed, when it reports a failure.
  void note(const char* line);
  /// The failure lines kept, oldest first.
  std::vector<std::string> lines() const;

 private:
  mutable std::mutex m_mutex;
  std::deque<std::string> m_lines;
};

}  // namespace player
