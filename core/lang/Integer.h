#pragma once

namespace lang {

class Integer {
 public:
  static constexpr int MIN_VALUE = -2147483647 - 1;
  static constexpr int MAX_VALUE = 2147483647;

  /// strtol with base 10: leading white space, an optional sign, decimal digits; end is set after the
  /// digits when given. error is never written.
  static int parse(const char* text, const char** end = nullptr, int* error = nullptr);
};

}  // namespace lang
