#pragma once

#include <lang/Throwable.h>

namespace lang {

/// Base of every exception the engine throws.
class Exception : public Throwable {
 public:
  Exception() {}
  explicit Exception(const Format& message) : Throwable(message) {}
};

}  // namespace lang
