// Sprite sheet files: the container's "SPRT" chunks and the legacy layout, then every sprite drawn.

#include <game/Anchor.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include "AssetFuzzSupport.h"

// Writes the fuzz bytes to a scratch file, loads a sprite sheet from that path on a recording
// context, and draws every sprite twice: directly through its pointer and by name through the
// sheet, each time with a different anchor.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  assetfuzz::Scratch& scratch = assetfuzz::scratch();
  // An input the scratch file cannot hold is skipped, since the sheet loads only from a path.
  if (!scratch.writeInput(data, size)) return 0;
  lang::Ptr<toolkittest::RecordingContext> context = new toolkittest::RecordingContext();
  try {
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(context, scratch.input().c_str());
    for (auto it = sheet->getSprites().begin(); it != sheet->getSprites().end(); ++it) {
      const game::Sprite* sprite = it.value();
      sprite->draw(context, 10.f, 20.f, game::Anchor(game::Anchor::VCENTER, game::Anchor::HPIVOT));
      sheet->drawSprite(context, it.key(), 1.f, 2.f, 30.f, 40.f,
                        game::Anchor(game::Anchor::BOTTOM, game::Anchor::RIGHT));
    }
  } catch (const lang::Exception&) {
  }
  return 0;
}
