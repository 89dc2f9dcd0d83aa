#pragma once

namespace lang {

class Math {
 public:
  static constexpr float PI = 3.14159274f;
  static constexpr float E = 2.71828175f;

  /// rand() * 2^-31 rounded to float: a value in [0, 1]. The generator is never seeded here.
  static float random();
};

}  // namespace lang
