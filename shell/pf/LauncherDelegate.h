#pragma once

namespace pf {

/// Told how a launch of a message or mail program ended.
class LauncherDelegate {
 public:
  /// Whether the program was started.
  virtual void launchCompleted(bool success) = 0;

 protected:
  ~LauncherDelegate() = default;
};

}  // namespace pf
