#pragma once

#include <lua/LuaException.h>
#include <lua/LuaState.h>

#include <cstddef>

namespace lua {

/// A scope within which script code of one interpreter runs with bounds: at most a number of interpreter
/// instructions, at most a number of bytes by which the interpreter may grow, and at most a time. Past a
/// bound the running script code fails with a script error, which leaves the native call that started it as
/// LuaException: "Lua code ran past its budget of {0} instructions" or "Lua code ran past its time limit of
/// {0} seconds" with the call stack, or "Lua code needed more memory than its limit of {0} bytes". The
/// interpreter stays usable. The time is that of lang::SystemCalls' clock. Outside such a scope script code runs
/// without bounds.
///
/// Instructions are counted on the state's thread and on every thread that runs inside the scope, whoever
/// created it (a coroutine that script code resumes runs under the hook and on the count of the thread
/// resuming it, which goes on with the coroutine's count when it yields, returns or fails; a thread state
/// that native code calls or resumes is bound by LuaState::call and LuaState::resume), in steps of STEP. The
/// library functions that can work long inside one call count their work as instructions, all of it however
/// many steps it makes: each item that a pattern match tries and each character it scans, each comparison of
/// table.sort, each element that table.insert or table.remove moves, table.concat joins, table.maxn,
/// table.foreach or table.foreachi looks at, each empty slot that next (pairs), table.foreach or table.maxn
/// goes past, each repetition of string.rep, each piece between NUL bytes that a string comparison compares,
/// each part of a name that module makes tables for, every 64 bytes that a call copies, compares or scans (the
/// strings that upper, lower, rep, reverse, format, gsub and table.concat build, string.sub, concatenation,
/// string comparison, a plain find, a pattern's character class, the source of a chunk that loadstring, load,
/// loadfile, dofile or require compiles, a string that arithmetic, a numeric for, tonumber or a library
/// argument converts to a number, what print and io.write write, what the C library scans of os.getenv's and
/// os.setlocale's name, io.open's mode, a number read from a file and require's search path), and the work of
/// a collection that a script asks for. Native code's own walks of tables (lua_next) count nothing. The time
/// is looked at every STEP instructions and by LuaState::compile between pieces of a chunk it reads from a
/// stream. Once a bound is passed, every further instruction of every thread fails (a coroutine's resumer,
/// the scope's own thread and a thread that native code resumes stop at their next one), so script code
/// cannot catch the error and carry on. Memory counts the whole interpreter. Scopes nest: the inner one never
/// allows more than what the outer one has left, and what the inner one spends counts for the outer one too.
class LuaBudget {
 public:
  /// Granularity of the instruction count.
  static constexpr long long STEP = 1000;

  /// Starts the bounds on the state's interpreter (its current thread); a bound of 0 is left off.
  LuaBudget(LuaState* state, long long instructions, size_t memoryBytes, double seconds = 0);
  /// Ends the bounds: the hook, count, limit and time that were in place before return; what was counted so far
  /// (the failures of allocations, which an outer scope's cause() sees, and the refusals, but those for this
  /// scope's own memory bound alone, which are no outer scope's) and the close's seconds stay.
  ~LuaBudget();

  /// Puts the bounds in force on the thread's interpreter, if any, on the thread: LuaState::resume calls it
  /// before it resumes a coroutine, which then runs within them whoever created it. Past a bound the thread
  /// stops at its first instruction.
  static void bindThread(lua_State* thread);
  /// The same for a thread that runs without the bounds (one made before the scope): LuaState::call calls it.
  /// A thread that runs with them is left as it is, so that native calls on the scope's thread run as one
  /// stretch of script code, whose time the hook looks at every STEP instructions.
  static void bindUnboundThread(lua_State* thread) {
    if (lua_gethook(thread) != checkBounds) bindThread(thread);
  }

  /// Bounds the finalizers that closing the thread's interpreter runs (lua_close, which goes on after each one's
  /// error) to the seconds from now, as a scope's time bounds script code: once they are up, the finalizer that
  /// runs stops and none of the others is called. LuaState's destructor calls it right before it closes the
  /// interpreter: nothing ends the bound, which goes with the interpreter.
  static void bindClose(lua_State* lua, double seconds);

  /// Instructions run inside the scope so far, in steps of STEP.
  long long instructionsUsed() const;
  /// Whether script code inside the scope met a bound: the instructions or the time are used up, or an
  /// allocation was refused for a memory limit (the scope's or one in force outside it: an outer scope's or the
  /// interpreter's own; an inner scope's bound is the inner scope's alone). A caller that catches the
  /// LuaException tells by this a script stopped by its bounds from one that failed by itself.
  bool exceeded() const;
  /// What stopped script code inside the scope, for a LuaException that left it, in this order: the
  /// instruction bound; the scope's own memory bound; memory that ran out below it (an allocation the system
  /// could not serve, or a tighter limit set outside the scope: the interpreter's own or an outer scope's);
  /// the time. CAUSE_SCRIPT when none of them: the code failed by itself.
  LuaException::Cause cause() const;

  LuaBudget(LuaBudget const&) = delete;
  LuaBudget& operator=(LuaBudget const&) = delete;

 private:
  lua_State* m_lua;
  LuaState::Accounting* m_accounting;
  // What the scope replaced.
  lua_Hook m_hook;
  int m_hookMask;
  int m_hookCount;
  LuaState::Accounting m_outer;
  // Instructions left, allocations refused and allocations failed when the scope started.
  long long m_startLeft;
  unsigned long long m_startRefusals;
  unsigned long long m_startFailures;
  // Whether the scope's own memory bound is the one in force.
  bool m_ownMemoryLimit;

  static void checkBounds(lua_State* lua, lua_Debug* ar);
  /// Puts the time bound of the seconds from now in force on the accounting, unless an earlier one is.
  static void startTime(LuaState::Accounting& accounting, double seconds);
  /// The instructions after which the hook first runs.
  static int firstCount(LuaState::Accounting const& accounting);
  /// Whether the instructions or the time are used up.
  static bool passed(LuaState::Accounting const& accounting);
};

}  // namespace lua
