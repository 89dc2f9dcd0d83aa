/*
 * Holds just the observer pointer, which is null at construction and not owned.
 */
#include <pf/WebViewImpl.h>

namespace pf {

WebViewImpl::WebViewImpl() : m_observer(nullptr) {}

WebViewImpl::~WebViewImpl() {}

}  // namespace pf
