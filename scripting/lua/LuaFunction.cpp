/*
 * Registry-reference handle to a Lua function: construction and copying take a reference through
 * LuaState, and destruction and assignment release it.
 */
#include <lua/LuaFunction.h>

#include <lua/LuaState.h>

#include <lauxlib.h>

namespace lua {

LuaFunction::LuaFunction() : m_state(nullptr), m_ref(-1) {}

LuaFunction::LuaFunction(LuaState* state, int index) : m_state(nullptr), m_ref(-1) { state->toValue(index, *this); }

LuaFunction::LuaFunction(LuaFunction const& other) : lang::Object(), m_state(nullptr), m_ref(-1) { *this = other; }

LuaFunction& LuaFunction::operator=(LuaFunction const& other) {
  // The copy is taken before dropReference, so self-assignment still copies a live reference. An
  // empty source gives -1, and with it a null state.
  int ref = LuaState::copyReference(other.m_state, other.m_ref);
  LuaState* state = ref >= 0 ? other.m_state : nullptr;
  dropReference();
  m_state = state;
  m_ref = ref;
  return *this;
}

LuaFunction::~LuaFunction() { dropReference(); }

void LuaFunction::dropReference() {
  LuaState::releaseReference(m_state, m_ref);
  m_state = nullptr;
  m_ref = -1;
}

void LuaFunction::getRef() const { lua_rawgeti(m_state->interpreter(), LUA_REGISTRYINDEX, m_ref); }

void LuaFunction::operator()() const {
  getRef();
  m_state->call(0, 0);
}

}  // namespace lua
