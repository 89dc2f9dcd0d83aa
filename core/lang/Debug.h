#pragma once

namespace lang {

/// The engine's diagnostic trace. Callers start the format with the level ("INFO: ", "WARN: ", "ERROR: ",
/// "FATAL: "). Silent unless the library is compiled with GAME_DEBUG_TRACE defined, in which case it writes
/// to standard error.
class Debug {
 public:
  static void printf(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 1, 2)))
#endif
      ;
  /// The last two components of a path ("b/c" of "/x/a/b/c"); a path without '/' is returned unchanged.
  static const char* stripSourceFilename(const char* path);
};

}  // namespace lang
