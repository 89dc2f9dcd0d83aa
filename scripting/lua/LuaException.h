#pragma once

#include <lang/Exception.h>
#include <lang/Format.h>

namespace lua {

/// Every failure of the scripting bridge: a script error with its call-stack text, a chunk that does not
/// compile, a value of the wrong type. Thrown by value with lang::throwError.
class LuaException : public lang::Exception {
 public:
  LuaException();
  explicit LuaException(lang::Format const& message);
};

}  // namespace lua
