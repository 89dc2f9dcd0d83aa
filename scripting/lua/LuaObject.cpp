#include <lua/LuaObject.h>

#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

namespace lua {

LuaObject::LuaObject(LuaState* state) : LuaTable(state) {
  LuaStackRestore restore(state);
  LuaState::pushTable(state->interpreter(), this);
  state->pushLightUserData(static_cast<void*>(this));
  state->rawSetI(-2, 0);
  state->pushString("_G");
  state->push(LUA_GLOBALSINDEX);
  state->setTable(-3);
  state->pushString("this");
  state->push(-2);
  state->setTable(-3);
}

LuaObject::~LuaObject() {}

void LuaObject::call(char const* name) {
  LuaStackRestore restore(state());
  pushMember(name);
  state()->call(0, 0);
}

}  // namespace lua
