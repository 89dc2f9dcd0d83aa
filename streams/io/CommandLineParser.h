#pragma once

#include <lang/String.h>

namespace io {

/// Answers questions about a program's argument vector. Element 0 is the program name and is never taken
/// for an option. The vector is not copied: it and its texts must outlive the parser.
class CommandLineParser {
 public:
  /// Keeps the count and the vector.
  CommandLineParser(int argc, char const* const* argv);

  /// The argument count.
  int argc() const { return m_argc; }
  /// The element at the index, which the caller keeps within 0 to argc() - 1.
  char const* getArgv(int index) const { return m_argv[index]; }
  /// True when one of the elements after the program name equals the option.
  bool hasOption(char const* option) const;
  /// The element after the first occurrence of the option; false, leaving the string alone, when the
  /// option is missing or is the last element.
  bool getString(char const* option, lang::String* value) const;
  /// The element after the first occurrence of the option read as a decimal integer (as lang::Integer::parse
  /// reads it, so "abc" gives 0); false, leaving the integer alone, when there is no such element.
  bool getInt(char const* option, int* value) const;

 private:
  int m_argc;
  char const* const* m_argv;

  /// Index of the first element from 1 to last that equals the option, or -1.
  int find(char const* option, int last) const;
};

}  // namespace io
