/*
 * Reports nothing about the device: each of the four getters returns a new string made from the
 * one shared constant UNKNOWN, whatever is asked.
 */
#include <pf/DeviceInfo.h>
#include <pf/DeviceInfoImpl.h>

namespace pf {

namespace {

const char* const UNKNOWN = "Unknown";

}  // namespace

DeviceInfo::DeviceInfo() : m_impl(new DeviceInfoImpl) {}

DeviceInfo::~DeviceInfo() {}

lang::String DeviceInfo::getModel() const { return UNKNOWN; }

lang::String DeviceInfo::getManufacturer() const { return UNKNOWN; }

lang::String DeviceInfo::getOSName() const { return UNKNOWN; }

lang::String DeviceInfo::getOSVersion() const { return UNKNOWN; }

}  // namespace pf
