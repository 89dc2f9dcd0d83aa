/*
 * Builds intersections, unions and differences of rectangles from two local integer min/max
 * helpers. Each operation copies or chooses edges one at a time and never reorders them.
 */
#include <gr/Rect.h>

namespace gr {

namespace {
int imin(int a, int b) { return a < b ? a : b; }
int imax(int a, int b) { return a > b ? a : b; }
}  // namespace

Rect Rect::operator&(const Rect& o) const {
  return Rect(imax(m_left, o.m_left), imax(m_top, o.m_top), imin(m_right, o.m_right), imin(m_bottom, o.m_bottom));
}

Rect Rect::operator|(const Rect& o) const {
  return Rect(imin(m_left, o.m_left), imin(m_top, o.m_top), imax(m_right, o.m_right), imax(m_bottom, o.m_bottom));
}

Rect Rect::difference(const Rect& other) const {
  Rect r(*this);
  // For example, this (0, 0, 10, 10) and other (5, -2, 20, 20): only other's left, 5, lies
  // strictly inside, so the result is (0, 0, 5, 10).
  if (m_left < other.m_right && other.m_right < m_right) r.m_left = other.m_right;
  if (m_left < other.m_left && other.m_left < m_right) r.m_right = other.m_left;
  if (m_top < other.m_bottom && other.m_bottom < m_bottom) r.m_top = other.m_bottom;
  if (m_top < other.m_top && other.m_top < m_bottom) r.m_bottom = other.m_top;
  return r;
}

}  // namespace gr
