// The Lua sources of the engine's build and an Interpreter over them, inside the namespace LUA_COPY (see
// LuaCopy.h). The includer defines LUA_COPY, and LUAW_UNCOUNTED for the copy without the counting.
//
// The sources are included the way Lua's own one-file build does it. The system headers they use come first,
// at global scope, so that their includes inside the namespace find them included already. The sources come
// from the build's include directory of Lua, a system directory, so that their warnings stay off.

#include <assert.h>
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <locale.h>
#include <math.h>
#include <setjmp.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "LuaCopy.h"

#define LUA_USE_POSIX
// The configuration is included once, first: with the parts for the core and for the os library, which it
// gives only to an include from the core's files and from loslib.c.
#define LUA_CORE
#define loslib_c

namespace LUA_COPY {
// clang-format off
#include "luaconf.h"
// The API has C linkage in the build, which would give the two copies the same names.
#undef LUA_API
#define LUA_API extern
#include "lapi.c"
#include "lcode.c"
#include "ldebug.c"
#include "ldo.c"
#include "ldump.c"
#include "lfunc.c"
#include "lgc.c"
#include "llex.c"
#include "lmem.c"
#include "lobject.c"
#include "lopcodes.c"
#include "lparser.c"
#include "lstate.c"
#include "lstring.c"
#include "ltable.c"
#include "ltm.c"
#include "lundump.c"
#include "lvm.c"
#include "lzio.c"
#include "lauxlib.c"
#include "lbaselib.c"
#include "ldblib.c"
#include "liolib.c"
#include "linit.c"
#include "lmathlib.c"
#include "loadlib.c"
#include "loslib.c"
#include "lstrlib.c"
#include "ltablib.c"
// clang-format on

namespace {

// The hook of a script limit: it looks at the time and would stop the code once it is over.
void lookAtTheTime(lua_State* L, lua_Debug*) {
  if (std::chrono::steady_clock::now() == std::chrono::steady_clock::time_point::max()) {
    lua_pushstring(L, "ran past its time limit");
    lua_error(L);
  }
}

#if !defined(LUAW_UNCOUNTED)
// The end of a call, as the end of each of the game's callbacks: the finalizers that wait run.
int runFinalizers(lua_State* L) {
  luaC_runfinalizers(L);
  return 0;
}
#endif

class Copy : public luacopy::Interpreter {
 public:
  Copy() : m_lua(luaL_newstate()) {
    luaL_openlibs(m_lua);
    lua_sethook(m_lua, lookAtTheTime, LUA_MASKCOUNT, 1000);
  }
  ~Copy() override { lua_close(m_lua); }

  std::string prepare(char const* setup, char const* call) override {
    if (luaL_dostring(m_lua, setup) != 0 || luaL_dostring(m_lua, call) != 0) return lua_tostring(m_lua, -1);
    return "";
  }

  void callOnce() override {
    lua_pushvalue(m_lua, -1);
    if (lua_pcall(m_lua, 0, 0, 0) != 0) throw std::runtime_error(lua_tostring(m_lua, -1));
#if !defined(LUAW_UNCOUNTED)
    if (G(m_lua)->tmudata != nullptr && lua_cpcall(m_lua, runFinalizers, nullptr) != 0)
      throw std::runtime_error(lua_tostring(m_lua, -1));
#endif
  }

  double number(char const* global) override {
    lua_getglobal(m_lua, global);
    double value = lua_tonumber(m_lua, -1);
    lua_pop(m_lua, 1);
    return value;
  }

  size_t bytes() override {
    return size_t(lua_gc(m_lua, LUA_GCCOUNT, 0)) * 1024 + size_t(lua_gc(m_lua, LUA_GCCOUNTB, 0));
  }

  Copy(Copy const&) = delete;
  Copy& operator=(Copy const&) = delete;

 private:
  lua_State* m_lua;
};

}  // namespace

std::unique_ptr<luacopy::Interpreter> newInterpreter() { return std::make_unique<Copy>(); }

}  // namespace LUA_COPY
