/*
 * Looks options up by exact string comparison in the argument vector, which it keeps by pointer,
 * starting after the program name.
 */
#include <io/CommandLineParser.h>

#include <lang/Integer.h>

#include <string.h>

namespace io {

CommandLineParser::CommandLineParser(int argc, char const* const* argv) : m_argc(argc), m_argv(argv) {}

int CommandLineParser::find(char const* option, int last) const {
  for (int i = 1; i <= last; ++i) {
    if (strcmp(m_argv[i], option) == 0) return i;
  }
  return -1;
}

bool CommandLineParser::hasOption(char const* option) const { return find(option, m_argc - 1) >= 0; }

bool CommandLineParser::getString(char const* option, lang::String* value) const {
  // Searching only up to argc - 2 guarantees that a following element exists, so an option in last
  // place counts as missing.
  int at = find(option, m_argc - 2);
  if (at < 0) return false;
  *value = m_argv[at + 1];
  return true;
}

bool CommandLineParser::getInt(char const* option, int* value) const {
  int at = find(option, m_argc - 2);
  if (at < 0) return false;
  int error = 0;
  *value = lang::Integer::parse(m_argv[at + 1], nullptr, &error);
  return true;
}

}  // namespace io
