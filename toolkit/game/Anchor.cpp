/*
 * Parses anchor keywords into one of the two components, and shifts a rectangle by the amount each
 * component picks so that the anchored point lands at the former top-left corner.
 */
#include <game/Anchor.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cstring>

namespace game {

void Anchor::fromString(const char* keyword) {
  // Null or empty keywords return before the table is searched, so they neither change a component
  // nor throw.
  if (!keyword || !*keyword) return;
  static const struct {
    const char* word;
    int value;
    bool vertical;
  } words[] = {
      {"TOP", TOP, true},           {"VCENTER", VCENTER, true}, {"BOTTOM", BOTTOM, true},
      {"BASELINE", BASELINE, true}, {"VPIVOT", VPIVOT, true},   {"LEFT", LEFT, false},
      {"HCENTER", HCENTER, false},  {"RIGHT", RIGHT, false},    {"HPIVOT", HPIVOT, false},
  };
  for (const auto& w : words) {
    if (strcmp(keyword, w.word) != 0) continue;
    if (w.vertical)
      vertical = Vertical(w.value);
    else
      horizontal = Horizontal(w.value);
    return;
  }
  // Reached only when no table word matched, so neither component has been touched.
  lang::throwError(lang::Exception(lang::Format("Invalid anchor: {0}", keyword)));
}

gr::Rect Anchor::offsetRect(const gr::Rect& rect, int pivotX, int pivotY) const {
  const int h = rect.bottom() - rect.top();
  const int w = rect.right() - rect.left();
  int dy = 0;
  switch (vertical) {
    case VCENTER:
      // An arithmetic shift halves the height rounding down: a height of 5 gives dy 2, so a
      // rectangle spanning top 10 to bottom 15 becomes 8 to 13.
      dy = h >> 1;
      break;
    case BOTTOM:
      dy = h;
      break;
    case BASELINE:
    // BASELINE and VPIVOT both move by pivotY, so they give the same rectangle here.
    case VPIVOT:
      dy = pivotY;
      break;
    default:
      break;
  }
  int dx = 0;
  switch (horizontal) {
    case HCENTER:
      dx = w >> 1;
      break;
    case RIGHT:
      dx = w;
      break;
    case HPIVOT:
      dx = pivotX;
      break;
    default:
      break;
  }
  return gr::Rect(rect.left() - dx, rect.top() - dy, rect.right() - dx, rect.bottom() - dy);
}

}  // namespace game
