// Particle-effect files: the Lua text compiled into emitters (with sprites "A", "B" and "C" to name), then a copy
// of the effect run for a few updates and drawn.

#include <game/ParticleEffect.h>
#include <game/SpriteSheet.h>
#include <gr/SurfaceFormat.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include <cstdlib>

#include "../toolkit/SpriteTestSupport.h"
#include "AssetFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  assetfuzz::Scratch& scratch = assetfuzz::scratch();
  if (!scratch.writeInput(data, size)) return 0;
  lang::Ptr<toolkittest::RecordingContext> context = new toolkittest::RecordingContext();
  lang::Ptr<game::SpriteSheet> sheet =
      new game::SpriteSheet(context->createImage(64, 64, 0, gr::SurfaceFormat(), nullptr));
  sheet->createSprite("A", 0, 0, 8, 8, 4, 4);
  sheet->createSprite("B", 8, 0, 4, 2, 0, 0);
  sheet->createSprite("C", 0, 8, 16, 16, 8, 16);
  toolkittest::SheetProvider sprites(sheet);
  std::srand(1);
  try {
    lang::Ptr<game::ParticleEffect> effect =
        new game::ParticleEffect(context, scratch.input().c_str(), &sprites, nullptr);
    lang::Ptr<game::ParticleEffect> copy = effect->clone();
    for (int i = 0; i < 8; ++i) {
      copy->update(0.1f);
      copy->render(context);
      context->calls.clear();
    }
    copy->reset();
  } catch (const lang::Exception&) {
  }
  return 0;
}
