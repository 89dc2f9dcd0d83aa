#pragma once

#include <lua/LuaFunctor.h>
#include <lua/LuaRawMethodDispatcher.h>
#include <lua/LuaStateMethodDispatcher.h>

#include <type_traits>

namespace lua {

class LuaState;

/// One entry of a bound class's registration table: the name under which scripts call a member of T, and
/// the member. A class binds all its methods in one table, in the order a reader looks them up:
///
///     static lua::LuaMethod<Sprite> const methods[] = {
///         {"draw", &Sprite::draw},              // void(float, float)
///         {"name", &Sprite::name},              // lang::String()
///         {"getBounds", &Sprite::getBounds},    // int(LuaState*): reads its arguments, pushes four results
///     };
///     registerMethods(this, methods);
///
/// A member int(LuaState*) is dispatched by LuaStateMethodDispatcher, every other member by
/// LuaRawMethodDispatcher (typed arguments and result). Members of a base class of T may be named too.
template <class T>
class LuaMethod {
 public:
  template <class M>
  LuaMethod(char const* name, M member) : m_name(name) {
    using StateMethod = int (T::*)(LuaState*);
    if constexpr (std::is_convertible_v<M, StateMethod>) {
      m_functor = LuaFunctor::make(static_cast<T*>(nullptr), static_cast<StateMethod>(member));
      m_dispatch = &LuaStateMethodDispatcher<T>::dispatch;
    } else {
      m_functor = LuaFunctor::make(static_cast<T*>(nullptr), member);
      m_dispatch = &LuaRawMethodDispatcher<T, M>::dispatch;
    }
  }

  /// The script name.
  char const* name() const { return m_name; }
  /// The functor that calls the member on the object.
  LuaFunctor functor(T* object) const {
    LuaFunctor functor = m_functor;
    functor.object = static_cast<void*>(object);
    return functor;
  }
  /// The closure's C function.
  lua_CFunction dispatch() const { return m_dispatch; }

 private:
  char const* m_name;
  LuaFunctor m_functor;
  lua_CFunction m_dispatch;
};

}  // namespace lua
