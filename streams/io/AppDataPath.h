#pragma once

#include <lang/String.h>

namespace io {

/// The path of a save-data file: the io::PathName join of the save directory root and name. The name comes
/// from scripts, so one that would leave the directory (an absolute path, or a ".." component) is refused
/// with io::IOException before anything is opened.
lang::String AppData_resolvePath(lang::String const& root, lang::String const& name);

/// Gives the save-data files the open save directory: from now on they are opened, created and renamed by
/// their names relative to this descriptor (openat), so that they stay in the directory the game locked even
/// when its path comes to name another one during play. -1 (the start) goes by the root paths again. The
/// descriptor stays the caller's; it must stay open while it is set.
void AppData_setRootDirectory(int descriptor);

/// Where a save-data file is opened: a directory descriptor and the name under it. With a save directory
/// given to AppData_setRootDirectory, that descriptor and the name relative to it; otherwise AT_FDCWD and the
/// full path.
struct AppDataPlace {
  /// The directory descriptor the name is relative to.
  int directory;
  /// The name to open under it.
  lang::String name;
  /// The full path, for messages (AppData_resolvePath).
  lang::String path;
};

/// The place of a save-data file of the given root; refuses a name as AppData_resolvePath does.
AppDataPlace AppData_place(lang::String const& root, lang::String const& name);

}  // namespace io
