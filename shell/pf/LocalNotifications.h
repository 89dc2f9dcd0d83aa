#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <pf/LocalNotificationsListener.h>

namespace pf {

class LocalNotificationsImpl;

/// Notifications that the device shows at a later time. The TV has none: nothing is scheduled, and listeners
/// are not kept.
class LocalNotifications : public lang::Object {
 public:
  LocalNotifications();
  ~LocalNotifications() override;

  /// False.
  bool isAvailable();
  /// Schedules nothing; false.
  bool addNotificationAfter(const lang::String& id, float seconds, const lang::String& text);
  /// Removes nothing; false.
  bool removeNotification(const lang::String& id);
  /// Nothing.
  void removeAllNotifications();
  /// Nothing.
  void checkForNotifications();
  /// Nothing: the listener is not kept.
  void addListener(LocalNotificationsListener* listener);
  /// Nothing.
  void removeListener(LocalNotificationsListener* listener);

 private:
  lang::Ptr<LocalNotificationsImpl> m_impl;
};

}  // namespace pf
