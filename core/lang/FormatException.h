#pragma once

#include <lang/Exception.h>

namespace lang {

/// A malformed message pattern or a failed number parse.
class FormatException : public Exception {
 public:
  explicit FormatException(const Format& message) : Exception(message) {}
};

}  // namespace lang
