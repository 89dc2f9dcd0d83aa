/*
 * Backs AppSettings on a device with no settings: each getter ignores its key and raises a
 * lang::Exception naming the call through lang::throwError.
 */
#include <lang/Exception.h>
#include <lang/throwError.h>
#include <pf/AppSettingsImpl.h>

namespace pf {

AppSettingsImpl::AppSettingsImpl() {}

AppSettingsImpl::~AppSettingsImpl() {}

// The body ends in the throw, so there is no fallback value for a caller to rely on.
bool AppSettingsImpl::getBoolean(const lang::String&) const {
  lang::throwError(lang::Exception(lang::Format("AppSettings::getBoolean not supported")));
}

double AppSettingsImpl::getNumber(const lang::String&) const {
  lang::throwError(lang::Exception(lang::Format("AppSettings::getNumber not supported")));
}

lang::String AppSettingsImpl::getString(const lang::String&) const {
  lang::throwError(lang::Exception(lang::Format("AppSettings::getString not supported")));
}

}  // namespace pf
