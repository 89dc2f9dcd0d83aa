#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace pf {

class DeviceInfoImpl;

/// What the device says about itself. The TV tells nothing: every answer is "Unknown".
class DeviceInfo : public lang::Object {
 public:
  DeviceInfo();
  ~DeviceInfo() override;

  /// "Unknown".
  lang::String getModel() const;
  /// "Unknown".
  lang::String getManufacturer() const;
  /// "Unknown".
  lang::String getOSName() const;
  /// "Unknown".
  lang::String getOSVersion() const;

 private:
  lang::Ptr<DeviceInfoImpl> m_impl;
};

}  // namespace pf
