#pragma once

#include <lang/Formattable.h>
#include <lang/String.h>

namespace lang {

/// A message pattern with up to ten arguments, kept unformatted until somebody needs the text.
/// A placeholder is '{', one digit indexing the argument, options (after the digit, or after a ',' that
/// follows it) and '}'. A backslash makes the next character literal; a '{' that is the last character
/// is copied.
class Format {
 public:
  static constexpr int MAX_ARGUMENTS = 10;

  Format() : m_count(0) {}
  Format(const String& pattern) : m_pattern(pattern), m_count(0) {}
  Format(const char* pattern) : m_pattern(pattern), m_count(0) {}
  Format(const String& pattern, const Formattable& a0) : Format(pattern, 1, &a0) {}
  template <class... More>
  Format(const String& pattern, const Formattable& a0, const Formattable& a1, const More&... more)
      : m_pattern(pattern), m_count(0) {
    static_assert(sizeof...(More) + 2 <= MAX_ARGUMENTS, "a message takes at most ten arguments");
    const Formattable all[] = {a0, a1, Formattable(more)...};
    setArguments(int(sizeof...(More)) + 2, all);
  }
  /// Takes min(n, 10) arguments from the array.
  Format(const String& pattern, int n, const Formattable* args) : m_pattern(pattern), m_count(0) {
    setArguments(n, args);
  }

  const String& pattern() const { return m_pattern; }
  void setPattern(const String& pattern) { m_pattern = pattern; }
  int arguments() const { return m_count; }
  const Formattable& getArgument(int i) const { return m_args[i]; }

  /// Formats into buffer (size bytes, always terminated when size > 0); returns the length of the whole
  /// message plus one. Throws FormatException for a malformed placeholder.
  int format(char* buffer, int size) const;
  /// The whole formatted message.
  String format() const;

 private:
  String m_pattern;
  int m_count;
  Formattable m_args[MAX_ARGUMENTS];

  void setArguments(int n, const Formattable* args) {
    m_count = n < MAX_ARGUMENTS ? n : MAX_ARGUMENTS;
    for (int i = 0; i < m_count; ++i) m_args[i] = args[i];
  }
};

}  // namespace lang
