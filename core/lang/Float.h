#pragma once

namespace lang {

class Float {
 public:
  /// Smallest normal float.
  static constexpr float MIN_VALUE = 1.17549435e-38f;
  static constexpr float MAX_VALUE = 3.40282347e+38f;

  /// Double::parse rounded to float.
  static float parse(const char* text, const char** end = nullptr, int* error = nullptr);
};

}  // namespace lang
