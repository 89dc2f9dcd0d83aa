#pragma once

namespace gr {

/// Integer rectangle of viewports, clip rectangles and the 2D render state, in pixels. Right and bottom lie
/// one past the area, so a w x h area is (0, 0, w, h). Intersection and union do not normalise: disjoint
/// rectangles intersect into one whose right is left of its left (or bottom above its top).
class Rect {
 public:
  /// (0, 0, 0, 0).
  Rect() : m_left(0), m_top(0), m_right(0), m_bottom(0) {}
  /// (0, 0, width, height).
  Rect(int width, int height) : m_left(0), m_top(0), m_right(width), m_bottom(height) {}
  Rect(int left, int top, int right, int bottom) : m_left(left), m_top(top), m_right(right), m_bottom(bottom) {}

  void setLeft(int v) { m_left = v; }
  void setTop(int v) { m_top = v; }
  void setRight(int v) { m_right = v; }
  void setBottom(int v) { m_bottom = v; }

  int left() const { return m_left; }
  int top() const { return m_top; }
  int right() const { return m_right; }
  int bottom() const { return m_bottom; }
  /// right - left (negative for a rectangle that does not normalise).
  int width() const { return m_right - m_left; }
  /// bottom - top.
  int height() const { return m_bottom - m_top; }

  bool operator==(const Rect& o) const {
    return m_left == o.m_left && m_top == o.m_top && m_right == o.m_right && m_bottom == o.m_bottom;
  }
  bool operator!=(const Rect& o) const { return !(*this == o); }

  /// Intersection: the larger left and top, the smaller right and bottom.
  Rect operator&(const Rect& o) const;
  Rect& operator&=(const Rect& o) { return *this = *this & o; }
  /// Union: the smaller left and top, the larger right and bottom (an empty rectangle still counts).
  Rect operator|(const Rect& o) const;
  Rect& operator|=(const Rect& o) { return *this = *this | o; }

  /// This rectangle with each of its edges that the other rectangle cuts moved onto that cut: other's right
  /// edge strictly inside becomes the new left, other's left the new right, other's bottom the new top and
  /// other's top the new bottom; every test is made against this rectangle's unchanged edges.
  Rect difference(const Rect& other) const;

  /// True when the two areas share at least one pixel (touching edges do not overlap).
  bool isOverlapping(const Rect& other) const {
    return other.m_left < m_right && m_left < other.m_right && other.m_top < m_bottom && m_top < other.m_bottom;
  }

 private:
  int m_left;
  int m_top;
  int m_right;
  int m_bottom;
};

}  // namespace gr
