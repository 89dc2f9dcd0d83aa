#pragma once

#include <lua/LuaDispatchScope.h>
#include <lua/LuaState.h>
#include <lua/ReturnValue.h>

namespace lua {

/// Reads the arguments of method from stack positions 1 to n with the strict getters of their types, calls
/// it on object and pushes its result; returns the number of results (0 or 1).
template <class R, class T, class B, class... A>
int callMethod(LuaState* state, T* object, R (B::*method)(A...)) {
  return ReturnValue<R>::callMethod(state, object, method);
}

template <class R, class T, class B, class... A>
int callMethod(LuaState* state, T* object, R (B::*method)(A...) const) {
  return ReturnValue<R>::callMethod(state, object, method);
}

/// The C function of every closure that binds a typed member: M is the member-function type (a member of T
/// or of a base of T) with float, int, bool and lang::String parameters and a void, bool, int, float,
/// lang::String or LuaTable result. The closure's functor holds the T* and the member pointer.
///
/// Stack: the arguments are read where the script put them (no self argument), on the calling thread, and
/// the result is pushed above them. A wrong or missing argument raises the LuaState::checkType message and
/// the member is not called; an exception of the member leaves unchanged through the script code
/// (LuaState::guardNative). A typed member needs no LuaState, so the registry mapping is not consulted:
/// scripts call bound methods many times per frame, and every step here is inline.
template <class T, class M>
class LuaRawMethodDispatcher {
 public:
  static int dispatch(lua_State* lua) {
    return LuaState::guardNative(lua, [lua] {
      LuaFunctor functor;
      LuaState::getFunctor(lua, &functor);
      if (functor.object == nullptr) LuaDispatchScope::throwObjectGone(lua);
      using Result = typename LuaMethodTraits<M>::Result;
      return ReturnValue<Result>::callMethod(lua, functor.objectAs<T>(), functor.member<M>());
    });
  }
};

}  // namespace lua
