// Save files as the game reads them (SaveFile::parse): decrypted with the targets' test key (00 01 .. 1f) when
// they decrypt and their text runs, else read as plain text, both within the save limits. A save that reads
// as damaged must come back as an empty table.

#include <SaveFile.h>
#include <lang/Array.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "GameFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  lang::Array<unsigned char> key = gamefuzz::testKey();
  lang::Array<unsigned char> bytes = gamefuzz::bytesOf(data, size);
  lua::LuaState state;
  bool damaged = false;
  lua::LuaTable table = SaveFile::parse(&state, "fuzz.lua", bytes, key, &damaged);
  if (damaged && table.size() != 0) abort();
  return 0;
}
