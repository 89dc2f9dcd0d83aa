#pragma once

namespace lang {

class Double {
 public:
  /// Smallest normal double.
  static constexpr double MIN_VALUE = 2.2250738585072014e-308;
  static constexpr double MAX_VALUE = 1.7976931348623157e+308;

  /// Scans a decimal number with String::scanDouble. With an error pointer the scanner's code goes there;
  /// without one a malformed number throws FormatException "Double::parse({0}) failed".
  static double parse(const char* text, const char** end = nullptr, int* error = nullptr);
};

}  // namespace lang
