#pragma once

#include <lua.h>

#include <exception>

namespace lua {

class LuaState;

/// Scope guard that puts the interpreter stack back to the height it had when the guard was made, on
/// normal return and while a native exception unwinds. Every operation of the bridge that pushes keeps one on
/// its native stack. While a script error unwinds it does nothing: the interpreter puts its call frames back
/// only in the protected call that catches the error, which puts the stack back too, and until then a height
/// would count from the frame of the function that raised the error, which may be deeper than the guard's.
class LuaStackRestore {
 public:
  explicit LuaStackRestore(LuaState* state);
  explicit LuaStackRestore(lua_State* lua) : m_lua(lua), m_top(lua_gettop(lua)) {}
  /// Puts the stack back to the given height (no more than its height now).
  LuaStackRestore(lua_State* lua, int height) : m_lua(lua), m_top(height) {}
  ~LuaStackRestore() {
    if (__builtin_expect(std::uncaught_exceptions() == 0, 1))
      lua_settop(m_lua, m_top);
    else
      restoreUnwinding();
  }

  /// The height that will be restored.
  int height() const { return m_top; }

  LuaStackRestore(LuaStackRestore const&) = delete;
  LuaStackRestore& operator=(LuaStackRestore const&) = delete;

 private:
  lua_State* m_lua;
  int m_top;

  /// The destructor while an exception unwinds.
  void restoreUnwinding();
};

}  // namespace lua
