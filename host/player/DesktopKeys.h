#pragma once

namespace player {

/// In a window the TV's remote keys come from desktop keys: an SDL event filter replaces Enter and keypad
/// Enter with the remote's Enter, Backspace with Return, Escape with Exit, and F12 and the window's close
/// request with Power. Other events pass unchanged.
class DesktopKeys {
 public:
  /// Installs the filter; SDL video must be up (SDL_Init resets the filter).
  static void install();
  /// The remote key symbol a desktop key stands for; 0 for none.
  static int remoteKeyFor(int desktopKey);
};

}  // namespace player
