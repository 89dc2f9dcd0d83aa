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
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  lang::Array<unsigned char> key;
  for (int i = 0; i < 32; ++i) key.add(static_cast<unsigned char>(i));
  lang::Array<unsigned char> bytes;
  bytes.resize(int(size));
  if (size > 0) memcpy(bytes.data(), data, size);
  lua::LuaState state;
  bool damaged = false;
  lua::LuaTable table = SaveFile::parse(&state, "fuzz.lua", bytes, key, &damaged);
  if (damaged && table.size() != 0) abort();
  return 0;
}
