/*
 * Keeps only the delegate pointer, which is null until setDelegate stores one.
 */
#include <pf/LauncherImpl.h>

namespace pf {

LauncherImpl::LauncherImpl() : m_delegate(nullptr) {}

LauncherImpl::~LauncherImpl() {}

}  // namespace pf
