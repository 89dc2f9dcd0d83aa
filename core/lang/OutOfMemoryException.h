#pragma once

#include <lang/Exception.h>

namespace lang {

/// A failed allocation of container storage or scratch memory; its message is empty.
class OutOfMemoryException : public Exception {
 public:
  OutOfMemoryException() {}
  explicit OutOfMemoryException(const Format& message) : Exception(message) {}
};

/// Throws an OutOfMemoryException with the empty message.
[[noreturn]] void throw_OutOfMemoryException();

}  // namespace lang
