#pragma once

// The shell's log: start-up, input, main-loop and teardown lines, which the game may use as well.

#include <cstddef>

extern "C" {
/// Offered by the host program when it wants the game's log lines: called with each finished line (a
/// NUL-terminated text that ends with its line feed), on the thread that logs. The game library only
/// refers to it; when the host does not define it, lines go nowhere but the engine's trace. The game player
/// defines it and shows or writes the lines as its options say. The log goes on when it throws: such a line is
/// lost to the host, and the exception goes no further.
void game_host_log(const char* line) __attribute__((weak));
}

namespace framework {

/// Writes log lines. A line carries its level in its text ("INFO: ", "WARN: ", "ERROR: ", "FATAL: ") and
/// ends with a line feed, as the caller writes it. Each line goes to the engine's trace (lang::Debug::printf,
/// silent in release builds) and to the host's game_host_log when the host offers one. Lines never hold
/// keys or other secrets: callers log names, paths, codes and states only.
///
/// Logging never throws or allocates: a line is formatted into a buffer of LINE_CAPACITY bytes on the stack,
/// so that it is told when memory has run out and from destructors and handlers on the way out (the teardown
/// logs its steps, and the reason of a failed start is logged after it).
class Log {
 public:
  /// Bytes of the longest line, its line feed included (with the NUL that ends it, the buffer's size).
  static constexpr size_t LINE_CAPACITY = 4096;
  /// How a line that does not fit ends: it is cut at a character's boundary and ends with this instead.
  static constexpr const char* CUT = "...\n";

  /// Formats one line as printf does and hands it on; a longer line than LINE_CAPACITY is cut (CUT). A line
  /// that the C library cannot format is dropped: a bad multibyte text, or a field so wide that the C library
  /// wants memory of its own for it and gets none.
  static void printf(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
};

}  // namespace framework
