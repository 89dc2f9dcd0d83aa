// Lua-text tables: save files and levels, read as the game reads them (the reader's limits, here smaller so
// that each input runs fast). A table that reads must either be refused by the writer or be written as
// text that reads back equal: an exception out of the second read is a finding, and so is a refusal because
// the writer's own read-back found a value changed or made up.

#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  lua::LuaState state;
  lua::LuaTable table(&state);
  lua::LuaTable::ReadLimits limits;
  limits.instructions = 1000000;
  limits.memory = 16 << 20;
  limits.seconds = 2;
  try {
    io::ByteArrayInputStream in(data, static_cast<int>(size));
    table.read(&in, limits);
  } catch (lua::LuaException const&) {
    return 0;
  }
  io::ByteArrayOutputStream out;
  try {
    table.write(&out);
  } catch (lua::LuaException const& e) {
    std::string const message = e.getMessage().format().c_str();
    if (message.find("reads back different") != std::string::npos ||
        message.find("reads back without having been written") != std::string::npos)
      __builtin_trap();
    return 0;
  }
  lua::LuaTable back(&state);
  io::ByteArrayInputStream written(out.array().data(), out.size());
  back.read(&written);
  return 0;
}
