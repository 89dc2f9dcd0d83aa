#pragma once

#include <lua.h>

namespace lua {

class LuaState;

/// Scope guard that puts the interpreter stack back to the height it had when the guard was made, on
/// normal return and while an exception unwinds. Every operation of the bridge that pushes keeps one on
/// its native stack.
class LuaStackRestore {
 public:
  explicit LuaStackRestore(LuaState* state);
  explicit LuaStackRestore(lua_State* lua) : m_lua(lua), m_top(lua_gettop(lua)) {}
  ~LuaStackRestore() { lua_settop(m_lua, m_top); }

  /// The height that will be restored.
  int height() const { return m_top; }

  LuaStackRestore(LuaStackRestore const&) = delete;
  LuaStackRestore& operator=(LuaStackRestore const&) = delete;

 private:
  lua_State* m_lua;
  int m_top;
};

}  // namespace lua
