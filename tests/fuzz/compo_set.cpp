// Composite sprite set files ("COMP" chunks of versions 1 and 2), then every composite drawn straight and turned.
// Every sprite name resolves except those that start with '!'.

#include <game/Anchor.h>
#include <game/CompoSpriteSet.h>
#include <game/SpriteProvider.h>
#include <game/SpriteSheet.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include "AssetFuzzSupport.h"

namespace {

// The provider returns null for names that start with '!', so the set's handling of a missing
// sprite is exercised. Every other name gets the same sprite.
class Provider : public game::SpriteProvider {
 public:
  explicit Provider(gr::Context* context)
      : m_sheet(new game::SpriteSheet(context->createImage(16, 16, 0, gr::SurfaceFormat(), nullptr))) {
    // m_sheet owns the sheet, which keeps alive the sprite that m_sprite points to without owning
    // it.
    m_sprite = m_sheet->createSprite("S", 1, 2, 8, 6, 4, 5);
  }
  game::Sprite* getSprite(const lang::String& name) override {
    return name.length() > 0 && name[0] == '!' ? nullptr : m_sprite;
  }

 private:
  lang::Ptr<game::SpriteSheet> m_sheet;
  game::Sprite* m_sprite;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  assetfuzz::Scratch& scratch = assetfuzz::scratch();
  if (!scratch.writeInput(data, size)) return 0;
  lang::Ptr<toolkittest::RecordingContext> context = new toolkittest::RecordingContext();
  // The set keeps &provider. It lives inside the try block, so it is destroyed before the
  // provider.
  Provider provider(context);
  try {
    lang::Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet(scratch.input().c_str(), &provider);
    gr::RenderState2D& state = context->getRenderState2D();
    for (auto it = set->getCompoSprites().begin(); it != set->getCompoSprites().end(); ++it) {
      game::CompoSprite* compo = it.value();
      // The angle is set in the shared render state, so each composite is drawn once unturned and
      // once turned by 1.
      state.rotationAngle = 0.f;
      compo->draw(context, 5.f, 6.f, game::Anchor(game::Anchor::VCENTER, game::Anchor::HCENTER));
      state.rotationAngle = 1.f;
      compo->draw(context, 5.f, 6.f, game::Anchor(game::Anchor::BOTTOM, game::Anchor::RIGHT));
      // Removing the first sprite runs on every composite, including one with no sprites.
      compo->removeSprite(0);
    }
  } catch (const lang::Exception&) {
  }
  return 0;
}
