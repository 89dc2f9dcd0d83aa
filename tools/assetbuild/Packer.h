// Places rectangles into one image: rows ("shelves") filled left to right, the tallest rectangles first.
#pragma once

#include <vector>

namespace assetbuild {

struct PackItem {
  /// Size of the rectangle (without padding).
  int width = 0;
  int height = 0;
  /// Where its top-left corner lands.
  int x = 0;
  int y = 0;
};

/// Places the items (keeping their order in the vector) with padding pixels of empty space on every side of
/// each. A width of 0 chooses the smallest power of two from 64 up to 8192 whose packing is not taller than it
/// is wide; the image's width and height come back. False when an item is wider than the width allows or the
/// packing would be taller than 8192.
bool pack(std::vector<PackItem>& items, int padding, int requestedWidth, int* width, int* height);

}  // namespace assetbuild
