#pragma once

// The leak check of the sanitized builds, run when the caller asks rather than at exit. At exit the GL
// driver's exit handlers stop its worker threads while the checker suspends and walks every thread, and the
// checker then crashes now and again ("Tracer caught signal 11"), failing a run that found no leak. Asked for
// once the work is done, the check sees the driver's threads waiting idle; it then does not run again at exit.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

/// Reports leaks now (the process ends with the checker's failure if there are any) and turns the check at
/// exit off. Does nothing in builds without the leak checker.
inline void checkLeaksNow() {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
}

}  // namespace testsupport
