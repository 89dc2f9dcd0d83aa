#pragma once

#include <lang/Object.h>

namespace pf {

/// The platform side of pf::LocalNotifications; it has nothing to do on the TV.
class LocalNotificationsImpl : public lang::Object {
 public:
  LocalNotificationsImpl();
  ~LocalNotificationsImpl() override;
};

}  // namespace pf
