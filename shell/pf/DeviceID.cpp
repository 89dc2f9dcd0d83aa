/*
 * Gives every device the same identifier: getDeviceID copies the placeholder bytes into a fresh
 * array on each call, and getDeviceIDHash returns a fixed string constant.
 */
#include <pf/DeviceID.h>
#include <pf/DeviceIDImpl.h>

namespace pf {

namespace {

/// The placeholder: the text "smarttv-deviceid" as bytes.
const unsigned char PLACEHOLDER[DeviceID::ID_BYTES] = {'s', 'm', 'a', 'r', 't', 't', 'v', '-',
                                                       'd', 'e', 'v', 'i', 'c', 'e', 'i', 'd'};
// This is a separate literal beside PLACEHOLDER, so changing the bytes means changing this text as
// well.
const char* const PLACEHOLDER_HASH = "736d61727474762d6465766963656964";

}  // namespace

DeviceID::DeviceID() : m_impl(new DeviceIDImpl) {}

DeviceID::~DeviceID() {}

lang::Array<unsigned char> DeviceID::getDeviceID() {
  lang::Array<unsigned char> id;
  // A new array is built per call, so a caller's copy can be changed freely.
  for (unsigned char byte : PLACEHOLDER) id.add(byte);
  return id;
}

lang::String DeviceID::getDeviceIDHash() { return PLACEHOLDER_HASH; }

}  // namespace pf
