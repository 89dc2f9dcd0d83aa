/*
 * An empty platform side of AlertBox; constructing and destroying it does nothing.
 */
#include <pf/AlertBoxImpl.h>

namespace pf {

AlertBoxImpl::AlertBoxImpl() {}

AlertBoxImpl::~AlertBoxImpl() {}

}  // namespace pf
