// Script errors: every message of the bridge with its call-stack text, native exceptions passing through
// script code, and an interpreter that stays usable with its stack height kept.
#include <scripting/LuaStateTesting.h>

#include <io/IOException.h>
#include <lang/throwError.h>
#include <lua/LuaObject.h>
#include <lua/LuaStackRestore.h>

#include <string>

using lua::LuaException;
using lua::LuaState;
using lua::LuaTable;
using luatest::global;
using luatest::luaError;
using luatest::run;

namespace {

// C functions as the method dispatchers write them: the body runs under guardNative.
int needsNumber(lua_State* L) {
  return LuaState::guardNative(L, [L] {
    LuaState::checkType(L, 1, LuaState::TYPE_NUMBER);
    lua_pushnumber(L, lua_tonumber(L, 1) * 2);
    return 1;
  });
}

int failsWithIO(lua_State* L) {
  return LuaState::guardNative(L, []() -> int { lang::throwError(io::IOException(lang::Format("Disk {0} gone", 7))); });
}

// Calls the global "inner" back from native code, as the game's bound methods may do.
int callsInner(lua_State* L) {
  return LuaState::guardNative(L, [L] {
    LuaState* state = static_cast<LuaState*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua::LuaStackRestore restore(L);
    state->globals().pushMember("inner");
    state->call(0, 0);
    return 0;
  });
}

// Calls the global "raise" without protection under a stack guard of its own, as native code may: a script
// error leaves through the guard from the frames of the function that raised it.
int raisesThroughAGuard(lua_State* L) {
  return LuaState::guardNative(L, [L] {
    lua::LuaStackRestore restore(L);
    lua_getglobal(L, "raise");
    lua_call(L, 0, 0);
    return 0;
  });
}

struct Fixture : ::testing::Test {
  LuaState state;
  Fixture() {
    lua_register(state.interpreter(), "raisesThroughAGuard", raisesThroughAGuard);
    lua_register(state.interpreter(), "needsNumber", needsNumber);
    lua_register(state.interpreter(), "failsWithIO", failsWithIO);
    lua_pushlightuserdata(state.interpreter(), &state);
    lua_pushcclosure(state.interpreter(), callsInner, 1);
    lua_setglobal(state.interpreter(), "callsInner");
  }
  std::string errorOf(std::string const& chunk) {
    return luaError([&] { run(state, chunk); });
  }
};

using ScriptErrors = Fixture;

TEST_F(ScriptErrors, ErrorCallCarriesTheCallStackFromTheCaller) {
  EXPECT_EQ(errorOf("function f()\n"
                    "  error('boom')\n"
                    "end\n"
                    "f()\n"),
            "boom\nCall stack:\ntest.lua(2)\ntest.lua(4)\n(end)\n");
}

TEST_F(ScriptErrors, RuntimeErrorCarriesTheInterpretersMessageAndTheCallStack) {
  EXPECT_EQ(errorOf("function g()\n"
                    "  return nil + 1\n"
                    "end\n"
                    "g()\n"),
            "[string \"test.lua\"]:2: attempt to perform arithmetic on a nil value\n"
            "Call stack:\ntest.lua(2)\ntest.lua(4)\n(end)\n");
}

TEST_F(ScriptErrors, ErrorValuesWithoutTextAndLevels) {
  struct {
    char const* chunk;
    char const* message;
  } const cases[] = {
      {"error({})", "(error object is a table value)"},
      {"error()", "(error object is a nil value)"},
      {"error(42)", "42"},
      {"error('at level two', 2)", "at level two"},     // no position prefix, the level is not the message
      {"error('{0} and \\\\ {1}')", "{0} and \\ {1}"},  // braces and backslashes are not pattern syntax
  };
  for (auto const& c : cases) {
    EXPECT_EQ(errorOf(c.chunk), std::string(c.message) + "\nCall stack:\ntest.lua(1)\n(end)\n") << c.chunk;
  }
}

TEST_F(ScriptErrors, DeepCallStackShowsTenFrames) {
  std::string message = errorOf(
      "function down(n)\n"
      "  if n == 0 then error('bottom') end\n"
      "  down(n - 1)\n"
      "end\n"
      "down(15)\n");
  std::string expected = "bottom\nCall stack:\ntest.lua(2)\n";
  for (int i = 0; i < 9; ++i) expected += "test.lua(3)\n";
  EXPECT_EQ(message, expected + "(end)\n");
}

TEST_F(ScriptErrors, LongTextsAreCutToTheBuffer) {
  std::string message = errorOf("error(string.rep('x', 2500))");
  EXPECT_EQ(message, std::string(1999, 'x'));
  message = errorOf("error(string.rep('x', 1990))");
  EXPECT_EQ(message, std::string(1990, 'x') + "\nCall sta");
}

TEST_F(ScriptErrors, ArgumentCheckInANativeFunctionArrivesWithTheScriptsCallStack) {
  EXPECT_EQ(errorOf("function h()\n"
                    "  return needsNumber(nil)\n"
                    "end\n"
                    "h()\n"),
            "Excepted type NUMBER at stack position 1 but found NIL\nCall stack:\ntest.lua(2)\ntest.lua(4)\n(end)\n");
  EXPECT_EQ(errorOf("needsNumber()"),
            "Excepted type NUMBER at stack position 1 but found INVALID\nCall stack:\ntest.lua(1)\n(end)\n");
  run(state, "doubled = needsNumber(21)");
  EXPECT_EQ(global(state, "doubled"), "42");
}

TEST_F(ScriptErrors, NativeExceptionPassesThroughScriptCodeUnchanged) {
  char const* chunks[] = {
      "function f() failsWithIO() end\nf()\n",
      // coroutine.wrap puts a position in front of the error text it passes on
      "coroutine.wrap(function() failsWithIO() end)()\n",
  };
  for (char const* chunk : chunks) {
    try {
      run(state, chunk);
      ADD_FAILURE() << "no exception from " << chunk;
    } catch (io::IOException const& e) {
      EXPECT_EQ(luatest::text(e), "Disk 7 gone");
    }
  }
}

TEST_F(ScriptErrors, ScriptsCatchNativeExceptionsWithPcall) {
  run(state,
      "ok, message = pcall(needsNumber, 'text')\n"
      "ioOk, ioMessage = pcall(failsWithIO)\n"
      "afterwards = 'still running'\n");
  EXPECT_EQ(global(state, "ok"), "false");
  std::string const check = "Excepted type NUMBER at stack position 1 but found STRING\nCall stack:\n";
  EXPECT_EQ(global(state, "message").substr(0, check.size()), check);
  EXPECT_EQ(global(state, "ioMessage"), "Disk 7 gone");
  EXPECT_EQ(global(state, "afterwards"), "still running");
  // A caught native exception does not come back with a later, unrelated error.
  EXPECT_EQ(errorOf("pcall(failsWithIO)\nerror('Disk 7 gone')\n"), "Disk 7 gone\nCall stack:\ntest.lua(2)\n(end)\n");
}

TEST_F(ScriptErrors, ErrorOfANestedCallLeavesTheOuterCall) {
  // The inner call's stack runs on through the native function into the outer script.
  run(state, "function inner()\n  error('deep')\nend\n", "inner.lua");
  EXPECT_EQ(errorOf("callsInner()"), "deep\nCall stack:\ninner.lua(2)\n=[C](-1)\ntest.lua(1)\n(end)\n");
}

TEST_F(ScriptErrors, CoroutineErrorFromResume) {
  run(state,
      "function gen()\n"
      "  coroutine.yield(1)\n"
      "  error('late')\n"
      "end\n");
  std::unique_ptr<LuaState> thread(state.newThread());
  thread->globals().pushMember("gen");
  EXPECT_EQ(thread->resume(0), LUA_YIELD);
  thread->pop(1);
  EXPECT_EQ(luaError([&] { thread->resume(0); }), "late\nCall stack:\ntest.lua(3)\n(end)\n");
}

TEST_F(ScriptErrors, StackHeightIsKeptWhenErrorsLeave) {
  run(state, "function fails(a, b) error('no') end");
  lua::LuaStackRestore restore(&state);
  state.pushNumber(1);
  state.pushString("below");
  int top = state.top();

  state.globals().pushMember("fails");
  state.pushNumber(2);
  state.pushNumber(3);
  luaError([&] { state.call(2, 1); });
  EXPECT_EQ(state.top(), top);  // the function and its arguments are gone, the values below stay
  EXPECT_STREQ(state.toString(-1), "below");

  luaError([&] { run(state, "syntax error here"); });
  EXPECT_EQ(state.top(), top);
  luaError([&] { run(state, "needsNumber('x')"); });
  EXPECT_EQ(state.top(), top);
  luaError([&] { state.globals().getTable("absent"); });
  EXPECT_EQ(state.top(), top);
  EXPECT_THROW(run(state, "failsWithIO()"), io::IOException);
  EXPECT_EQ(state.top(), top);
}

// A stack guard leaves the stack alone while a script error passes: until the protected call that catches the
// error puts the frames back, a height would count from the frame of the function that raised it, deeper than
// the guard's, which lost the error's message, or wrote past the stack's end when the native function held
// many values.
TEST_F(ScriptErrors, AScriptErrorPassesTheStackGuardsOfNativeCodeUntouched) {
  run(state, "function raise() error('boom') end");
  for (int values : {0, 10, 40, 250}) {
    SCOPED_TRACE(values);
    std::string const message = errorOf("local t = {} for i = 1, " + std::to_string(values) +
                                        " do t[i] = i end raisesThroughAGuard(unpack(t))");
    EXPECT_EQ(message.rfind("boom\nCall stack:\n", 0), 0u) << message;
    EXPECT_EQ(lua_gettop(state.interpreter()), 0);
  }
  run(state, "ok = 1");
  EXPECT_EQ(global(state, "ok"), "1");
}

TEST_F(ScriptErrors, InterpreterStaysUsableAfterManyErrors) {
  // More failed calls than the interpreter allows nested C calls (200): any bookkeeping left behind by a
  // failed call would add up and break the calls after them.
  run(state, "function fails() error('again') end\nfunction checked() needsNumber(false) end\n");
  for (int i = 0; i < 300; ++i) {
    luaError([&] {
      state.globals().pushMember("fails");
      state.call(0, 0);
    });
    luaError([&] {
      state.globals().pushMember("checked");
      state.call(0, 0);
    });
    EXPECT_THROW(run(state, "failsWithIO()"), io::IOException);
  }
  EXPECT_EQ(state.status(), 0);
  EXPECT_EQ(state.top(), 0);
  run(state, "function deep(n) if n == 0 then return 0 end return 1 + deep(n - 1) end\nresult = deep(150)\n");
  EXPECT_EQ(global(state, "result"), "150");
  run(state, "co = coroutine.wrap(function() coroutine.yield(5) end)\nyielded = co()\n");
  EXPECT_EQ(global(state, "yielded"), "5");
}

TEST_F(ScriptErrors, CallingSomethingThatIsNotAFunction) {
  lua::LuaObject object(&state);
  EXPECT_EQ(luaError([&] { object.call("missing"); }), "attempt to call a nil value (call stack not available)");
}

TEST_F(ScriptErrors, BridgeMessages) {
  lua::LuaStackRestore restore(&state);
  LuaTable table(&state);
  table.setNumber("number", 1);
  LuaState::pushTable(state.interpreter(), &table);  // 1
  state.pushNumber(5);                               // 2
  lua::LuaObject object(&state);
  LuaState::pushTable(state.interpreter(), &object);  // 3

  EXPECT_EQ(luaError([&] { run(state, "x = = 1", "broken.lua"); }),
            "Error while compiling Lua: [string \"broken.lua\"]:1: unexpected symbol near '='");
  EXPECT_EQ(luaError([&] { state.toCFunction(2); }), "Excepted type C-function at stack position 2 but found NUMBER");
  EXPECT_EQ(luaError([&] { state.incorrectType(2); }),
            "Incorrect table type at stack position 2  (call stack not available)");
  EXPECT_EQ(luaError([&] { LuaState::getThisPtr(state.interpreter(), 2); }),
            "Failed to get this pointer because value at stack index 2 is NUMBER  (call stack not available)");
  EXPECT_EQ(luaError([&] { LuaState::getThisPtr(state.interpreter(), 1); }),
            "Failed to get this pointer because table at stack index 1 has no user data zero element  (call stack not "
            "available)");
  EXPECT_EQ(LuaState::getThisPtr(state.interpreter(), 3), static_cast<void*>(&object));
  EXPECT_EQ(luaError([&] { table.getTable("number"); }),
            "Tried to get value number from table, but type was NUMBER instead of TABLE");
  EXPECT_EQ(luaError([&] { table.getTable(7); }), "Tried to get value 7 from table, but type was NIL instead of TABLE");
  EXPECT_EQ(state.top(), 3);
}

// Native code calls C functions of the interpreter the same way: the check raised in them carries the call
// stack of the script that called them.
int checksTable(lua_State* L) {
  return LuaState::guardNative(L, [L] {
    lua_State* lua = L;
    LuaState::checkType(lua, 1, LuaState::TYPE_TABLE);
    return 0;
  });
}

TEST_F(ScriptErrors, CheckTypeMessageListsTheCallingScriptFirst) {
  lua_register(state.interpreter(), "checksTable", checksTable);
  EXPECT_EQ(errorOf("local function caller()\n"
                    "  checksTable(1)\n"
                    "end\n"
                    "caller()\n"),
            "Excepted type TABLE at stack position 1 but found NUMBER\nCall stack:\ntest.lua(2)\ntest.lua(4)\n(end)\n");
}

TEST(LuaPanic, ErrorOutsideAnyProtectedCallLeavesAsLuaException) {
  // Only raw API use outside the bridge's calls reaches the panic function.
  LuaState state;
  lua_pushstring(state.interpreter(), "raw error");
  EXPECT_EQ(luaError([&] { lua_error(state.interpreter()); }), "raw error (call stack not available)");
}

}  // namespace
