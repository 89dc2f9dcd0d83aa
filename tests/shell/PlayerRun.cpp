/*
 * Starts the game player as a child process and gathers what it left behind, for the shell tests.
 * PlayerSandbox makes a temporary root with data and save directories and removes it all when
 * destroyed. start numbers each run, builds the command from the launcher prefix, the player,
 * fixed options, the caller's options and the operands, and spawns it with its output sent to a
 * file. PlayerProcess holds the child. waitForLog polls the log while the child runs, and finish
 * reaps the child and reads its output and log into a PlayerResult. The PlayerResult methods then
 * match log lines exactly, or by prefix for text ending in "...".
 */
#include "PlayerRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// The child gets the test's own environment.
extern char** environ;

namespace shelltest {

namespace {

// For text ending in "...", only the part before the dots must begin the line. So "Exiting..."
// matches "Exiting main loop", and "..." alone matches every line.
bool matches(const std::string& line, const std::string& text) {
  const std::string dots = "...";
  if (text.size() >= dots.size() && text.compare(text.size() - dots.size(), dots.size(), dots) == 0)
    return line.compare(0, text.size() - dots.size(), text, 0, text.size() - dots.size()) == 0;
  return line == text;
}

// Nothing read gives an empty string; waitForLog relies on this before the player has made its
// log.
std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

/// Starts the command with its standard output and error going to the file; the process id, -1 when it did not
/// start.
pid_t spawn(const std::vector<std::string>& command, const std::string& outputFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The output file is opened on standard output before standard error is made a copy of it; in
  // the other order, errors would not reach the file.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  // posix_spawnp wants char* arguments. The strings stay alive in command until the spawn is done.
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << command[0];
    return -1;
  }
  return child;
}

/// Waits for the process; its exit code, or 128 + the signal that ended it.
int exitCodeOf(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  // For example, a child ended by SIGKILL (9) answers 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  // getline drops each newline; a last line without one is still kept, and empty text gives no
  // lines.
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

}  // namespace

bool PlayerResult::logged(const std::string& text) const { return find(text) >= 0; }

int PlayerResult::find(const std::string& text) const {
  for (size_t i = 0; i < log.size(); ++i)
    if (matches(log[i], text)) return int(i);
  return -1;
}

// Matching is greedy, and each wanted line is searched only after the previous match. So {A, A}
// needs two separate A lines, and an empty list is always found.
bool PlayerResult::loggedInOrder(const std::vector<std::string>& lines, std::string* why) const {
  size_t at = 0;
  for (const std::string& wanted : lines) {
    while (at < log.size() && !matches(log[at], wanted)) ++at;
    if (at == log.size()) {
      if (why) *why = "not found in order: " + wanted;
      return false;
    }
    ++at;
  }
  return true;
}

PlayerSandbox::PlayerSandbox() {
  std::string pattern = testing::TempDir() + "tvplayer-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  if (!mkdtemp(buffer.data())) ADD_FAILURE() << "cannot make a temporary directory";
  root = buffer.data();
  data = root + "/data";
  save = root + "/save";
  std::filesystem::create_directory(data);
  std::filesystem::create_directory(save);
}

PlayerSandbox::~PlayerSandbox() {
  std::error_code ignored;
  // Errors are taken into an error_code, so the destructor never throws.
  std::filesystem::remove_all(root, ignored);
}

void PlayerSandbox::configure(const std::string& text) const { write("data/testgame.cfg", text); }

std::string PlayerSandbox::write(const std::string& name, const std::string& text) const {
  std::string path = root + "/" + name;
  // The temporary stream is flushed and closed at the end of this statement, before the path is
  // returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

PlayerProcess::PlayerProcess(PlayerProcess&& other) noexcept
    : m_pid(other.m_pid), m_logFile(std::move(other.m_logFile)), m_outputFile(std::move(other.m_outputFile)) {
  // The source gives up the pid, so its destructor neither kills nor reaps the child now owned
  // here.
  other.m_pid = -1;
}

PlayerProcess::~PlayerProcess() {
  if (m_pid < 0) return;
  kill(m_pid, SIGKILL);
  // finish after the kill reaps the child and removes its output file.
  finish();
}

bool PlayerProcess::waitForLog(const std::string& text) const {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < limit) {
    PlayerResult sofar;
    // The whole log is read again on each poll, every 10 ms.
    sofar.log = linesOf(readFile(m_logFile));
    if (sofar.logged(text)) return true;
    // Ended? (It stays to be waited for.)
    siginfo_t info;
    info.si_pid = 0;
    // WNOWAIT leaves the ended child unreaped, so finish can still read its exit code. si_pid is
    // zeroed first, so a nonzero value can only come from the ended child.
    if (waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void PlayerProcess::signal(int number) const { kill(m_pid, number); }

PlayerResult PlayerProcess::finish() {
  PlayerResult result;
  // A process that never started, or that was already finished, gives the default result with exit
  // code -1.
  if (m_pid < 0) return result;
  result.exitCode = exitCodeOf(m_pid);
  // The pid is cleared at once, so the destructor does not kill again.
  m_pid = -1;
  result.output = readFile(m_outputFile);
  // Only the output file is removed; the log stays under root until the sandbox goes.
  unlink(m_outputFile.c_str());
  result.log = linesOf(readFile(m_logFile));
  return result;
}

int PlayerSandbox::run(const std::vector<std::string>& command, std::string* output) {
  std::string outputFile = testing::TempDir() + "tvplayer-output-" + std::to_string(getpid()) + ".txt";
  pid_t child = spawn(command, outputFile);
  if (child < 0) return -1;
  int exitCode = exitCodeOf(child);
  // When the process never started, output is left as it was and -1 is answered.
  if (output) *output = readFile(outputFile);
  unlink(outputFile.c_str());
  return exitCode;
}

PlayerProcess PlayerSandbox::start(const std::vector<std::string>& options, bool operands) const {
  // m_runs is mutable, so a const sandbox can still give every run its own log and output files.
  const std::string run = std::to_string(++m_runs);
  PlayerProcess process;
  process.m_logFile = root + "/log-" + run + ".txt";
  process.m_outputFile = root + "/output-" + run + ".txt";
  std::vector<std::string> command = launcher;
  command.insert(command.end(), {TVPLAYER, "--headless", "--log-file", process.m_logFile});
  command.insert(command.end(), options.begin(), options.end());
  // With operands false, the caller's options alone must carry anything the player needs after
  // them.
  if (operands) command.insert(command.end(), {TEST_GAME_LIBRARY, data, save});
  process.m_pid = spawn(command, process.m_outputFile);
  return process;
}

PlayerResult PlayerSandbox::play(const std::vector<std::string>& options, bool operands) const {
  // Blocks until the player ends.
  return start(options, operands).finish();
}

}  // namespace shelltest
