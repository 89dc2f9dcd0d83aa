// A virtual X server for the tests of the GLES add-on's window, and what the server says of SDL's window.
// Xlib's macros (None, Bool, Status ...) and fcntl.h's LOCK_READ clash with other headers: only
// X11TestSupport.cpp sees them.
#pragma once

#include <sys/types.h>

#include <string>

namespace x11test {

/// A virtual X server (Xvfb) of one screen of the given depth, stopped at the end of the scope. The server
/// writes its display number into a pipe once it takes connections (-displayfd), and that is what is waited for.
class VirtualScreen {
 public:
  explicit VirtualScreen(int depth);
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  /// False when Xvfb could not be run.
  bool spawned() const { return m_pid > 0; }
  /// The server's display name (":N"); empty when it did not come up.
  const std::string& display() const { return m_display; }

 private:
  pid_t m_pid = 0;
  std::string m_display;
};

/// The X visual of SDL's window: its id and the bits of red and of green in a pixel value.
struct WindowVisual {
  unsigned long id = 0;
  unsigned long redMask = 0;
  unsigned long greenMask = 0;
};

/// The visual of SDL's X11 window; id 0 when SDL has no X11 window.
WindowVisual sdlWindowVisual();

/// The pixel value at (x, y) of SDL's X11 window as the X server holds it; false when it cannot be read.
bool sdlWindowPixel(int x, int y, unsigned long* value);

}  // namespace x11test
