/*
 * Formats an exception's message into a debug trace when it is created, and onto standard output
 * when it is shown.
 */
#include <lang/Throwable.h>

#include <lang/Debug.h>

#include <cstdio>

namespace lang {

Throwable::Throwable(const Format& message) : m_message(message) {
  char buffer[256];
  m_message.format(buffer, int(sizeof(buffer)));
  Debug::printf("Created Throwable( \"%s\" )\n", buffer);
}

void Throwable::showExceptionDialog() const {
  String text = m_message.format();
  printf("EXCEPTION: %s\n", text.c_str());
  fflush(stdout);
}

}  // namespace lang
