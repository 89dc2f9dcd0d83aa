#pragma once

#include <game/Anchor.h>
#include <game/Sprite.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace gr {
class Context;
}

namespace game {

/// Sprites placed around one common pivot and drawn as one figure, in order. The bounds (the box around every
/// part and the composite's pivot in it) are recomputed whenever a part is added or removed.
///
/// Each part holds its sprite by counted reference, so a composite keeps drawing after the sheet of its sprites
/// was released or replaced.
class CompoSprite : public lang::Object {
 public:
  /// One part.
  struct Entry {
    /// The part's sprite name as the file gives it.
    lang::String spriteName;
    /// The resolved sprite.
    lang::Ptr<Sprite> sprite;
    /// Where the part's pivot lies, pixels to the right of the composite's pivot.
    float x;
    /// Pixels below the composite's pivot.
    float y;

    Entry() : x(0.f), y(0.f) {}
  };

  /// No parts; the bounds are all 0.
  CompoSprite();
  ~CompoSprite() override;

  /// The part at the index, which must lie in 0 to getSpriteCount() - 1.
  Entry& getSpriteEntry(int index) { return m_parts[index]; }
  const Entry& getSpriteEntry(int index) const { return m_parts[index]; }
  /// Number of parts.
  int getSpriteCount() const { return m_parts.size(); }

  /// Width of the box around all parts, pixels.
  int getWidth() const { return m_width; }
  /// Height of that box.
  int getHeight() const { return m_height; }
  /// The composite's pivot, pixels from the box's left edge.
  int getPivotX() const { return m_pivotX; }
  /// The composite's pivot, pixels from the box's top edge.
  int getPivotY() const { return m_pivotY; }

  /// Inserts a part at the index (clamped to 0..count; count appends) and recomputes the bounds. A null sprite
  /// makes a part that neither draws nor counts in the bounds.
  void addSprite(int index, const lang::String& spriteName, float x, float y, Sprite* sprite);
  /// Removes the part at the index and recomputes the bounds; an index outside the parts does nothing.
  void removeSprite(int index);
  /// Recomputes the bounds from the parts: each part's sprite box placed with the sprite's pivot at the part's
  /// position (truncated toward zero); a composite without parts has all four bounds 0.
  void calculateBounds();

  /// Draws every part in order with the anchored point of the composite's box at (x, y). Under a rotation of
  /// the context's 2D render state the parts turn about the composite's pivot: each part is placed at its rotated
  /// position and turned about its own pivot, which the draw sets in the live render state and restores after the
  /// last part. Nothing else may draw on the context meanwhile.
  void draw(gr::Context* context, float x, float y, Anchor anchor) const;

  CompoSprite(const CompoSprite&) = delete;
  CompoSprite& operator=(const CompoSprite&) = delete;

 private:
  friend class CompoSpriteSet;

  lang::Array<Entry> m_parts;
  int m_width;
  int m_height;
  int m_pivotX;
  int m_pivotY;

  /// Appends a part without recomputing the bounds (the loader computes them once per composite).
  void appendPart(const lang::String& spriteName, float x, float y, Sprite* sprite);
};

}  // namespace game
