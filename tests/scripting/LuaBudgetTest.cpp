// Bounds on script code: an instruction budget, a memory limit and a time limit for a scope, which script
// code can neither escape nor outlive, and which leave the interpreter as it was.
#include <lgc.h>
#include <lstate.h>
#include <lua/LuaBudget.h>
#include <lualib.h>
#include <scripting/LuaStateTesting.h>
#include <support/SystemFaults.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using lua::LuaBudget;
using lua::LuaState;
using luatest::global;
using luatest::luaError;
using luatest::run;

namespace {

// A script that allocates about the given number of bytes in strings it keeps.
std::string growBy(int bytes) {
  return "kept = {} for i = 1, " + std::to_string(bytes / 1024) + " do kept[i] = string.rep('x', 1000) .. i end";
}

// After a scope the interpreter runs without bounds again: no hook, no limit, string methods in place.
void expectUnbounded(LuaState& state) {
  EXPECT_EQ(lua_gethook(state.interpreter()), nullptr);
  EXPECT_EQ(state.memoryLimit(), 0u);
  run(state, "n = 0 for i = 1, 150000 do n = n + 1 end");
  EXPECT_EQ(global(state, "n"), "150000");
}

TEST(LuaBudget, ScriptCodePastABoundFailsAndTheInterpreterCarriesOn) {
  struct {
    char const* name;
    long long instructions;
    size_t memory;
    double seconds;
    std::string script;
    std::string message;
  } const cases[] = {
      {"loop", 100000, 0, 0, "while true do end", "Lua code ran past its budget of 100000 instructions\nCall stack:\n"},
      {"budget below the step", 10, 0, 0, "for i = 1, 20 do end", "Lua code ran past its budget of 10 instructions"},
      {"caught by pcall", 100000, 0, 0, "while true do pcall(function() while true do end end) end",
       "Lua code ran past its budget of 100000 instructions"},
      {"coroutine made inside", 100000, 0, 0, "coroutine.wrap(function() while true do end end)()",
       "Lua code ran past its budget of 100000 instructions\nCall stack:\ntest.lua(1)\n"},
      {"memory", 0, 1 << 20, 0, growBy(4 << 20),
       "Lua code needed more memory than its limit of 1048576 bytes (call stack not available)"},
      {"time", 0, 0, 0.05, "while true do end", "Lua code ran past its time limit of 0.05 seconds\nCall stack:\n"},
  };
  for (auto const& c : cases) {
    LuaState state;
    int top = state.top();
    std::string message;
    {
      LuaBudget budget(&state, c.instructions, c.memory, c.seconds);
      message = luaError([&] { run(state, c.script); });
      EXPECT_TRUE(budget.exceeded()) << c.name;
    }
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(state.top(), top) << c.name;
    expectUnbounded(state);
    // What failed under the bound runs without it.
    if (c.memory != 0) {
      run(state, growBy(4 << 20));
      EXPECT_GT(state.memoryUsed(), size_t(4) << 20) << c.name;
    }
  }
}

// A caller tells a script stopped by its bounds from one that failed by itself; the interpreter's own memory
// limit counts as a bound too.
// Work inside one call of the libraries, and code in a coroutine made before the scope, are bounded as the
// scope's own instructions are. Each work() is finite, so that one escaping the bound finishes and fails
// the case instead of hanging; it is compiled before the scope, which runs it with a single call. A time of
// 1e-9 seconds is over when the hook first looks.
TEST(LuaBudget, LibraryCallsAndCoroutinesMadeBeforeTheScopeAreBounded) {
  char const* const search = "function work() return ('a'):rep(24):find(('a*'):rep(6) .. 'b') end";
  struct {
    char const* name;
    long long instructions;
    double seconds;
    char const* setup;
    std::string message;
  } const cases[] = {
      {"pattern search", 100000, 0, search,
       "Lua code ran past its budget of 100000 instructions\nCall stack:\ntest.lua(1)\n(end)\n"},
      {"pattern search past the time", 0, 1e-9, search,
       "Lua code ran past its time limit of 1e-09 seconds\nCall stack:\ntest.lua(1)\n(end)\n"},
      {"sort", 100000, 0, "t = {} for i = 1, 20000 do t[i] = -i end function work() table.sort(t) end",
       "Lua code ran past its budget of 100000 instructions\nCall stack:\ntest.lua(1)\n(end)\n"},
      {"coroutine made before", 100000, 0,
       "local co = coroutine.wrap(function() for i = 1, 1000000 do end end) function work() co() end",
       "Lua code ran past its budget of 100000 instructions\nCall stack:\ntest.lua(1)\n(end)\n"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    LuaState state;
    run(state, c.setup);
    std::string message;
    {
      LuaBudget budget(&state, c.instructions, 0, c.seconds);
      message = luaError([&] {
        state.globals().pushMember("work");
        state.call(0, 0);
      });
      EXPECT_TRUE(budget.exceeded());
    }
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    expectUnbounded(state);
  }

  // A thread that native code made before the scope and resumes inside it; one that the scope bound runs
  // free after it.
  LuaState state;
  run(state, "function work() coroutine.yield() for i = 1, 1000000 do end return 'finished' end");
  std::unique_ptr<LuaState> early(state.newThread());
  std::unique_ptr<LuaState> paused(state.newThread());
  early->globals().pushMember("work");
  EXPECT_EQ(early->resume(0), LUA_YIELD);
  paused->globals().pushMember("work");
  {
    LuaBudget budget(&state, 100000, 0);
    EXPECT_EQ(paused->resume(0), LUA_YIELD);
    EXPECT_EQ(luaError([&] { early->resume(0); }).substr(0, 51), "Lua code ran past its budget of 100000 instructions");
  }
  EXPECT_EQ(paused->resume(0), 0);
  EXPECT_EQ(std::string(paused->toString(-1)), "finished");

  // Thread states made before the scope and called by native code inside it, one while instructions are
  // left, one after they ran out (it stops at its first instruction).
  run(state, "function spin() for i = 1, 1000000 do end end function count() for i = 1, 300 do progress = i end end");
  std::unique_ptr<LuaState> called(state.newThread());
  std::unique_ptr<LuaState> late(state.newThread());
  LuaBudget budget(&state, 100000, 0);
  called->globals().pushMember("spin");
  EXPECT_EQ(luaError([&] { called->call(0, 0); }).substr(0, 51), "Lua code ran past its budget of 100000 instructions");
  late->globals().pushMember("count");
  EXPECT_EQ(luaError([&] { late->call(0, 0); }).substr(0, 51), "Lua code ran past its budget of 100000 instructions");
  EXPECT_EQ(global(state, "progress"), "nil");
}

// Library calls that copy, compare or scan many bytes, or go through many elements or objects, in one call:
// each work() runs a handful of instructions and one such call, which counts its work as the instructions it
// is worth, so that the hook looks at the time inside it. The strings are 256 KB (the source that loadstring
// compiles 384 KB), the tables a few thousand elements, the collections go through 20,000 tables from the
// start of a cycle: finite work, which a call that counts nothing finishes without the hook ever running.
TEST(LuaBudget, CallsThatCopyCompareOrScanManyBytesAreStoppedPastTheTime) {
  struct {
    char const* name;
    char const* setup;
    char const* work;
  } const cases[] = {
      {"upper", "s = ('x'):rep(2^18)", "return s:upper()"},
      {"lower", "s = ('X'):rep(2^18)", "return s:lower()"},
      {"rep", "s = ('x'):rep(2^16)", "return s:rep(4)"},
      {"reverse", "s = ('x'):rep(2^18)", "return s:reverse()"},
      {"sub", "s = ('x'):rep(2^18)", "return s:sub(2)"},
      {"format", "s = ('x'):rep(2^18)", "return ('%q'):format(s)"},
      {"concat", "t = {} for i = 1, 64 do t[i] = ('x'):rep(2^12) end", "return table.concat(t)"},
      {"concat of empty strings", "t = {} for i = 1, 5000 do t[i] = '' end", "return table.concat(t)"},
      {"concatenation", "s = ('x'):rep(2^18)", "return s .. s"},
      {"gsub's replacements", "s = ('a'):rep(64) r = ('x'):rep(2^12)", "return s:gsub('a', r)"},
      {"string comparison", "a = ('x'):rep(2^18) b = ('x'):rep(2^18 - 1) .. 'y'", "return a < b"},
      {"plain find", "s = ('x'):rep(2^18)", "return s:find('y', 1, true)"},
      {"find of a long pattern without specials", "p = ('y'):rep(2^18)", "return ('x'):find(p)"},
      {"a long character class", "s = ('b'):rep(64) class = '[' .. ('a'):rep(2^12) .. 'b]*'", "return s:match(class)"},
      {"loadstring", "text = ('x = 1\\n'):rep(2^16)", "return loadstring(text)"},
      {"remove", "t = {} for i = 1, 5000 do t[i] = i end", "return table.remove(t, 1)"},
      {"maxn", "t = {} for i = 1, 5000 do t[i] = i end", "return table.maxn(t)"},
      {"full collection", "kept = {} for i = 1, 20000 do kept[i] = {} end", "collectgarbage('collect')"},
      {"collection by steps", "kept = {} for i = 1, 20000 do kept[i] = {} end collectgarbage()",
       "collectgarbage('step', 2^20)"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    LuaState state;
    run(state, std::string(c.setup) + " function work() " + c.work + " end");
    std::string message;
    {
      LuaBudget budget(&state, 0, 0, 1e-9);
      message = luaError([&] {
        state.globals().pushMember("work");
        state.call(0, 0);
      });
      EXPECT_TRUE(budget.exceeded());
    }
    EXPECT_EQ(message.substr(0, 50), "Lua code ran past its time limit of 1e-09 seconds\n");
    expectUnbounded(state);
  }
}

// A library call counts all the steps of its work, however many periods of the hook they make, and the
// instructions of a coroutine count for its resumer however short it runs. Each work() is called once inside
// a budget far from its end; the instructions used are those that the work counts, less those that have not
// made a whole period yet (the hook charges a period at a time). The strings and sources make a step of every
// 64 bytes, tables a step of every empty slot that next goes past; the loops' own instructions are counted in
// where they matter.
TEST(LuaBudget, CountsAllTheStepsOfTheWork) {
  std::string const file = testing::TempDir() + "LuaBudgetTest." + std::to_string(getpid()) + ".lua";
  std::string const source = "text = ('x = 1\\n'):rep(2^16)";  // 384 KB
  // 4 MB of digits (a number beyond the float range, which converts to infinity), and as much that is none.
  std::string const numeral = "s = ('1'):rep(2^11):rep(2^11) nan = s .. 'x'";
  // A table whose 2^18 array slots were filled and emptied again; its one entry is in the hash part.
  std::string const emptied = "t = {x = 1} for i = 1, 2^18 do t[i] = i end for i = 1, 2^18 do t[i] = nil end";
  // The file as a global of the setup, and 4 MB of it.
  std::string const path = "path = '" + file + "' s = ('x'):rep(2^11):rep(2^11) ";
  struct {
    char const* name;
    std::string setup;
    std::string work;
    long long steps;
  } const cases[] = {
      // A comparison counts the bytes alike at the start as far as blocks that double from 64 bytes reach (4 MB
      // less 64 bytes, 64 KB less 64), and a step for each NUL byte it goes past.
      {"comparison of 4 MB strings alike", "a = ('x'):rep(2^22) b = ('x'):rep(2^22)", "return a < b", 65535},
      {"comparison of strings of NUL bytes", "a = ('\\0'):rep(2^16)", "return a <= a", 1023 + 65536},
      {"sub of 4 MB", "s = ('x'):rep(2^22 + 1)", "return s:sub(2)", 65536},
      {"concatenation to 4 MB", "s = ('x'):rep(2^22 - 1)", "return s .. 'x'", 65536},
      {"plain find over 16 MB", "s = ('x'):rep(2^12):rep(2^12)", "return s:find('y', 1, true)", 262144},
      // A result under the library buffer's 8 KB is counted when the buffer makes it into a string.
      {"upper of 8000 bytes, 100 times", "s = ('x'):rep(8000)", "for i = 1, 100 do local u = s:upper() end",
       100 * (125 + 4)},
      // Two pattern items tried at each of the 1001 places; the back reference compares nothing.
      {"back reference to a position", "s = ('x'):rep(1000)", "return s:find('()%1')", 2 * 1001},
      {"loadstring", source, "return loadstring(text)", 6144},
      {"load", source, "local done return load(function() if not done then done = true return text end end)", 6144},
      {"loadfile", source + " local f = io.open('" + file + "', 'w') f:write(text) f:close()",
       "return loadfile('" + file + "')", 6144},
      // 250 loop steps in each coroutine, and about ten instructions around them.
      {"coroutines that end", "", "for i = 1, 100 do coroutine.wrap(function() for j = 1, 250 do end end)() end",
       100 * 261},
      {"coroutines that fail", "",
       "for i = 1, 100 do pcall(coroutine.wrap(function() for j = 1, 250 do end error('x') end)) end", 100 * 264},
      {"a coroutine that yields",
       "co = coroutine.wrap(function() while true do for j = 1, 250 do end "
       "coroutine.yield() end end)",
       "for i = 1, 100 do co() end", 100 * 259},
      // Converting a string to a number goes through all its bytes, whether it is a number or not: 4 MB are
      // 65,536 steps, in arithmetic (an operand once, also negation's), a for's values, tonumber, and the
      // arguments and fields that the libraries read as numbers.
      {"tonumber of 4 MB of digits", numeral, "return tonumber(s)", 65536},
      {"tonumber of 4 MB that are no number", numeral, "return tonumber(nan)", 65536},
      {"tonumber of 4 MB of hexadecimal digits", "s = ('f'):rep(2^11):rep(2^11)", "return tonumber(s, 16)", 65536},
      {"negation of 4 MB of digits", numeral, "return -s", 65536},
      {"addition to 4 MB of digits", numeral, "return s + 1", 65536},
      {"arithmetic on 4 MB that are no number, caught", numeral, "return pcall(function() return nan + 1 end)", 65536},
      {"a for's start as 4 MB of digits", numeral, "for i = s, 0 do end", 65536},
      {"a library argument as 4 MB of digits", numeral, "return math.floor(s)", 65536},
      {"os.time's fields as 1 MB numerals", "y = ('0'):rep(2^10):rep(2^10):sub(5) .. '2000' d = y:sub(1, -5) .. '0001'",
       "return os.time({year = y, month = d, day = d})", 3 * 16384},
      // next goes past the emptied slots before it finds the entry; foreach and foreachi count each entry they
      // hand to their function, which may run no instruction (a C function).
      {"next past 2^18 emptied slots", emptied, "return next(t)", 262144},
      {"table.foreach past 2^18 emptied slots", emptied, "table.foreach(t, function() end)", 262144 + 2},
      {"table.maxn past 2^18 emptied slots", emptied, "return table.maxn(t)", 262144 + 1},
      {"table.foreachi calling a C function", "t = {} for i = 1, 100000 do t[i] = i end",
       "table.foreachi(t, math.randomseed)", 100000},
      {"table.foreach calling a C function", "t = {} for i = 1, 2^17 do t[i] = i end",
       "table.foreach(t, math.randomseed)", 131072},
      // What the C library goes through: a name it looks up or a mode it parses, what is written, and the
      // digits that reading a number reads.
      {"print of 4 MB", path, "print(s)", 65536},
      {"a file's write of 4 MB", path + "f = io.open(path, 'w')", "f:write(s)", 65536},
      {"reading 4 MB of digits as a number",
       path + "f = io.open(path, 'w') f:write(('1'):rep(2^11):rep(2^11)) f:close() f = io.open(path)",
       "return f:read('*n')", 65536},
      {"os.getenv of a 4 MB name", path, "return os.getenv(s)", 65536},
      {"os.setlocale of a 4 MB name", path, "return os.setlocale(s)", 65536},
      {"io.open with a 4 MB mode", path + "mode = 'r' .. s:sub(2)", "return io.open(path, mode)", 65536},
      // require goes through package.path for a file to load: 2^20 separators are 16,384 steps.
      {"require through a path of 2^20 separators", "package.path = (';'):rep(2^20) package.cpath = ''",
       "return pcall(require, 'nothing')", 16384},
      // module looks up or makes a table for each part of its name.
      {"module named by 10,000 parts", "name = ('a.'):rep(9999) .. 'a'", "module(name)", 10000},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    LuaState state;
    run(state, c.setup + " function work() " + c.work + " end");
    LuaBudget budget(&state, 100000000, 0);
    state.globals().pushMember("work");
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(state.call(0, 0));
    testing::internal::GetCapturedStdout();
    EXPECT_GT(budget.instructionsUsed(), c.steps - LuaBudget::STEP);
    EXPECT_LE(budget.instructionsUsed(), c.steps + 100);
  }
  remove(file.c_str());

  // A tree of coroutines, each of which ends before a period: past the time, it stops at the first look.
  LuaState state;
  run(state,
      "leaves = 0 function tree(depth) if depth == 0 then for j = 1, 250 do end leaves = leaves + 1 "
      "else for i = 1, 10 do coroutine.wrap(tree)(depth - 1) end end end");
  LuaBudget budget(&state, 0, 0, 1e-9);
  EXPECT_EQ(luaError([&] {
              state.globals().pushMember("tree");
              state.pushNumber(3);
              state.call(1, 0);
            }).substr(0, 50),
            "Lua code ran past its time limit of 1e-09 seconds\n");
  EXPECT_LT(std::stoi(global(state, "leaves")), 10);
}

// A script that goes on with what an earlier callback left, a long numeral or a table whose entries are gone,
// meets its instruction bound within a few calls of tonumber or next: each counts what it goes through (4 MB,
// 65,536 steps; 2^18 slots, 262,144), while the loop's own instructions stay far below the bound.
TEST(LuaBudget, LoopsOverLongNumeralsOrEmptiedTablesMeetTheInstructionBound) {
  struct {
    char const* name;
    char const* left;
    char const* call;
    char const* callsWithinTheBound;
  } const cases[] = {
      {"tonumber", "s = ('1'):rep(2^11):rep(2^11)", "tonumber(s)", "15"},
      {"next", "t = {x = 1} for i = 1, 2^18 do t[i] = i end for i = 1, 2^18 do t[i] = nil end", "next(t)", "3"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    LuaState state;
    run(state, c.left);
    LuaBudget budget(&state, 1000000, 0);
    std::string loop = std::string("calls = 0 for i = 1, 100 do local x = ") + c.call + " calls = i end";
    EXPECT_EQ(luaError([&] { run(state, loop); }).substr(0, 52),
              "Lua code ran past its budget of 1000000 instructions");
    EXPECT_EQ(global(state, "calls"), c.callsWithinTheBound);
  }
}

// A repeated character class is gone through for every character of the subject that the matcher tests against
// it: a class of 1 MB repeated over 1 MB of subject is 2^40 tests, which only a count inside the walk lets the
// bound stop (the class's bytes at each character, 16,385 steps, so that the bound of 100,000 is met within a
// handful of characters; finding the class's end counts 16,384 steps first).
TEST(LuaBudget, ARepeatedLongClassMeetsTheBoundWithinItsWalk) {
  char const* const repetitions[] = {"*", "+", "-$"};
  for (char const* repetition : repetitions) {
    SCOPED_TRACE(repetition);
    LuaState state;
    run(state, std::string("s = ('b'):rep(2^20) pattern = '[' .. ('a'):rep(2^20) .. 'b]") + repetition + "'");
    LuaBudget budget(&state, 100000, 0);
    EXPECT_EQ(luaError([&] { run(state, "return s:match(pattern)"); }).substr(0, 51),
              "Lua code ran past its budget of 100000 instructions");
    EXPECT_TRUE(budget.exceeded());
  }
}

// Native code walks tables with lua_next, which counts nothing: inside a script's call, a walk past a table's
// emptied slots runs to its end (an error raised inside it would lose its message to the walk's stack guard).
int sizeOfTable(lua_State* lua) {
  auto* table = static_cast<lua::LuaTable*>(lua_touserdata(lua, lua_upvalueindex(1)));
  return LuaState::guardNative(lua, [lua, table] {
    lua_pushinteger(lua, table->size());
    return 1;
  });
}

TEST(LuaBudget, NativeWalksOfTablesCountNothing) {
  LuaState state;
  run(state, "t = {x = 1} for i = 1, 2^18 do t[i] = i end for i = 1, 2^18 do t[i] = nil end");
  lua::LuaTable table = state.globals().getTable("t");
  lua_pushlightuserdata(state.interpreter(), &table);
  lua_pushcclosure(state.interpreter(), sizeOfTable, 1);
  lua_setglobal(state.interpreter(), "size");
  LuaBudget budget(&state, 100000, 0);
  run(state, "n = size()");
  EXPECT_EQ(global(state, "n"), "1");
}

// A native function that resumes the thread state in its upvalue and lets the thread's failure go, as
// native code may.
int resumeIgnoringFailure(lua_State* lua) {
  auto* thread = static_cast<LuaState*>(lua_touserdata(lua, lua_upvalueindex(1)));
  return LuaState::guardNative(lua, [thread] {
    thread->globals().pushMember("spin");
    try {
      thread->resume(0);
    } catch (lua::LuaException const&) {
    }
    return 0;
  });
}

// Once the time is up, no thread of the interpreter runs on: a thread that catches the failure of a
// coroutine that met the limit, or that a native call let go, stops at its next instruction. Each work()
// would count to 300 well within the 1000 instructions after which its thread's hook would next look.
TEST(LuaBudget, PastTheLimitNoThreadRunsOn) {
  char const* const spin = "function spin() for i = 1, 100000 do end end ";
  struct {
    char const* name;
    char const* work;
  } const cases[] = {
      {"coroutine.resume", "coroutine.resume(coroutine.create(spin))"},
      {"pcall of coroutine.wrap", "pcall(coroutine.wrap(spin))"},
      {"a coroutine's coroutine",
       "coroutine.wrap(function() coroutine.resume(coroutine.create(spin)) for i = 1, 300 do progress = i end end)()"},
      {"a native resume", "resumeIgnoringFailure()"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    LuaState state;
    std::unique_ptr<LuaState> thread(state.newThread());
    lua_pushlightuserdata(state.interpreter(), thread.get());
    lua_pushcclosure(state.interpreter(), resumeIgnoringFailure, 1);
    lua_setglobal(state.interpreter(), "resumeIgnoringFailure");
    run(state, std::string(spin) + "function work() " + c.work + " for i = 1, 300 do progress = i end end");
    std::string message;
    {
      LuaBudget budget(&state, 0, 0, 1e-9);
      message = luaError([&] {
        state.globals().pushMember("work");
        state.call(0, 0);
      });
    }
    EXPECT_NE(message.find("Lua code ran past its time limit of 1e-09 seconds"), std::string::npos) << message;
    EXPECT_EQ(global(state, "progress"), "nil");
    expectUnbounded(state);
  }

  // A thread that native code resumed before the instructions ran out stops at its first instruction when it
  // is resumed after.
  LuaState state;
  run(state, "function work() coroutine.yield() for i = 1, 300 do progress = i end end");
  std::unique_ptr<LuaState> paused(state.newThread());
  paused->globals().pushMember("work");
  LuaBudget budget(&state, 100000, 0);
  EXPECT_EQ(paused->resume(0), LUA_YIELD);
  luaError([&] { run(state, "while true do end"); });
  EXPECT_EQ(luaError([&] { paused->resume(0); }).substr(0, 51), "Lua code ran past its budget of 100000 instructions");
  EXPECT_EQ(global(state, "progress"), "nil");
}

// A collection stopped between two of its steps leaves the collector as an incremental collection leaves
// it: what the script holds stays whole, no finalizer runs for it, and the garbage goes later. Instruction
// budgets of many sizes stop collections at many points of their marking, sweeping and finalizing (a full
// collection of this heap counts about 70,000).
TEST(LuaBudget, ACollectionStoppedHalfWayLeavesWhatTheScriptHoldsWhole) {
  LuaState state;
  run(state, R"lua(
    finalized = {}
    local function object(name)
      local u = newproxy(true)
      getmetatable(u).__gc = function() finalized[name] = true end
      return {name = name, get = function() return name end, u = u, co = coroutine.create(function() end)}
    end
    held, weak = {}, setmetatable({}, {__mode = 'k'})
    for i = 1, 2000 do held[i] = object('held ' .. i) end
    function garbage(n) for i = 1, n do weak[object('garbage')] = true end end
    function check()
      for i, o in ipairs(held) do
        assert(o.name == 'held ' .. i and o.get() == o.name and type(o.u) == 'userdata' and not finalized[o.name])
        assert(coroutine.status(o.co) == 'suspended' and weak[o] == nil)
      end
      return #held
    end
  )lua");
  for (long long instructions = 100; instructions < 150000; instructions += 2477) {
    SCOPED_TRACE(instructions);
    {
      LuaBudget budget(&state, instructions, 0);
      try {
        run(state, "garbage(100) collectgarbage('collect') garbage(100) collectgarbage('step', 2^20)");
      } catch (lua::LuaException const&) {
      }
    }
    run(state, "held_now = check()");
    EXPECT_EQ(global(state, "held_now"), "2000");
  }
  state.collectGarbage();
  state.collectGarbage();
  run(state, "left = 0 for _ in pairs(weak) do left = left + 1 end held_now = check()");
  EXPECT_EQ(global(state, "left"), "0");
  EXPECT_EQ(global(state, "held_now"), "2000");
  EXPECT_EQ(global(state, "finalized"), "table");
  run(state, "gone = finalized.garbage");
  EXPECT_EQ(global(state, "gone"), "true");
}

// The collector's steps at allocations count nothing, so each does a bounded part of a cycle, whatever step
// multiplier a script sets: with a pause of 0 and a multiplier of 2^30 (each step a whole collection, as the
// settings ask), an object that is garbage is finalized only after many allocations, for the cycle goes
// through 100,000 tables a part at a time. (The object is made by a chunk of its own, so that no register of
// the loop's holds it.)
TEST(LuaBudget, ACollectorStepAtAnAllocationDoesAPartOfACycle) {
  LuaState state;
  run(state,
      "kept = {} for i = 1, 100000 do kept[i] = {} end "
      "collectgarbage('setpause', 0) collectgarbage('setstepmul', 2^30) collectgarbage()");
  run(state, "do local u = newproxy(true) getmetatable(u).__gc = function() finalized = true end end");
  LuaBudget budget(&state, 1000000000, 0);  // a finalizer runs only within limits
  run(state,
      "allocations = 0 while not finalized and allocations < 10^7 do local t = {} allocations = allocations + 1 end");
  EXPECT_EQ(global(state, "finalized"), "true");
  EXPECT_GT(std::stoi(global(state, "allocations")), 100);
}

TEST(LuaBudget, TellsAScriptStoppedByABoundFromOneThatFailedByItself) {
  LuaState state;
  {
    LuaBudget budget(&state, 1000000, size_t(4) << 20, 10);
    run(state, "for i = 1, 10000 do end");
    EXPECT_FALSE(budget.exceeded());
    luaError([&] { run(state, "error('failed by itself')"); });
    luaError([&] { run(state, "local t = nil; t.x = 1"); });
    EXPECT_FALSE(budget.exceeded());
  }
  state.setMemoryLimit(state.memoryUsed() + (size_t(1) << 20));
  {
    LuaBudget budget(&state, 0, 0, 10);
    EXPECT_FALSE(budget.exceeded());
    luaError([&] { run(state, growBy(2 << 20)); });
    EXPECT_TRUE(budget.exceeded());
  }
  // A new scope starts afresh.
  LuaBudget budget(&state, 0, 0, 10);
  EXPECT_FALSE(budget.exceeded());
}

// A finalizer runs within the limits as all other script code: one that loops is stopped, whether a collection
// that a script asks for or the collector's step at an allocation runs it.
TEST(LuaBudget, AFinalizerThatLoopsIsStoppedByTheLimits) {
  for (const char* trigger : {"collectgarbage()", "for i = 1, 100000 do local t = {} end"}) {
    SCOPED_TRACE(trigger);
    LuaState state;
    run(state,
        "local p = newproxy(true)\n"
        "getmetatable(p).__gc = function() for i = 1, 1e8 do end end\n");
    LuaBudget budget(&state, 1000000, 0);
    const std::string message = luaError([&] { run(state, trigger); });
    EXPECT_EQ(message.rfind("Lua code ran past its budget of 1000000 instructions", 0), 0u) << message;
  }
}

// Inside a finalizer the count hook runs, so that the limits stop one that loops; the line, call and return hooks
// do not, as in the stock interpreter. A debug hook of every kind sees only counts while a finalizer runs.
TEST(LuaBudget, OnlyTheCountHookRunsInsideAFinalizer) {
  LuaState state;
  lua_pushcfunction(state.interpreter(), luaopen_debug);
  lua_call(state.interpreter(), 0, 0);
  run(state, R"lua(
    local function f() end
    do
      local p = newproxy(true)
      getmetatable(p).__gc = function() inside = true for i = 1, 100 do f() end inside = false end
    end
    local seen = {}
    debug.sethook(function(event) if inside then seen[event] = true end end, 'crl', 10)
    collectgarbage()
    debug.sethook()
    kinds = {}
    for event in pairs(seen) do kinds[#kinds + 1] = event end
    table.sort(kinds)
    kinds = table.concat(kinds, ' ')
  )lua");
  EXPECT_EQ(global(state, "kinds"), "count");
}

// A finalizer runs only where the hooks may run. Inside a hook none could stop one that loops: not in the
// limit's error path, whose message and call stack allocate and so step the collector, nor in a hook function
// of the debug library that collects, whether it takes its hook away first or leaves it set. There the finalizers stay
// queued, and the next collection outside runs them. Each looper ends after a million iterations, which a budget of 2
// million instructions would stop: one that ran inside a hook finishes.
//
// The error path steps the collector when an allocation that does not step it (a table's growth) took the
// interpreter past the collector's threshold. The script gets there with the collector in its finalize phase:
// with a step multiplier of 1 each step at an allocation does one piece of a cycle, and the first finalizer
// (of the newest userdata) tells when that phase has begun.
TEST(LuaBudget, NoFinalizerRunsInsideAHook) {
  char const* const loopers =
      "finished = 0 "
      "for i = 1, 3 do local p = newproxy(true) getmetatable(p).__gc = function() for j = 1, 1e6 do end "
      "finished = finished + 1 end end ";
  struct {
    char const* name;
    char const* setup;
    long long instructions;  // 0: no budget
    char const* work;
    char const* message;  // how the error begins; empty: none
  } const cases[] = {
      {"the limit's error path",
       "collectgarbage('setstepmul', 1) "
       "do local p = newproxy(true) getmetatable(p).__gc = function() finalizing = true end end",
       2000000,
       "local t = {} while not finalizing do local garbage = {} end for i = 1, 2^16 do t[i] = i end while true do end",
       "Lua code ran past its budget of 2000000 instructions"},
      {"a collection in a debug hook", "", 0,
       "debug.sethook(function() debug.sethook() collectgarbage() end, '', 1) local x = 1", ""},
      {"a collection in a count hook that stays set", "", 0,
       "debug.sethook(function() collectgarbage() end, '', 1000) for i = 1, 5000 do end debug.sethook()", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    LuaState state;
    lua_pushcfunction(state.interpreter(), luaopen_debug);
    lua_call(state.interpreter(), 0, 0);
    run(state, std::string(loopers) + c.setup);
    {
      LuaBudget budget(&state, c.instructions, 0);
      if (*c.message != 0) {
        std::string const message = luaError([&] { run(state, c.work); });
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
      } else {
        run(state, c.work);
      }
    }
    EXPECT_EQ(global(state, "finished"), "0");
    LuaBudget budget(&state, 100000000, 0);
    state.collectGarbage();
    EXPECT_EQ(global(state, "finished"), "3");
  }
}

// Finalizers that tell when they finish, through a C function: the count outlives the interpreter.
int finishedFinalizers = 0;

int finishFinalizer(lua_State*) {
  ++finishedFinalizers;
  return 0;
}

// An interpreter's close runs the finalizers still to run within its seconds: once they are up, the finalizer
// that met the bound stops and none of the others is called, so that however many are left the close costs one
// bound. Finalizers held back run at the close, not at the collections before. The clock leaps an hour at every
// reading, so that the time is up at the first look of the hook; each looping finalizer finishes after a million
// iterations, which a look every thousand would stop. The C functions that finish at once, kept alive until the
// close, run no instruction that the hook could stop: the newest userdata, a looper and the only one that is
// garbage before the close, is the first whose finalizer the close runs.
TEST(LuaBudget, TheCloseRunsTheFinalizersWithinItsSeconds) {
  char const* const loopers =
      "for i = 1, 3 do local p = newproxy(true) getmetatable(p).__gc = function() for j = 1, 1e6 do end "
      "finish() end end";
  char const* const aLooperBeforeManyAtOnce =
      "kept = {} for i = 1, 1000 do kept[i] = newproxy(true) getmetatable(kept[i]).__gc = finish end "
      "getmetatable(newproxy(true)).__gc = function() for j = 1, 1e6 do end end";
  struct {
    char const* name;
    char const* script;
    double seconds;
    bool setInsideABudget;
    bool held;
    int finishedBeforeTheClose;
    int finishedAtTheClose;
  } const cases[] = {
      {"a close without a bound", loopers, 0, false, false, 0, 3},
      {"a close within its seconds", loopers, 10, false, false, 0, 0},
      {"held back from a collection", loopers, 0, false, true, 0, 3},
      {"held back, then a close within its seconds", loopers, 10, false, true, 0, 0},
      {"many left once the time is up", aLooperBeforeManyAtOnce, 10, false, false, 0, 0},
      {"the seconds set inside a budget", aLooperBeforeManyAtOnce, 10, true, false, 0, 0},
      {"many, and a close without a bound", aLooperBeforeManyAtOnce, 0, false, false, 0, 1000},
  };
  testsupport::Faults leaping;
  leaping.stall = 3600;
  leaping.stallEveryReading = true;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::SystemFaults faults(leaping);
    finishedFinalizers = 0;
    {
      LuaState state;
      lua_register(state.interpreter(), "finish", finishFinalizer);
      run(state, c.script);
      if (c.setInsideABudget) {
        LuaBudget budget(&state, 1000000, 0);
        state.setCloseSeconds(c.seconds);
      } else {
        state.setCloseSeconds(c.seconds);
      }
      if (c.held) {
        state.holdFinalizers();
        state.collectGarbage();
      }
      EXPECT_EQ(finishedFinalizers, c.finishedBeforeTheClose);
    }
    EXPECT_EQ(finishedFinalizers, c.finishedAtTheClose);
  }
}

// No step of the collector comes at a finalizer's allocations, also at the close, which hands each userdata with
// a finalizer back to the list of all userdata as it runs it. Below, the callback before the close leaves the
// collector part-way through marking, past the table that holds the two userdata (it holds a table of 2,000
// tables too, which the marking has still to go through), and is stopped by its limit. The close runs the newest
// userdata's finalizer first, which allocates: a step there would go on with the cycle, in which the userdata,
// handed back unmarked, has nothing marked left to mark it, so that the sweep would free it and the next cycle's
// mark read it in the table that holds it. Standing still, the collector lets the finalizer's garbage grow
// until the interpreter's memory limit stops it, or its loop ends; the other finalizer, which walks the table of
// tables, runs after it. The teardown's order: a collection within the limits, the finalizers held or not, the
// callback, then the close within its seconds (those of a callback).
TEST(LuaBudget, NoCollectorStepRunsWhileAFinalizerRuns) {
  char const* const allocatesForEver = "while true do local t = {} end";
  struct {
    char const* name;
    bool held;
    char const* loop;
    double seconds;
    int finishedAtTheClose;
  } const cases[] = {
      {"held, 10 s limits", true, allocatesForEver, 10, 1},
      {"not held", false, allocatesForEver, 10, 1},
      {"2 s limits", true, allocatesForEver, 2, 1},
      {"a loop that ends, and a long close bound", true, "for i = 1, 20000 do local t = {} end", 3600, 2},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    finishedFinalizers = 0;
    {
      LuaState state;
      lua_register(state.interpreter(), "finish", finishFinalizer);
      run(state, std::string("held = {{}, {}, {}} for i = 1, 2000 do held[3][i] = {} end "
                             "held[1] = newproxy(true) "
                             "getmetatable(held[1]).__gc = function() for k, v in pairs(held[3]) do end finish() end "
                             "held[2] = newproxy(true) getmetatable(held[2]).__gc = function() ") +
                     c.loop + " finish() end");
      state.setMemoryLimit(state.memoryUsed() + (4 << 20));
      {
        LuaBudget collection(&state, 0, 0, c.seconds);
        state.collectGarbage();
      }
      if (c.held) state.holdFinalizers();
      state.setCloseSeconds(c.seconds);
      {
        // Each step of a multiplier of 1 marks about one object.
        LuaBudget callback(&state, 1000000, 0, c.seconds);
        luaError([&] {
          run(state,
              "collectgarbage('setstepmul', 1) for i = 1, 1000 do collectgarbage('step', 0) end while true do end");
        });
        EXPECT_TRUE(callback.exceeded());
      }
      EXPECT_EQ(finishedFinalizers, 0);
    }
    EXPECT_EQ(finishedFinalizers, c.finishedAtTheClose);
  }
}

// The finalizers that wait may run in any phase of a cycle: a collection outside any limits ends its cycle with
// them queued, and the next cycle's marking has gone past a table when the engine runs them. The first one run
// puts the other userdata in that table, which has been marked, and the other, once run, is handed back to the
// list of all userdata: it is marked then, so that the sweep keeps it, and the next cycle's marking finds it
// whole in the table.
TEST(LuaBudget, AFinalizerRunWhileTheCollectorMarksLeavesWhatItHandsBackMarked) {
  LuaState state;
  run(state,
      "held = {{}, {}} for i = 1, 2000 do held[2][i] = {} end "
      "do local other = newproxy(true) getmetatable(other).__gc = function() end "
      "local first = newproxy(true) getmetatable(first).other = other "
      "getmetatable(first).__gc = function(p) held[1][1] = getmetatable(p).other end end");
  state.collectGarbage();  // outside any limits: both wait
  run(state, "collectgarbage('setstepmul', 1) for i = 1, 1000 do collectgarbage('step', 0) end");
  {
    LuaBudget budget(&state, 100000000, 0);
    state.runFinalizers();
  }
  run(state, "for i = 1, 10000 do collectgarbage('step', 0) end kept = type(held[1][1])");
  EXPECT_EQ(global(state, "kept"), "userdata");
}

// The collector's steps wait only while a finalizer runs: one that fails, or that a limit stops, leaves it
// moving again, and what the scripts let go is collected.
TEST(LuaBudget, TheCollectorMovesAgainAfterAFinalizerFails) {
  for (char const* finalizer : {"error('finalizer failed')", "while true do end"}) {
    SCOPED_TRACE(finalizer);
    LuaState state;
    run(state, std::string("getmetatable(newproxy(true)).__gc = function() ") + finalizer + " end");
    {
      LuaBudget budget(&state, 100000, 0);
      luaError([&] { state.collectGarbage(); });
    }
    run(state, growBy(4 << 20) + " kept = nil");
    state.collectGarbage();
    EXPECT_LT(state.memoryUsed(), size_t(1) << 20);
  }
}

// Finalizers that library calls make due, whose steps of the collector may run none, run at the return of such a
// call to script code within limits: a loop that drops userdata through library calls alone (no instruction of
// its own allocates) has most of them run before it ends, as the stock interpreter has, rather than all of them
// wait for the end of its callback.
// The library functions may be called, or tail-called by a function of the script's.
TEST(LuaBudget, FinalizersThatLibraryCallsMakeDueRunAtTheirReturn) {
  struct {
    char const* name;
    char const* loop;
  } const cases[] = {
      {"calls", "for i = 1, 20000 do getmetatable(newproxy(true)).__gc = gc end"},
      {"tail calls",
       "local function new() return newproxy(true) end local function meta(p) return getmetatable(p) end "
       "for i = 1, 20000 do meta(new()).__gc = gc end"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    LuaState state;
    LuaBudget budget(&state, 0, 0, 3600);
    run(state,
        std::string("finalized = 0 function gc() finalized = finalized + 1 end ") + c.loop + " during = finalized");
    EXPECT_GT(std::stoi(global(state, "during")), 15000);
  }
}

// Finalizers that wait hold back no collection for long: the garbage that library calls make while they wait
// (each of those calls' steps of the collector may run none) is collected, the collector ending its cycle once a
// pause's worth of allocation has come. 300,000 strings take about 10 MB.
TEST(LuaBudget, GarbageMadeWhileTheFinalizersWaitIsCollected) {
  LuaState state;
  run(state, "for i = 1, 1000 do getmetatable(newproxy(true)).__gc = function() end end");
  state.collectGarbage();  // outside any limits: the collector finds them due, and they wait
  LuaBudget budget(&state, 0, 0, 3600);
  run(state, "for i = 1, 300000 do local s = tostring(i) end");
  EXPECT_LT(state.memoryUsed(), size_t(4) << 20);
}

// No finalizer runs inside another, also where one asks for a collection or a step, which runs as it does in the
// stock interpreter: each of 2,000 finalizers that ask for one runs on its own, where each running the next
// inside it would go 200 calls deep and fail with "C stack overflow".
TEST(LuaBudget, NoFinalizerRunsInsideAnother) {
  for (char const* request : {"collectgarbage('collect')", "collectgarbage('step', 0)"}) {
    SCOPED_TRACE(request);
    LuaState state;
    run(state, std::string("finalized, depth, deepest = 0, 0, 0 "
                           "function gc() depth = depth + 1 deepest = math.max(deepest, depth) ") +
                   request +
                   " finalized = finalized + 1 depth = depth - 1 end "
                   "for i = 1, 2000 do getmetatable(newproxy(true)).__gc = gc end");
    try {
      LuaBudget callback(&state, 0, 0, 3600);
      state.collectGarbage();
      state.runFinalizers();
    } catch (lua::LuaException const& e) {
      ADD_FAILURE() << luatest::text(e);
    }
    EXPECT_EQ(global(state, "finalized"), "2000");
    EXPECT_EQ(global(state, "deepest"), "1");
  }
}

// The finalizers' wait lasts a pause's worth of allocation from where it begins, however much the cycle
// allocated after its marking. Below, a cycle that marked a few kilobytes as alive makes 4 MB while it sweeps,
// and reaches its finalize phase, where the finalizers wait (steps that native code asks for, outside any
// limits, may run none); then script code within limits calls a library function that allocates nothing, and
// the returns of those calls run the finalizers one by one, as a step of a multiplier of 1 would.
TEST(LuaBudget, TheFinalizersWaitAPausesWorthOfAllocationFromWhereTheWaitBegins) {
  LuaState state;
  lua_State* lua = state.interpreter();
  run(state,
      "finalized = 0 function gc() finalized = finalized + 1 end "
      "for i = 1, 1000 do getmetatable(newproxy(true)).__gc = gc end collectgarbage('setstepmul', 1)");
  global_State* g = G(lua);
  while (g->gcstate != GCSsweepstring) lua_gc(lua, LUA_GCSTEP, 0);
  lua_newuserdata(lua, 4 << 20);
  lua_setglobal(lua, "big");
  while (g->gcstate != GCSfinalize) lua_gc(lua, LUA_GCSTEP, 0);
  lua_gc(lua, LUA_GCSTEP, 0);
  LuaBudget budget(&state, 0, 0, 3600);
  run(state, "for i = 1, 100 do local x = math.floor(i) end");
  EXPECT_EQ(global(state, "finalized"), "100");
}

// The figures that a script prints in the stock interpreter (lua5.1, installed by bootstrap.sh): the chunks run
// one after the other in one state, each in a block of its own.
std::string stockOutput(std::string const& prelude, std::vector<std::string> const& chunks) {
  std::string const path = testing::TempDir() + "stopped." + std::to_string(getpid()) + ".lua";
  {
    std::string script = prelude + "\n";
    for (std::string const& chunk : chunks) script += "do " + chunk + " end\n";
    script += "io.write(table.concat(output, '\\n'))\n";
    FILE* file = fopen(path.c_str(), "w");
    if (!file) return "cannot write " + path;
    fputs(script.c_str(), file);
    fclose(file);
  }
  std::string output;
  if (FILE* pipe = popen(("/usr/bin/lua5.1 " + path + " 2>&1").c_str(), "r")) {
    char buffer[256];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output.append(buffer, n);
    if (pclose(pipe) != 0) output += " (lua5.1 failed)";
  }
  remove(path.c_str());
  return output;
}

// A script that stops the collector finds it stopped, as in the stock interpreter: no finalizer runs and nothing
// is collected, neither at the return of a library call nor at the end of a callback, until it restarts the
// collector or asks for a collection or a step (each of which restarts it); then the finalizers that wait run.
// Each chunk runs as a callback of the game's (within limits, ending with the finalizers that wait); the figures
// it prints are those that the same chunks print in the stock interpreter. garbage() makes 200,000 strings
// (about 6 MB), drop(n) lets go of n userdata with finalizers, both through library calls alone.
TEST(LuaBudget, AStoppedCollectorStaysStoppedAsInTheStockInterpreter) {
  char const* const prelude =
      "output = {} function out(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
      "output[#output + 1] = table.concat(t, ' ') end "
      "finalized, dropped = 0, 0 function gc() finalized = finalized + 1 end "
      "function drop(n) for i = 1, n do getmetatable(newproxy(true)).__gc = gc end dropped = dropped + n end "
      "rounds = 0 function garbage() rounds = rounds + 1 for i = 1, 200000 do local s = ('%d %d'):format(rounds, i) "
      "end "
      "end "
      "function grown() local before = collectgarbage('count') garbage() return collectgarbage('count') - before > "
      "4096 "
      "end "
      "function late() getmetatable(newproxy(true)).__gc = function() finalizedLate = true end end "
      "function untilOneRan() repeat drop(1) until finalized > 0 end";
  struct {
    char const* name;
    std::vector<std::string> chunks;
    char const* figures;
  } const cases[] = {
      {"stopped with none due",
       {"collectgarbage('stop') drop(100) out('grown', grown(), finalized)", "out('next callback', finalized)",
        "collectgarbage('restart') out('restarted', grown(), finalized)"},
       "grown true 0\nnext callback 0\nrestarted false 100"},
      {"stopped while finalizers wait",
       {"untilOneRan() collectgarbage('stop') ranBefore = finalized late() "
        "out('grown', grown(), finalized - ranBefore, finalizedLate)",
        "out('next callback', finalized - ranBefore, finalizedLate)",
        "collectgarbage('restart') garbage() out('restarted', finalized == dropped, finalizedLate)"},
       "grown true 0 nil\nnext callback 0 nil\nrestarted true true"},
      {"a collection while stopped",
       {"collectgarbage('stop') drop(100) collectgarbage('collect') out('collected', finalized, grown())"},
       "collected 100 false"},
      {"a collection while stopped and finalizers wait",
       {"untilOneRan() collectgarbage('stop') collectgarbage('collect') out('collected', finalized == dropped, "
        "grown())"},
       "collected true false"},
      {"a step while stopped",
       {"collectgarbage('stop') drop(100) collectgarbage('step') out('stepped', grown(), finalized)"},
       "stepped false 100"},
      {"a step while stopped and finalizers wait",
       {"untilOneRan() collectgarbage('stop') collectgarbage('step') "
        "out('stepped', grown(), finalized == dropped)"},
       "stepped false true"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    LuaState state;
    run(state, prelude);
    for (std::string const& chunk : c.chunks) {
      try {
        LuaBudget callback(&state, 0, 0, 3600);
        run(state, chunk);
        state.runFinalizers();
      } catch (lua::LuaException const& e) {
        ADD_FAILURE() << luatest::text(e);
      }
    }
    run(state, "figures = table.concat(output, '\\n')");
    EXPECT_EQ(global(state, "figures"), c.figures);
    EXPECT_EQ(stockOutput(prelude, c.chunks), c.figures);
  }
}

// A finalizer is script code: it runs only from a step of the collector that script code takes within limits.
// Native code's calls (between callbacks, or inside a native function that a script calls with many values on
// its stack), a collection outside a scope, and the texts that the engine reads or reads back leave it queued,
// however many cycles of the collector they complete; the next script code within limits that allocates runs
// it, and its error ends that code.
int fillTable(lua_State* lua) {
  auto* state = static_cast<LuaState*>(lua_touserdata(lua, lua_upvalueindex(1)));
  return LuaState::guardNative(lua, [state] {
    lua::LuaTable table(state);
    for (int i = 0; i < 20000; ++i) table.setString("scratch", lang::String(("value " + std::to_string(i)).c_str()));
    return 0;
  });
}

TEST(LuaBudget, AFinalizerRunsOnlyInScriptCodeWithinTheLimits) {
  struct {
    char const* name;
    void (*action)(LuaState& state);
  } const cases[] = {
      {"native calls between callbacks",
       [](LuaState& state) {
         for (int i = 0; i < 20000; ++i)
           state.globals().setString("scratch", lang::String(("value " + std::to_string(i)).c_str()));
       }},
      {"native calls inside a native function with many values on its stack",
       [](LuaState& state) {
         lua_pushlightuserdata(state.interpreter(), &state);
         lua_pushcclosure(state.interpreter(), fillTable, 1);
         lua_setglobal(state.interpreter(), "fill");
         LuaBudget budget(&state, 100000000, 0);
         run(state, "local t = {} for i = 1, 250 do t[i] = i end fill(unpack(t))");
       }},
      {"a collection outside a scope", [](LuaState& state) { state.collectGarbage(); }},
      {"a text read",
       [](LuaState& state) {
         EXPECT_EQ(luatest::load(state, "x = {} for i = 1, 20000 do x[i] = {} end").getTable("x").size(), 20000);
       }},
      {"a table written, whose text is read back",
       [](LuaState& state) {
         run(state, "written = {} for i = 1, 20000 do written[i] = {} end");
         EXPECT_FALSE(luatest::saved(state.globals().getTable("written"), 0, true).empty());
       }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    LuaState state;
    // A collector that starts a cycle as soon as one ends, each step doing as much as a step may: a few
    // thousand allocations complete a cycle.
    run(state,
        "collectgarbage('setpause', 0) collectgarbage('setstepmul', 1000) "
        "ran = 0 getmetatable(newproxy(true)).__gc = function() ran = ran + 1 error('finalizer failed') end");
    EXPECT_NO_THROW(c.action(state));
    EXPECT_EQ(global(state, "ran"), "0");
    LuaBudget budget(&state, 100000000, 0);
    std::string const message = luaError([&] { run(state, "for i = 1, 20000 do local t = {} end"); });
    EXPECT_EQ(message.rfind("finalizer failed", 0), 0u) << message;
    EXPECT_EQ(global(state, "ran"), "1");
  }
}

// An inner scope's bounds end with it, and each scope judges its own: an allocation refused for the inner
// scope's memory bound alone is not one for the outer scope, whose code may fail by itself afterwards (a script
// that catches the failure of a text read within its own bound, then raises an error), but one past the limit in
// force outside too is, and the failures of the system's allocations reach the outer scope's cause(). Before the
// scopes the interpreter holds half a megabyte in one string; the outer scope sets the interpreter's limit a
// quarter of a megabyte above what it holds, and the inner one's bound is 64 KB.
TEST(LuaBudget, EachScopeJudgesItsOwnBounds) {
  struct {
    char const* name;
    char const* inner;  // what the inner scope's code does
    bool outerLimit;    // whether the interpreter has a limit
    long failAllocation;
    bool exceeded;
    lua::LuaException::Cause cause;
  } const cases[] = {
      {"past the inner bound", "t = {} for i = 1, 1e5 do t[i] = i end", false, 0, false,
       lua::LuaException::CAUSE_SCRIPT},
      {"past the inner bound, within the limit outside", "t = {} for i = 1, 1e5 do t[i] = i end", true, 0, false,
       lua::LuaException::CAUSE_SCRIPT},
      {"past the limit outside too", "t = half .. half", true, 0, true, lua::LuaException::CAUSE_OUT_OF_MEMORY},
      {"refused by the system", "t = {} for i = 1, 1e5 do t[i] = i end", false, 20, false,
       lua::LuaException::CAUSE_OUT_OF_MEMORY},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    LuaState state;
    run(state, "half = string.rep('x', 2^19)");
    if (c.outerLimit) state.setMemoryLimit(state.memoryUsed() + (256 << 10));
    LuaBudget outer(&state, 10000000, 0);
    {
      testsupport::Faults faults;
      faults.failAllocation = c.failAllocation;
      testsupport::SystemFaults inForce(faults);
      LuaBudget inner(&state, 0, 64 << 10);
      luaError([&] { run(state, c.inner); });
      EXPECT_TRUE(inner.exceeded() || c.failAllocation != 0);
    }
    std::string const message = luaError([&] { run(state, "t = nil error('a plain error')"); });
    EXPECT_NE(message.find("a plain error"), std::string::npos) << message;
    EXPECT_EQ(outer.exceeded(), c.exceeded);
    EXPECT_EQ(outer.cause(), c.cause);
  }
}

TEST(LuaBudget, CountsTheInstructionsRunInsideTheScope) {
  LuaState state;
  LuaBudget budget(&state, 1000000, 0);
  run(state, "for i = 1, 10000 do end");  // one FORLOOP per iteration
  EXPECT_GE(budget.instructionsUsed(), 9000);
  EXPECT_LE(budget.instructionsUsed(), 11000);
}

TEST(LuaBudget, InnerScopeSpendsFromTheOuterOne) {
  LuaState state;
  LuaBudget outer(&state, 50000, 0);
  {
    LuaBudget inner(&state, 1000000, 0);
    run(state, "for i = 1, 30000 do end");
  }
  // About 20 000 instructions are left of the outer budget, though the inner one allowed far more.
  run(state, "for i = 1, 15000 do end");
  EXPECT_EQ(luaError([&] { run(state, "for i = 1, 10000 do end"); }).substr(0, 50),
            "Lua code ran past its budget of 50000 instructions");
}

TEST(LuaBudget, MemoryLimitOfTheWholeInterpreter) {
  LuaState state;
  size_t base = state.memoryUsed();
  EXPECT_GT(base, 0u);
  run(state, growBy(1 << 20));
  EXPECT_GT(state.memoryUsed(), base + (size_t(1) << 20));
  run(state, "kept = nil");
  state.collectGarbage();
  EXPECT_LT(state.memoryUsed(), base + (size_t(256) << 10));

  // A limit holds for everything the interpreter does, compiling included, until it is lifted.
  state.setMemoryLimit(state.memoryUsed() + (size_t(1) << 20));
  EXPECT_EQ(luaError([&] { run(state, growBy(2 << 20)); }).substr(0, 44),
            "Lua code needed more memory than its limit o");
  EXPECT_LE(state.memoryUsed(), state.memoryLimit());
  state.setMemoryLimit(0);
  run(state, "kept = nil");
  state.collectGarbage();
  state.setMemoryLimit(state.memoryUsed() + (size_t(1) << 20));
  run(state, growBy(256 << 10));
  state.setMemoryLimit(0);
  run(state, growBy(2 << 20));
}

}  // namespace
