/*
 * Prints the trace to standard error only when built with GAME_DEBUG_TRACE, trims source paths,
 * and throws the out-of-memory and internal-error exceptions, tracing internal errors first.
 */
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/OutOfMemoryException.h>
#include <lang/throwError.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lang {

void Debug::printf(const char* format, ...) {
#ifdef GAME_DEBUG_TRACE
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
#else
  (void)format;
#endif
}

const char* Debug::stripSourceFilename(const char* path) {
  const char* last = strrchr(path, '/');
  if (!last) return path;
  // Scans back from the last '/' to the one before it, so "/x/a/b/c" gives "b/c"; "a/b", with one
  // slash, comes back whole.
  for (const char* p = last; p > path;) {
    --p;
    if (*p == '/') return p + 1;
  }
  return path;
}

void throw_OutOfMemoryException() { throwError(OutOfMemoryException()); }

void internalError(const char* file, int line, const char* text) {
  Debug::printf("INTERNAL ERROR: %s(%d): %s\n", file, line, text);
  throwError(Exception(Format("Internal error at {0}({1}): {2}", file, line, text)));
}

}  // namespace lang
