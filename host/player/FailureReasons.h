#pragma once

// The game's log lines that tell why a run failed, kept so that the player can show them on standard error when
// the game ends with a failure, whatever its log options.

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace player {

/// The last failure lines of a run's log. note may be called from any thread that logs. Noting and printing
/// the lines take no memory, so that a run that failed because memory ran out still tells why.
class FailureReasons {
 public:
  /// How many of the last failure lines are kept.
  static constexpr size_t KEPT = 8;
  /// Bytes kept of a line, without its line feed; a longer one is kept cut, ending with "...".
  static constexpr size_t LINE_BYTES = 4096;

  /// Whether a log line reports a failure: an "ERROR" or "FATAL" line, or one of the lines with which the main
  /// loop reports the exception that ended it.
  static bool isReason(const char* line);

  /// Keeps the line, without its line feed, when it reports a failure.
  void note(const char* line);
  /// Prints the failure lines kept, oldest first, each after the prefix and on a line of its own.
  void print(FILE* out, const char* prefix) const;
  /// Whether no failure line was kept.
  bool empty() const;
  /// The failure lines kept, oldest first.
  std::vector<std::string> lines() const;

 private:
  mutable std::mutex m_mutex;
  /// A ring of KEPT lines: the oldest at m_first, m_count of them.
  char m_lines[KEPT][LINE_BYTES + 1] = {};
  size_t m_first = 0;
  size_t m_count = 0;
};

}  // namespace player
