#pragma once

#include <cstring>

namespace lua {

/// The three upvalues of a bound closure, each kept as a light userdata: the native object, and the two words
/// of the member-function pointer as the compiler represents it (the function's address or virtual-table
/// offset, and the adjustment of this). Putting the words back together gives the same member pointer, so a
/// virtual member dispatches virtually and a member of a base class gets its adjusted this.
struct LuaFunctor {
  /// The object the method is called on, as the bound class's pointer (see make()).
  void* object;
  /// The words of the member-function pointer, copied as they are.
  void* method[2];

  /// A functor that calls member on object. A dispatcher over the class T must read it back, so T is the
  /// class the dispatcher is instantiated for, not a base or a derived class of it.
  template <class T, class M>
  static LuaFunctor make(T* object, M member) {
    static_assert(sizeof(M) <= sizeof(LuaFunctor::method), "a member-function pointer takes two words");
    LuaFunctor functor;
    functor.object = static_cast<void*>(object);
    functor.method[0] = nullptr;
    functor.method[1] = nullptr;
    memcpy(functor.method, &member, sizeof(M));
    return functor;
  }

  /// The object as the bound class's pointer.
  template <class T>
  T* objectAs() const {
    return static_cast<T*>(object);
  }

  /// The member-function pointer put back together; M is the type it was made with.
  template <class M>
  M member() const {
    static_assert(sizeof(M) <= sizeof(LuaFunctor::method), "a member-function pointer takes two words");
    M result;
    memcpy(&result, method, sizeof(M));
    return result;
  }
};

}  // namespace lua
