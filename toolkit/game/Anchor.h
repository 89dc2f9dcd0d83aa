#pragma once

#include <gr/Rect.h>

namespace game {

/// Which point of a drawn thing lands on the coordinates it is drawn at: the top, middle, bottom, baseline or
/// pivot vertically, and the left, middle, right or pivot horizontally. A plain value, copied and passed by
/// value. Callers start from TOP, LEFT and set components by keyword with fromString.
class Anchor {
 public:
  /// The vertical component.
  enum Vertical : int { TOP = 0, VCENTER = 1, BOTTOM = 2, BASELINE = 3, VPIVOT = 4 };
  /// The horizontal component.
  enum Horizontal : int { LEFT = 0, HCENTER = 1, RIGHT = 2, HPIVOT = 3 };

  /// The vertical component; a value outside the enumeration moves nothing where it is used.
  Vertical vertical;
  /// The horizontal component; a value outside the enumeration moves nothing where it is used.
  Horizontal horizontal;

  /// TOP, LEFT.
  Anchor() : vertical(TOP), horizontal(LEFT) {}
  /// The two components.
  Anchor(Vertical v, Horizontal h) : vertical(v), horizontal(h) {}

  /// Sets one component from a keyword, compared exactly: "TOP", "VCENTER", "BOTTOM", "BASELINE", "VPIVOT" set
  /// the vertical one, "LEFT", "HCENTER", "RIGHT", "HPIVOT" the horizontal one. Null or "" changes nothing; any
  /// other text throws lang::Exception "Invalid anchor: {0}" and changes nothing.
  void fromString(const char* keyword);

  /// The rectangle moved (integer arithmetic) so that its anchored point lands where its top-left corner was;
  /// the pivot is measured from the top-left corner.
  gr::Rect offsetRect(const gr::Rect& rect, int pivotX, int pivotY) const;

  /// Both components equal.
  bool operator==(const Anchor& o) const { return vertical == o.vertical && horizontal == o.horizontal; }
  bool operator!=(const Anchor& o) const { return !(*this == o); }
};

}  // namespace game
