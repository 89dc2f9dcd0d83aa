#pragma once

#include <lang/Object.h>

namespace pf {

/// The platform side of pf::DeviceID; it has nothing to do on the TV.
class DeviceIDImpl : public lang::Object {
 public:
  DeviceIDImpl();
  ~DeviceIDImpl() override;
};

}  // namespace pf
