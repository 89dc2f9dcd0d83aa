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

/// A player started beside the test (PlayerSandbox::start).
class PlayerProcess {
 public:
  PlayerProcess() = default;
  PlayerProcess(PlayerProcess&& other) noexcept;
  PlayerProcess& operator=(PlayerProcess&&) = delete;
  /// Ends a player that was not finished (a test that stopped half-way) with SIGKILL.
  ~PlayerProcess();

  /// Whether a line of the run's log matches text (as PlayerResult::logged) while the player runs. Waits for it
  /// up to a minute, a limit that only a hung player reaches; false when the player ended without it.
  bool waitForLog(const std::string& text) const;
  /// Sends the signal to the player.
  void signal(int number) const;
  /// Waits for the player's end and hands back what the run gave (an exit code of 128 + N after signal N).
  PlayerResult finish();

 private:
  friend class PlayerSandbox;
  int m_pid = -1;
  std::string m_logFile;
  std::string m_outputFile;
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
  /// Programs the player is started through, with their options (such as prlimit and its limits); empty for
  /// none.
  std::vector<std::string> launcher;

  /// Runs "tvplayer --headless --log-file ROOT/log-N.txt OPTIONS LIBRARY DATA SAVE"; with operands false the
  /// operands are left out (options then carry them).
  PlayerResult play(const std::vector<std::string>& options, bool operands = true) const;
  /// Starts the same as play and returns while the player runs.
  PlayerProcess start(const std::vector<std::string>& options, bool operands = true) const;
  /// Runs any program with its arguments, output to a file; answers the exit code and the output.
  static int run(const std::vector<std::string>& command, std::string* output);

 private:
  /// Runs started so far, which number the log and output files.
  mutable int m_runs = 0;
};

}  // namespace shelltest
