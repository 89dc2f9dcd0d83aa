/*
 * An empty platform side of LocalNotifications; constructing and destroying it does nothing.
 */
#include <pf/LocalNotificationsImpl.h>

namespace pf {

LocalNotificationsImpl::LocalNotificationsImpl() {}

LocalNotificationsImpl::~LocalNotificationsImpl() {}

}  // namespace pf
