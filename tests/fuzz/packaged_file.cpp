// Packaged Lua texts as the game reads them (PackagedFile::open: decrypted with the targets' test key
// 00 01 .. 1f, opened as a 7z archive, entry 0 taken), then run into a table within small read limits.
// Every refusal is a lang::Exception.

#include <PackagedFile.h>
#include <io/ZipEntryInputStream.h>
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
  lua::LuaTable table(&state);
  lua::LuaTable::ReadLimits limits;
  limits.instructions = 1000000;
  limits.memory = 16 << 20;
  limits.seconds = 2;
  try {
    lang::Ptr<io::ZipEntryInputStream> text = PackagedFile::open(bytes, "fuzz.lua", key);
    table.read(text, limits);
  } catch (const lang::Exception&) {
  }
  return 0;
}
