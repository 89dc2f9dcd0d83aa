// Library calls that work long inside one call (pattern matching, sorting) inside a LuaBudget, whose count
// hook they run as they go, beside the same calls outside any budget, measured in the same run. Each
// iteration runs the call once inside a budget whose time never runs out and once outside, one after the
// other, so that machine noise hits both alike.
//
// Times are this thread's processor time. Counters: bounded_ms and free_ms per call; ratio: the bounded
// call's time over the free one's (the cost of counting the steps and of the checks every 1000 of them).

#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua/LuaBudget.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <ctime>
#include <string>

namespace {

struct Case {
  char const* name;
  char const* setup;
  char const* call;  // a function of no argument
};

Case const cases[] = {
    {"backtracking find", "", "return function() return ('a'):rep(24):find(('a*'):rep(6) .. 'b') end"},
    {"gsub over words", "text = ('lorem ipsum dolor sit amet, consectetur adipiscing elit. '):rep(20000)",
     "return function() return text:gsub('%a+', '') end"},
    {"balance scan", "text = ('('):rep(2000)", "return function() return text:find('%b()') end"},
    {"plain find", "text = ('a'):rep(200000) needle = ('a'):rep(100) .. 'b'",
     "return function() return text:find(needle, 1, true) end"},
    {"sort", "numbers = {} for i = 1, 100000 do numbers[i] = (i * 7919) % 100003 end",
     "return function() local t = {} for i = 1, #numbers do t[i] = numbers[i] end table.sort(t) end"},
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

void BM_LibraryCallBoundedVsFree(benchmark::State& bench) {
  Case const& c = cases[bench.range(0)];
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
  double const calls = double(bench.iterations());
  bench.counters["bounded_ms"] = bounded / calls * 1e3;
  bench.counters["free_ms"] = free / calls * 1e3;
  bench.counters["ratio"] = bounded / free;
  bench.SetLabel(c.name);
}
BENCHMARK(BM_LibraryCallBoundedVsFree)->DenseRange(0, int(sizeof(cases) / sizeof(cases[0])) - 1);

}  // namespace
