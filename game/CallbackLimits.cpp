/*
 * Reads the per-callback time setting from a data-tree file, falling back to DEFAULT_SECONDS with
 * a logged warning, and widens the interpreter's memory limit before teardown. readSeconds parses
 * at most 63 bytes as one decimal number. makeTeardownRoom runs a full collection under run's time
 * budget, then raises the limit to what survives plus TEARDOWN_ROOM, and rethrows a collection
 * failure only after that.
 */
#include <CallbackLimits.h>
#include <framework/Log.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lua/LuaState.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <exception>

const char* const CallbackLimits::SECONDS_SETTING = "script.seconds";

double CallbackLimits::readSeconds(const lang::String& path) {
  char text[64];
  int length = -1;
  lang::String failure;
  try {
    io::FileInputStream in(path);
    int available = in.available();
    // A file of 64 bytes or more, or one whose size is not known, leaves length at -1. It then
    // gets no read and falls to the range warning below. The check keeps one byte of text free for
    // the terminator.
    if (available >= 0 && available < int(sizeof(text))) length = in.read(text, available);
  } catch (const io::IOException& e) {
    // No setting: the default. One that is there but does not open or read is worth a warning.
    if (e.systemError() == ENOENT) return DEFAULT_SECONDS;
    failure = e.getMessage().format();
  } catch (const lang::Exception& e) {
    failure = e.getMessage().format();
  }
  if (!failure.isEmpty()) {
    framework::Log::printf("WARN: The setting %s (%s) did not read (%s); a script callback may run %g seconds\n",
                           SECONDS_SETTING, path.c_str(), failure.c_str(), DEFAULT_SECONDS);
    return DEFAULT_SECONDS;
  }
  double seconds = 0;
  if (length > 0) {
    text[length] = 0;
    char* end = text;
    seconds = strtod(text, &end);
    while (isspace(static_cast<unsigned char>(*end))) ++end;
    // strtod must use up the whole text apart from white space. "5 s" or an empty file leaves
    // seconds at 0, which the range check below turns into the default.
    if (end == text || *end != 0) seconds = 0;
  }
  // NaN fails both comparisons, so a file holding "nan" also gets the default; "3600" passes and
  // "3600.5" does not.
  if (seconds > 0 && seconds <= MAX_SECONDS) return seconds;
  framework::Log::printf(
      "WARN: The setting %s (%s) is not a number of seconds above 0 and at most %g; a script "
      "callback may run %g seconds\n",
      SECONDS_SETTING, path.c_str(), MAX_SECONDS, DEFAULT_SECONDS);
  return DEFAULT_SECONDS;
}

void CallbackLimits::makeTeardownRoom(lua::LuaState* state, double seconds) {
  // A limit of 0 leaves nothing to widen, so no collection runs at all.
  if (state->memoryLimit() == 0) return;
  std::exception_ptr failure;
  try {
    run(state, seconds, "collection at teardown", [state] { state->collectGarbage(); });
  } catch (...) {
    // A finalizer failed, or was stopped: what the collection freed before is free all the same.
    failure = std::current_exception();
  }
  // Measured after the collection, so the room sits above what survives it; the limit is only ever
  // raised, e.g. 200 MB used under 256 MB becomes a limit of 264 MB.
  size_t wanted = state->memoryUsed() + TEARDOWN_ROOM;
  if (wanted > state->memoryLimit()) state->setMemoryLimit(wanted);
  if (failure) std::rethrow_exception(failure);
}
