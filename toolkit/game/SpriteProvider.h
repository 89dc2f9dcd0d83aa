#pragma once

#include <lang/String.h>

namespace game {

class Sprite;

/// Resolves a sprite name to a sprite. The asset manager implements it over every loaded sheet; composite
/// sprite sets resolve the sprites of their parts through it while they load.
class SpriteProvider {
 public:
  /// The sprite of that name, or null when no sprite has it. The provider keeps the sprite; callers that keep
  /// it longer than the provider's answer stays valid take a lang::Ptr.
  virtual Sprite* getSprite(const lang::String& name) = 0;

 protected:
  /// Providers are not deleted through this interface.
  ~SpriteProvider() {}
};

}  // namespace game
