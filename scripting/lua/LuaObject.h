#pragma once

#include <lua/LuaTable.h>

namespace lua {

/// Base of a native object that scripts reach through a table of its own. The table holds, from
/// construction on: at the integer key 0 the object's address (light userdata), under "_G" the global
/// table and under "this" the table itself. Scripts compiled with the table as environment therefore
/// reach the real globals through "_G" and the object's table through "this".
class LuaObject : public LuaTable {
 public:
  explicit LuaObject(LuaState* state);
  /// Releases the table reference only.
  ~LuaObject() override;

  /// Calls the script function stored in the table under the name, with no argument and no result
  /// (LuaState::call).
  void call(char const* name);
};

}  // namespace lua
