#include <lua/LuaFunction.h>

#include <lua/LuaState.h>

#include <lauxlib.h>

namespace lua {

LuaFunction::LuaFunction() : m_state(nullptr), m_ref(-1) {}

LuaFunction::LuaFunction(LuaState* state, int index) : m_state(nullptr), m_ref(-1) { state->toValue(index, *this); }

LuaFunction::LuaFunction(LuaFunction const& other) : lang::Object(), m_state(nullptr), m_ref(-1) { *this = other; }

LuaFunction& LuaFunction::operator=(LuaFunction const& other) {
  LuaState* state = nullptr;
  int ref = -1;
  if (other.m_state != nullptr && other.m_ref >= 0) {
    lua_State* lua = other.m_state->interpreter();
    lua_rawgeti(lua, LUA_REGISTRYINDEX, other.m_ref);
    ref = luaL_ref(lua, LUA_REGISTRYINDEX);
    state = other.m_state;
  }
  release();
  m_state = state;
  m_ref = ref;
  return *this;
}

LuaFunction::~LuaFunction() { release(); }

void LuaFunction::release() {
  if (m_state != nullptr && m_ref >= 0) luaL_unref(m_state->interpreter(), LUA_REGISTRYINDEX, m_ref);
  m_state = nullptr;
  m_ref = -1;
}

void LuaFunction::getRef() const { lua_rawgeti(m_state->interpreter(), LUA_REGISTRYINDEX, m_ref); }

void LuaFunction::operator()() const {
  getRef();
  m_state->call(0, 0);
}

}  // namespace lua
