#pragma once

#include <lang/Object.h>

namespace pf {

/// The platform side of pf::DeviceInfo; it has nothing to do on the TV.
class DeviceInfoImpl : public lang::Object {
 public:
  DeviceInfoImpl();
  ~DeviceInfoImpl() override;
};

}  // namespace pf
