#pragma once

// Faults put into the calls of the system (lang::SystemCalls) for the life of a scope, so that a test reaches
// every path above the call as the system's own failure would: a lookup, open, status, read, write or seek of one
// file that fails with an error number, reads that end early, a rename or link onto it or a removal of it that
// fails (or is made and then reports a failure), a file system that cannot rename without replacing, has no links
// or keeps no modes, a clock that jumps as a stopped or starved process sees it, and memory (of the interpreter,
// of an array's storage, or of the C++ library's operator new) that the system cannot give. The faults hold for
// the thread that put them in force; the calls of other threads (an audio thread's arrays, say) go to the system
// untouched. One set of faults at a time.

#include <lang/SystemCalls.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace testsupport {

/// What goes wrong while a SystemFaults is in force. The file calls fail only for the file named file (its
/// last path component), the clock and the memory only once that file has been opened (at once when no file
/// is named).
struct Faults {
  enum Call { NONE, LOOK_UP, OPEN, STATUS, READ, WRITE, SEEK, RENAME, LINK, REMOVE };
  /// The last path component of the file the faults are for.
  std::string file;
  /// The call of the file that fails, and its error number; a READ with error 0 ends the file there (a read
  /// that gives 0 bytes). A WRITE fails for the file and for the files whose names start with its name (the
  /// temporary files that a save of it writes first), once they were opened while the faults are in force. A
  /// RENAME or a LINK fails when the file is the new name (the name it is renamed or linked from goes
  /// untouched). A REMOVE fails for the file and for the files whose names start with its name (its temporary
  /// files, its kept copies).
  Call call = NONE;
  int error = 0;
  /// Whether the call that fails (an OPEN, a RENAME, a LINK or a REMOVE) is made first and then reports the
  /// error, as a call whose reply is lost does (EIO), or a request that is sent again after it was made (ENOENT
  /// for a rename or a removal, EEXIST for a link or an exclusive creation).
  bool made = false;
  /// How many times in a row the call fails before it goes to the system (as a call that signals interrupt a
  /// few times); 0 for every time.
  int times = 0;
  /// Seconds the process is held after the clock's first reading once the file has opened: the next reading
  /// is that much later.
  double stall = 0;
  /// Whether the process is held that long after every reading, as on a machine too busy for the work in the
  /// time it has.
  bool stallEveryReading = false;
  /// Whether the clock stands still at its reading when the file opened, so that no time limit is ever met (as
  /// on a machine infinitely fast): what stops a script then is what it did.
  bool clockStands = false;
  /// The allocation (the interpreter's or an array's) that fails after the file opened, counting from 1; 0 for
  /// none.
  long failAllocation = 0;
  /// Every allocation of more than this many bytes fails once the file opened, as in a process that cannot
  /// have that much in one piece; 0 for none.
  size_t failAllocationsAbove = 0;
  /// Every allocation from this one on fails (counting from 1 after the file opened, the interpreter's, the
  /// arrays' and operator new's together), as in a process whose memory has run out for good; 0 for none.
  long failAllocationsFrom = 0;
  /// The same two for the C++ library's operator new (and new[]), counted on their own: the one that fails
  /// after the file opened, counting from 1 (0 for none), and every one of more than so many bytes (0 for
  /// none). They reach only a test executable built with tests/support/NewFaults.cpp.
  long failNew = 0;
  size_t failNewsAbove = 0;
  /// How many allocations in a row fail from failAllocation, from failNew (each counted on its own) and from
  /// failAllocationsFrom (all counted together) on, as in a process that the system refuses memory for a while;
  /// 0 for one from failAllocation and failNew, and for every one from failAllocationsFrom.
  long refusedInARow = 0;
  /// The error with which every rename that must not replace (RENAME_NOREPLACE) fails, as on a file system or a
  /// kernel that cannot do it: EINVAL or ENOSYS; 0 for none. In force at once, for every file.
  int noReplaceError = 0;
  /// The error with which every link fails, as on a file system without links (FAT): EPERM, EOPNOTSUPP or
  /// ENOSYS; 0 for none. In force at once, for every file.
  int linkError = 0;
  /// The error that every rename reports once it has been made, as on a card that loses the replies of renames:
  /// EIO; 0 for none. In force at once, for every file (a rename that noReplaceError refuses is not made).
  int renamesMadeError = 0;
  /// Whether every change of a file's mode reports success and changes nothing, as on a file system that keeps
  /// no modes. In force at once, for every file.
  bool modesIgnored = false;
};

/// The faults in force, and what the calls saw: the allocations made after the file opened. Putting faults in
/// force while others are throws std::logic_error: the inner ones would undo the outer ones.
class SystemFaults {
 public:
  explicit SystemFaults(const Faults& faults) : m_override(claim(faults)) {}
  ~SystemFaults() {
    s_owner.store(std::thread::id());
    s_faults = Faults();
  }

  /// The allocations since the file opened (since the start when no file is named).
  static long allocationsAfterOpen() { return s_allocations; }
  /// The same for operator new.
  static long newsAfterOpen() { return s_news; }
  /// Whether the operator new of size bytes that the calling thread makes now is refused
  /// (tests/support/NewFaults.cpp asks it). Allocates nothing.
  static bool refusesNew(size_t size) {
    if (!ours() || !s_opened || s_busy) return false;
    if (refusedAt(++s_news, s_faults.failNew) || ranOut()) return true;
    return s_faults.failNewsAbove != 0 && size > s_faults.failNewsAbove;
  }
  SystemFaults(const SystemFaults&) = delete;
  SystemFaults& operator=(const SystemFaults&) = delete;

 private:
  static inline std::atomic<std::thread::id> s_owner{};
  static inline Faults s_faults;
  static inline std::set<int> s_descriptors;
  // The descriptors of the file and of the files named after it, for WRITE.
  static inline std::set<int> s_writers;
  static inline bool s_opened = false;
  static inline long s_allocations = 0;
  static inline long s_news = 0;
  // The failures of the call so far, for times.
  static inline int s_failures = 0;
  // Whether the faults' own bookkeeping allocates, which no fault reaches.
  static inline bool s_busy = false;
  struct Busy {
    Busy() { s_busy = true; }
    ~Busy() { s_busy = false; }
  };
  static inline std::chrono::steady_clock::duration s_offset{};
  static inline bool s_stalled = false;
  static inline bool s_standing = false;
  static inline std::chrono::steady_clock::time_point s_standsAt{};
  lang::SystemCalls::Override m_override;

  /// Takes the faults' state for this thread and the given faults; the table of calls that serve them.
  static const lang::SystemCalls& claim(const Faults& faults) {
    std::thread::id none;
    if (!s_owner.compare_exchange_strong(none, std::this_thread::get_id()))
      throw std::logic_error("system faults are in force already; they do not nest");
    Busy busy;
    s_faults = faults;
    s_descriptors.clear();
    s_writers.clear();
    s_opened = faults.file.empty();
    s_allocations = 0;
    s_news = 0;
    s_failures = 0;
    s_offset = std::chrono::steady_clock::duration::zero();
    s_stalled = false;
    s_standing = false;
    return table();
  }
  /// Whether the calling thread is the one whose calls the faults are for.
  static bool ours() { return s_owner.load() == std::this_thread::get_id(); }

  static const lang::SystemCalls& system() { return lang::SystemCalls::system(); }
  static const char* lastComponent(const char* name) {
    const char* slash = std::strrchr(name, '/');
    return slash ? slash + 1 : name;
  }
  static bool named(const char* name) { return s_faults.file == lastComponent(name); }
  static bool namedAfter(const char* name) {
    return !s_faults.file.empty() &&
           std::strncmp(lastComponent(name), s_faults.file.c_str(), s_faults.file.size()) == 0;
  }
  /// Whether the call fails now (counting the failure against times).
  static bool fails(Faults::Call call) {
    if (s_faults.call != call || s_faults.error == 0) return false;
    if (s_faults.times != 0 && s_failures >= s_faults.times) return false;
    ++s_failures;
    return true;
  }
  static int failWith(int error) {
    errno = error;
    return -1;
  }
  /// Fails the call with the fault's error, once the system has made it when the fault says so.
  template <class Call>
  static int failAfter(const Call& call) {
    if (s_faults.made) call();
    return failWith(s_faults.error);
  }

  static int lookUp(int directory, const char* name, struct stat* info, int flags) {
    if (!ours()) return system().lookUp(directory, name, info, flags);
    if (named(name) && fails(Faults::LOOK_UP)) return failWith(s_faults.error);
    return system().lookUp(directory, name, info, flags);
  }
  static int open(int directory, const char* name, int flags, mode_t mode) {
    if (!ours()) return system().open(directory, name, flags, mode);
    const bool theFile = named(name);
    if (theFile && fails(Faults::OPEN))
      return failAfter([&] {
        const int fd = system().open(directory, name, flags, mode);
        if (fd >= 0) ::close(fd);
      });
    const int fd = system().open(directory, name, flags, mode);
    if (fd < 0) return fd;
    Busy busy;
    if (theFile) {
      s_descriptors.insert(fd);
      s_opened = true;
    } else {
      s_descriptors.erase(fd);
    }
    if (namedAfter(name))
      s_writers.insert(fd);
    else
      s_writers.erase(fd);
    return fd;
  }
  static int status(int fd, struct stat* info) {
    if (!ours()) return system().status(fd, info);
    if (s_descriptors.count(fd) && fails(Faults::STATUS)) return failWith(s_faults.error);
    return system().status(fd, info);
  }
  static ssize_t read(int fd, void* data, size_t count) {
    if (!ours()) return system().read(fd, data, count);
    if (s_descriptors.count(fd) && s_faults.call == Faults::READ &&
        (s_faults.times == 0 || s_failures++ < s_faults.times))
      return s_faults.error ? failWith(s_faults.error) : 0;
    return system().read(fd, data, count);
  }
  static ssize_t write(int fd, const void* data, size_t count) {
    if (!ours()) return system().write(fd, data, count);
    if (s_writers.count(fd) && fails(Faults::WRITE)) return failWith(s_faults.error);
    return system().write(fd, data, count);
  }
  static off_t seek(int fd, off_t offset, int whence) {
    if (!ours()) return system().seek(fd, offset, whence);
    if (s_descriptors.count(fd) && fails(Faults::SEEK)) return failWith(s_faults.error);
    return system().seek(fd, offset, whence);
  }
  static int rename(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned flags) {
    if (!ours()) return system().rename(fromDirectory, from, toDirectory, to, flags);
    if (s_faults.noReplaceError != 0 && (flags & RENAME_NOREPLACE)) return failWith(s_faults.noReplaceError);
    if (named(to) && fails(Faults::RENAME))
      return failAfter([&] { system().rename(fromDirectory, from, toDirectory, to, flags); });
    const int renamed = system().rename(fromDirectory, from, toDirectory, to, flags);
    return renamed == 0 && s_faults.renamesMadeError != 0 ? failWith(s_faults.renamesMadeError) : renamed;
  }
  static int link(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
    if (!ours()) return system().link(fromDirectory, from, toDirectory, to, flags);
    if (s_faults.linkError != 0) return failWith(s_faults.linkError);
    if (named(to) && fails(Faults::LINK))
      return failAfter([&] { system().link(fromDirectory, from, toDirectory, to, flags); });
    return system().link(fromDirectory, from, toDirectory, to, flags);
  }
  static int remove(int directory, const char* name, int flags) {
    if (!ours()) return system().remove(directory, name, flags);
    if (namedAfter(name) && fails(Faults::REMOVE)) return failAfter([&] { system().remove(directory, name, flags); });
    return system().remove(directory, name, flags);
  }
  static int changeMode(int fd, mode_t mode) {
    if (ours() && s_faults.modesIgnored) return 0;
    return system().changeMode(fd, mode);
  }
  static std::chrono::steady_clock::time_point now() {
    if (!ours()) return system().now();
    if (s_opened && s_faults.clockStands) {
      if (!s_standing) s_standsAt = system().now();
      s_standing = true;
      return s_standsAt;
    }
    const std::chrono::steady_clock::time_point at = system().now() + s_offset;
    // The process is held right after this reading: the next one comes the stall later.
    if (s_opened && s_faults.stall > 0 && (s_faults.stallEveryReading || !s_stalled)) {
      s_offset += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(s_faults.stall));
      s_stalled = true;
    }
    return at;
  }
  static void* reallocate(void* block, size_t size) {
    if (!ours() || !s_opened) return system().reallocate(block, size);
    if (refusedAt(++s_allocations, s_faults.failAllocation)) return nullptr;
    if (ranOut()) return nullptr;
    if (s_faults.failAllocationsAbove != 0 && size > s_faults.failAllocationsAbove) return nullptr;
    return system().reallocate(block, size);
  }
  /// Whether the allocation counted as the given one is among those refused in a row from the first one (0 for
  /// none).
  static bool refusedAt(long counted, long first) {
    const long times = s_faults.refusedInARow > 1 ? s_faults.refusedInARow : 1;
    return first != 0 && counted >= first && counted - first < times;
  }
  /// Whether memory has run out (failAllocationsFrom, for refusedInARow allocations when set), once the
  /// allocation just counted is made.
  static bool ranOut() {
    const long counted = s_allocations + s_news;
    return s_faults.failAllocationsFrom != 0 && counted >= s_faults.failAllocationsFrom &&
           (s_faults.refusedInARow == 0 || counted - s_faults.failAllocationsFrom < s_faults.refusedInARow);
  }
  static const lang::SystemCalls& table() {
    static const lang::SystemCalls calls = {lookUp, open, status, read,       write, seek,
                                            rename, link, remove, changeMode, now,   reallocate};
    return calls;
  }
};

}  // namespace testsupport
