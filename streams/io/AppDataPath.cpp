#include <io/AppDataPath.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace io {

namespace {

bool isSlash(char c) { return c == '/' || c == '\\'; }

// True when the name is absolute or has a ".." component, with either kind of slash.
bool leavesDirectory(lang::String const& name) {
  char const* p = name.c_str();
  if (isSlash(*p)) return true;
  while (*p) {
    char const* start = p;
    while (*p && !isSlash(*p)) ++p;
    if (p - start == 2 && start[0] == '.' && start[1] == '.') return true;
    if (*p) ++p;
  }
  return false;
}

}  // namespace

lang::String AppData_resolvePath(lang::String const& root, lang::String const& name) {
  if (leavesDirectory(name))
    lang::throwError(IOException(lang::Format("Save-data name \"{0}\" leaves the save directory", name)));
  return PathName(root, name).fullPath();
}

}  // namespace io
