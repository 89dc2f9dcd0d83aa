/*
 * Out-of-line constructors of the bridge's exception; the cause defaults to CAUSE_SCRIPT.
 */
#include <lua/LuaException.h>

namespace lua {

LuaException::LuaException() {}

LuaException::LuaException(lang::Format const& message, Cause cause) : lang::Exception(message), m_cause(cause) {}

}  // namespace lua
