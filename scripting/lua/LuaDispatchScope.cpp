#include <lua/LuaDispatchScope.h>

#include <lang/Format.h>
#include <lang/throwError.h>
#include <lua/LuaException.h>

namespace lua {

namespace {

// Size of the call-stack text of the messages raised here, as for the type checks.
int const STACK_TEXT_SIZE = 1000;

}  // namespace

void LuaDispatchScope::lendMainState(lua_State* lua) {
  LuaState* main = LuaState::mainState(lua);
  if (main == nullptr) {
    char stack[STACK_TEXT_SIZE] = "";
    LuaState::appendStackTrace(stack, STACK_TEXT_SIZE, lua);
    lang::throwError(
        LuaException(lang::Format("Native method called from a thread of an interpreter without a state{0}", stack)));
  }
  m_state = main;
  m_lent = main->m_lua;
  main->m_lua = lua;
}

// The destroyed object's LuaObject left the method's name in the closure's first upvalue.
void LuaDispatchScope::throwObjectGone(lua_State* lua) {
  char const* name = lua_type(lua, lua_upvalueindex(1)) == LUA_TSTRING ? lua_tostring(lua, lua_upvalueindex(1)) : "";
  char stack[STACK_TEXT_SIZE] = "";
  LuaState::appendStackTrace(stack, STACK_TEXT_SIZE, lua);
  lang::throwError(
      LuaException(lang::Format("Method {0} called after its native object was destroyed{1}", name, stack)));
}

}  // namespace lua
