// A log line through framework::Log::printf, which formats into a fixed buffer on the stack and cuts what does
// not fit, beside the path every line took before (a 512-byte buffer on the stack, and a line that did not fit
// formatted again into a heap block of its length), for a short line, a long one (a script error with its
// traceback) and one longer than the buffer. The host takes each line and only looks at its length, so the
// figures are the log's own. Reports nanoseconds per line and heap allocations per line (none for the log).
#include <benchmark/benchmark.h>
#include <framework/Log.h>
#include <lang/Debug.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"

namespace {

size_t g_received = 0;

// The former path, as the reference.
void formerPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void formerPrintf(const char* format, ...) {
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

/// The text of a line of the given length in bytes, its "ERROR: " and line feed included.
std::string message(size_t bytes) {
  std::string text;
  while (text.size() + 8 < bytes) text += "stack traceback: [string \"level.lua\"]:42: in function 'update'\n";
  text.resize(bytes - 8);
  return text;
}

template <void (*PRINT)(const char*, ...)>
void logLines(benchmark::State& state) {
  const std::string text = message(size_t(state.range(0)));
  g_received = 0;
  const long before = benchsupport::allocations();
  for (auto _ : state) PRINT("ERROR: %s\n", text.c_str());
  state.counters["allocations/line"] = double(benchsupport::allocations() - before) / double(state.iterations());
  state.counters["bytes/line"] = double(g_received) / double(state.iterations());
}

void BM_LogLine(benchmark::State& state) { logLines<framework::Log::printf>(state); }
void BM_FormerLogLine(benchmark::State& state) { logLines<formerPrintf>(state); }

}  // namespace

extern "C" void game_host_log(const char* line) {
  size_t length = 0;
  while (line[length]) ++length;
  g_received += length;
}

BENCHMARK(BM_LogLine)->Arg(60)->Arg(1000)->Arg(8000);
BENCHMARK(BM_FormerLogLine)->Arg(60)->Arg(1000)->Arg(8000);

BENCHMARK_MAIN();
