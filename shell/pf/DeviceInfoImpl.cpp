/*
 * An empty platform side of DeviceInfo; constructing and destroying it does nothing.
 */
#include <pf/DeviceInfoImpl.h>

namespace pf {

DeviceInfoImpl::DeviceInfoImpl() {}

DeviceInfoImpl::~DeviceInfoImpl() {}

}  // namespace pf
