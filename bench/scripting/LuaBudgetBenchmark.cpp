// Library calls that work long inside one call, measured in the same run in two ways:
//
// BM_LibraryCallBoundedVsFree: calls (pattern matching, sorting, joining many pieces) inside a LuaBudget, whose
// count hook they run as they go, beside the same calls outside any budget. Each iteration runs the call once
// inside a budget whose time never runs out and once outside, one after the other, so that machine noise hits
// both alike. The calls make small results: one that makes strings of megabytes is timed by the memory its
// copies land in, which the allocator's state gives to one side or the other (see docs/benchmarks.md).
// Counters: bounded_ms and free_ms per call; ratio: the bounded call's time over the free one's (the cost of
// counting the steps and of the checks every 1000 of them).
//
// BM_CountedVsUncounted: the cost of counting the work of library calls as instructions. Each call runs in the
// copy of the Lua build that counts (as the game's interpreter does) and in the copy without the counting,
// both under the hook of a script limit (see LuaCopy.h); each iteration runs it once in each copy, one after
// the other. The calls are those that count bytes (strings converted to numbers among them), elements, empty
// slots or a collection's work, ordinary script work beside them, and everyday calls that go through the
// counting's tests and count next to nothing (number arguments, walks of arrays, arithmetic, loops). The
// uncounted copy takes the stock paths where counting replaced them. Counters: counted_ms and uncounted_ms per
// call; ratio: the counted call's time over the uncounted one's.
//
// BM_DroppedFinalizersInFrames: frames that drop userdata with finalizers, in the engine's interpreter as the game
// runs its callbacks beside a copy that finalizes as the stock interpreter does (see below).
//
// BM_CheckWhereNoFinalizerMayRun: the returns of library calls while finalizers wait where none may run (inside a
// finalizer, on a thread without a count hook, with the collector stopped), beside the same calls with none
// waiting.
//
// Times are this thread's processor time.

#include <benchmark/benchmark.h>
#include <lang/Throwable.h>
#include <lauxlib.h>
#include <lstate.h>
#include <lua/LuaBudget.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <ctime>
#include <exception>
#include <memory>
#include <string>

#include "LuaCopy.h"

namespace {

struct Case {
  char const* name;
  char const* setup;
  char const* call;  // a function of no argument
};

// The calls of BM_LibraryCallBoundedVsFree.
Case const budgetCases[] = {
    {"backtracking find", "", "return function() return ('a'):rep(24):find(('a*'):rep(6) .. 'b') end"},
    {"gsub over words", "text = ('lorem ipsum dolor sit amet, consectetur adipiscing elit. '):rep(20000)",
     "return function() return text:gsub('%a+', '') end"},
    {"balance scan", "text = ('('):rep(2000)", "return function() return text:find('%b()') end"},
    {"plain find", "text = ('a'):rep(200000) needle = ('a'):rep(100) .. 'b'",
     "return function() return text:find(needle, 1, true) end"},
    {"sort", "numbers = {} for i = 1, 100000 do numbers[i] = (i * 7919) % 100003 end",
     "return function() local t = {} for i = 1, #numbers do t[i] = numbers[i] end table.sort(t) end"},
    {"concat of 20,000 pieces", "pieces = {} for i = 1, 20000 do pieces[i] = 'piece ' .. i end",
     "return function() return table.concat(pieces) end"},
};

double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs the function on top of the stack (it stays there) and returns the processor seconds it took.
double secondsOf(lua_State* lua) {
  lua_pushvalue(lua, -1);
  double start = threadSeconds();
  if (lua_pcall(lua, 0, 0, 0) != 0) throw std::string(lua_tostring(lua, -1));
  return threadSeconds() - start;
}

// The milliseconds per call of the measured side and of its reference, and their ratio.
void report(benchmark::State& bench, Case const& c, char const* measured, double measuredSeconds, char const* reference,
            double referenceSeconds) {
  double const calls = double(bench.iterations());
  bench.counters[measured] = measuredSeconds / calls * 1e3;
  bench.counters[reference] = referenceSeconds / calls * 1e3;
  bench.counters["ratio"] = measuredSeconds / referenceSeconds;
  bench.SetLabel(c.name);
}

void BM_LibraryCallBoundedVsFree(benchmark::State& bench) {
  Case const& c = budgetCases[bench.range(0)];
  lua::LuaState state;
  lua_State* lua = state.interpreter();
  lua::LuaStackRestore restore(lua);
  if (luaL_dostring(lua, c.setup) != 0 || luaL_dostring(lua, c.call) != 0) {
    bench.SkipWithError(lua_tostring(lua, -1));
    return;
  }
  double bounded = 0, free = 0;
  for (auto _ : bench) {
    {
      lua::LuaBudget budget(&state, 0, 0, 3600);
      bounded += secondsOf(lua);
    }
    free += secondsOf(lua);
  }
  report(bench, c, "bounded_ms", bounded, "free_ms", free);
}
BENCHMARK(BM_LibraryCallBoundedVsFree)->DenseRange(0, int(sizeof(budgetCases) / sizeof(budgetCases[0])) - 1);

// The calls of BM_CountedVsUncounted.
Case const countingCases[] = {
    {"upper", "s = ('x'):rep(2^18)", "return function() return s:upper() end"},
    {"lower", "s = ('X'):rep(2^18)", "return function() return s:lower() end"},
    {"rep", "s = ('x'):rep(2^16)", "return function() return s:rep(4) end"},
    {"reverse", "s = ('x'):rep(2^18)", "return function() return s:reverse() end"},
    {"sub", "s = ('x'):rep(2^18)", "return function() return s:sub(2) end"},
    {"format", "s = ('x'):rep(2^18)", "return function() return ('%q'):format(s) end"},
    {"concat", "t = {} for i = 1, 256 do t[i] = ('x'):rep(2^10) end", "return function() return table.concat(t) end"},
    {"concatenation", "s = ('x'):rep(2^18)", "return function() return s .. s end"},
    {"gsub's replacements", "s = ('a'):rep(64) r = ('x'):rep(2^12)", "return function() return s:gsub('a', r) end"},
    {"string comparison", "a = ('x'):rep(2^18) b = ('x'):rep(2^18 - 1) .. 'y'", "return function() return a < b end"},
    {"plain find", "s = ('x'):rep(2^18)", "return function() return s:find('y', 1, true) end"},
    {"a long character class", "s = ('b'):rep(2^10) class = '[' .. ('a'):rep(2^10) .. 'b]*'",
     "return function() return s:match(class) end"},
    {"remove and insert", "t = {} for i = 1, 20000 do t[i] = i end",
     "return function() table.insert(t, 1, table.remove(t, 1)) end"},
    {"full collection", "kept = {} for i = 1, 20000 do kept[i] = {} end",
     "return function() collectgarbage('collect') end"},
    {"tonumber of 256 KB of digits", "s = ('1'):rep(2^18)", "return function() return tonumber(s) end"},
    {"negation of 256 KB of digits", "s = ('1'):rep(2^18)", "return function() return -s end"},
    {"next past 2^16 emptied slots", "t = {x = 1} for i = 1, 2^16 do t[i] = i end for i = 1, 2^16 do t[i] = nil end",
     "return function() return next(t) end"},
    // Finalizers that a script drops, made through library calls only, which run them at the end of the call in
    // the counted copy (as at the end of a callback) and at the collector's steps in the other, as the stock
    // interpreter does; with a collection at the end they run there in both.
    {"1,000 dropped finalizers", "function gc() end",
     "return function() for i = 1, 1000 do getmetatable(newproxy(true)).__gc = gc end end"},
    {"1,000 dropped finalizers and a collection", "function gc() end",
     "return function() for i = 1, 1000 do getmetatable(newproxy(true)).__gc = gc end collectgarbage() end"},
    {"10,000 dropped finalizers", "function gc() end",
     "return function() for i = 1, 10000 do getmetatable(newproxy(true)).__gc = gc end end"},
    {"10,000 dropped finalizers and a collection", "function gc() end",
     "return function() for i = 1, 10000 do getmetatable(newproxy(true)).__gc = gc end collectgarbage() end"},
    // Ordinary script work.
    {"script: short strings", "",
     "return function() local t = {} for i = 1, 1000 do t[i] = ('item %d'):format(i) .. ':' .. i end "
     "return table.concat(t, ',') end"},
    {"script: sort of names", "names = {} for i = 1, 2000 do names[i] = 'name ' .. (i * 7919) % 2003 end",
     "return function() local t = {} for i = 1, #names do t[i] = names[i] end table.sort(t) end"},
    {"script: gsub over words", "text = ('lorem ipsum dolor sit amet, consectetur adipiscing elit. '):rep(2000)",
     "return function() return text:gsub('%a+', string.upper) end"},
    {"script: tables and arithmetic", "",
     "return function() local t = {} for i = 1, 10000 do t[i] = {x = i, y = i * 2} end local s = 0 "
     "for i = 1, #t do s = s + t[i].x * t[i].y end return s end"},
    {"script: pairs over 20,000 fields", "fields = {} for i = 1, 20000 do fields['field ' .. i] = i end",
     "return function() local s = 0 for k, v in pairs(fields) do s = s + v end return s end"},
    // Everyday calls, whose paths go past the counting's tests and count nothing (table.maxn a step an entry):
    // numbers read as arguments, walks of arrays, arithmetic and loops.
    {"everyday: math.floor", "", "return function() for i = 1, 10000 do local x = math.floor(i + 0.5) end end"},
    {"everyday: format of an integer", "", "return function() for i = 1, 10000 do local x = ('%d'):format(i) end end"},
    {"everyday: sub", "",
     "local s = 'hello world' return function() for i = 1, 10000 do local x = s:sub(2, 5) end end"},
    {"everyday: ipairs", "",
     "local t = {} for i = 1, 100 do t[i] = i end "
     "return function() for r = 1, 100 do for i, v in ipairs(t) do end end end"},
    {"everyday: pairs over an array", "",
     "local t = {} for i = 1, 100 do t[i] = i end "
     "return function() for r = 1, 100 do for k, v in pairs(t) do end end end"},
    {"everyday: table.maxn", "",
     "local t = {} for i = 1, 100 do t[i] = i end return function() for r = 1, 100 do local x = table.maxn(t) end end"},
    {"everyday: a numeric loop", "", "return function() for i = 1, 100000 do end end"},
    {"everyday: arithmetic", "",
     "return function() local s, a = 0, 3 for i = 1, 10000 do s = s + i * a - (-i) / 2 end return s end"},
};

// The processor seconds of one call of the copy's function.
double secondsOf(luacopy::Interpreter& interpreter) {
  double start = threadSeconds();
  interpreter.callOnce();
  return threadSeconds() - start;
}

void BM_CountedVsUncounted(benchmark::State& bench) {
  Case const& c = countingCases[bench.range(0)];
  std::unique_ptr<luacopy::Interpreter> copies[] = {counted::newInterpreter(), uncounted::newInterpreter()};
  for (auto& copy : copies) {
    std::string error = copy->prepare(c.setup, c.call);
    if (!error.empty()) {
      bench.SkipWithError(error.c_str());
      return;
    }
  }
  double counted = 0, uncounted = 0;
  try {
    for (auto _ : bench) {
      counted += secondsOf(*copies[0]);
      uncounted += secondsOf(*copies[1]);
    }
  } catch (std::exception const& e) {
    bench.SkipWithError(e.what());
    return;
  }
  report(bench, c, "counted_ms", counted, "uncounted_ms", uncounted);
}
BENCHMARK(BM_CountedVsUncounted)->DenseRange(0, int(sizeof(countingCases) / sizeof(countingCases[0])) - 1);

// Frames that drop finalized userdata: each of FRAMES callbacks drops 200 userdata with a finalizer, made through
// library calls only (newproxy, getmetatable), and makes five tables. In the engine's interpreter each frame is a
// callback as the game runs one (a LuaBudget with a time bound, the function, then LuaState::runFinalizers);
// beside it the same frames run in the copy that finalizes as the stock interpreter does (see LuaCopy.h).
// Counters: the share of the dropped userdata finalized after the last frame and the kilobytes the interpreter
// holds then (finalized_share, held_kb; stock_finalized_share, stock_held_kb beside them), and the milliseconds
// of processor time of a frame (frame_ms, stock_frame_ms).
constexpr int FRAMES = 600;
char const* const framesSetup = "finalized = 0 function gc() finalized = finalized + 1 end";
char const* const frameCall =
    "return function() for i = 1, 200 do getmetatable(newproxy(true)).__gc = gc end "
    "for i = 1, 5 do local t = {} end end";

void BM_DroppedFinalizersInFrames(benchmark::State& bench) {
  double engineSeconds = 0, stockSeconds = 0, engineShare = 0, stockShare = 0, engineHeld = 0, stockHeld = 0;
  for (auto _ : bench) {
    lua::LuaState state;
    lua_State* lua = state.interpreter();
    lua::LuaStackRestore restore(lua);
    if (luaL_dostring(lua, framesSetup) != 0 || luaL_dostring(lua, frameCall) != 0) {
      bench.SkipWithError(lua_tostring(lua, -1));
      return;
    }
    std::unique_ptr<luacopy::Interpreter> stock = uncounted::newInterpreter();
    std::string error = stock->prepare(framesSetup, frameCall);
    if (!error.empty()) {
      bench.SkipWithError(error.c_str());
      return;
    }
    try {
      for (int frame = 0; frame < FRAMES; ++frame) {
        double start = threadSeconds();
        {
          lua::LuaBudget budget(&state, 0, 0, 3600);
          lua_pushvalue(lua, -1);
          state.call(0, 0);
          state.runFinalizers();
        }
        engineSeconds += threadSeconds() - start;
        stockSeconds += secondsOf(*stock);
      }
    } catch (std::exception const& e) {
      bench.SkipWithError(e.what());
      return;
    } catch (lang::Throwable const& e) {
      bench.SkipWithError(e.getMessage().format().c_str());
      return;
    }
    lua_getglobal(lua, "finalized");
    engineShare = lua_tonumber(lua, -1) / (200.0 * FRAMES);
    lua_pop(lua, 1);
    stockShare = stock->number("finalized") / (200.0 * FRAMES);
    engineHeld = double(state.memoryUsed()) / 1024;
    stockHeld = double(stock->bytes()) / 1024;
  }
  double const frames = double(bench.iterations()) * FRAMES;
  bench.counters["finalized_share"] = engineShare;
  bench.counters["stock_finalized_share"] = stockShare;
  bench.counters["held_kb"] = engineHeld;
  bench.counters["stock_held_kb"] = stockHeld;
  bench.counters["frame_ms"] = engineSeconds / frames * 1e3;
  bench.counters["stock_frame_ms"] = stockSeconds / frames * 1e3;
}
BENCHMARK(BM_DroppedFinalizersInFrames)->Unit(benchmark::kMillisecond);

// The calls of BM_CheckWhereNoFinalizerMayRun: 10,000 returns of math.floor to script code, where the collector
// waits in its finalize phase with finalizers queued, none of which may run at those returns (the calls run
// inside a finalizer that the return of a library call started, or outside any limits, where no count hook is
// set, or after the script stopped the collector), beside the same calls in an interpreter with none queued.
// Each call runs in an interpreter made for it, outside the time: the chunk defines the function and drops the
// userdata, and the collector is stepped outside any limits until it waits with them queued.
struct WaitingCase {
  char const* name;
  char const* chunk;      // returns the function to time
  char const* reference;  // returns the function that does the same work where no finalizer waits
  bool limits;            // whether the function runs within a callback's limits
};

#define FLOOR_CALLS "for i = 1, 10000 do local x = math.floor(i + 0.5) end"
#define DROP_1000 "for i = 1, 1000 do getmetatable(newproxy(true)).__gc = function() end end "
WaitingCase const waitingCases[] = {
    {"inside a finalizer that a library call's return started",
     "getmetatable(newproxy(true)).__gc = function() " FLOOR_CALLS " end "
     "return function() local x = math.floor(1) end",
     "return function() " FLOOR_CALLS " end", true},
    {"without a count hook, 1,000 waiting", DROP_1000 "return function() " FLOOR_CALLS " end",
     "return function() " FLOOR_CALLS " end", false},
    {"after the script stopped the collector, 1,000 waiting",
     DROP_1000 "return function() collectgarbage('stop') " FLOOR_CALLS " end",
     "return function() collectgarbage('stop') " FLOOR_CALLS " end", true},
};

// Runs the chunk in a new interpreter, steps the collector until it waits with finalizers queued when waiting is
// set, and returns the processor seconds that a call of the chunk's function takes (within a callback's limits
// when limits is set).
double secondsOfAFunctionRunWhileFinalizersWait(char const* chunk, bool waiting, bool limits) {
  lua::LuaState state;
  lua_State* lua = state.interpreter();
  if (luaL_dostring(lua, chunk) != 0) throw std::string(lua_tostring(lua, -1));
  while (waiting && !G(lua)->tmwaiting) lua_gc(lua, LUA_GCSTEP, 0);
  std::unique_ptr<lua::LuaBudget> budget(limits ? new lua::LuaBudget(&state, 0, 0, 3600) : nullptr);
  return secondsOf(lua);
}

void BM_CheckWhereNoFinalizerMayRun(benchmark::State& bench) {
  WaitingCase const& c = waitingCases[bench.range(0)];
  double waiting = 0, none = 0;
  try {
    for (auto _ : bench) {
      waiting += secondsOfAFunctionRunWhileFinalizersWait(c.chunk, true, c.limits);
      none += secondsOfAFunctionRunWhileFinalizersWait(c.reference, false, c.limits);
    }
  } catch (std::string const& error) {
    bench.SkipWithError(error.c_str());
    return;
  }
  Case const named = {c.name, "", ""};
  report(bench, named, "waiting_ms", waiting, "none_waiting_ms", none);
}
BENCHMARK(BM_CheckWhereNoFinalizerMayRun)->DenseRange(0, int(sizeof(waitingCases) / sizeof(waitingCases[0])) - 1);

}  // namespace
