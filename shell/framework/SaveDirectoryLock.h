#pragma once

// One game at a time in a save directory: two games writing the same saves would lose each other's progress.

#include <lang/String.h>

namespace framework {

/// An exclusive advisory lock (flock) on a save directory itself, held from construction to destruction. The
/// kernel drops it when the process ends, however it ends, so a game that was killed leaves no stale lock; and
/// nothing is written into the directory.
class SaveDirectoryLock {
 public:
  /// Takes the lock of the directory at once, without waiting; an empty path takes none (the saves then go to
  /// the working directory, which no game owns). Throws io::IOException naming the directory when another
  /// game holds it ("The save directory {0} is in use by another game"), or when the directory cannot be
  /// opened or locked.
  explicit SaveDirectoryLock(const lang::String& directory);
  /// Gives the lock back.
  ~SaveDirectoryLock();

  /// The open directory that is locked (the game's saves go by it, io::AppDataRoot::set); -1 when no
  /// lock was taken.
  int descriptor() const { return m_fd; }

  SaveDirectoryLock(const SaveDirectoryLock&) = delete;
  SaveDirectoryLock& operator=(const SaveDirectoryLock&) = delete;

 private:
  int m_fd;
};

}  // namespace framework
