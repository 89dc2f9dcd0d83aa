// Bitmap font files: the container's "FONT" chunks and the legacy layout, then texts measured, filtered and
// drawn, among them the input's own first bytes as a text.

#include <game/Anchor.h>
#include <game/BitmapFont.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lang/String.h>

#include "AssetFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  assetfuzz::Scratch& scratch = assetfuzz::scratch();
  if (!scratch.writeInput(data, size)) return 0;
  lang::Ptr<toolkittest::RecordingContext> context = new toolkittest::RecordingContext();
  try {
    lang::Ptr<game::BitmapFont> font = new game::BitmapFont(context, scratch.input().c_str());
    lang::String own;
    own.assign(reinterpret_cast<const char*>(data), unsigned(size < 64 ? size : 64));
    const lang::String texts[] = {"", "Hello, world!", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", own};
    for (const lang::String& text : texts) {
      font->getStringWidth(text, 0, 0x7fffffff);
      font->getStringWidth(text, -3, 5);
      font->filter(text);
      font->drawString(context, text, 10.f, 20.f, game::Anchor(game::Anchor::VCENTER, game::Anchor::HCENTER));
      font->drawString(context, text, 2, 3, 10.f, 20.f, game::Anchor(game::Anchor::TOP, game::Anchor::RIGHT));
    }
  } catch (const lang::Exception&) {
  }
  return 0;
}
