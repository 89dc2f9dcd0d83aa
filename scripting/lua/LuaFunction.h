#pragma once

#include <lang/Object.h>

namespace lua {

class LuaState;

/// Native handle to one Lua function, with the ownership rules of LuaTable: each handle owns one registry
/// reference, copies take a second one, and handles must be destroyed before their LuaState. Made from
/// stack values with LuaState::toFunction and LuaState::toValue.
class LuaFunction : public lang::Object {
 public:
  /// An empty handle.
  LuaFunction();
  /// A handle to the function at the stack index of the state; any other value raises the
  /// LuaState::checkType message.
  LuaFunction(LuaState* state, int index);
  LuaFunction(LuaFunction const& other);
  /// Takes the new reference before releasing the old one.
  LuaFunction& operator=(LuaFunction const& other);
  ~LuaFunction() override;

  /// The interpreter of the handle; null for an empty handle.
  LuaState* state() const { return m_state; }
  /// The registry reference; negative for an empty handle.
  int reference() const { return m_ref; }

  /// Pushes the referenced function.
  void getRef() const;
  /// Calls the function with no argument and no result (LuaState::call).
  void operator()() const;

 private:
  friend class LuaState;

  LuaState* m_state;
  int m_ref;

  void dropReference();
};

}  // namespace lua
