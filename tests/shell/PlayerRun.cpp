#include "PlayerRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace shelltest {

namespace {

bool matches(const std::string& line, const std::string& text) {
  const std::string dots = "...";
  if (text.size() >= dots.size() && text.compare(text.size() - dots.size(), dots.size(), dots) == 0)
    return line.compare(0, text.size() - dots.size(), text, 0, text.size() - dots.size()) == 0;
  return line == text;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

bool PlayerResult::logged(const std::string& text) const { return find(text) >= 0; }

int PlayerResult::find(const std::string& text) const {
  for (size_t i = 0; i < log.size(); ++i)
    if (matches(log[i], text)) return int(i);
  return -1;
}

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
  std::filesystem::remove_all(root, ignored);
}

void PlayerSandbox::configure(const std::string& text) const { write("data/testgame.cfg", text); }

std::string PlayerSandbox::write(const std::string& name, const std::string& text) const {
  std::string path = root + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

int PlayerSandbox::run(const std::vector<std::string>& command, std::string* output) {
  std::string outputFile = testing::TempDir() + "tvplayer-output-" + std::to_string(getpid()) + ".txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << command[0];
    return -1;
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (output) *output = readFile(outputFile);
  unlink(outputFile.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

PlayerResult PlayerSandbox::play(const std::vector<std::string>& options, bool operands) const {
  std::string logFile = root + "/log.txt";
  unlink(logFile.c_str());
  std::vector<std::string> command = {TVPLAYER, "--headless", "--log-file", logFile};
  command.insert(command.end(), options.begin(), options.end());
  if (operands) command.insert(command.end(), {TEST_GAME_LIBRARY, data, save});
  PlayerResult result;
  result.exitCode = run(command, &result.output);
  std::istringstream lines(readFile(logFile));
  for (std::string line; std::getline(lines, line);) result.log.push_back(line);
  return result;
}

}  // namespace shelltest
