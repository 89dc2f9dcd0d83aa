/*
 * Schedules no notifications: isAvailable and the add and remove calls return false, and the other
 * calls do nothing.
 */
#include <pf/LocalNotifications.h>
#include <pf/LocalNotificationsImpl.h>

namespace pf {

LocalNotifications::LocalNotifications() : m_impl(new LocalNotificationsImpl) {}

LocalNotifications::~LocalNotifications() {}

bool LocalNotifications::isAvailable() { return false; }

bool LocalNotifications::addNotificationAfter(const lang::String&, float, const lang::String&) { return false; }

bool LocalNotifications::removeNotification(const lang::String&) { return false; }

void LocalNotifications::removeAllNotifications() {}

void LocalNotifications::checkForNotifications() {}

// The listener is dropped rather than stored, so no listener is ever called and removeListener
// needs no matching entry.
void LocalNotifications::addListener(LocalNotificationsListener*) {}

void LocalNotifications::removeListener(LocalNotificationsListener*) {}

}  // namespace pf
