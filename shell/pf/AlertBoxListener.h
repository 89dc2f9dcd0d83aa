#pragma once

namespace pf {

class AlertBox;

/// Told when an alert box closes.
class AlertBoxListener {
 public:
  virtual ~AlertBoxListener() {}
  /// The box closed with the button of that index; -1 when it was never shown.
  virtual void alertBoxClosed(AlertBox* box, int button) = 0;
};

}  // namespace pf
