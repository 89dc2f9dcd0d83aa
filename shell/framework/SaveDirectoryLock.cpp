/*
 * Opens the save directory itself read-only and takes an exclusive, non-blocking flock on that
 * descriptor, which is kept until destruction. Every failure closes what was opened and throws
 * io::IOException with the errno and its text.
 */
#include <fcntl.h>
#include <framework/SaveDirectoryLock.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace framework {

SaveDirectoryLock::SaveDirectoryLock(const lang::String& directory) : m_fd(-1) {
  if (directory.isEmpty()) return;
  m_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_fd < 0) {
    int error = errno;
    lang::throwError(io::IOException(
        lang::Format("The save directory {0} cannot be opened: errno {1} ({2})", directory, error, strerror(error))));
  }
  int locked;
  // Only a signal's interruption is retried. LOCK_NB makes a lock held by another process fail
  // with EWOULDBLOCK at once instead of waiting.
  do {
    locked = ::flock(m_fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return;
  // errno is saved before close, which could overwrite it.
  int error = errno;
  ::close(m_fd);
  m_fd = -1;
  if (error == EWOULDBLOCK)
    lang::throwError(io::IOException(lang::Format("The save directory {0} is in use by another game", directory)));
  lang::throwError(io::IOException(
      lang::Format("The save directory {0} cannot be locked: errno {1} ({2})", directory, error, strerror(error))));
}

SaveDirectoryLock::~SaveDirectoryLock() {
  // Closing the only descriptor of the open directory drops the lock.
  if (m_fd >= 0) ::close(m_fd);
}

}  // namespace framework
