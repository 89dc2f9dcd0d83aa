#include <framework/Log.h>
#include <lang/Debug.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace framework {

void Log::printf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  int length = vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) return;

  const char* line = small;
  std::vector<char> large;
  if (size_t(length) >= sizeof small) {
    try {
      large.resize(size_t(length) + 1);
    } catch (...) {
      return;
    }
    va_start(args, format);
    vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    line = large.data();
  }
  lang::Debug::printf("%s", line);
  if (game_host_log) game_host_log(line);
}

}  // namespace framework
