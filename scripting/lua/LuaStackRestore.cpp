#include <lua/LuaStackRestore.h>

#include <lua/LuaState.h>
// The interpreter's own error handling, to tell a script error on its way.
#include <ldo.h>

namespace lua {

LuaStackRestore::LuaStackRestore(LuaState* state) : LuaStackRestore(state->interpreter()) {}

void LuaStackRestore::restoreUnwinding() {
  if (!luaD_unwinding(m_lua)) lua_settop(m_lua, m_top);
}

}  // namespace lua
