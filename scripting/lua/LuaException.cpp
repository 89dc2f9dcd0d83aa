#include <lua/LuaException.h>

namespace lua {

LuaException::LuaException() {}

LuaException::LuaException(lang::Format const& message) : lang::Exception(message) {}

}  // namespace lua
