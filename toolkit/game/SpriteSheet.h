#pragma once

#include <game/Anchor.h>
#include <game/Sprite.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace gr {
class Context;
class Image;
}  // namespace gr

namespace game {

class AssetFile;
class SheetLink;

/// One image and its named sprites. Loaded from a sprite sheet file, or made empty over an image (the bitmap
/// font fills one with its glyphs).
///
/// File layout (big-endian; see AssetFile for the container): a "SPRT" chunk of version 1 holds
///
///     int16 version (1), UTF image, int16 count, count x { UTF name, int16 x, y, width, height, pivotX, pivotY }
///
/// where the image's file name is relative to the directory of the sheet file and a count of 0 or less means no
/// records. A file without the container's magic holds the same fields from the image name on (the legacy
/// layout). Every "SPRT" chunk of a container is read in file order: each one sets the sheet's image and adds its
/// sprites, a record replacing an earlier sprite of the same name.
class SpriteSheet : public lang::Object {
 public:
  /// The sprites by name; the table owns them.
  typedef lang::Hashtable<lang::String, lang::Ptr<Sprite>> SpriteTable;

  /// Loads the sheet file at path, creating its image with gr::Context::createImage. Throws io::IOException for a
  /// file that cannot be read or is malformed, and what the context throws for a missing or unreadable image.
  SpriteSheet(gr::Context* context, const lang::String& path);
  /// An empty sheet that holds a reference to the image.
  explicit SpriteSheet(gr::Image* image);
  /// Releases the sprites and the image; sprites that others still hold keep their image and lose their sheet.
  ~SpriteSheet() override;

  /// Creates a sprite of this sheet's image (see Sprite's constructor) and stores it under the name, releasing a
  /// sprite stored there before. The sheet keeps the reference.
  Sprite* createSprite(const lang::String& name, int x, int y, int width, int height, int pivotX, int pivotY);
  /// The sprite of that name, or null.
  Sprite* getSprite(const lang::String& name) const;
  /// Every sprite by name, for callers that walk them all.
  const SpriteTable& getSprites() const { return m_sprites; }
  /// Takes the sprite of that name out of the table; nothing when absent.
  void removeSprite(const lang::String& name);

  /// Draws a sprite stretched to w x h with its anchored point at (x, y) (Sprite::draw).
  void drawSprite(gr::Context* context, const Sprite* sprite, float x, float y, float w, float h, Anchor anchor) const;
  /// Draws the named sprite stretched to w x h; false without drawing when the sheet has no such sprite.
  bool drawSprite(gr::Context* context, const lang::String& name, float x, float y, float w, float h,
                  Anchor anchor) const;
  /// Draws the named sprite at its own size; false without drawing when the sheet has no such sprite.
  bool drawSprite(gr::Context* context, const lang::String& name, float x, float y, Anchor anchor) const;

  /// The sheet's image (the last one a file set); null only for a sheet made over no image.
  gr::Image* getImage() const { return m_image.ptr(); }
  /// The image's width in pixels (0 without an image).
  int getWidth() const;
  /// The image's height in pixels (0 without an image).
  int getHeight() const;

  /// The weak link that the sheet's sprites hold.
  SheetLink* getLink() const { return m_link.ptr(); }

  SpriteSheet(const SpriteSheet&) = delete;
  SpriteSheet& operator=(const SpriteSheet&) = delete;

 private:
  lang::Ptr<gr::Image> m_image;
  SpriteTable m_sprites;
  lang::Ptr<SheetLink> m_link;

  void readSheet(gr::Context* context, AssetFile& file);
};

}  // namespace game
