#pragma once

#include <lang/Object.h>
#include <lang/String.h>
#include <lang/Throwable.h>
#include <lua.h>
#include <lua/LuaFunctor.h>
#include <lua/LuaTable.h>

#include <chrono>
#include <cstddef>
#include <exception>

namespace io {
class InputStream;
}

namespace lua {

class LuaFunction;

/// One Lua 5.1 interpreter (the main state) or one coroutine thread of it, and the engine's face of the
/// interpreter's C API. Every script the engine runs is compiled and run through compile(); every call from
/// native code into a script goes through call().
///
/// Stack discipline: the stack and push operations move the stack as the API call they forward to does;
/// everything else leaves the stack at the height it found, also when an exception leaves.
///
/// Errors: every failure leaves as lua::LuaException. Script code always runs under a protected call, so an
/// error never unwinds interpreter frames unprotected and the interpreter stays usable after it. A C
/// function that the interpreter calls must not let a C++ exception run through the interpreter's frames:
/// it runs its body through guardNative(), which hands the exception to the native call that started the
/// script code, where it is thrown again unchanged.
class LuaState : public lang::Object {
 public:
  /// The interpreter's type codes.
  enum Type : int {
    /// An empty stack position.
    TYPE_NONE = -1,
    TYPE_NIL = 0,
    TYPE_BOOLEAN = 1,
    TYPE_LIGHTUSERDATA = 2,
    TYPE_NUMBER = 3,
    TYPE_STRING = 4,
    TYPE_TABLE = 5,
    TYPE_FUNCTION = 6,
    TYPE_USERDATA = 7,
    TYPE_THREAD = 8,
  };

  /// Creates the main state: a new interpreter with the base, package, table, io, os, string and math
  /// libraries (not the debug library) and the engine's global "error". Throws "Failed to initialized Lua
  /// interpreter" when the interpreter cannot be made.
  LuaState();
  /// Creates a thread state: a new coroutine thread of the parent interpreter, kept alive by a registry
  /// reference as long as this object lives.
  explicit LuaState(lua_State* parent);
  /// A main state closes the interpreter, which runs the finalizers of every userdata that has one (within the
  /// close's seconds, see setCloseSeconds); a thread state lets its thread go. Every table, object and function
  /// handle made on this state must be gone before.
  ~LuaState() override;

  /// A new thread state of this interpreter; the caller owns it.
  LuaState* newThread();

  /// The interpreter (main state) or the thread (thread state).
  lua_State* interpreter() const { return m_lua; }

  /// Bytes that the interpreter holds, all its threads together.
  size_t memoryUsed() const;
  /// The most bytes the interpreter may hold; 0 (how a state starts) for no limit. An allocation that would
  /// pass the limit fails: script code meets it as the interpreter's memory error, which leaves the native
  /// call that started the code as LuaException. LuaBudget sets a limit for a scope.
  size_t memoryLimit() const;
  void setMemoryLimit(size_t bytes);
  /// A full garbage collection, run protected. Inside a LuaBudget it counts its work as script code does, and
  /// past a bound it stops with the bound's LuaException. Inside one that counts instructions or time it runs the
  /// finalizers that are due (their error leaves as LuaException); elsewhere it runs none (see FinalizersWait).
  void collectGarbage();
  /// Runs the finalizers that the collector found due and that still wait, where collectGarbage() would run them
  /// (their error, or a bound met inside one, leaves as LuaException); nothing when none waits. The engine calls
  /// it at the end of each callback, within the callback's limits, so that a finalizer runs by the end of the
  /// callback after the one in which the collector found it due, however few steps the callbacks take.
  void runFinalizers();
  /// From now on no finalizer (the __gc of a userdata that newproxy made) runs until the interpreter closes,
  /// however the collector runs: what they would free stays until then. Native code that must run no script
  /// code but its own while it works on the interpreter holds them (the game's teardown, for its save).
  void holdFinalizers();
  /// The most seconds that the finalizers run by the interpreter's close may take together (from the start of
  /// the close); 0, how an interpreter starts, for no bound. Once they are up, the finalizer that runs stops
  /// and none of those still to run is called.
  void setCloseSeconds(double seconds);

  /// A finalizer is script code, and runs only where script code runs within limits: from a step of the
  /// collector that script code takes (an instruction that allocates, or a collection that a script or
  /// collectGarbage() asks for) or from runFinalizers(), inside a LuaBudget that counts instructions or time,
  /// never inside a hook, and not while the finalizers are held (holdFinalizers) or wait (a FinalizersWait
  /// lives). A step that native code's calls take (pushes, table handles, the engine's calls between callbacks)
  /// leaves them queued for the next step that may run them, or for runFinalizers(): nothing could stop one
  /// there, and an error raised there would unwind through native code. A finalizer's error or a bound met
  /// inside it leaves the script code whose step ran it, as any error of that code does. While the finalizers
  /// wait, the collector waits with them rather than start its cycles again, until a pause's worth of allocation
  /// makes it collect. No collector step runs while a finalizer runs.
  ///
  /// While one lives, no finalizer runs on the state's interpreter: native code that runs script code of its
  /// own (a text it reads) keeps one, so that no script's finalizer runs inside that code, under its limits
  /// and in its environment. Ending it allocates nothing.
  class FinalizersWait {
   public:
    explicit FinalizersWait(LuaState* state);
    ~FinalizersWait();

    FinalizersWait(FinalizersWait const&) = delete;
    FinalizersWait& operator=(FinalizersWait const&) = delete;

   private:
    lua_State* m_lua;
    int m_waited;
  };
  /// "Lua code ran past its time limit of {0} seconds" when the time of a LuaBudget on the thread's
  /// interpreter is up; empty otherwise. Native code that works long without running script instructions
  /// (the reader of a chunk being compiled) asks it between pieces of work.
  static lang::String deadlineText(lua_State* lua);
  /// Handle of the global table.
  LuaTable& globals() { return m_globals; }

  // Stack and state. Indices follow the interpreter's rules: negative ones count from the top.

  int top() const { return lua_gettop(m_lua); }
  void setTop(int index) { lua_settop(m_lua, index); }
  /// Removes n values from the top.
  void pop(int n) { lua_settop(m_lua, -n - 1); }
  /// Copies the value at the index to the top.
  void push(int index) { lua_pushvalue(m_lua, index); }
  void insert(int index) { lua_insert(m_lua, index); }
  void remove(int index) { lua_remove(m_lua, index); }
  void replace(int index) { lua_replace(m_lua, index); }
  /// The type of the value at the index; TYPE_NONE for an empty position.
  Type type(int index) const { return Type(lua_type(m_lua, index)); }
  int status() const { return lua_status(m_lua); }
  /// Yields the running coroutine with n results; a C function returns what this returns.
  int yield(int n) { return lua_yield(m_lua, n); }
  /// The pseudo-index of upvalue n (from 1) of the running C closure.
  static int upValueIndex(int n) { return lua_upvalueindex(n); }

  // Type tests; they never raise.

  bool isNil(int index) const { return lua_type(m_lua, index) == LUA_TNIL; }
  bool isBoolean(int index) const { return lua_type(m_lua, index) == LUA_TBOOLEAN; }
  bool isLightUserData(int index) const { return lua_type(m_lua, index) == LUA_TLIGHTUSERDATA; }
  bool isTable(int index) const { return lua_type(m_lua, index) == LUA_TTABLE; }
  bool isFunction(int index) const { return lua_type(m_lua, index) == LUA_TFUNCTION; }
  /// Full or light userdata.
  bool isUserData(int index) const { return lua_isuserdata(m_lua, index) != 0; }
  bool isCFunction(int index) const { return lua_iscfunction(m_lua, index) != 0; }
  /// Strings and numbers.
  bool isString(int index) const { return lua_isstring(m_lua, index) != 0; }
  /// Numbers and strings that convert to a number.
  bool isNumber(int index) const { return lua_isnumber(m_lua, index) != 0; }
  bool rawEqual(int index1, int index2) const { return lua_rawequal(m_lua, index1, index2) != 0; }
  /// Equality with the __eq metamethod; a metamethod runs under protection. False for an empty position.
  bool equal(int index1, int index2);
  /// Order with the __lt metamethod, under protection; values that cannot be ordered raise LuaException.
  bool lessThan(int index1, int index2);

  // Pushes.

  void pushNil() { lua_pushnil(m_lua); }
  void pushNumber(float value) { lua_pushnumber(m_lua, value); }
  void pushBoolean(bool value) { lua_pushboolean(m_lua, value ? 1 : 0); }
  /// A NUL-terminated text.
  void pushString(char const* text) { lua_pushstring(m_lua, text); }
  static void pushString(lua_State* lua, char const* text) { lua_pushstring(lua, text); }
  /// The string's bytes, NUL bytes included.
  void pushString(lang::String const& text) { pushString(m_lua, text); }
  static void pushString(lua_State* lua, lang::String const& text) {
    lua_pushlstring(lua, text.c_str(), size_t(text.length()));
  }
  void pushLightUserData(void* pointer) { lua_pushlightuserdata(m_lua, pointer); }
  /// A C closure whose n upvalues are the n values on top (which it pops).
  void pushCClosure(lua_CFunction function, int n) { lua_pushcclosure(m_lua, function, n); }
  void pushCFunction(lua_CFunction function) { lua_pushcclosure(m_lua, function, 0); }
  /// A new empty table.
  void newTable() { lua_createtable(m_lua, 0, 0); }
  /// The referenced table; nil for a null pointer or an empty handle.
  static void pushTable(lua_State* lua, LuaTable const* table);
  /// The referenced function; nil for a null pointer or an empty handle.
  static void pushFunction(lua_State* lua, LuaFunction const* function);

  /// A new registry reference to the value that ref names in the state's registry (the handles' copies);
  /// -1 for a null state or a negative ref.
  static int copyReference(LuaState* state, int ref);
  /// Frees a registry reference; nothing for a null state or a negative ref.
  static void releaseReference(LuaState* state, int ref);

  // Strict getters and table operations: each first checks the value's type with checkType(); no
  // conversion is accepted (a numeric string is not a number, a number is not a string).

  float toNumber(int index) { return toNumber(m_lua, index); }
  bool toBoolean(int index) { return toBoolean(m_lua, index); }
  /// The text belongs to the interpreter and stays valid while the value stays on the stack.
  char const* toString(int index) { return toString(m_lua, index); }
  /// The same on a thread: inline, as method dispatch reads every argument with them.
  static float toNumber(lua_State* lua, int index) {
    if (__builtin_expect(lua_type(lua, index) != LUA_TNUMBER, 0)) checkType(lua, index, TYPE_NUMBER);
    return lua_tonumber(lua, index);
  }
  static bool toBoolean(lua_State* lua, int index) {
    if (__builtin_expect(lua_type(lua, index) != LUA_TBOOLEAN, 0)) checkType(lua, index, TYPE_BOOLEAN);
    return lua_toboolean(lua, index) != 0;
  }
  static char const* toString(lua_State* lua, int index) {
    if (__builtin_expect(lua_type(lua, index) != LUA_TSTRING, 0)) checkType(lua, index, TYPE_STRING);
    return lua_tolstring(lua, index, nullptr);
  }
  /// Full userdata.
  void* toUserData(int index);
  void* toLightUserData(int index);
  /// A new handle with its own reference to the table.
  LuaTable toTable(int index);
  /// A new handle with its own reference to the function.
  LuaFunction toFunction(int index);
  void toValue(int index, LuaFunction& function);
  /// Pushes the environment of the function at the index.
  void getFEnv(int index);
  /// Makes the table on top (popped) the environment of the function at the index.
  void setFEnv(int index);
  /// Replaces the key on top with table[key]; metamethods apply and run under protection.
  void getTable(int index);
  /// Pops key and value (the value on top) and sets table[key] = value; metamethods apply and run under
  /// protection.
  void setTable(int index);
  void rawGet(int index);
  void rawSet(int index);
  void rawGetI(int index, int n);
  void rawSetI(int index, int n);
  /// Pops a key and pushes the next key and value; false (nothing pushed) after the last entry.
  bool next(int index);
  /// The C function at the index; throws "Excepted type C-function ..." for any other value.
  lua_CFunction toCFunction(int index);

  // Calling.

  /// Calls the function below the nargs arguments on top and leaves nresults results (LUA_MULTRET: all)
  /// in their place. Runs under a protected call: a script error leaves as LuaException with the message
  /// and the call-stack text, a native exception raised inside the script code leaves unchanged; either way
  /// the function and its arguments are gone and the interpreter stays usable. Inside a LuaBudget the
  /// function runs within its bounds, also on a thread state made before it.
  void call(int nargs, int nresults);
  /// Resumes this thread with the nargs arguments on top; 0 when the coroutine finished, 1 (LUA_YIELD)
  /// when it yielded. An error in the coroutine raises LuaException with its message and call stack.
  /// Inside a LuaBudget the coroutine runs within its bounds, whoever created it.
  /// The main state's thread is the one every script runs on and must never stay suspended: there the
  /// function runs as call(nargs, LUA_MULTRET) does, a yield raises LuaException, and 0 is returned.
  int resume(int nargs);

  /// Compiles size bytes of the stream (callers pass available()) as a chunk named name, exactly as
  /// given, and runs it; with env the chunk reads and writes its globals in that table. Throws "Error
  /// while compiling Lua: {0}" when the chunk does not compile (nothing runs), a stream's exception
  /// unchanged, and the errors of call().
  void compile(io::InputStream* in, int size, lang::String const& name, LuaTable* env);
  /// The same with size bytes at data.
  void compile(char const* data, int size, lang::String const& name, LuaTable* env);

  // Errors.

  /// "NIL", "BOOLEAN", ..., "THREAD"; "INVALID" for TYPE_NONE and any other value.
  static char const* toString(Type type);
  /// Throws "Excepted type {0} at stack position {1} but found {2}{3}" with the call-stack text when the
  /// value at the index is not of the expected type.
  void checkType(int index, Type expected) { checkType(m_lua, index, expected); }
  static void checkType(lua_State* lua, int index, Type expected);
  /// Throws "Incorrect table type at stack position {0} {1}" with the call-stack text.
  [[noreturn]] void incorrectType(int index);
  /// The native object of a bound table at the index (its integer key 0, a light userdata).
  static void* getThisPtr(lua_State* lua, int index);

  // Method dispatch (see LuaObject and LuaDispatchScope).

  /// For the C closure that is running: the state mapped to the calling interpreter in the registry (null
  /// when there is none: a coroutine that a script created) and the closure's three upvalues. The last
  /// mapping found is remembered, so that the calls that follow from the same thread skip the registry.
  static void getDispatchData(lua_State* lua, LuaState** state, LuaFunctor* functor);
  /// The running C closure's three upvalues as a functor, in one call (the interpreter's API would take
  /// three); an upvalue that is not a light userdata reads as null, as the API's lua_touserdata gives it.
  static void getFunctor(lua_State* lua, LuaFunctor* functor);

  /// Throws LuaException with the text of the value on top of the stack followed by the call-stack text
  /// (levels 1 to 10). It is the interpreter's panic function, which runs only when an error is raised
  /// outside any protected call.
  static int handleError(lua_State* lua);
  /// Appends the call-stack text of levels 1 to 10 to the NUL-terminated text in the buffer, within size
  /// bytes: "\nCall stack:\n", a "source(line)\n" per frame and "(end)\n", or " (call stack not
  /// available)" when there is no frame.
  static void appendStackTrace(char* buffer, int size, lua_State* lua) { appendStackTrace(buffer, size, lua, 1); }
  /// The same from the given level on.
  static void appendStackTrace(char* buffer, int size, lua_State* lua, int firstLevel);

  /// Runs body() for a C function that the interpreter called and returns its result count. A
  /// lang::Throwable or std::exception leaving the body becomes a script error (whose value is the
  /// exception's message), and the native call that started the script code throws the same exception
  /// object again. The interpreter's own errors pass through untouched.
  template <class Body>
  static int guardNative(lua_State* lua, Body body);
  /// Raises the exception as a script error as guardNative() does; does not return.
  static int raiseNative(lua_State* lua, std::exception_ptr exception);

  LuaState(LuaState const&) = delete;
  LuaState& operator=(LuaState const&) = delete;

 private:
  friend class LuaDispatchScope;
  friend class LuaBudget;

  /// What the interpreter's allocator and the instruction count of a LuaBudget keep, one per interpreter
  /// (the main state owns it; its threads share it).
  struct Accounting {
    /// Bytes allocated now.
    size_t used = 0;
    /// Most bytes allowed; 0 for no limit.
    size_t limit = 0;
    /// The limit as the error message gives it (the growth a LuaBudget allows, or the absolute limit).
    size_t reportedLimit = 0;
    /// Whether an allocation was refused for the limit since the flag was last cleared.
    bool refused = false;
    /// Allocations refused for the limit so far.
    unsigned long long refusals = 0;
    /// The most bytes that an allocation refused for the limit would have made the interpreter hold, since the
    /// innermost LuaBudget of a memory bound of its own began (0 for none): a scope's end tells by it whether a
    /// refusal inside was one for the limit outside too.
    size_t refusedDemand = 0;
    /// Allocations that the system could not serve so far (below any limit).
    unsigned long long failures = 0;
    /// Instructions that the running budget still allows; meaningful while counting is true.
    long long instructionsLeft = 0;
    /// The running budget's instructions, for the error message.
    long long instructionBudget = 0;
    bool counting = false;
    /// When script code must have finished (steady clock), while timed is true.
    std::chrono::steady_clock::time_point deadline;
    /// The running budget's time in seconds, for the error message.
    double seconds = 0;
    bool timed = false;
    /// The thread that the running budget started on: past a bound it stops at its next instruction, whichever
    /// thread met the bound.
    lua_State* thread = nullptr;
    /// The seconds that the finalizers of the interpreter's close may take; 0 for no bound.
    double closeSeconds = 0;
    /// Whether the interpreter is closing: past the time bound no finalizer is called any more.
    bool closing = false;
  };

  lua_State* m_lua;
  LuaTable m_globals;
  int m_threadRef;
  /// The main state's accounting; null in a thread state.
  Accounting* m_accounting;

  /// The interpreter's allocator: counts every byte and refuses growth past the limit; the memory comes from
  /// lang::SystemCalls.
  static void* allocate(void* accounting, void* block, size_t oldSize, size_t newSize);
  /// The accounting of the interpreter that the thread belongs to; null when its allocator is not ours.
  static Accounting* accounting(lua_State* lua);
  /// The message of a memory error: the limit when the accounting refused an allocation, else the
  /// interpreter's own text.
  static lang::String memoryErrorText(lua_State* lua, char const* message);
  /// No finalizer of the thread's interpreter is called any more, its close's neither.
  static void dropFinalizers(lua_State* lua);

  /// The registry mapping that getDispatchData() found last: a copy of the registry entry, forgotten when
  /// any state is destroyed. The interpreter runs on the host's thread only, so one copy serves.
  struct Mapping {
    lua_State* lua;
    LuaState* state;
  };
  static Mapping sm_lastMapping;

  /// The state mapped to the thread in the registry, or null; remembers it in sm_lastMapping.
  /// The value of a registry reference; nil for a negative one.
  static void pushReference(lua_State* lua, int ref);
  static LuaState* mappedState(lua_State* lua);
  /// The main state of the interpreter that the thread belongs to; null when it was not made by LuaState().
  static LuaState* mainState(lua_State* lua);
  bool isMainThread() const;

  static int scriptError(lua_State* lua);
  static int messageHandler(lua_State* lua);
  [[noreturn]] static void raiseCallError(lua_State* lua, int status);
  void runProtected(lua_CFunction operation, int nargs, int nresults);
  bool compare(lua_CFunction operation, int index1, int index2);
  void runChunk(lua_Reader reader, void* data, lang::String const& name, LuaTable* env,
                std::exception_ptr const& readFailure);
  void registerThread();
};

inline void LuaState::getDispatchData(lua_State* lua, LuaState** state, LuaFunctor* functor) {
  *state = lua == sm_lastMapping.lua ? sm_lastMapping.state : mappedState(lua);
  getFunctor(lua, functor);
}

template <class Body>
int LuaState::guardNative(lua_State* lua, Body body) {
  std::exception_ptr caught;
  try {
    return body();
  } catch (lang::Throwable const&) {
    caught = std::current_exception();
  } catch (std::exception const&) {
    caught = std::current_exception();
  }
  return raiseNative(lua, caught);
}

}  // namespace lua
