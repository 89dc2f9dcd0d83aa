#pragma once

// The calls of the system whose failures the engine must tell apart from what a file or a script holds: looking a
// file up, opening it, asking its status, reading, writing and moving in it, renaming, linking and removing it,
// changing its mode, the monotonic clock that script limits go by, and memory (the interpreter's, and that of
// arrays of plain values, which hold a file's bytes). They go through one table, so that a test can put a fault at
// the call itself and every path above it runs as it does when the system fails.

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>

namespace lang {

struct SystemCalls {
  /// fstatat(2): the status of name relative to the directory descriptor; 0, or -1 with errno set.
  int (*lookUp)(int directory, const char* name, struct stat* info, int flags);
  /// openat(2); mode is that of a file the flags create. The descriptor, or -1 with errno set.
  int (*open)(int directory, const char* name, int flags, mode_t mode);
  /// fstat(2).
  int (*status)(int fd, struct stat* info);
  /// read(2): the bytes read, 0 at the end of the file, or -1 with errno set.
  ssize_t (*read)(int fd, void* data, size_t count);
  /// write(2): the bytes written, or -1 with errno set (EINTR when a signal came before any was written).
  ssize_t (*write)(int fd, const void* data, size_t count);
  /// lseek(2).
  off_t (*seek)(int fd, off_t offset, int whence);
  /// renameat2(2): 0, or -1 with errno set (EINVAL or ENOSYS for flags that the file system or the kernel
  /// does not support).
  int (*rename)(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned flags);
  /// linkat(2): a second name for the file, which fails with EEXIST when the name is taken, whatever is there;
  /// 0, or -1 with errno set (EPERM, EOPNOTSUPP or ENOSYS where the file system has no links, EPERM also where
  /// from is a directory; EINTR on a file system whose calls a signal can interrupt).
  int (*link)(int fromDirectory, const char* from, int toDirectory, const char* to, int flags);
  /// unlinkat(2): removes the name (a directory's, with AT_REMOVEDIR, when it is empty); 0, or -1 with errno set.
  int (*remove)(int directory, const char* name, int flags);
  /// fchmod(2): 0, or -1 with errno set.
  int (*changeMode)(int fd, mode_t mode);
  /// The monotonic clock.
  std::chrono::steady_clock::time_point (*now)();
  /// realloc(3) with a size above 0: the block, or null when the memory cannot be had (the block then stays).
  /// The interpreter's memory and lang::Array's storage of plain values come from here; both are freed with
  /// free(3).
  void* (*reallocate)(void* block, size_t size);

  /// The system's own calls.
  static SystemCalls const& system();
  /// The calls in force: the system's own, or those of an Override.
  static SystemCalls const& current() { return *sm_current.load(std::memory_order_acquire); }
  /// Whether the file calls in force are the system's own, so that a stdio stream may read a descriptor
  /// itself.
  static bool filesAreTheSystems() {
    SystemCalls const& calls = current();
    return calls.read == system().read && calls.seek == system().seek;
  }

  /// Puts other calls in force for its life, for tests of what the engine does when the system fails; the
  /// calls in force before come back when it ends. The table must outlive the override. Overrides nest and end
  /// in the reverse order, on the thread that made them, while no other thread of the engine makes these calls.
  class Override {
   public:
    explicit Override(SystemCalls const& calls) : m_before(sm_current.exchange(&calls)) {}
    ~Override() { sm_current.store(m_before); }
    Override(Override const&) = delete;
    Override& operator=(Override const&) = delete;

   private:
    SystemCalls const* m_before;
  };

 private:
  static std::atomic<SystemCalls const*> sm_current;
};

}  // namespace lang
