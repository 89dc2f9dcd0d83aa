/*
 * Builds a named table of composite sprites from COMP chunks of versions 1 and 2; a file without
 * the container's magic is rejected. readChunk reads each record, looks up every part's sprite
 * through the provider, appends the parts, computes the bounds once and stores the composite by
 * name.
 */
#include <game/AssetFile.h>
#include <game/CompoSpriteSet.h>
#include <game/SpriteProvider.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace game {

CompoSpriteSet::CompoSpriteSet() {}

CompoSpriteSet::CompoSpriteSet(const lang::String& path, SpriteProvider* provider) {
  AssetFile file(path);
  file.readChunks(AssetFile::TAG_COMP, 1, 2, false, [&](int version) { readChunk(file, version, provider); });
}

CompoSpriteSet::~CompoSpriteSet() {}

void CompoSpriteSet::readChunk(AssetFile& file, int version, SpriteProvider* provider) {
  io::DataInputStream& in = file.in();
  const int count = in.readShort();
  for (int i = 0; i < count; ++i) {
    // Held by counted reference, so a throw while its parts are read releases it.
    lang::Ptr<CompoSprite> compo = new CompoSprite();
    const lang::String name = in.readUTF();
    const int parts = in.readShort();
    for (int k = 0; k < parts; ++k) {
      const lang::String spriteName = in.readUTF();
      Sprite* sprite = provider ? provider->getSprite(spriteName) : nullptr;
      if (!sprite) {
        // Throws before the part's x and y are read, so loading stops at the first missing sprite;
        // a null provider fails on any part.
        lang::throwError(
            lang::Exception(lang::Format("Sprite \"{0}\" not loaded while loading {1}", spriteName, file.path())));
      }
      const int x = in.readShort();
      const int y = in.readShort();
      compo->appendPart(spriteName, float(x), float(y), sprite);
    }
    compo->calculateBounds();
    if (version == 2) {
      const int extras = in.readShort();
      for (int k = 0; k < extras; ++k) {
        in.readUTF();
        in.readShort();
        in.readShort();
      }
    }
    m_compos[name] = compo;
  }
}

void CompoSpriteSet::add(const lang::String& name, CompoSprite* compo) { m_compos[name] = compo; }

CompoSprite* CompoSpriteSet::getCompoSprite(const lang::String& name) const { return m_compos.get(name); }

void CompoSpriteSet::removeSprite(const lang::String& name) { m_compos.remove(name); }

}  // namespace game
