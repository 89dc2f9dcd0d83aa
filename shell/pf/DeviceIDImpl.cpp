/*
 * An empty platform side of DeviceID; constructing and destroying it does nothing.
 */
#include <pf/DeviceIDImpl.h>

namespace pf {

DeviceIDImpl::DeviceIDImpl() {}

DeviceIDImpl::~DeviceIDImpl() {}

}  // namespace pf
