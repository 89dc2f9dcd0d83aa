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

/// Reads the arguments of method from stack positions 1 to n, in this order and all before the call, and
/// calls method on object. Arguments beyond n are ignored.
template <class T, class M, std::size_t... I>
typename LuaMethodTraits<M>::Result invokeMethod(LuaState* state, T* object, M method, std::index_sequence<I...>) {
  using Arguments = typename LuaMethodTraits<M>::Arguments;
  // A braced list is evaluated from left to right. (Without arguments, state and the tuple are unused.)
  Arguments arguments{LuaArgument<std::tuple_element_t<I, Arguments>>::read(state, int(I) + 1)...};
  (void)state;
  (void)arguments;
  return (object->*method)(std::get<I>(std::move(arguments))...);
}

template <class T, class M>
typename LuaMethodTraits<M>::Result invokeMethod(LuaState* state, T* object, M method) {
  return invokeMethod(state, object, method, std::make_index_sequence<LuaMethodTraits<M>::ARITY>());
}

/// How a bound method's result of type R reaches the script: callMethod() reads the arguments, calls the
/// method, pushes the result and returns the number of results pushed. Defined for void (nothing pushed),
/// bool, int, float, lang::String (all its bytes) and LuaTable (nil for an empty handle).
template <class R>
struct ReturnValue;

/// A result that is one value, pushed with ReturnValue<R>::push().
template <class R>
struct SingleReturnValue {
  template <class T, class M>
  static int callMethod(LuaState* state, T* object, M method) {
    ReturnValue<R>::push(state, invokeMethod(state, object, method));
    return 1;
  }
};

template <>
struct ReturnValue<void> {
  template <class T, class M>
  static int callMethod(LuaState* state, T* object, M method) {
    invokeMethod(state, object, method);
    return 0;
  }
};

template <>
struct ReturnValue<bool> : SingleReturnValue<bool> {
  static void push(LuaState* state, bool value) { state->pushBoolean(value); }
};

template <>
struct ReturnValue<int> : SingleReturnValue<int> {
  static void push(LuaState* state, int value) { state->pushNumber(float(value)); }
};

template <>
struct ReturnValue<float> : SingleReturnValue<float> {
  static void push(LuaState* state, float value) { state->pushNumber(value); }
};

template <>
struct ReturnValue<lang::String> : SingleReturnValue<lang::String> {
  static void push(LuaState* state, lang::String const& value) { state->pushString(value); }
};

template <>
struct ReturnValue<LuaTable> : SingleReturnValue<LuaTable> {
  static void push(LuaState* state, LuaTable const& value) { LuaState::pushTable(state->interpreter(), &value); }
};

}  // namespace lua
