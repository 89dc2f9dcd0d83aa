// Helpers shared by the scripting suites: running Lua text, catching the bridge's exceptions as text, and
// saving tables into memory.
#pragma once

#include <gtest/gtest.h>

#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <lang/String.h>
#include <lang/Throwable.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <lauxlib.h>

#include <string>

namespace luatest {

inline std::string text(lang::Throwable const& e) { return e.getMessage().format().c_str(); }

/// Compiles and runs the chunk from a byte-array stream, as the game's loaders do.
inline void run(lua::LuaState& state, std::string const& chunk, char const* name = "test.lua",
                lua::LuaTable* env = nullptr) {
  io::ByteArrayInputStream in(chunk.data(), int(chunk.size()));
  state.compile(&in, in.available(), name, env);
}

/// The message of the LuaException that the action throws; a failure when it throws nothing.
template <class Action>
std::string luaError(Action action) {
  try {
    action();
  } catch (lua::LuaException const& e) {
    return text(e);
  }
  ADD_FAILURE() << "no LuaException";
  return "";
}

/// The table written as Lua text.
inline std::string saved(lua::LuaTable const& table, int indent = 0, bool nested = false) {
  io::ByteArrayOutputStream out;
  table.write(&out, indent, nested);
  return std::string(reinterpret_cast<char const*>(out.array().data()), size_t(out.size()));
}

/// Reads Lua text into a new table.
inline lua::LuaTable load(lua::LuaState& state, std::string const& text) {
  lua::LuaTable table(&state);
  io::ByteArrayInputStream in(text.data(), int(text.size()));
  table.read(&in);
  return table;
}

/// The Lua value of a global as text (strings with their length, so that NUL bytes count).
inline std::string global(lua::LuaState& state, char const* name) {
  lua_State* L = state.interpreter();
  lua_getglobal(L, name);
  size_t length = 0;
  char const* s = lua_tolstring(L, -1, &length);
  std::string value = s                      ? std::string(s, length)
                      : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                             : luaL_typename(L, -1);
  lua_pop(L, 1);
  return value;
}

}  // namespace luatest
