/*
 * An empty platform side of Locale; constructing and destroying it does nothing.
 */
#include <pf/LocaleImpl.h>

namespace pf {

LocaleImpl::LocaleImpl() {}

LocaleImpl::~LocaleImpl() {}

}  // namespace pf
