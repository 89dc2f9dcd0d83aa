/*
 * Places rectangles by shelf packing. pack sorts item indices by falling height once, then calls
 * shelves with a fixed width, or with each power of two in turn. shelves writes each item's padded
 * position straight into the vector and returns the height used. pack then accepts or rejects that
 * height against the 8192 limit.
 */
#include "Packer.h"

#include <algorithm>
#include <numeric>

namespace assetbuild {

namespace {

const int LIMIT = 8192;

// Shelf packing at a fixed width; the height used, or -1 when an item does not fit.
long shelves(std::vector<PackItem>& items, const std::vector<size_t>& order, int padding, int width) {
  long x = 0, y = 0, shelfHeight = 0;
  for (size_t index : order) {
    PackItem& item = items[index];
    const long w = long(item.width) + 2l * padding;
    const long h = long(item.height) + 2l * padding;
    if (w > width) return -1;
    // An item that overflows the row starts a new shelf, which sits below the tallest item of the
    // shelf before it.
    if (x + w > width) {
      y += shelfHeight;
      x = 0;
      shelfHeight = 0;
    }
    item.x = int(x + padding);
    item.y = int(y + padding);
    x += w;
    shelfHeight = std::max(shelfHeight, h);
  }
  return y + shelfHeight;
}

}  // namespace

bool pack(std::vector<PackItem>& items, int padding, int requestedWidth, int* width, int* height) {
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // Only the index order is sorted, so the items keep their places in the vector. The stable sort
  // keeps equal heights in vector order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return items[a].height > items[b].height; });
  if (requestedWidth > 0) {
    const long used = shelves(items, order, padding, requestedWidth);
    if (used < 0 || used > LIMIT) return false;
    *width = requestedWidth;
    *height = std::max(1l, used);
    return true;
  }
  for (int w = 64; w <= LIMIT; w *= 2) {
    const long used = shelves(items, order, padding, w);
    // The first width whose packing is no taller than it is wide wins. For example, at 64 a height
    // of 100 moves on to 128. At 8192 any fitting height up to the limit is taken.
    if (used >= 0 && (used <= w || w == LIMIT)) {
      if (used > LIMIT) return false;
      *width = w;
      *height = std::max(1l, used);
      return true;
    }
  }
  return false;
}

}  // namespace assetbuild
