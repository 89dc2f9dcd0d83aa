#pragma once

#include <lang/Exception.h>

namespace lang {

/// Thrown by a thread body that wants to end quietly; the thread entry catches it silently.
class ThreadInterruptedException : public Exception {
 public:
  ThreadInterruptedException() {}
  explicit ThreadInterruptedException(const Format& message) : Exception(message) {}
};

}  // namespace lang
