#pragma once

#include <lang/String.h>

namespace io {

/// The path of a save-data file: the io::PathName join of the save directory root and name. The name comes
/// from scripts, so one that would leave the directory (an absolute path, or a ".." component) is refused
/// with io::IOException before anything is opened.
lang::String AppData_resolvePath(lang::String const& root, lang::String const& name);

/// Where a save-data file is opened (io::AppDataRoot::place): a directory descriptor and the name under it.
struct AppDataPlace {
  /// The directory descriptor the name is relative to; AT_FDCWD when the name is the full path.
  int directory;
  /// The name to open under it.
  lang::String name;
  /// The full path, for messages (AppData_resolvePath).
  lang::String path;
};

}  // namespace io
