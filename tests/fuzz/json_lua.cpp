// JSON texts imported into a Lua table (lua::JSONImporter), as the scripts' JSON import does.

#include <lang/Throwable.h>
#include <lua/JSONImporter.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <util/traverseJSON.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static lua::LuaState* state = new lua::LuaState;
  const std::string text(reinterpret_cast<const char*>(data), size);
  int top = state->top();
  {
    lua::LuaTable table(state);
    lua::JSONImporter importer(table);
    try {
      util::traverseJSON(text.c_str(), importer);
    } catch (const lang::Throwable&) {
    }
  }
  if (state->top() != top) __builtin_trap();  // the import must leave the stack as it found it
  return 0;
}
