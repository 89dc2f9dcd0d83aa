#pragma once

namespace player {

/// In a window the TV's remote keys come from desktop keys: an SDL event filter replaces Enter and keypad
/// Enter with the remote's Enter, Backspace with Return, Escape with Exit, and F12 and the window's close
/// request with Power. The mouse's motions become the pointer motions that keep the game's pointer under the
/// mouse (DesktopPointer). Other events pass unchanged.
class DesktopKeys {
 public:
  /// The screen the pointer moves on when SDL has no video surface.
  static constexpr int DEFAULT_WIDTH = 1920;
  static constexpr int DEFAULT_HEIGHT = 1080;

  /// Installs the filter, with the game's pointer in the middle of the video surface; SDL video must be up
  /// (SDL_Init resets the filter).
  static void install();
  /// The remote key symbol a desktop key stands for; 0 for none.
  static int remoteKeyFor(int desktopKey);
};

}  // namespace player
