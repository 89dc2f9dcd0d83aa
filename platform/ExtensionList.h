#pragma once

// Extension lists of GL and EGL: names separated by blanks.

#include <cstring>

/// Whether name stands as a whole word in the extension list; false for a null list or an empty name.
inline bool extensionListHas(const char* list, const char* name) {
  if (!list || !name || !*name) return false;
  size_t length = strlen(name);
  for (const char* p = strstr(list, name); p; p = strstr(p + 1, name)) {
    bool wordStart = p == list || p[-1] == ' ';
    bool wordEnd = p[length] == 0 || p[length] == ' ';
    if (wordStart && wordEnd) return true;
  }
  return false;
}
