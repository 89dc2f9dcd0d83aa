/*
 * An SDL event filter turns desktop input into remote input: mapped key presses and releases and
 * the window's quit request become remote key events, and each mouse motion becomes the relative
 * motions DesktopPointer computes. install() sizes the pointer from the video surface and
 * registers the filter.
 */
#include <SDL.h>
#include <player/DesktopKeys.h>
#include <player/DesktopPointer.h>
#include <player/InputScript.h>

#include <cstring>
#include <memory>

namespace player {

namespace {

/// The game's pointer while the filter is installed.
std::unique_ptr<DesktopPointer> s_pointer;

int SDLCALL filter(const SDL_Event* event) {
  SDL_Event remote;
  memset(&remote, 0, sizeof remote);
  // The filter drops each mouse motion it gets, even one that yields no motions.
  if (event->type == SDL_MOUSEMOTION && s_pointer) {
    remote = *event;
    for (const std::pair<int, int>& motion : s_pointer->motionsTo(event->motion.x, event->motion.y)) {
      // Each pushed motion is a copy of the mouse event with only its relative motion replaced.
      remote.motion.xrel = Sint16(motion.first);
      remote.motion.yrel = Sint16(motion.second);
      SDL_PushEvent(&remote);
    }
    return 0;
  }
  if (event->type == SDL_QUIT) {
    // Quit becomes a Power press; returning 0 drops the quit request itself.
    remote.type = SDL_KEYDOWN;
    remote.key.state = SDL_PRESSED;
    remote.key.keysym.sym = static_cast<SDLKey>(InputScript::KEY_POWER);
  } else if (event->type == SDL_KEYDOWN || event->type == SDL_KEYUP) {
    int key = DesktopKeys::remoteKeyFor(event->key.keysym.sym);
    // 1 lets unmapped keys through unchanged.
    if (!key) return 1;
    remote = *event;
    remote.key.keysym.sym = static_cast<SDLKey>(key);
  } else {
    return 1;
  }
  // Pushed events do not pass the filter again.
  SDL_PushEvent(&remote);
  return 0;
}

}  // namespace

void DesktopKeys::install() {
  const SDL_Surface* screen = SDL_GetVideoSurface();
  s_pointer = std::make_unique<DesktopPointer>(screen ? screen->w : DEFAULT_WIDTH, screen ? screen->h : DEFAULT_HEIGHT);
  SDL_SetEventFilter(filter);
}

int DesktopKeys::remoteKeyFor(int desktopKey) {
  switch (desktopKey) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return InputScript::KEY_ENTER;
    case SDLK_BACKSPACE:
      return InputScript::KEY_RETURN;
    case SDLK_ESCAPE:
      return InputScript::KEY_EXIT;
    case SDLK_F12:
      return InputScript::KEY_POWER;
    default:
      return 0;
  }
}

}  // namespace player
