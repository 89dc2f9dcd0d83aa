#pragma once

#include <game/Anchor.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <math/float2.h>

namespace gr {
class Context;
class Image;
}  // namespace gr

namespace game {

class SheetLink;
class SpriteSheet;

/// A rectangle of a sprite sheet's image with its own pivot, the point by which it is placed when it is drawn
/// at a pivot anchor. Sprites never change after construction.
///
/// A sprite keeps a counted reference to the image it was cut from, so it draws correctly for as long as anyone
/// holds it, also after its sheet was released or its sheet's image replaced; its sheet it knows only weakly
/// (getSheet answers null once the sheet is gone).
class Sprite : public lang::Object {
 public:
  /// A sprite of the sheet's current image: left edge x, top edge y, width, height and the pivot measured from
  /// the left and top edges, all in pixels, each kept as its low 16 bits. Texture coordinates are computed here
  /// when the image has a texture. A null sheet (or a sheet without an image) makes a sprite that draws nothing.
  Sprite(SpriteSheet* sheet, int x, int y, int width, int height, int pivotX, int pivotY);
  ~Sprite() override;

  /// The sheet the sprite was made for; null once that sheet is destroyed.
  SpriteSheet* getSheet() const;
  /// The image the sprite draws from (its sheet's image when it was made); null when it has none.
  gr::Image* getImage() const { return m_image.ptr(); }

  /// Width in pixels (the 16-bit field, sign-extended).
  int getWidth() const { return m_width; }
  /// Height in pixels.
  int getHeight() const { return m_height; }
  /// Pivot, pixels from the left edge.
  int getPivotX() const { return m_pivotX; }
  /// Pivot, pixels from the top edge.
  int getPivotY() const { return m_pivotY; }
  /// Left edge in the image, pixels.
  int getPositionInSheetX() const { return m_x; }
  /// Top edge in the image, pixels.
  int getPositionInSheetY() const { return m_y; }
  /// True when the image has a texture and the four texture coordinates below are set.
  bool hasTextureCoordinates() const { return m_hasTextureCoordinates; }
  /// Texture coordinates of the corners top left, top right, bottom left, bottom right.
  const math::float2* getTextureCoordinates() const { return m_uv; }

  /// Draws the sprite at its own size with its anchored point at (x, y).
  void draw(gr::Context* context, float x, float y, Anchor anchor) const;
  /// Draws the sprite stretched to w x h. It is placed by its own size and pivot, then extends w x h from the
  /// corner so placed.
  void draw(gr::Context* context, float x, float y, float w, float h, Anchor anchor) const;

  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;

 private:
  lang::Ptr<SheetLink> m_sheet;
  lang::Ptr<gr::Image> m_image;
  short m_x;
  short m_y;
  short m_width;
  short m_height;
  short m_pivotX;
  short m_pivotY;
  bool m_hasTextureCoordinates;
  math::float2 m_uv[4];
};

}  // namespace game
