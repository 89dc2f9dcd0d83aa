#pragma once

#include <lang/String.h>

namespace game {

/// Opens URLs with the device's programs for the scripts' "res.openURL". The platform's launcher lives in the
/// platform shell, which builds on the toolkit, so the game installs an implementation of this interface in
/// game::LuaResources (setLauncherProvider); without one, openURL opens nothing and answers false.
class LauncherProvider {
 public:
  /// Asks the platform's launcher to open the URL; whether it opened it.
  virtual bool openURL(const lang::String& url) = 0;

 protected:
  /// Providers are not deleted through this interface.
  ~LauncherProvider() = default;
};

}  // namespace game
