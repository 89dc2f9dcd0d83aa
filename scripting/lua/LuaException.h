#pragma once

#include <lang/Exception.h>
#include <lang/Format.h>

namespace lua {

/// Every failure of the scripting bridge: a script error with its call-stack text, a chunk that does not
/// compile, a value of the wrong type. Thrown by value with lang::throwError.
class LuaException : public lang::Exception {
 public:
  /// What stopped the script code, where the thrower tells (LuaTable::read does, by LuaBudget::cause): the
  /// code itself (a syntax or run-time error), the instruction, memory or time bound of its LuaBudget, or
  /// memory that ran out below its bound (the system's, or a limit set outside the scope).
  enum Cause { CAUSE_SCRIPT, CAUSE_INSTRUCTION_LIMIT, CAUSE_MEMORY_LIMIT, CAUSE_TIME_LIMIT, CAUSE_OUT_OF_MEMORY };

  LuaException();
  explicit LuaException(lang::Format const& message, Cause cause = CAUSE_SCRIPT);

  /// What stopped the script code; CAUSE_SCRIPT where the thrower does not tell.
  Cause cause() const { return m_cause; }

 private:
  Cause m_cause = CAUSE_SCRIPT;
};

}  // namespace lua
