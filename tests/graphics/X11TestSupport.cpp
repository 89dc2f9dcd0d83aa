#include "X11TestSupport.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" char** environ;

namespace x11test {

VirtualScreen::VirtualScreen(int depth) {
  int ready[2];
  if (pipe(ready) != 0) return;
  const std::string fd = std::to_string(ready[1]);
  const std::string size = "320x240x" + std::to_string(depth);
  // -noreset: otherwise the server resets when its first client leaves, and SDL, which connects once to see
  // whether there is a display and then again to use it, may find none.
  const char* const argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen",  "0",
                              size.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) m_pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  // The number and a line end once the server is up; the end of the pipe when it gave up.
  std::string number;
  for (char c = 0; m_pid > 0;) {
    const ssize_t got = read(ready[0], &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1 || c == '\n') break;
    number += c;
  }
  close(ready[0]);
  if (!number.empty()) m_display = ":" + number;
}

VirtualScreen::~VirtualScreen() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  waitpid(m_pid, nullptr, 0);
}

namespace {

/// SDL's X11 window, with SDL's lock on its display held for the scope.
struct LockedWindow {
  SDL_SysWMinfo info;
  bool found = false;
  LockedWindow() {
    SDL_VERSION(&info.version);
    found = SDL_GetWMInfo(&info) > 0 && info.subsystem == SDL_SYSWM_X11 && info.info.x11.window;
    if (found) info.info.x11.lock_func();
  }
  ~LockedWindow() {
    if (found) info.info.x11.unlock_func();
  }
  LockedWindow(const LockedWindow&) = delete;
  LockedWindow& operator=(const LockedWindow&) = delete;
};

}  // namespace

WindowVisual sdlWindowVisual() {
  WindowVisual visual;
  LockedWindow window;
  XWindowAttributes attributes;
  if (!window.found || !XGetWindowAttributes(window.info.info.x11.display, window.info.info.x11.window, &attributes) ||
      !attributes.visual)
    return visual;
  visual.id = XVisualIDFromVisual(attributes.visual);
  visual.redMask = attributes.visual->red_mask;
  visual.greenMask = attributes.visual->green_mask;
  return visual;
}

bool sdlWindowPixel(int x, int y, unsigned long* value) {
  LockedWindow window;
  if (!window.found) return false;
  XImage* image = XGetImage(window.info.info.x11.display, window.info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return false;
  *value = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return true;
}

}  // namespace x11test
