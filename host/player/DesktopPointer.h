#pragma once

#include <utility>
#include <vector>

namespace player {

/// In a window the desktop mouse stands in for the TV's motion-sensing pointer. The game moves its pointer by
/// relative motion, PIXELS_PER_UNIT pixels a unit and within the screen; it puts the pointer in the middle of
/// the screen when the pointer comes into use and drops the first motion after that; it drops motions beyond
/// MAX_UNITS. The mouse reports where it is. DesktopPointer moves a copy of the game's pointer as the game
/// moves its own and answers the motions that bring it onto the mouse's pixel, so that the crosshair the game
/// draws stays under the mouse instead of moving 0.7 times as far and drifting away from it.
class DesktopPointer {
 public:
  /// The game's pointer pixels per unit of relative motion.
  static constexpr double PIXELS_PER_UNIT = 0.7;
  /// The largest motion, in units, that the game takes in either direction.
  static constexpr int MAX_UNITS = 1000;

  /// A screen of width x height pixels, the game's pointer in its middle and its next motion to be dropped.
  DesktopPointer(int width, int height);

  /// The motions (dx, dy), in units, that take the game's pointer to the pixel (x, y) (within the screen),
  /// in order; none when it is on that pixel already.
  std::vector<std::pair<int, int>> motionsTo(int x, int y);

 private:
  int m_width;
  int m_height;
  /// The game's pointer, computed as the game computes it.
  double m_x;
  double m_y;
  bool m_dropNext;

  double moved(double position, int units, int high) const;
  int unitsTo(double position, int target) const;
};

}  // namespace player
