#pragma once

#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace pf {

class DeviceIDImpl;

/// An identifier of the device. The TV gives none, so both forms are one fixed placeholder.
class DeviceID : public lang::Object {
 public:
  /// Bytes of the identifier.
  static constexpr int ID_BYTES = 16;

  DeviceID();
  ~DeviceID() override;

  /// The 16 placeholder bytes.
  lang::Array<unsigned char> getDeviceID();
  /// The same bytes as 32 lowercase hexadecimal digits, two per byte in byte order.
  lang::String getDeviceIDHash();

 private:
  lang::Ptr<DeviceIDImpl> m_impl;
};

}  // namespace pf
