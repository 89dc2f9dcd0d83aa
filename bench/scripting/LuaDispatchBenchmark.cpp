// Script calls of bound methods through the closure dispatch, beside a plain lua_CFunction doing the same
// work as a hand-written binding does it (the same strict type tests, the same member called on an object it
// keeps in its one upvalue, a string argument made into the member's lang::String parameter once),
// measured in the same run. Each iteration runs a script loop of CALLS calls through the dispatch, the same
// loop through the plain function and the empty loop, one after the other, so that machine noise hits all
// three alike.
//
// Times are this thread's processor time, so that other work on the machine does not count. Counters:
// dispatch_calls_per_second and plain_calls_per_second (whole loop iterations, as a script sees them);
// ratio: the dispatch's cost per call over the plain call's, both without the cost of the empty loop.

#include <benchmark/benchmark.h>
#include <lang/String.h>
#include <lauxlib.h>
#include <lua/LuaFunction.h>
#include <lua/LuaObject.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <ctime>
#include <string>

namespace {

int const CALLS = 1000;

// The work behind every call; not inlined, so that both paths pay the same call into it.
class Sprite : public lua::LuaObject {
 public:
  float sum = 0;

  explicit Sprite(lua::LuaState* state) : LuaObject(state) {
    static lua::LuaMethod<Sprite> const methods[] = {
        {"draw", &Sprite::draw},              // void(float, float)
        {"isVisible", &Sprite::isVisible},    // bool()
        {"width", &Sprite::width},            // float(lang::String)
        {"drawSprite", &Sprite::drawSprite},  // void(lang::String, float x 6)
        {"getPoint", &Sprite::getPoint},      // int(LuaState*): two results
    };
    registerMethods(this, methods);
  }

  __attribute__((noinline)) void draw(float x, float y) { sum += x + y; }
  __attribute__((noinline)) bool isVisible() { return sum >= 0; }
  __attribute__((noinline)) float width(lang::String name) { return float(name.length()); }
  __attribute__((noinline)) void drawSprite(lang::String name, float x, float y, float sx, float sy, float angle,
                                            float alpha) {
    sum += float(name.length()) + x + y + sx + sy + angle + alpha;
  }
  __attribute__((noinline)) void scalePoint(float* x, float* y) {
    *x *= 20;
    *y *= 20;
  }
  int getPoint(lua::LuaState* state) {
    float x = state->toNumber(1);
    float y = state->toNumber(2);
    scalePoint(&x, &y);
    state->pushNumber(x);
    state->pushNumber(y);
    return 2;
  }
};

// The plain functions: the object in upvalue 1, arguments tested as strictly as the dispatch tests them.
Sprite* plainObject(lua_State* lua) { return static_cast<Sprite*>(lua_touserdata(lua, lua_upvalueindex(1))); }

float plainNumber(lua_State* lua, int index) {
  if (lua_type(lua, index) != LUA_TNUMBER) luaL_typerror(lua, index, "number");
  return lua_tonumber(lua, index);
}

char const* plainString(lua_State* lua, int index) {
  if (lua_type(lua, index) != LUA_TSTRING) luaL_typerror(lua, index, "string");
  return lua_tostring(lua, index);
}

int plainDraw(lua_State* lua) {
  float x = plainNumber(lua, 1);
  float y = plainNumber(lua, 2);
  plainObject(lua)->draw(x, y);
  return 0;
}

int plainIsVisible(lua_State* lua) {
  lua_pushboolean(lua, plainObject(lua)->isVisible());
  return 1;
}

// The text goes straight into the member's lang::String parameter.
int plainWidth(lua_State* lua) {
  lua_pushnumber(lua, plainObject(lua)->width(plainString(lua, 1)));
  return 1;
}

int plainDrawSprite(lua_State* lua) {
  char const* name = plainString(lua, 1);
  float values[6];
  for (int i = 0; i < 6; ++i) values[i] = plainNumber(lua, i + 2);
  plainObject(lua)->drawSprite(name, values[0], values[1], values[2], values[3], values[4], values[5]);
  return 0;
}

// The plain form of a binding that reads its own arguments and pushes two results.
int plainGetPoint(lua_State* lua) {
  float x = plainNumber(lua, 1);
  float y = plainNumber(lua, 2);
  plainObject(lua)->scalePoint(&x, &y);
  lua_pushnumber(lua, x);
  lua_pushnumber(lua, y);
  return 2;
}

struct Case {
  char const* name;
  char const* call;  // the call with its arguments, {f} standing for the function
  lua_CFunction plain;
};

Case const cases[] = {
    {"draw", "{f}(i, 2)", plainDraw},
    {"isVisible", "{f}()", plainIsVisible},
    {"width", "{f}('button')", plainWidth},
    {"drawSprite", "{f}('button', i, 2, 1, 1, 0.5, 1)", plainDrawSprite},
    {"getPoint", "local x, y = {f}(i, 2)", plainGetPoint},
};

std::string loopOf(char const* call, std::string const& function) {
  std::string body = call;
  body.replace(body.find("{f}"), 3, function);
  return "for i = 1, " + std::to_string(CALLS) + " do " + body + " end";
}

// Compiles the chunk as a function of the object's environment and returns a handle to it.
lua::LuaFunction compileLoop(lua::LuaState& state, Sprite& sprite, std::string const& text) {
  lua_State* lua = state.interpreter();
  lua::LuaStackRestore restore(lua);
  if (luaL_loadbuffer(lua, text.data(), text.size(), "bench") != 0) {
    throw std::string(lua_tostring(lua, -1));
  }
  lua::LuaState::pushTable(lua, &sprite);
  lua_setfenv(lua, -2);
  return lua::LuaFunction(&state, -1);
}

// Seconds of processor time this thread has used: time the machine gives to others does not count.
double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double secondsOf(lua::LuaFunction const& loop) {
  double start = threadSeconds();
  loop();
  return threadSeconds() - start;
}

void BM_DispatchVsPlain(benchmark::State& bench) {
  Case const& c = cases[bench.range(0)];
  lua::LuaState state;
  {
    Sprite sprite(&state);
    // The plain function sits in the same table, so both are found the same way.
    lua_State* lua = state.interpreter();
    lua::LuaState::pushTable(lua, &sprite);
    lua_pushstring(lua, "plain");
    lua_pushlightuserdata(lua, &sprite);
    lua_pushcclosure(lua, c.plain, 1);
    lua_rawset(lua, -3);
    lua_settop(lua, 0);

    lua::LuaFunction dispatchLoop = compileLoop(state, sprite, loopOf(c.call, c.name));
    lua::LuaFunction plainLoop = compileLoop(state, sprite, loopOf(c.call, "plain"));
    lua::LuaFunction emptyLoop = compileLoop(state, sprite, loopOf("local _ = {f}", "i"));

    double dispatch = 0, plain = 0, empty = 0;
    for (auto _ : bench) {
      dispatch += secondsOf(dispatchLoop);
      plain += secondsOf(plainLoop);
      empty += secondsOf(emptyLoop);
    }
    double const calls = double(bench.iterations()) * CALLS;
    bench.counters["dispatch_calls_per_second"] = calls / dispatch;
    bench.counters["plain_calls_per_second"] = calls / plain;
    bench.counters["dispatch_ns_per_call"] = (dispatch - empty) / calls * 1e9;
    bench.counters["plain_ns_per_call"] = (plain - empty) / calls * 1e9;
    bench.counters["ratio"] = (dispatch - empty) / (plain - empty);
    bench.SetLabel(c.name);
    benchmark::DoNotOptimize(sprite.sum);
  }
}
BENCHMARK(BM_DispatchVsPlain)->DenseRange(0, int(sizeof(cases) / sizeof(cases[0])) - 1);

}  // namespace

BENCHMARK_MAIN();
