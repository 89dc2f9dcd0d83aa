#pragma once

#include <lang/String.h>

namespace pf {

/// Told when a local notification arrives.
class LocalNotificationsListener {
 public:
  virtual ~LocalNotificationsListener() {}
  /// A notification with that text arrived.
  virtual void notificationReceived(const lang::String& text) = 0;
};

}  // namespace pf
