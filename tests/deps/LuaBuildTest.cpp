// The interpreter is built the way the engine needs it: float numbers written with six significant digits,
// errors that travel through native frames as C++ exceptions, and no loading of compiled modules.
#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <string>

namespace {

struct State {
  lua_State* L = luaL_newstate();
  State() { luaL_openlibs(L); }
  ~State() { lua_close(L); }
  std::string run(const char* chunk) {
    if (luaL_dostring(L, chunk) != 0) {
      std::string msg = lua_tostring(L, -1);
      lua_pop(L, 1);
      return "error: " + msg;
    }
    std::string out = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1);
    lua_settop(L, 0);
    return out;
  }
};

TEST(LuaBuild, NumbersAreSinglePrecisionFloats) {
  EXPECT_EQ(sizeof(lua_Number), sizeof(float));
  State s;
  struct Case {
    const char* chunk;
    const char* printed;
  } cases[] = {
      {"return tostring(1/3)", "0.333333"},
      {"return tostring(16777217)", "1.67772e+07"},  // 2^24 + 1 is not a float
      {"return tostring(16777217 - 16777216)", "0"},
      {"return tostring(0.1 + 0.2)", "0.3"},
      {"return tostring(7 % 3)", "1"},
      {"return tostring(2 ^ 10)", "1024"},
      {"return string.format('%d', 42)", "42"},
  };
  for (const Case& c : cases) EXPECT_EQ(s.run(c.chunk), c.printed) << c.chunk;
}

// A native function that calls a failing script function with lua_call (unprotected) and holds an object
// with a destructor: the error must unwind through it as a C++ exception and reach the outer lua_pcall.
int g_destroyed = 0;
struct Sentinel {
  ~Sentinel() { ++g_destroyed; }
};

int callFailing(lua_State* L) {
  Sentinel sentinel;
  lua_getglobal(L, "fail");
  lua_call(L, 0, 0);
  return 0;
}

TEST(LuaBuild, ErrorsInsideLuaCallAreCppExceptions) {
  State s;
  ASSERT_EQ(s.run("function fail() error('boom') end"), "nil");
  lua_pushcfunction(s.L, callFailing);
  g_destroyed = 0;
  ASSERT_EQ(lua_pcall(s.L, 0, 0, 0), LUA_ERRRUN);
  EXPECT_NE(std::string(lua_tostring(s.L, -1)).find("boom"), std::string::npos);
  EXPECT_EQ(g_destroyed, 1) << "the error did not unwind the native frame";
  lua_pop(s.L, 1);

  EXPECT_EQ(s.run("return 'still usable'"), "still usable");
}

TEST(LuaBuild, CompiledModulesCannotBeLoaded) {
  State s;
  std::string r = s.run("local f, err = package.loadlib('libm.so.6', 'cos') return tostring(err)");
  EXPECT_NE(r.find("dynamic libraries not enabled"), std::string::npos) << r;
}

}  // namespace
