/*
 * Answers settings queries as if no key had a value: every is-check returns false without looking
 * at the key, and each getter forwards to AppSettingsImpl.
 */
#include <pf/AppSettings.h>
#include <pf/AppSettingsImpl.h>

namespace pf {

AppSettings::AppSettings() : m_impl(new AppSettingsImpl) {}

AppSettings::~AppSettings() {}

bool AppSettings::isBoolean(const lang::String&) const { return false; }

bool AppSettings::isNumber(const lang::String&) const { return false; }

bool AppSettings::isString(const lang::String&) const { return false; }

// The impl throws here, so only a caller that skipped isBoolean gets this far, and it gets no
// value back.
bool AppSettings::getBoolean(const lang::String& key) const { return m_impl->getBoolean(key); }

double AppSettings::getNumber(const lang::String& key) const { return m_impl->getNumber(key); }

lang::String AppSettings::getString(const lang::String& key) const { return m_impl->getString(key); }

}  // namespace pf
