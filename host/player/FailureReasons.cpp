#include <player/FailureReasons.h>

#include <cstring>

namespace player {

namespace {

bool startsWith(const std::string& line, const char* prefix) { return line.compare(0, strlen(prefix), prefix) == 0; }

}  // namespace

bool FailureReasons::isReason(const std::string& line) {
  for (const char* prefix :
       {"ERROR", "FATAL", "Caught runtime exception", "int thrown", "Unrecognized fatal exception"})
    if (startsWith(line, prefix)) return true;
  return false;
}

void FailureReasons::note(const char* line) {
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!isReason(text)) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.push_back(std::move(text));
  if (m_lines.size() > KEPT) m_lines.pop_front();
}

std::vector<std::string> FailureReasons::lines() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return std::vector<std::string>(m_lines.begin(), m_lines.end());
}

}  // namespace player
