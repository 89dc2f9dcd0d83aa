#pragma once

namespace img {

/// Line and polygon drawing into a bare array of 32-bit values, width x height, row by row. Nothing is
/// written outside the array.
class ShapeUtil {
 public:
  /// Visits max(|x1 - x0|, |y1 - y0|) points from (x0, y0) in 22.10 fixed point (the end point excluded) and
  /// stores the value at each that lies inside.
  static void drawLine(int* pixels, int width, int height, int x0, int y0, int x1, int y1, int value);
  /// Walks the edge (x0, y0) -> (x1, y1) one row at a time (the end row excluded) and widens each row's span
  /// [minX, maxX] to take in the edge's x there. Rows outside 0..height - 1 are skipped; both tables hold
  /// height entries.
  static void calcEdges(int* minX, int* maxX, int height, int x0, int y0, int x1, int y1);
  /// Adds the value to every pixel covered by the polygon of count corners (the bottom row and the right end
  /// of each span excluded), so that overlapping polygons accumulate.
  static void drawPolygon(int* pixels, int width, int height, const int* xs, const int* ys, int count, int value);
};

}  // namespace img
