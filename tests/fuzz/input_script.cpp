// The game player's input script: a text file the player reads before a run.

#include <player/InputScript.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > player::InputScript::MAX_BYTES) return 0;
  try {
    player::InputScript script =
        player::InputScript::parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
    int last = 0;
    for (const player::InputEvent& event : script.events()) {
      if (event.frame < last || event.frame < 1 || event.frame > player::InputScript::MAX_FRAME) __builtin_trap();
      last = event.frame;
    }
  } catch (const std::runtime_error&) {
  }
  return 0;
}
