#pragma once

#include <lang/Object.h>
#include <lang/String.h>

namespace pf {

/// The platform side of pf::AppSettings: the TV has no settings to read, so every getter throws.
class AppSettingsImpl : public lang::Object {
 public:
  AppSettingsImpl();
  ~AppSettingsImpl() override;

  /// Each throws lang::Exception "AppSettings::get<Type> not supported"; the key is not looked at.
  bool getBoolean(const lang::String& key) const;
  double getNumber(const lang::String& key) const;
  lang::String getString(const lang::String& key) const;
};

}  // namespace pf
