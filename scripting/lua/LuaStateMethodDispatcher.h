#pragma once

#include <lua/LuaDispatchScope.h>
#include <lua/LuaState.h>

namespace lua {

/// The C function of every closure that binds a member int(LuaState*) of T. The member reads its own
/// arguments from stack positions 1 upward with the LuaState operations, pushes any number of results and
/// returns how many; that is how optional arguments, table arguments and several results are bound. It may
/// also return LuaState::yield(n) when called from a coroutine. An exception of the member leaves unchanged
/// through the script code (LuaState::guardNative).
template <class T>
class LuaStateMethodDispatcher {
 public:
  using Method = int (T::*)(LuaState*);

  static int dispatch(lua_State* lua) {
    return LuaState::guardNative(lua, [lua] {
      LuaDispatchScope scope(lua);
      T* object = scope.functor().objectAs<T>();
      return (object->*scope.functor().member<Method>())(scope.state());
    });
  }
};

}  // namespace lua
