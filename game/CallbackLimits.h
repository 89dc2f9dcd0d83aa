#pragma once

// The bounds under which the game runs its scripts' code: each callback the engine starts (the game logic's
// text, `updateValues`, `createStartUpAssets`, `update` with all that a frame runs, `gameResumed`,
// `gamePaused`, `setControlsPresent`, `softQuit`, `calculatePlaytime`, and the finalizers that the teardown's
// collection runs) may run a time, a setting of the data tree, and the game's interpreter may hold at most
// MEMORY_BYTES. Code past a bound fails with a script error that names the callback, which ends the run as any
// script error does; the teardown still gets room to save.

#include <lang/Format.h>
#include <lang/String.h>
#include <lang/throwError.h>
#include <lua/LuaBudget.h>
#include <lua/LuaException.h>

#include <cstddef>

namespace lua {
class LuaState;
}

class CallbackLimits {
 public:
  /// The time setting: a file of the data tree holding the seconds one callback may run, a decimal number
  /// above 0 and at most MAX_SECONDS (white space around it ignored).
  static const char* const SECONDS_SETTING;
  /// Seconds a callback may run when the data tree does not set them: far more than any frame or start-up
  /// step of a working game takes, and short enough that a hung game ends with its saves.
  static constexpr double DEFAULT_SECONDS = 10;
  static constexpr double MAX_SECONDS = 3600;
  /// The most bytes the game's interpreter may hold: many times what the game's tables and levels take, and
  /// within what a TV can give before the system kills the process.
  static constexpr size_t MEMORY_BYTES = size_t(256) << 20;
  /// Room above what the interpreter holds that the teardown gets for `calculatePlaytime` and the save
  /// (writing a table reads its text back within 32 MB).
  static constexpr size_t TEARDOWN_ROOM = size_t(64) << 20;

  /// The seconds of the setting file at path; DEFAULT_SECONDS when there is none. A file that holds anything
  /// else, or is there but does not open or read (a named pipe, a directory, an error of the system), is
  /// logged and the default used.
  static double readSeconds(const lang::String& path);

  /// Runs body, which runs the script code of the callback, within the seconds, and then, within them too, the
  /// finalizers that the collector found due (LuaState::runFinalizers), so that a callback ends with none of
  /// them waiting. When the code meets a bound (the time, or the interpreter's memory limit), the LuaException
  /// that leaves is thrown on as LuaException "The game logic's {callback} was stopped: {message}"; other
  /// errors pass on as they are.
  template <class Body>
  static void run(lua::LuaState* state, double seconds, const char* callback, Body body);

  /// Lets the interpreter hold TEARDOWN_ROOM more than it holds after a full collection (when it has a limit
  /// below that): a script that ran out of memory must not keep the game from saving. The collection runs the
  /// finalizers of what the scripts let go, script code that runs within the seconds as the callback
  /// "collection at teardown"; when one fails or is stopped, the room is made all the same and the failure
  /// thrown after.
  static void makeTeardownRoom(lua::LuaState* state, double seconds);
};

template <class Body>
void CallbackLimits::run(lua::LuaState* state, double seconds, const char* callback, Body body) {
  lua::LuaBudget budget(state, 0, 0, seconds);
  try {
    body();
    state->runFinalizers();
  } catch (const lua::LuaException& e) {
    if (!budget.exceeded()) throw;
    lang::throwError(
        lua::LuaException(lang::Format("The game logic's {0} was stopped: {1}", callback, e.getMessage().format())));
  }
}
