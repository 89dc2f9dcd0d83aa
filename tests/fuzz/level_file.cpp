// Level files as the game reads them (LevelFile::read: a packaged Lua text, test key 00 01 .. 1f, run into a
// table within small read limits, whose "filename" must be "1-1.lua" for the path levels/1-1.lua). Every
// refusal is a lang::Exception.

#include <LevelFile.h>
#include <lang/Array.h>
#include <lang/Exception.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <cstddef>
#include <cstdint>

#include "GameFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  lang::Array<unsigned char> key = gamefuzz::testKey();
  lang::Array<unsigned char> bytes = gamefuzz::bytesOf(data, size);
  lua::LuaState state;
  lua::LuaTable::ReadLimits limits;
  limits.instructions = 1000000;
  limits.memory = 16 << 20;
  limits.seconds = 2;
  try {
    lua::LuaTable level = LevelFile::read(&state, bytes, "levels/1-1.lua", key, limits);
    if (level.getString("filename") != "1-1.lua") __builtin_trap();
  } catch (const lang::Exception&) {
  }
  return 0;
}
