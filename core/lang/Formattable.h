#pragma once

#include <lang/String.h>

namespace lang {

/// One argument of a lang::Format: nothing, a number or a string. Integers are passed as numbers that remember
/// they were integers, so that a message prints them whole ("2147483647", not "2.14748e+09").
class Formattable {
 public:
  enum Type { NONE = 0, NUMBER = 1, STRING = 2 };

  Formattable() : m_number(0), m_type(NONE) {}
  Formattable(double v) : m_number(v), m_type(NUMBER) {}
  Formattable(int v) : m_number(v), m_type(NUMBER), m_integer(true) {}
  Formattable(unsigned v) : m_number(v), m_type(NUMBER), m_integer(true) {}
  Formattable(long v) : m_number(double(v)), m_type(NUMBER), m_integer(true) {}
  Formattable(unsigned long v) : m_number(double(v)), m_type(NUMBER), m_integer(true) {}
  Formattable(long long v) : m_number(double(v)), m_type(NUMBER), m_integer(true) {}
  Formattable(float v) : m_number(v), m_type(NUMBER) {}
  Formattable(const char* s) : m_number(0), m_text(s), m_type(STRING) {}
  Formattable(const String& s) : m_number(0), m_text(s), m_type(STRING) {}

  int type() const { return m_type; }
  double doubleValue() const { return m_number; }
  String stringValue() const { return m_text; }

  /// Writes the argument's text into dst (room bytes, always terminated when room > 0; longer texts are
  /// cut) and returns the text's full length. Numbers follow the options that start at optionsStart in the
  /// pattern: 'x', 'X', 'd', 'i' print the value truncated to an int; '0' before '.' adds one digit of
  /// zero-padded width; '#' before '.' asks for fixed notation; '0' or '#' after '.' add one decimal. Without
  /// options an integer argument prints all its digits and any other number prints with "%g".
  int format(char* dst, int room, const String& pattern, int optionsStart) const;

 private:
  double m_number;
  String m_text;
  int m_type;
  /// Made from an integer type: printed whole when no option asks otherwise.
  bool m_integer = false;
};

}  // namespace lang
