#pragma once

// Where the save-data files live: the save directory the host gives the game, by its path and, once the shell
// has locked it for a game, as that open directory.

#include <io/AppDataPath.h>
#include <lang/String.h>

namespace io {

/// The save directory of the process: the root of the save-data streams (io::AppDataInputStream,
/// io::AppDataOutputStream) and of the game's save files. Empty at the start: no path (a name then resolves
/// against the working directory) and no open directory. The shell sets it once the game is configured and
/// resets it when the run ends; it is used on the host's thread only.
class AppDataRoot {
 public:
  /// The save directory in use.
  static AppDataRoot const& current();
  /// Makes path the save directory. directory is the directory open at path that the shell locked for a
  /// game (framework::SaveDirectoryLock): the files are then opened, created and renamed relative to it
  /// (openat), so that they stay in the directory the game locked even when its path comes to name another
  /// one. -1 for none: the files go by the path. The descriptor stays the caller's and must stay open while it
  /// is set.
  static void set(lang::String const& path, int directory = -1);
  /// Back to the start: no path and no directory.
  static void reset();

  /// The directory's path; empty when none is set.
  lang::String const& path() const { return m_path; }
  /// The open directory the files go by; -1 when they go by the path.
  int directory() const { return m_directory; }
  /// Whether this is the locked save directory of a game, which no other process writes: the game may tidy
  /// what its own saves left there (SaveFile::removeTemporaries).
  bool isLockedByGame() const { return m_directory >= 0; }
  /// Where the save-data file of the given name is: relative to the open directory when one is set (the name
  /// normalised by io::PathName), else AT_FDCWD and the full path. Throws io::IOException when the name would
  /// leave the save directory (AppData_resolvePath).
  AppDataPlace place(lang::String const& name) const;

 private:
  lang::String m_path;
  int m_directory = -1;
};

}  // namespace io
