#pragma once

// The shell's log: start-up, input, main-loop and teardown lines, which the game may use as well.

extern "C" {
/// Offered by the host program when it wants the game's log lines: called with each finished line (a
/// NUL-terminated text that ends with its line feed), on the thread that logs. The game library only
/// refers to it; when the host does not define it, lines go nowhere but the engine's trace. The game player
/// defines it and shows or writes the lines as its options say.
void game_host_log(const char* line) __attribute__((weak));
}

namespace framework {

/// Writes log lines. A line carries its level in its text ("INFO: ", "WARN: ", "ERROR: ", "FATAL: ") and
/// ends with a line feed, as the caller writes it. Each line goes to the engine's trace (lang::Debug::printf,
/// silent in release builds) and to the host's game_host_log when the host offers one. Lines never hold
/// keys or other secrets: callers log names, paths, codes and states only.
class Log {
 public:
  /// Formats one line as printf does and hands it on. Never throws; a line that cannot be formatted is
  /// dropped.
  static void printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

}  // namespace framework
