#pragma once

// Arguments of the file streams' error messages.

#include <lang/String.h>

#include <cstdio>

namespace io {

/// A byte count or offset as decimal text, so that large counts show every digit.
inline lang::String FileMessages_count(long long n) {
  char text[24];
  snprintf(text, sizeof(text), "%lld", n);
  return lang::String(text);
}

/// A file name as shown in the message of a failed open: whole up to 128 bytes, else "... " and its last 124.
inline lang::String FileMessages_shownName(lang::String const& name) {
  if (name.length() <= 128) return name;
  return lang::String("... ") + name.substring(name.length() - 124);
}

}  // namespace io
