/*
 * Keeps the last KEPT failure lines of the log in a fixed ring under one mutex: note() filters and
 * stores, while print(), empty() and lines() read the ring oldest first.
 */
#include <player/FailureReasons.h>

#include <cstring>

namespace player {

namespace {

const char CUT[] = "...";

}  // namespace

bool FailureReasons::isReason(const char* line) {
  // Prefixes match only at the start of the line and are case-sensitive.
  for (const char* prefix :
       {"ERROR", "FATAL", "Caught runtime exception", "int thrown", "Unrecognized fatal exception"})
    if (strncmp(line, prefix, strlen(prefix)) == 0) return true;
  return false;
}

void FailureReasons::note(const char* line) {
  if (!isReason(line)) return;
  size_t length = strlen(line);
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
  std::lock_guard<std::mutex> lock(m_mutex);
  // With the ring full the oldest slot is given up, and the new line lands in that same slot.
  if (m_count == KEPT)
    m_first = (m_first + 1) % KEPT;
  else
    ++m_count;
  char* kept = m_lines[(m_first + m_count - 1) % KEPT];
  if (length <= LINE_BYTES) {
    memcpy(kept, line, length);
    kept[length] = 0;
  } else {
    // room is 4093: the cut line gets 4093 bytes, then "..." and its terminating zero (sizeof CUT
    // counts it), filling all LINE_BYTES + 1 bytes.
    const size_t room = LINE_BYTES - strlen(CUT);
    memcpy(kept, line, room);
    memcpy(kept + room, CUT, sizeof CUT);
  }
}

void FailureReasons::print(FILE* out, const char* prefix) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (size_t i = 0; i < m_count; ++i) fprintf(out, "%s%s\n", prefix, m_lines[(m_first + i) % KEPT]);
}

bool FailureReasons::empty() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_count == 0;
}

std::vector<std::string> FailureReasons::lines() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::string> lines;
  for (size_t i = 0; i < m_count; ++i) lines.push_back(m_lines[(m_first + i) % KEPT]);
  return lines;
}

}  // namespace player
