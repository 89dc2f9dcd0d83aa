/*
 * Receives the game's log lines as the host, through game_host_log, and keeps them in
 * function-local statics that the LogCapture queries read. Each line goes first to a
 * FailureReasons keeper, then to the last-line copy and the captured list, both of which allocate;
 * clear empties all three.
 */
#include "LogCapture.h"

#include <player/FailureReasons.h>

#include <algorithm>
#include <memory>

namespace {

std::vector<std::string>& captured() {
  static std::vector<std::string> lines;
  return lines;
}

std::string& lastLine() {
  static std::string line;
  return line;
}

// Held by pointer so clear can swap in a fresh keeper.
std::unique_ptr<player::FailureReasons>& failureReasons() {
  static std::unique_ptr<player::FailureReasons> reasons(new player::FailureReasons);
  return reasons;
}

}  // namespace

extern "C" void game_host_log(const char* line) {
  // Noted first, so a failure line is kept even when the string copies below throw std::bad_alloc.
  failureReasons()->note(line);
  lastLine() = line;
  std::string text = line;
  // "INFO: x\n" is stored as "INFO: x", while lastLine keeps the line feed.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  captured().push_back(text);
}

namespace shelltest {

void LogCapture::clear() {
  captured().clear();
  lastLine().clear();
  failureReasons().reset(new player::FailureReasons);
}

std::vector<std::string> LogCapture::lines() { return captured(); }

bool LogCapture::has(const std::string& text) {
  return std::find(captured().begin(), captured().end(), text) != captured().end();
}

std::string LogCapture::last() { return lastLine(); }

std::vector<std::string> LogCapture::reasons() { return failureReasons()->lines(); }

}  // namespace shelltest
