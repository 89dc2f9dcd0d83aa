#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace pf {

class AppSettingsImpl;

/// Read-only settings of the application given by the device. The TV gives none: no key has a value, and
/// the getters throw, so callers ask isBoolean, isNumber or isString first.
class AppSettings : public lang::Object {
 public:
  AppSettings();
  ~AppSettings() override;

  /// False.
  bool isBoolean(const lang::String& key) const;
  /// False.
  bool isNumber(const lang::String& key) const;
  /// False.
  bool isString(const lang::String& key) const;
  /// Throws lang::Exception "AppSettings::getBoolean not supported".
  bool getBoolean(const lang::String& key) const;
  /// Throws lang::Exception "AppSettings::getNumber not supported".
  double getNumber(const lang::String& key) const;
  /// Throws lang::Exception "AppSettings::getString not supported".
  lang::String getString(const lang::String& key) const;

 private:
  lang::Ptr<AppSettingsImpl> m_impl;
};

}  // namespace pf
