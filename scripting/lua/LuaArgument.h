#pragma once

#include <lang/String.h>
#include <lua/LuaState.h>

namespace lua {

/// Reads the argument of a bound method at its stack position with the strict getter of its type; a value
/// of any other type, or no value, raises the LuaState::checkType message. Bound methods take float, int,
/// bool and lang::String parameters; a method that needs anything else takes the LuaState and reads its
/// own arguments. The reads are inline: dispatch reads every argument of every call with them.
template <class A>
struct LuaArgument {
  static_assert(sizeof(A) == 0, "a bound method takes float, int, bool and lang::String parameters");
};

template <>
struct LuaArgument<float> {
  static float read(lua_State* lua, int index) { return LuaState::toNumber(lua, index); }
  static float read(LuaState* state, int index) { return read(state->interpreter(), index); }
};

/// A number converted toward zero; numbers beyond the int range give its nearest end, and NaN gives 0.
template <>
struct LuaArgument<int> {
  static int read(lua_State* lua, int index) {
    float const value = LuaState::toNumber(lua, index);
    if (value >= 2147483648.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return value == value ? int(value) : 0;
  }
  static int read(LuaState* state, int index) { return read(state->interpreter(), index); }
};

template <>
struct LuaArgument<bool> {
  static bool read(lua_State* lua, int index) { return LuaState::toBoolean(lua, index); }
  static bool read(LuaState* state, int index) { return read(state->interpreter(), index); }
};

/// The bytes up to the first NUL byte.
template <>
struct LuaArgument<lang::String> {
  static lang::String read(lua_State* lua, int index) { return lang::String(LuaState::toString(lua, index)); }
  static lang::String read(LuaState* state, int index) { return read(state->interpreter(), index); }
};

}  // namespace lua
