#include <FullCollection.h>
#include <SaveFile.h>
#include <dirent.h>
#include <fcntl.h>
#include <framework/Log.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataRoot.h>
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/IOException.h>
#include <lang/AESUtil.h>
#include <lang/OutOfMemoryException.h>
#include <lang/SystemCalls.h>
#include <lang/throwError.h>
#include <lua/LuaBudget.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

// An in-memory text named after the save file, so that a script error in it names the file.
class SaveText : public io::ByteArrayInputStream {
 public:
  SaveText(const lang::String& name, const void* data, int count)
      : io::ByteArrayInputStream(data, count), m_name(name) {}
  lang::String toString() const override { return m_name; }

 private:
  lang::String m_name;
};

// The text with every byte that is no printable ASCII character written as an escape (a newline as \n, a tab
// as \t, any other as \xEF) and a backslash doubled: a script error quotes the bytes near it, which in a
// damaged save are anything, and the log keeps one line of plain text for each message.
lang::String escaped(const lang::String& text) {
  std::string out;
  for (const char* p = text.c_str(); *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c > 0x7E) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\x%02X", unsigned(c));
      out += escape;
    } else {
      out += char(c);
    }
  }
  return out.c_str();
}

// Runs the text into a new table: the table, or an empty handle when the text fails as a script or runs past
// its instruction or memory bound (the bytes' doing); *failure is then the failure's message, unless it holds
// one already. Whatever else stops it passes on: a stop by the clock alone as the LuaException, memory that the
// system refused below the bound as std::bad_alloc (also an allocation before the text runs: the table's own,
// made in a protected call so that its failure leaves the interpreter as it was, and its handle's reference,
// whose error says nothing of what stopped it: the accounting does), a buffer of the bytes that it refused as
// lang::OutOfMemoryException. What a failed text built is left to the caller's collection.
lua::LuaTable runText(lua::LuaState* state, const lang::String& name, const void* data, int count,
                      lang::String* failure) {
  lua::LuaBudget accounted(state, 0, 0);
  try {
    lua::LuaTable table = lua::LuaTable::newProtected(state);
    SaveText text(name, data, count);
    table.read(&text, SaveFile::readLimits());
    return table;
  } catch (const lua::LuaException& e) {
    const lua::LuaException::Cause cause = e.cause() != lua::LuaException::CAUSE_SCRIPT ? e.cause() : accounted.cause();
    if (cause == lua::LuaException::CAUSE_TIME_LIMIT) lang::throwError(lua::LuaException(e.getMessage(), cause));
    if (cause == lua::LuaException::CAUSE_OUT_OF_MEMORY) throw std::bad_alloc();
    // The first text's failure is the one to tell: the decryption's, when there was one.
    if (failure->isEmpty()) *failure = escaped(e.getMessage().format());
  }
  return lua::LuaTable();
}

SaveFile::Reading whole(lua::LuaTable&& table) {
  SaveFile::Reading reading;
  reading.kind = SaveFile::Reading::WHOLE;
  reading.table = std::move(table);
  return reading;
}

SaveFile::Reading damaged(const lang::String& reason) {
  SaveFile::Reading reading;
  reading.kind = SaveFile::Reading::DAMAGED;
  reading.reason = reason;
  return reading;
}

SaveFile::Reading unread(int error, const lang::String& reason) {
  SaveFile::Reading reading;
  reading.kind = SaveFile::Reading::UNREAD;
  reading.reason = reason;
  reading.error = error;
  return reading;
}

SaveFile::Reading refused(const lang::String& reason) {
  SaveFile::Reading reading;
  reading.kind = SaveFile::Reading::REFUSED;
  reading.reason = reason;
  return reading;
}

lang::String messageOf(const lang::Throwable& e) { return e.getMessage().format(); }

/// Reads the save file's bytes whole, the first step of a read of the save; false, with *outcome what the file
/// is (missing or damaged), when there are none to parse. A failure of the system throws io::IOException with
/// its error number (0 when there is none: a short read, an open that found no regular file).
bool readBytes(const io::AppDataPlace& place, const lang::String& name, lang::Array<unsigned char>& bytes,
               SaveFile::Reading* outcome) {
  struct stat info;
  if (lang::SystemCalls::current().lookUp(place.directory, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    const int error = errno;
    if (error != ENOENT)
      lang::throwError(io::IOException(lang::Format("Failed to look up {0} with errno {1}", place.path, error), error));
    *outcome = SaveFile::Reading();
    return false;
  }
  // A device is not even opened: an open can act on it.
  const bool link = S_ISLNK(info.st_mode);
  if (!link && !S_ISREG(info.st_mode)) {
    *outcome = damaged("it is not a regular file");
    return false;
  }
  std::unique_ptr<io::AppDataInputStream> in;
  try {
    in.reset(new io::AppDataInputStream(name));
  } catch (const io::IOException& e) {
    // Through a link, an open that finds nothing or what is not a regular file finds what the directory
    // holds: nothing else writes in it. A regular file that the lookup found and the open did not is the
    // system's doing, as is every other failed open.
    const bool linkToNoFile = e.systemError() == 0 || e.systemError() == ENOENT;
    if (!link || !linkToNoFile) throw;
    *outcome = damaged(messageOf(e));
    return false;
  }
  // The size is looked at before a byte is read: a file far larger than any save must not take the memory.
  const int count = in->available();
  if (count > SaveFile::MAX_FILE_BYTES) {
    *outcome = damaged(lang::Format("it is larger than a save may be, {0} bytes", SaveFile::MAX_FILE_BYTES).format());
    return false;
  }
  bytes.resize(count);
  const int got = count > 0 ? in->read(bytes.data(), count) : 0;
  if (got != count)
    lang::throwError(io::IOException(
        lang::Format("Failed to read {0} whole: it ended after {1} of its {2} bytes", place.path, got, count), 0));
  return true;
}

/// What ended an attempt at a save's read or write without saying anything of the save.
enum class Stop {
  /// Nothing: the attempt came to an outcome.
  NONE,
  /// The time limit alone: the process was held (sent to the background, a card that stalled) or the machine
  /// busy.
  CLOCK,
  /// Memory that the system refused, whichever layer reports it: the interpreter (an allocation below the
  /// bounds, CAUSE_OUT_OF_MEMORY), an array of the bytes, the text or its encryption
  /// (lang::OutOfMemoryException), the C++ library (std::bad_alloc), or a call of the system or of the C library
  /// (errno ENOMEM: a lookup, an open, a read, the stream that stdio makes over the file).
  MEMORY,
};

/// The text of a memory stop, for the log and the reason of a damaged save.
lang::String memoryRefused() {
  return lang::Format("the system refused it memory, errno {0} ({1})", ENOMEM, strerror(ENOMEM)).format();
}

/// What one attempt at a save came to: the outcome to hand out, or the stop that ended it and its text.
struct Attempt {
  Stop stop = Stop::NONE;
  lang::String what;
  SaveFile::Reading reading;
};

/// Decides what the exception that ended an attempt at a save means, in the one place that does: a stop (the
/// clock alone, or memory), or the system's failure (UNREAD, with the error number and the message).
Attempt decide(const std::exception_ptr& caught) {
  Attempt attempt;
  try {
    try {
      std::rethrow_exception(caught);
    } catch (const lua::LuaException& e) {
      if (e.cause() == lua::LuaException::CAUSE_TIME_LIMIT) {
        attempt.stop = Stop::CLOCK;
        attempt.what = escaped(messageOf(e));
      } else if (e.cause() == lua::LuaException::CAUSE_OUT_OF_MEMORY) {
        attempt.stop = Stop::MEMORY;
      } else {
        attempt.reading = unread(0, messageOf(e));
      }
    } catch (const std::bad_alloc&) {
      attempt.stop = Stop::MEMORY;
    } catch (const lang::OutOfMemoryException&) {
      attempt.stop = Stop::MEMORY;
    } catch (const io::IOException& e) {
      if (e.systemError() == ENOMEM)
        attempt.stop = Stop::MEMORY;
      else
        attempt.reading = unread(e.systemError(), messageOf(e));
    } catch (const lang::Throwable& e) {
      attempt.reading = unread(0, messageOf(e));
    } catch (const std::exception& e) {
      attempt.reading = unread(0, e.what());
    }
    if (attempt.stop == Stop::MEMORY) attempt.what = memoryRefused();
  } catch (const std::bad_alloc&) {
    // Telling what happened took memory that the system refused: that is what the attempt met.
    attempt.stop = Stop::MEMORY;
  } catch (const lang::OutOfMemoryException&) {
    attempt.stop = Stop::MEMORY;
  }
  return attempt;
}

/// Reads the save file at place once and decides what the read came to.
Attempt readOnce(lua::LuaState* state, const io::AppDataPlace& place, const lang::String& name,
                 const lang::Array<unsigned char>& key) {
  try {
    Attempt attempt;
    lang::Array<unsigned char> bytes;
    if (!readBytes(place, name, bytes, &attempt.reading)) return attempt;
    return Attempt{Stop::NONE, lang::String(), SaveFile::parse(state, name, bytes, key)};
  } catch (...) {
    return decide(std::current_exception());
  }
}

/// How many times in a row a call of a save that a signal interrupted (EINTR) is made: one that the system
/// interrupts every time would otherwise hold the game for good (at the teardown, say), and a signal comes now
/// and then, not at every call.
constexpr int INTERRUPTIONS = 100;

/// Makes the call (one that answers a negative number with errno set when it fails) again while a signal
/// interrupts it, at most INTERRUPTIONS times in all; its answer, with errno EINTR when every one was
/// interrupted.
template <class Call>
auto uninterrupted(const Call& call) -> decltype(call()) {
  decltype(call()) answer = call();
  for (int made = 1; made < INTERRUPTIONS && answer < 0 && errno == EINTR; ++made) answer = call();
  return answer;
}

/// Fails the save of the file at path: step (a call's, "writing", say) failed with the error number; for a call
/// made uninterrupted() that a signal interrupted every time, the message says how often. then, when given, ends
/// the message (what became of the new save).
[[noreturn]] void fail(const lang::String& path, const char* step, int error, bool madeUninterrupted = false,
                       const lang::String& then = lang::String()) {
  const lang::String times = madeUninterrupted && error == EINTR
                                 ? lang::Format(" {0} times in a row", INTERRUPTIONS).format()
                                 : lang::String();
  lang::throwError(io::IOException(lang::Format("Failed to save {0}: {1} failed with errno {2} ({3}){4}{5}", path, step,
                                                error, strerror(error), times, then)));
}

/// Numbers the temporary files of this process.
std::atomic<unsigned> g_temporaries{0};

/// A name split at its last slash: the folder part (empty, or ending in '/') and the file's own name.
struct Split {
  std::string folder, file;
  explicit Split(const lang::String& name) {
    const std::string text = name.c_str();
    const size_t slash = text.rfind('/');
    folder = slash == std::string::npos ? "" : text.substr(0, slash + 1);
    file = slash == std::string::npos ? text : text.substr(slash + 1);
  }
  /// The folder to open under the place's directory.
  const char* openable() const { return folder.empty() ? "." : folder.c_str(); }
};

/// A name under a directory that a save's write goes by (its temporary file's, its folder's), made in place:
/// writing a save whose bytes are made takes no memory, so that memory is judged once, where the bytes are made
/// (SaveFile::prepare), and never between a temporary file made and its rename.
struct Name {
  char text[PATH_MAX] = "";
  /// Makes the name with snprintf's format; false, with errno ENAMETOOLONG, when it is longer than a path may
  /// be.
  bool print(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    if (length >= 0 && size_t(length) < sizeof(text)) return true;
    errno = ENAMETOOLONG;
    return false;
  }
};

/// The full path of the temporary file, for messages (as much of it as was made, for a name too long).
lang::String shown(const io::AppDataPlace& place, const Name& temporary) {
  const size_t made = std::strlen(temporary.text), name = size_t(place.name.length());
  return place.path + lang::String(temporary.text + (made < name ? made : name));
}

/// A file that a save holds open from the moment it has it: its temporary file, what a claim made, the file it
/// keeps aside. While the descriptor is open the file keeps its device and inode, so that a name whose lookup
/// gives the same two names this very file. A call that reports a failure may still have done its work (a reply
/// lost on the way, EIO; a request sent again after it was made, ENOENT or EEXIST): the save judges by where its
/// files are, not by what the calls said, and removes a name only while it names a file of its own.
class Held {
 public:
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { release(); }

  /// Holds the descriptor, which goes with the holder; false, with the descriptor closed and errno set, for
  /// none (-1) or when its status cannot be had.
  bool hold(int fd) {
    release();
    if (fd < 0) return false;
    if (lang::SystemCalls::current().status(fd, &m_info) != 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    m_fd = fd;
    return true;
  }
  int fd() const { return m_fd; }
  /// Whether the name under the directory is this file (looked up without following a link); false for a file
  /// not held. errno stays as it was.
  bool isAt(int directory, const char* name) const {
    if (m_fd < 0) return false;
    const int error = errno;
    struct stat there;
    const bool same = lang::SystemCalls::current().lookUp(directory, name, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                      there.st_dev == m_info.st_dev && there.st_ino == m_info.st_ino;
    errno = error;
    return same;
  }
  /// The file's status now (its size, its count of names, its mode); false when it cannot be had or no file is
  /// held. errno stays as it was.
  bool now(struct stat* info) const {
    const int error = errno;
    const bool had = m_fd >= 0 && lang::SystemCalls::current().status(m_fd, info) == 0;
    errno = error;
    return had;
  }
  /// Removes the name under the directory (flags as unlinkat's) while it is this file; any other file there
  /// stays. errno stays as it was.
  void removeFrom(int directory, const char* name, int flags = 0) const {
    if (!isAt(directory, name)) return;
    const int error = errno;
    lang::SystemCalls::current().remove(directory, name, flags);
    errno = error;
  }
  void release() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd = -1;
  struct stat m_info {};
};

/// Creates the name under the directory exclusively (O_CREAT | O_EXCL), for writing, with the mode: every file a
/// save makes is made so, its temporary files and its claims of names. The descriptor, or -1 with errno set
/// (EEXIST for a taken name, whatever is there). A creation that a signal interrupts is made again,
/// uninterrupted().
int createExclusively(int directory, const char* name, mode_t mode) {
  const lang::SystemCalls& calls = lang::SystemCalls::current();
  return uninterrupted([&] { return calls.open(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode); });
}

/// Claims the name under the directory by creating it exclusively, an empty directory when folder and an empty
/// file otherwise, and holds what it made (*made); false with errno set when the creation fails. A directory is
/// held by what its name opens right after it was made, in a save directory that the game has locked; one that
/// does not open is not held, and is never removed.
bool claim(int directory, const char* name, bool folder, Held* made) {
  if (!folder) return made->hold(createExclusively(directory, name, 0600));
  if (uninterrupted([&] { return ::mkdirat(directory, name, 0700); }) != 0) return false;
  made->hold(lang::SystemCalls::current().open(directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
  return true;
}

/// Takes a claim back: what it made goes while the name holds it and it is still empty (a directory that is not
/// empty is not removed anyway). Anything else under the name stays. errno stays as it was.
void withdraw(int directory, const char* name, bool folder, const Held& made) {
  struct stat info;
  if (!folder && (!made.now(&info) || info.st_size != 0)) return;
  made.removeFrom(directory, name, folder ? AT_REMOVEDIR : 0);
}

/// Whether the status is that of a temporary file that a save kept for good (keepForGood): a regular file that
/// nobody may write.
bool isKept(const struct stat& info) { return S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0; }

/// Keeps a save's temporary file for good, so that SaveFile::removeTemporaries leaves it alone: write permission
/// is taken from it. Whether it now holds that mark, as its status tells, whatever the change of mode answered
/// (a file system that keeps no modes may answer 0 and keep none).
bool keepForGood(const Held& file) {
  struct stat info;
  if (!file.now(&info)) return false;
  lang::SystemCalls::current().changeMode(file.fd(), info.st_mode & 07777 & ~mode_t(0222));
  return file.now(&info) && isKept(info);
}

/// Creates a temporary file for the place that no other writer has, named after this process and a number of
/// its own (*temporary, under the place's directory). A file already under that name (left by an earlier
/// process of the same id) is not touched, and the next number is tried, up to TRIES such files. A directory
/// under it, which the start's tidying leaves (it removes only files), is stepped past however many there are:
/// each takes a name of its own, so the numbers pass them all. The descriptor, or -1 with errno set.
int createTemporary(const io::AppDataPlace& place, Name* temporary) {
  const lang::SystemCalls& calls = lang::SystemCalls::current();
  constexpr int TRIES = 100;
  for (int files = 0; files < TRIES;) {
    if (!temporary->print("%s%s%ld.%u", place.name.c_str(), SaveFile::TEMPORARY_INFIX, long(getpid()), g_temporaries++))
      return -1;
    const int fd = createExclusively(place.directory, temporary->text, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
    struct stat info;
    if (calls.lookUp(place.directory, temporary->text, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode))
      ++files;
  }
  errno = EEXIST;
  return -1;
}

/// Whether an entry name is that of a temporary file of replace for the file: "<file>" TEMPORARY_INFIX
/// "<digits>.<digits>".
bool isTemporaryOf(const std::string& entry, const std::string& file) {
  const std::string prefix = file + SaveFile::TEMPORARY_INFIX;
  if (file.empty() || entry.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string tail = entry.substr(prefix.size());
  const size_t dot = tail.find('.');
  auto digits = [](const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  };
  return dot != std::string::npos && digits(tail.substr(0, dot)) && digits(tail.substr(dot + 1));
}

/// The step of renameWithoutReplacing that failed.
enum class Step {
  RENAMING,
  /// Made uninterrupted().
  LINKING,
  /// The old name after the link: both names are left.
  UNLINKING,
  /// Creating the new name exclusively, uninterrupted(): EEXIST for a taken name; any other error tells that no
  /// way of taking the name without replacing a file worked.
  CLAIMING,
};

const char* textOf(Step step) {
  switch (step) {
    case Step::RENAMING:
      return "renaming";
    case Step::LINKING:
      return "linking";
    case Step::UNLINKING:
      return "removing the old name";
    case Step::CLAIMING:
      return "claiming the name";
  }
  return "renaming";
}

/// Removes the old name of a file that has the new one too (a link to it): 0 once it is gone. A removal that
/// reports a failure but was made (sent again after it was made: ENOENT) left the held file one name fewer.
int removeOldName(int directory, const char* from, const Held& file) {
  struct stat before, after;
  const bool counted = file.now(&before);
  if (lang::SystemCalls::current().remove(directory, from, 0) == 0) return 0;
  return counted && file.now(&after) && after.st_nlink < before.st_nlink ? 0 : -1;
}

/// Claims the name to under the directory (claim) and renames from over what it made. When the rename fails,
/// the claim is taken back, as far as it is still what the claim made (withdraw).
int claimAndRename(int directory, const char* from, const char* to, bool folder, const Held& file, Step* failed) {
  *failed = Step::CLAIMING;
  Held claimed;
  if (!claim(directory, to, folder, &claimed)) return -1;
  *failed = Step::RENAMING;
  if (lang::SystemCalls::current().rename(directory, from, directory, to, 0) == 0 || file.isAt(directory, to)) return 0;
  withdraw(directory, to, folder, claimed);
  return -1;
}

/// Renames from to to, both names under the directory, unless to is taken: then fails with EEXIST, whatever a
/// lookup of to would say (a failing card, a cached entry that says nothing is there). Where the file system or
/// the kernel cannot rename without replacing (EINVAL, ENOSYS), the file takes the new name as a link, which
/// fails on a taken name, and then loses the old one. Where it has no links either (EPERM, EOPNOTSUPP, ENOSYS:
/// FAT on a kernel without renameat2; or from is a directory), the name is claimed by creating it exclusively,
/// which makes the file system consult its own entries, and from is renamed over what was just made (for a
/// directory, which replaces only a directory, an empty directory); the save directory is locked by the game,
/// so nothing else takes the name between. file is the file under from, held (or none, when it could not be
/// had): a step that reports a failure while the file is under to after all was made. 0 once the file is under
/// to, or -1 with errno set and *failed the step that failed.
int renameWithoutReplacing(int directory, const char* from, const char* to, const Held& file, Step* failed) {
  const lang::SystemCalls& calls = lang::SystemCalls::current();
  *failed = Step::RENAMING;
  if (calls.rename(directory, from, directory, to, RENAME_NOREPLACE) == 0 || file.isAt(directory, to)) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  *failed = Step::LINKING;
  if (uninterrupted([&] { return calls.link(directory, from, directory, to, 0); }) == 0 || file.isAt(directory, to)) {
    *failed = Step::UNLINKING;
    return removeOldName(directory, from, file);
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return -1;
  if (claimAndRename(directory, from, to, false, file, failed) == 0) return 0;
  if (errno != ENOTDIR) return -1;
  return claimAndRename(directory, from, to, true, file, failed);
}

/// The full path of a file beside the place's, named as its name with the suffix, for messages.
lang::String beside(const io::AppDataPlace& place, const std::string& suffix) {
  return place.path + lang::String(suffix.c_str());
}

}  // namespace

const char* const SaveFile::KEPT_SUFFIX = ".unreadable";
const char* const SaveFile::TEMPORARY_INFIX = ".tmp.";

namespace {

/// Reads the save file at place (SaveFile::read once its place is known), making the read again after a stop
/// that says nothing of the bytes, the clock's or memory's. Each stop is let pass once in a read: the same stop a
/// second time, whatever stopped the read between, makes the file damaged, so that no save can keep the game
/// from starting (it is kept aside, not lost). Every read that did not end whole, a stopped one or a damaged
/// one, is followed by one full collection: what its texts built is garbage, and the read after a stop wants
/// the memory back.
SaveFile::Reading readAgainAfterStops(lua::LuaState* state, const io::AppDataPlace& place, const lang::String& name,
                                      const lang::Array<unsigned char>& key) {
  bool clockStopped = false, memoryStopped = false;
  for (;;) {
    Attempt attempt = readOnce(state, place, name, key);
    if (attempt.stop != Stop::NONE || attempt.reading.kind == SaveFile::Reading::DAMAGED) FullCollection::run(state);
    if (attempt.stop == Stop::NONE) return std::move(attempt.reading);
    bool& stoppedBefore = attempt.stop == Stop::CLOCK ? clockStopped : memoryStopped;
    if (stoppedBefore) return damaged(lang::Format("{0}, twice in one read", attempt.what).format());
    stoppedBefore = true;
    if (attempt.stop == Stop::CLOCK)
      framework::Log::printf("INFO: Reading the save file %s ran past its time limit; it is read again\n",
                             place.path.c_str());
    else
      framework::Log::printf("INFO: Reading the save file %s stopped: %s; it is read again after a full collection\n",
                             place.path.c_str(), attempt.what.c_str());
  }
}

}  // namespace

SaveFile::Reading SaveFile::read(lua::LuaState* state, const lang::String& name,
                                 const lang::Array<unsigned char>& key) {
  io::AppDataPlace place;
  try {
    place = io::AppDataRoot::current().place(name);
  } catch (const io::IOException& e) {
    return refused(messageOf(e));
  }
  Reading reading = readAgainAfterStops(state, place, name, key);
  // Moved, not copied: once the file is read, nothing takes memory that the system could refuse.
  reading.path = std::move(place.path);
  return reading;
}

SaveFile::Reading SaveFile::parse(lua::LuaState* state, const lang::String& name,
                                  const lang::Array<unsigned char>& bytes, const lang::Array<unsigned char>& key) {
  if (bytes.size() == 0) return damaged("it holds no bytes");
  lang::String failure;
  lang::Array<unsigned char> plain;
  if (lang::AESUtil(lang::AESUtil::KEYLENGTH_256).decrypt(key, bytes, plain)) {
    lua::LuaTable table = runText(state, name, plain.data(), plain.size(), &failure);
    if (!table.isEmpty()) return whole(std::move(table));
  }
  // Not encrypted, or its decryption is no text: a plain-text save, or a damaged one.
  lua::LuaTable table = runText(state, name, bytes.data(), bytes.size(), &failure);
  if (!table.isEmpty()) return whole(std::move(table));
  return damaged(failure);
}

namespace {

/// A save's temporary file: its name under the place's directory, and the file, held from its creation on.
struct Temporary {
  Name name;
  Held file;
};

/// The first steps of SaveFile::replace: the bytes in a new temporary file beside the place's (*temporary),
/// flushed to the disk; the file stays held until the save ends (once the flush is done, closing it loses
/// nothing). A write that a signal interrupts is made again, uninterrupted(). Takes no memory but for a failure's
/// message: throws io::IOException naming the temporary file when a step fails, with the temporary file gone.
void writeTemporary(const io::AppDataPlace& place, const void* data, int size, Temporary* temporary) {
  const lang::SystemCalls& calls = lang::SystemCalls::current();
  if (!temporary->file.hold(createTemporary(place, &temporary->name))) {
    const int error = errno;
    fail(shown(place, temporary->name), "creating", error);
  }
  const int fd = temporary->file.fd();
  const char* bytes = static_cast<const char*>(data);
  for (int left = size; left > 0;) {
    const ssize_t written = uninterrupted([&] { return calls.write(fd, bytes, size_t(left)); });
    if (written <= 0) {
      const int error = written < 0 ? errno : EIO;
      temporary->file.removeFrom(place.directory, temporary->name.text);
      fail(shown(place, temporary->name), "writing", error, true);
    }
    bytes += written;
    left -= int(written);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    temporary->file.removeFrom(place.directory, temporary->name.text);
    fail(shown(place, temporary->name), "syncing", error);
  }
}

/// The last step of SaveFile::replace, once the temporary file is in place under the name: the directory is
/// synced, so that the rename survives a power loss. The new file is already the one every reader sees, so a
/// failure here is reported in the log, not as a failed save.
void syncDirectory(const io::AppDataPlace& place) {
  Name folder;
  const char* slash = std::strrchr(place.name.c_str(), '/');
  const bool named =
      slash ? folder.print("%.*s", int(slash - place.name.c_str() + 1), place.name.c_str()) : folder.print(".");
  const int dir = named ? ::openat(place.directory, folder.text, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (dir < 0 || ::fsync(dir) != 0)
    framework::Log::printf("WARN: Saved %s, but syncing its directory failed with errno %d\n", place.path.c_str(),
                           errno);
  if (dir >= 0) ::close(dir);
}

/// Fails SaveFile::create, whose temporary file did not take the place's name: the step failed with the error
/// number. Where no way of claiming the name worked, the new save stays in the temporary file for good
/// (keepForGood), which the message names: nothing is replaced, and the save is not lost with the message.
/// Otherwise, or when the file cannot be kept, the temporary file goes.
[[noreturn]] void failToTakeName(const io::AppDataPlace& place, const Temporary& temporary, Step failed, int error) {
  const bool uninterrupted = failed == Step::LINKING || failed == Step::CLAIMING;
  if (failed == Step::CLAIMING && error != EEXIST && keepForGood(temporary.file))
    fail(place.path, textOf(failed), error, uninterrupted,
         lang::Format("; the new save is kept as {0}", shown(place, temporary.name)).format());
  temporary.file.removeFrom(place.directory, temporary.name.text);
  fail(place.path, textOf(failed), error, uninterrupted);
}

/// Whether a file is under the place's name, as the file system's own entries tell: creating the name
/// exclusively fails on a taken one (and what it makes goes at once). A lookup could wrongly find nothing.
bool isThere(const io::AppDataPlace& place) {
  Held made;
  if (!claim(place.directory, place.name.c_str(), false, &made)) return true;
  withdraw(place.directory, place.name.c_str(), false, made);
  return false;
}

/// Runs one attempt at making a save (the making of SaveFile::prepare): true when it ended, false when memory
/// that the system refused stopped it, whichever layer tells of it (decide). What else stops it passes on.
template <class Make>
bool madeUnlessMemoryRefused(const Make& make) {
  try {
    make();
    return true;
  } catch (...) {
    if (decide(std::current_exception()).stop != Stop::MEMORY) throw;
  }
  return false;
}

/// The bytes of a save file of the table: its Lua text (lua::LuaTable::write, which reads the text back),
/// encrypted with the key, or the text itself for an empty key.
lang::Array<unsigned char> bytesOf(const lua::LuaTable& table, const lang::Array<unsigned char>& key) {
  lang::Array<unsigned char> text;
  {
    io::ByteArrayOutputStream out(&text);
    table.write(&out, 0, false);
  }
  if (key.size() == 0) return text;
  lang::Array<unsigned char> sealed;
  lang::AESUtil(lang::AESUtil::KEYLENGTH_256).encrypt(key, text, sealed);
  return sealed;
}

}  // namespace

void SaveFile::replace(const io::AppDataPlace& place, const void* data, int size) {
  Temporary temporary;
  writeTemporary(place, data, size, &temporary);
  const char* const name = place.name.c_str();
  if (lang::SystemCalls::current().rename(place.directory, temporary.name.text, place.directory, name, 0) != 0 &&
      !temporary.file.isAt(place.directory, name)) {
    const int error = errno;
    temporary.file.removeFrom(place.directory, temporary.name.text);
    fail(place.path, "renaming", error);
  }
  syncDirectory(place);
}

lang::String SaveFile::create(const io::AppDataPlace& place, const void* data, int size) {
  Temporary temporary;
  writeTemporary(place, data, size, &temporary);
  Step failed = Step::RENAMING;
  const char* const name = place.name.c_str();
  if (renameWithoutReplacing(place.directory, temporary.name.text, name, temporary.file, &failed) == 0) {
    syncDirectory(place);
    return lang::String();
  }
  if (errno != EEXIST) failToTakeName(place, temporary, failed, errno);
  // A file under the name: kept aside, and the name is free (the directory is the game's alone).
  lang::String kept;
  try {
    kept = keepAside(place);
  } catch (...) {
    temporary.file.removeFrom(place.directory, temporary.name.text);
    throw;
  }
  // Told at once: should the new file not take the name after all, the kept copy is all there is of the save.
  if (!kept.isEmpty())
    framework::Log::printf("WARN: The save file %s read as missing, but a file is there; it is kept as %s\n",
                           place.path.c_str(), kept.c_str());
  if (renameWithoutReplacing(place.directory, temporary.name.text, name, temporary.file, &failed) != 0)
    failToTakeName(place, temporary, failed, errno);
  syncDirectory(place);
  return kept;
}

SaveFile::Writing SaveFile::prepare(const lua::LuaTable& table, const lang::Array<unsigned char>& key,
                                    const lang::String& name, const std::function<io::AppDataPlace()>& place) {
  Writing writing;
  auto make = [&] {
    writing.place = place();
    writing.bytes = bytesOf(table, key);
  };
  if (madeUnlessMemoryRefused(make)) return writing;
  FullCollection::run(table.state());
  if (madeUnlessMemoryRefused(make)) return writing;
  const lang::String& file = writing.place.path.isEmpty() ? name : writing.place.path;
  lang::throwError(
      io::IOException(lang::Format("Failed to save {0}: {1}, twice in a row", file, memoryRefused()), ENOMEM));
}

void SaveFile::replace(const lang::String& path, const void* data, int size) {
  replace(io::AppDataPlace{AT_FDCWD, path, path}, data, size);
}

lang::String SaveFile::keepAside(const io::AppDataPlace& place) {
  constexpr int NUMBERED = 100;
  // The file is held by what its name opens now, without following a link, so that a rename that reports a
  // failure but was made is known by where the file is; where it does not open, the calls' answers decide.
  Held file;
  file.hold(lang::SystemCalls::current().open(place.directory, place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0));
  int error = EEXIST;
  for (int n = 0; n <= NUMBERED && error == EEXIST; ++n) {
    const std::string suffix = std::string(KEPT_SUFFIX) + (n == 0 ? "" : "." + std::to_string(n));
    const std::string kept = std::string(place.name.c_str()) + suffix;
    Step failed = Step::RENAMING;
    if (renameWithoutReplacing(place.directory, place.name.c_str(), kept.c_str(), file, &failed) == 0)
      return beside(place, suffix);
    error = errno;
    if (error == ENOENT) return lang::String();
  }
  // A rename that claims the name first finds it taken before it finds the file gone: only a file that is there
  // is told of.
  if (error == EEXIST && !isThere(place)) return lang::String();
  if (error == EEXIST)
    lang::throwError(
        io::IOException(lang::Format("Failed to keep the save file {0} as {1}: no name from {1} to {1}.{2} is free",
                                     place.path, beside(place, KEPT_SUFFIX), NUMBERED)));
  lang::throwError(io::IOException(lang::Format("Failed to keep the save file {0} as {1}: errno {2} ({3})", place.path,
                                                beside(place, KEPT_SUFFIX), error, strerror(error))));
}

void SaveFile::removeTemporaries(const io::AppDataPlace& place) {
  const Split name(place.name);
  int fd = ::openat(place.directory, name.openable(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  const lang::SystemCalls& calls = lang::SystemCalls::current();
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemporaryOf(entry->d_name, name.file)) continue;
    const std::string temporary = name.folder + entry->d_name;
    const lang::String path = beside(place, entry->d_name + name.file.size());
    // What is not seen is not removed: it may be a save kept for good.
    struct stat info;
    if (calls.lookUp(place.directory, temporary.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (isKept(info))
      framework::Log::printf("WARN: A save of %s that could not take its name is kept as %s\n", place.path.c_str(),
                             path.c_str());
    else if (calls.remove(place.directory, temporary.c_str(), 0) == 0)
      framework::Log::printf("INFO: Removed %s, left by a save that did not finish\n", path.c_str());
  }
  ::closedir(dir);
}

void SaveFile::makeFolders(const io::AppDataPlace& place) {
  const std::string name = place.name.c_str();
  for (size_t slash = name.find('/', 1); slash != std::string::npos; slash = name.find('/', slash + 1)) {
    const std::string folder = name.substr(0, slash);
    if (::mkdirat(place.directory, folder.c_str(), 0777) == 0 || errno == EEXIST) continue;
    int error = errno;
    lang::throwError(io::IOException(
        lang::Format("Failed to make the folders of {0}: errno {1} ({2})", place.path, error, strerror(error))));
  }
}
