// Save files as the game reads them (SaveFile::parse): decrypted with the targets' test key (00 01 .. 1f) when
// they decrypt and their text runs, else read as plain text, both within the save limits. A save that does not
// read whole must come back without a table.

#include <SaveFile.h>
#include <lang/Array.h>
#include <lua/LuaException.h>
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
  try {
    SaveFile::Reading reading = SaveFile::parse(&state, "fuzz.lua", bytes, key);
    if (reading.kind != SaveFile::Reading::WHOLE && !reading.table.isEmpty()) abort();
  } catch (const lua::LuaException& e) {
    // Only a text that the clock alone stopped passes on (a slow run of the fuzzer).
    if (e.cause() != lua::LuaException::CAUSE_TIME_LIMIT) abort();
  }
  return 0;
}
