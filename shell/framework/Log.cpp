#include <framework/Log.h>
#include <lang/Debug.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace framework {

namespace {

/// Whether the byte continues a UTF-8 character rather than starting one.
bool continuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xc0) == 0x80; }

/// Ends the first LINE_CAPACITY - 1 bytes of a longer line with CUT, where a character begins.
void cut(char* line) {
  const size_t room = Log::LINE_CAPACITY - 1 - strlen(Log::CUT);
  size_t end = room;
  while (end > 0 && continuesCharacter(line[end])) --end;
  memcpy(line + end, Log::CUT, strlen(Log::CUT) + 1);
}

}  // namespace

void Log::printf(const char* format, ...) noexcept {
  char line[LINE_CAPACITY];
  va_list args;
  va_start(args, format);
  const int length = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length < 0) return;
  if (size_t(length) >= sizeof line) cut(line);

  lang::Debug::printf("%s", line);
  if (!game_host_log) return;
  try {
    game_host_log(line);
  } catch (...) {
    // The host could not take the line (its own memory ran out, say); the game goes on without it.
  }
}

}  // namespace framework
