#pragma once

#include <lua/LuaFunctor.h>
#include <lua/LuaMethod.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <lua/LuaStateMethodDispatcher.h>
#include <lua/LuaTable.h>
#include <lua/ReturnValue.h>

#include <cstddef>

namespace lua {

/// Base of a native object that scripts reach through a table of its own. The table holds, from
/// construction on: at the integer key 0 the object's address (light userdata), under "_G" the global
/// table, under "this" the table itself, and under each bound method's name a C closure whose three
/// upvalues are the method's LuaFunctor. Scripts compiled with the table as environment therefore see the
/// methods as plain names, reach the real globals through "_G" and the object's table through "this".
///
/// A bound class registers its methods in its constructor, after this base is built, with one table
/// (registerMethods, see LuaMethod). Scripts call them without a self argument: obj.method(a, b).
///
/// Lifetime: scripts may keep the table and the closures (local f = obj.method) longer than the object.
/// When the object is destroyed, the closures registered on its table are disarmed: a later call raises
/// LuaException "Method {0} called after its native object was destroyed" with the call stack instead of
/// reaching the object, and the table loses its key 0. A closure registered on this table for another
/// object (registerClosure with a functor of that object) is disarmed with this table, not with that
/// object; that object must outlive the table's closures.
class LuaObject : public LuaTable {
 public:
  explicit LuaObject(LuaState* state);
  /// Disarms the closures registered on the table and releases the table reference.
  ~LuaObject() override;

  /// Stores under the name a C closure of dispatch whose upvalues are the functor's three words. A second
  /// registration under the same name replaces the first in the table.
  void registerClosure(char const* name, LuaFunctor const* functor, lua_CFunction dispatch);
  /// Binds a member int(LuaState*) of object under the name (LuaStateMethodDispatcher).
  template <class T>
  void registerLuaMethod(char const* name, T* object, int (T::*method)(LuaState*));
  /// Binds every entry of a registration table to object.
  template <class T, std::size_t N>
  void registerMethods(T* object, LuaMethod<T> const (&methods)[N]);

  /// Calls the script function stored in the table under the name, with no argument and no result
  /// (LuaState::call).
  void call(char const* name);
  /// The same with one argument, pushed as a bound method pushes a result of its type (a lang::String with
  /// all its bytes).
  template <class A>
  void call(char const* name, A const& argument);

  /// Resumes the script function stored under the name with no argument (LuaState::resume): 0 when it
  /// finished, 1 when it yielded. On a thread state (LuaState::newThread) a function that yielded is
  /// continued by the next resume, whatever the name, until it finishes; on the main state the function
  /// runs to its end and may not yield.
  int resume(char const* name);

  LuaObject(LuaObject const&) = delete;
  LuaObject& operator=(LuaObject const&) = delete;
};

template <class T>
void LuaObject::registerLuaMethod(char const* name, T* object, int (T::*method)(LuaState*)) {
  LuaFunctor functor = LuaFunctor::make(object, method);
  registerClosure(name, &functor, &LuaStateMethodDispatcher<T>::dispatch);
}

template <class T, std::size_t N>
void LuaObject::registerMethods(T* object, LuaMethod<T> const (&methods)[N]) {
  for (LuaMethod<T> const& method : methods) {
    LuaFunctor functor = method.functor(object);
    registerClosure(method.name(), &functor, method.dispatch());
  }
}

template <class A>
void LuaObject::call(char const* name, A const& argument) {
  LuaStackRestore restore(state());
  pushMember(name);
  ReturnValue<A>::push(state(), argument);
  state()->call(1, 0);
}

}  // namespace lua
