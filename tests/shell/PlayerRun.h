#pragma once

// Runs the game player (tvplayer) on the test game library in a fresh data and save directory, and hands back
// its exit code, its log lines and what it printed.

#include <string>
#include <vector>

namespace shelltest {

/// What one run of the player gave.
struct PlayerResult {
  int exitCode = -1;
  /// The game's log lines (--log-file), each without its line feed.
  std::vector<std::string> log;
  /// Standard output and standard error of the player.
  std::string output;

  /// Whether a log line equals text, or begins with it when text ends with "...".
  bool logged(const std::string& text) const;
  /// Whether the lines appear in the log in this order (other lines may come between); the same matching as
  /// logged. On failure, why is set to the first line not found.
  bool loggedInOrder(const std::vector<std::string>& lines, std::string* why) const;
  /// The index of the first log line matching text, -1 when none does.
  int find(const std::string& text) const;
};

/// A temporary root with "data" and "save" directories for one test.
class PlayerSandbox {
 public:
  PlayerSandbox();
  ~PlayerSandbox();

  std::string root;
  std::string data;
  std::string save;

  /// Writes the test game's settings file (testgame.cfg) into the data directory.
  void configure(const std::string& text) const;
  /// Writes a file under the root; answers its path.
  std::string write(const std::string& name, const std::string& text) const;
  /// Runs "tvplayer --headless --log-file ROOT/log.txt OPTIONS LIBRARY DATA SAVE"; with operands false the
  /// operands are left out (options then carry them).
  PlayerResult play(const std::vector<std::string>& options, bool operands = true) const;
  /// Runs any program with its arguments, output to a file; answers the exit code and the output.
  static int run(const std::vector<std::string>& command, std::string* output);
};

}  // namespace shelltest
