#include "LogCapture.h"

#include <algorithm>

namespace {

std::vector<std::string>& captured() {
  static std::vector<std::string> lines;
  return lines;
}

}  // namespace

extern "C" void game_host_log(const char* line) {
  std::string text = line;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  captured().push_back(text);
}

namespace shelltest {

void LogCapture::clear() { captured().clear(); }

std::vector<std::string> LogCapture::lines() { return captured(); }

bool LogCapture::has(const std::string& text) {
  return std::find(captured().begin(), captured().end(), text) != captured().end();
}

}  // namespace shelltest
