#pragma once

#include <lang/Object.h>

namespace game {

class SpriteSheet;

/// The weak link from sprites to the sheet that made them. The sheet holds one and clears it when the sheet is
/// destroyed, so a sprite that outlives its sheet (held by a composite sprite, a font or a game object) answers
/// null for its sheet instead of a dangling pointer. Sprites draw through their own counted image reference,
/// never through the sheet.
class SheetLink : public lang::Object {
 public:
  /// A link to the sheet (the sheet makes its own).
  explicit SheetLink(SpriteSheet* sheet) : m_sheet(sheet) {}

  /// The sheet; null once it is destroyed.
  SpriteSheet* sheet() const { return m_sheet; }
  /// Called by the sheet's destructor.
  void clear() { m_sheet = nullptr; }

 private:
  SpriteSheet* m_sheet;
};

}  // namespace game
