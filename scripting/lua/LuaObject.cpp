#include <lua/LuaObject.h>

#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

namespace lua {

namespace {

// Registry key of the table that lists the closures registered on each object's table, so that the
// object's destructor finds them wherever scripts keep them: { [object] = { [closure] = name } }, the
// object a light userdata. The address of this variable.
char boundClosuresKey = 0;

// Pushes the list of closures registered on the object's table, creating it (and the registry's table of
// lists) when there is none yet.
void pushClosureList(lua_State* lua, LuaObject* object) {
  lua_pushlightuserdata(lua, &boundClosuresKey);
  lua_rawget(lua, LUA_REGISTRYINDEX);
  if (lua_isnil(lua, -1)) {
    lua_settop(lua, -2);
    lua_createtable(lua, 0, 0);
    lua_pushlightuserdata(lua, &boundClosuresKey);
    lua_pushvalue(lua, -2);
    lua_rawset(lua, LUA_REGISTRYINDEX);
  }
  // [lists]
  lua_pushlightuserdata(lua, object);
  lua_rawget(lua, -2);
  if (lua_isnil(lua, -1)) {
    lua_settop(lua, -2);
    lua_createtable(lua, 0, 0);
    lua_pushlightuserdata(lua, object);
    lua_pushvalue(lua, -2);
    lua_rawset(lua, -4);
  }
  // [lists list]
  lua_remove(lua, -2);
}

}  // namespace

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

// Nothing here may raise: none of the operations below allocates or runs script code, and they use no more
// than the LUA_MINSTACK stack slots that native code may always use.
LuaObject::~LuaObject() {
  if (isEmpty()) return;
  lua_State* lua = state()->interpreter();
  LuaStackRestore restore(lua);

  // Scripts that kept the table find no object behind it.
  LuaState::pushTable(lua, this);
  lua_rawgeti(lua, -1, 0);
  if (!lua_isnil(lua, -1)) {
    lua_pushnil(lua);
    lua_rawseti(lua, -3, 0);
  }
  lua_settop(lua, restore.height());

  // Every closure registered on the table gets its name in place of the object, wherever scripts keep it:
  // the dispatchers then raise an error that names the method instead of calling it.
  lua_pushlightuserdata(lua, &boundClosuresKey);
  lua_rawget(lua, LUA_REGISTRYINDEX);
  if (!lua_istable(lua, -1)) return;
  lua_pushlightuserdata(lua, this);
  lua_rawget(lua, -2);
  if (!lua_istable(lua, -1)) return;
  // [lists list]
  lua_pushnil(lua);
  while (lua_next(lua, -2) != 0) {
    // [lists list closure name] -> [lists list closure]
    lua_setupvalue(lua, -2, 1);
  }
  lua_pushlightuserdata(lua, this);
  lua_pushnil(lua);
  lua_rawset(lua, -4);
}

void LuaObject::registerClosure(char const* name, LuaFunctor const* functor, lua_CFunction dispatch) {
  LuaState* state = this->state();
  lua_State* lua = state->interpreter();
  LuaStackRestore restore(lua);
  LuaState::pushTable(lua, this);
  state->pushString(name);
  state->pushLightUserData(functor->object);
  state->pushLightUserData(functor->method[0]);
  state->pushLightUserData(functor->method[1]);
  state->pushCClosure(dispatch, 3);
  // [table name closure]
  pushClosureList(lua, this);
  lua_pushvalue(lua, -2);
  state->pushString(name);
  lua_rawset(lua, -3);
  lua_settop(lua, -2);
  state->setTable(-3);
}

void LuaObject::call(char const* name) {
  LuaStackRestore restore(state());
  pushMember(name);
  state()->call(0, 0);
}

int LuaObject::resume(char const* name) {
  LuaStackRestore restore(state());
  pushMember(name);
  return state()->resume(0);
}

}  // namespace lua
