#pragma once

namespace lang {

/// Character classes of the POSIX locale; values above 127 belong to no class.
class Character {
 public:
  static bool isDigit(int c) { return c >= '0' && c <= '9'; }
  static bool isWhitespace(int c);
  static bool isUpperCase(int c);
  static bool isLowerCase(int c);
  static bool isLetter(int c);
  static bool isLetterOrDigit(int c) { return isLetter(c) || isDigit(c); }
};

}  // namespace lang
