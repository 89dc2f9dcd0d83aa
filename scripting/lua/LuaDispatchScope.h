#pragma once

#include <lua/LuaFunctor.h>
#include <lua/LuaState.h>

namespace lua {

/// What one run of a dispatcher of members int(LuaState*) needs, for the length of the run: the state of
/// the interpreter that called the running closure, and the closure's functor. Made inside
/// LuaState::guardNative, as the first thing the dispatcher does; the stack height is unchanged by it.
/// (Typed members take no state: LuaRawMethodDispatcher reads their arguments from the calling thread.)
///
/// A coroutine that a script created (coroutine.create or coroutine.wrap) has no state of its own in the
/// registry. While a method runs for such a coroutine, the interpreter's main state is lent to it: its
/// interpreter() is the coroutine, so the method reads its arguments and pushes its results on the
/// coroutine's stack (and may yield it), while the handles it makes and any state pointer it keeps belong
/// to the main state as usual. The main state gets its own thread back when the scope ends.
///
/// A closure whose object is gone (see LuaObject) raises LuaException instead of reaching the object.
class LuaDispatchScope {
 public:
  explicit LuaDispatchScope(lua_State* lua) : m_state(nullptr), m_lent(nullptr) {
    LuaState::getDispatchData(lua, &m_state, &m_functor);
    if (m_functor.object == nullptr) throwObjectGone(lua);
    if (m_state == nullptr) lendMainState(lua);
  }
  ~LuaDispatchScope() {
    if (m_lent != nullptr) m_state->m_lua = m_lent;
  }

  /// The state whose interpreter() is the calling thread.
  LuaState* state() const { return m_state; }
  /// The upvalues of the running closure.
  LuaFunctor const& functor() const { return m_functor; }

  /// Raises "Method {0} called after its native object was destroyed" for the running closure.
  [[noreturn]] static void throwObjectGone(lua_State* lua);

  LuaDispatchScope(LuaDispatchScope const&) = delete;
  LuaDispatchScope& operator=(LuaDispatchScope const&) = delete;

 private:
  LuaState* m_state;
  LuaFunctor m_functor;
  /// The main state's own thread while the state is lent to a coroutine; null otherwise.
  lua_State* m_lent;

  void lendMainState(lua_State* lua);
};

}  // namespace lua
