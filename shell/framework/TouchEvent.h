#pragma once

namespace framework {

/// One touch point of the application's touch list, in screen pixels.
class TouchEvent {
 public:
  /// Identifies the finger across began, moved and ended.
  int id = 0;
  int x = 0;
  int y = 0;

  TouchEvent() = default;
  TouchEvent(int id, int x, int y) : id(id), x(x), y(y) {}
};

}  // namespace framework
