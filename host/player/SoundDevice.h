#pragma once

#include <string>

namespace player {

/// The machine's sound device as SDL's audio reaches it.
class SoundDevice {
 public:
  /// Opens SDL's audio with the driver SDL_AUDIODRIVER names (SDL's choice when unset) and closes it again.
  /// Answers "" when the device opened, else SDL's reason; the sound library's own error lines on the way are
  /// not printed. Call it before the game starts SDL.
  static std::string problem();
};

}  // namespace player
