#pragma once

#include <game/CompoSprite.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace game {

class AssetFile;
class SpriteProvider;

/// The composite sprites of one file by name.
///
/// File layout (big-endian; only the container, see AssetFile): a "COMP" chunk of version 1 or 2 holds
///
///     int16 version, int16 count, count x { UTF name, int16 parts, parts x { UTF sprite, int16 x, int16 y },
///                                           [version 2: int16 extras, extras x { UTF, int16, int16 }] }
///
/// where a count below 1 ends the chunk's records, part positions are whole pixels relative to the composite's
/// pivot, and version 2's extra records are read and dropped. Every "COMP" chunk is read in file order; a
/// composite replaces an earlier one of the same name.
class CompoSpriteSet : public lang::Object {
 public:
  /// The composites by name; the table owns them.
  typedef lang::Hashtable<lang::String, lang::Ptr<CompoSprite>> CompoSpriteTable;

  /// An empty set.
  CompoSpriteSet();
  /// Loads the set file at path, resolving each part's sprite through the provider (used only while loading).
  /// A part whose sprite the provider lacks throws lang::Exception "Sprite \"{0}\" not loaded while loading {1}";
  /// a file without the container's magic, or otherwise malformed, throws io::IOException.
  CompoSpriteSet(const lang::String& path, SpriteProvider* provider);
  ~CompoSpriteSet() override;

  /// Stores the composite under the name (the set takes a reference), releasing one stored there before.
  void add(const lang::String& name, CompoSprite* compo);
  /// The composite of that name, or null.
  CompoSprite* getCompoSprite(const lang::String& name) const;
  /// Every composite by name, for callers that walk them all.
  const CompoSpriteTable& getCompoSprites() const { return m_compos; }
  /// Takes the composite of that name out of the set; nothing when absent.
  void removeSprite(const lang::String& name);

  CompoSpriteSet(const CompoSpriteSet&) = delete;
  CompoSpriteSet& operator=(const CompoSpriteSet&) = delete;

 private:
  CompoSpriteTable m_compos;

  void readChunk(AssetFile& file, int version, SpriteProvider* provider);
};

}  // namespace game
