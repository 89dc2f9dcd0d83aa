#include <player/DesktopPointer.h>

#include <algorithm>
#include <cmath>

namespace player {

namespace {

/// More motions than a jump across the whole screen needs.
constexpr int MAX_MOTIONS = 8;

}  // namespace

DesktopPointer::DesktopPointer(int width, int height)
    : m_width(width), m_height(height), m_x(width / 2), m_y(height / 2), m_dropNext(true) {}

double DesktopPointer::moved(double position, int units, int high) const {
  // The same arithmetic as the game's, so that both land on the same value.
  double value = position + units * PIXELS_PER_UNIT;
  return value <= 0 ? 0 : value >= high ? high : value;
}

int DesktopPointer::unitsTo(double position, int target) const {
  // The units that put the pointer on the target pixel's left or top edge or at most 0.7 pixels beyond (a unit
  // is less than a pixel); within the screen the game's bounds change nothing there.
  int units = int(std::ceil((target - position) / PIXELS_PER_UNIT));
  while (position + units * PIXELS_PER_UNIT < target) ++units;
  while (position + (units - 1) * PIXELS_PER_UNIT >= target) --units;
  return units;
}

std::vector<std::pair<int, int>> DesktopPointer::motionsTo(int x, int y) {
  x = std::clamp(x, 0, m_width - 1);
  y = std::clamp(y, 0, m_height - 1);
  std::vector<std::pair<int, int>> motions;
  while (int(motions.size()) < MAX_MOTIONS) {
    int dx = std::clamp(unitsTo(m_x, x), -MAX_UNITS, MAX_UNITS);
    int dy = std::clamp(unitsTo(m_y, y), -MAX_UNITS, MAX_UNITS);
    if (dx == 0 && dy == 0) break;
    motions.emplace_back(dx, dy);
    if (m_dropNext) {
      // The game drops this one and leaves its pointer where it is.
      m_dropNext = false;
      continue;
    }
    m_x = moved(m_x, dx, m_width);
    m_y = moved(m_y, dy, m_height);
  }
  return motions;
}

}  // namespace player
