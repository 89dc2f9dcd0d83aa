/*
 * Draws lines and filled polygons into a width x height array of 32-bit values by 22.10
 * fixed-point stepping, with every coordinate widened to 64 bits so that differences and products
 * of any two ints fit. drawPolygon has calcEdges record, for each row, the leftmost and rightmost
 * x that any edge of the polygon reaches there, then adds its value across each row's span. One
 * pair of span tables is shared by all the edges of a polygon and starts empty, min at width and
 * max at -width.
 */
#include <img/ShapeUtil.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace img {

namespace {

// The argument is a difference of two ints, so negating it cannot overflow 64 bits.
int64_t magnitude(int64_t v) { return v < 0 ? -v : v; }

}  // namespace

void ShapeUtil::drawLine(int* pixels, int width, int height, int x0, int y0, int x1, int y1, int value) {
  if (width <= 0 || height <= 0) return;
  const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
  const int64_t n = std::max(magnitude(dx), magnitude(dy));
  if (n == 0) return;
  // From (0, 0) to (3, 1): n = 3, stepX = 1024, stepY = 341, so y runs 0, 341, 682 and the points
  // are (0, 0), (1, 0), (2, 0); (3, 1) is not drawn.
  const int64_t stepX = dx * 1024 / n, stepY = dy * 1024 / n;
  int64_t x = int64_t(x0) * 1024, y = int64_t(y0) * 1024;
  for (int64_t i = 0; i < n; ++i, x += stepX, y += stepY) {
    const int64_t px = x >> 10, py = y >> 10;
    // The index is formed in 64 bits, so a large width times row cannot overflow.
    if (px >= 0 && px < width && py >= 0 && py < height) pixels[px + int64_t(width) * py] = value;
  }
}

void ShapeUtil::calcEdges(int* minX, int* maxX, int height, int x0, int y0, int x1, int y1) {
  const int64_t dy = int64_t(y1) - y0;
  const int64_t n = magnitude(dy);
  if (n == 0 || height <= 0) return;
  const int64_t stepX = (int64_t(x1) - x0) * 1024 / n;
  // Step k reaches row y0 + k (downwards) or y0 - k (upwards); only the steps on rows 0..height - 1 count.
  int64_t first, last;
  if (dy > 0) {
    first = std::max<int64_t>(0, -int64_t(y0));
    last = std::min<int64_t>(n, int64_t(height) - y0) - 1;
  } else {
    // Upwards from y0 = 5 to y1 = -3 with height 4: n = 8, first = 2, last = 5, so rows 3, 2, 1
    // and 0 are visited.
    first = std::max<int64_t>(0, int64_t(y0) - height + 1);
    last = std::min<int64_t>(n - 1, y0);
  }
  for (int64_t k = first; k <= last; ++k) {
    const int64_t row = dy > 0 ? y0 + k : y0 - k;
    const int x = int((int64_t(x0) * 1024 + stepX * k) >> 10);
    minX[row] = std::min(minX[row], x);
    maxX[row] = std::max(maxX[row], x);
  }
}

void ShapeUtil::drawPolygon(int* pixels, int width, int height, const int* xs, const int* ys, int count, int value) {
  if (count <= 0 || width <= 0 || height <= 0) return;
  // Corners are clamped into 0..height, so these starting values are replaced by the first corner.
  int minRow = height, maxRow = -height;
  for (int i = 0; i < count; ++i) {
    const int y = std::min(std::max(ys[i], 0), height);
    minRow = std::min(minRow, y);
    maxRow = std::max(maxRow, y);
  }
  // All corners clamped onto one row cover no row.
  if (minRow >= maxRow) return;
  // One entry per row of the picture, so that any height is covered.
  std::vector<int> minX(height, width), maxX(height, -width);
  // The closing edge from the last corner back to the first.
  calcEdges(minX.data(), maxX.data(), height, xs[count - 1], ys[count - 1], xs[0], ys[0]);
  for (int i = 1; i < count; ++i) calcEdges(minX.data(), maxX.data(), height, xs[i - 1], ys[i - 1], xs[i], ys[i]);
  for (int row = minRow; row < maxRow; ++row) {
    int* line = pixels + int64_t(row) * width;
    const int end = std::min(maxX[row], width);
    // Adding through unsigned wraps around instead of overflowing a signed int.
    for (int x = std::max(minX[row], 0); x < end; ++x) line[x] = int(unsigned(line[x]) + unsigned(value));
  }
}

}  // namespace img
