#pragma once

#include <lang/String.h>
#include <lua/LuaArgument.h>
#include <lua/LuaMethodTraits.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <cstddef>
#include <tuple>
#include <utility>

namespace lua {

/// Reads the arguments of method from stack positions 1 to n of the thread, in this order and all before
/// the call, and calls method on object. Arguments beyond n are ignored.
template <class T, class M, std::size_t... I>
typename LuaMethodTraits<M>::Result invokeMethod(lua_State* lua, T* object, M method, std::index_sequence<I...>) {
  using Arguments = typename LuaMethodTraits<M>::Arguments;
  // A braced list is evaluated from left to right. (Without arguments, lua and the tuple are unused.)
  Arguments arguments{LuaArgument<std::tuple_element_t<I, Arguments>>::read(lua, int(I) + 1)...};
  (void)lua;
  (void)arguments;
  return (object->*method)(std::get<I>(std::move(arguments))...);
}

template <class T, class M>
typename LuaMethodTraits<M>::Result invokeMethod(lua_State* lua, T* object, M method) {
  return invokeMethod(lua, object, method, std::make_index_sequence<LuaMethodTraits<M>::ARITY>());
}

template <class T, class M>
typename LuaMethodTraits<M>::Result invokeMethod(LuaState* state, T* object, M method) {
  return invokeMethod(state->interpreter(), object, method);
}

/// How a bound method's result of type R reaches the script: callMethod() reads the arguments, calls the
/// method, pushes the result and returns the number of results pushed. Defined for void (nothing pushed),
/// bool, int, float, lang::String (all its bytes) and LuaTable (nil for an empty handle). The stack is that
/// of the thread (lua_State*) or of the state's interpreter() (LuaState*).
template <class R>
struct ReturnValue;

/// A result that is one value, pushed with ReturnValue<R>::push().
template <class R>
struct SingleReturnValue {
  template <class T, class M>
  static int callMethod(lua_State* lua, T* object, M method) {
    ReturnValue<R>::push(lua, invokeMethod(lua, object, method));
    return 1;
  }
  template <class T, class M>
  static int callMethod(LuaState* state, T* object, M method) {
    return callMethod(state->interpreter(), object, method);
  }
  template <class V>
  static void push(LuaState* state, V const& value) {
    ReturnValue<R>::push(state->interpreter(), value);
  }
};

template <>
struct ReturnValue<void> {
  template <class T, class M>
  static int callMethod(lua_State* lua, T* object, M method) {
    invokeMethod(lua, object, method);
    return 0;
  }
  template <class T, class M>
  static int callMethod(LuaState* state, T* object, M method) {
    return callMethod(state->interpreter(), object, method);
  }
};

template <>
struct ReturnValue<bool> : SingleReturnValue<bool> {
  using SingleReturnValue<bool>::push;
  static void push(lua_State* lua, bool value) { lua_pushboolean(lua, value ? 1 : 0); }
};

template <>
struct ReturnValue<int> : SingleReturnValue<int> {
  using SingleReturnValue<int>::push;
  static void push(lua_State* lua, int value) { lua_pushnumber(lua, lua_Number(value)); }
};

template <>
struct ReturnValue<float> : SingleReturnValue<float> {
  using SingleReturnValue<float>::push;
  static void push(lua_State* lua, float value) { lua_pushnumber(lua, value); }
};

template <>
struct ReturnValue<lang::String> : SingleReturnValue<lang::String> {
  using SingleReturnValue<lang::String>::push;
  static void push(lua_State* lua, lang::String const& value) { LuaState::pushString(lua, value); }
};

template <>
struct ReturnValue<LuaTable> : SingleReturnValue<LuaTable> {
  using SingleReturnValue<LuaTable>::push;
  static void push(lua_State* lua, LuaTable const& value) { LuaState::pushTable(lua, &value); }
};

}  // namespace lua
