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

/// A full collection of the interpreter: what the failed texts of a read built is garbage, and the memory that
/// the system refused may be had once it is freed. It runs no script's finalizer, also when a script's save
/// made it within a callback's limits: a save runs no script code but its own.
void collect(lua::LuaState* state) {
  lua::LuaState::FinalizersWait waiting(state);
  try {
    state->collectGarbage();
  } catch (const lua::LuaException&) {
  }
}

[[noreturn]] void fail(const lang::String& path, const char* step, int error) {
  lang::throwError(io::IOException(
      lang::Format("Failed to save {0}: {1} failed with errno {2} ({3})", path, step, error, strerror(error))));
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

/// Creates a temporary file for the place that no other writer has: named after this process and a number of
/// its own. A file already there under that name (left by an earlier process of the same id) is not touched.
/// The descriptor, or -1 with errno set; *temporary is its name under the place's directory.
int createTemporary(const io::AppDataPlace& place, std::string* temporary) {
  const std::string prefix =
      std::string(place.name.c_str()) + SaveFile::TEMPORARY_INFIX + std::to_string(getpid()) + ".";
  constexpr int TRIES = 100;
  for (int i = 0; i < TRIES; ++i) {
    *temporary = prefix + std::to_string(g_temporaries++);
    int fd = ::openat(place.directory, temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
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

/// Renames from to to, both names under the directory, unless to is taken: then fails with EEXIST. Where the
/// file system or the kernel cannot rename without replacing, the file takes the new name as a link, which
/// fails on a taken name whatever a lookup says, and then loses the old one (a failure there leaves both names
/// and is the answer). Only where it has no links either (FAT on a kernel without renameat2; or from is a
/// directory) is to looked at first; the save directory is locked by the game, so nothing makes that name
/// between the look and the rename.
int renameWithoutReplacing(int directory, const char* from, const char* to) {
  const lang::SystemCalls& calls = lang::SystemCalls::current();
  if (calls.rename(directory, from, directory, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (calls.link(directory, from, directory, to, 0) == 0) return ::unlinkat(directory, from, 0);
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return -1;
  struct stat info;
  if (calls.lookUp(directory, to, &info, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  if (errno != ENOENT) return -1;
  return calls.rename(directory, from, directory, to, 0);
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
/// that says nothing of the bytes: at once after the clock's, after a full collection after memory's. Each
/// stop is let pass once in a read: the same stop a second time, whatever stopped the read between, makes the
/// file damaged, so that no save can keep the game from starting (it is kept aside, not lost). A read that
/// did not end whole is followed by one full collection.
SaveFile::Reading readAgainAfterStops(lua::LuaState* state, const io::AppDataPlace& place, const lang::String& name,
                                      const lang::Array<unsigned char>& key) {
  bool stoppedBefore[] = {false, false, false};
  for (;;) {
    Attempt attempt = readOnce(state, place, name, key);
    if (attempt.stop != Stop::NONE || attempt.reading.kind == SaveFile::Reading::DAMAGED) collect(state);
    if (attempt.stop == Stop::NONE) return std::move(attempt.reading);
    bool& before = stoppedBefore[int(attempt.stop)];
    if (before) return damaged(lang::Format("{0}, twice in one read", attempt.what).format());
    before = true;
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

/// The first steps of SaveFile::replace: the bytes in a new temporary file beside the place's, flushed to the
/// disk and closed. Answers the temporary file's name under the place's directory; throws io::IOException
/// naming it when a step fails, with the temporary file gone.
std::string writeTemporary(const io::AppDataPlace& place, const void* data, int size) {
  std::string temporary;
  int fd = createTemporary(place, &temporary);
  const int createError = errno;
  const lang::String shownTemporary = beside(place, temporary.substr(place.name.length()));
  if (fd < 0) fail(shownTemporary, "creating", createError);
  const char* bytes = static_cast<const char*>(data);
  int left = size;
  while (left > 0) {
    ssize_t written = ::write(fd, bytes, size_t(left));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      int error = written < 0 ? errno : EIO;
      ::close(fd);
      ::unlinkat(place.directory, temporary.c_str(), 0);
      fail(shownTemporary, "writing", error);
    }
    bytes += written;
    left -= int(written);
  }
  if (::fsync(fd) != 0) {
    int error = errno;
    ::close(fd);
    ::unlinkat(place.directory, temporary.c_str(), 0);
    fail(shownTemporary, "syncing", error);
  }
  if (::close(fd) != 0) {
    int error = errno;
    ::unlinkat(place.directory, temporary.c_str(), 0);
    fail(shownTemporary, "closing", error);
  }
  return temporary;
}

/// The last step of SaveFile::replace, once the temporary file is in place under the name: the directory is
/// synced, so that the rename survives a power loss. The new file is already the one every reader sees, so a
/// failure here is reported in the log, not as a failed save.
void syncDirectory(const io::AppDataPlace& place) {
  int dir = ::openat(place.directory, Split(place.name).openable(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0)
    framework::Log::printf("WARN: Saved %s, but syncing its directory failed with errno %d\n", place.path.c_str(),
                           errno);
  if (dir >= 0) ::close(dir);
}

}  // namespace

void SaveFile::replace(const io::AppDataPlace& place, const void* data, int size) {
  const std::string temporary = writeTemporary(place, data, size);
  const lang::SystemCalls& calls = lang::SystemCalls::current();
  if (calls.rename(place.directory, temporary.c_str(), place.directory, place.name.c_str(), 0) != 0) {
    int error = errno;
    ::unlinkat(place.directory, temporary.c_str(), 0);
    fail(place.path, "renaming", error);
  }
  syncDirectory(place);
}

lang::String SaveFile::create(const io::AppDataPlace& place, const void* data, int size) {
  const std::string temporary = writeTemporary(place, data, size);
  lang::String kept;
  for (bool first = true;; first = false) {
    if (renameWithoutReplacing(place.directory, temporary.c_str(), place.name.c_str()) == 0) break;
    const int error = errno;
    // A file under the name: kept aside once, and the name is free (the directory is the game's alone).
    if (error == EEXIST && first) {
      try {
        kept = keepAside(place);
      } catch (...) {
        ::unlinkat(place.directory, temporary.c_str(), 0);
        throw;
      }
      // Told at once: should the new file not take the name after all, the kept copy is all there is of the save.
      if (!kept.isEmpty())
        framework::Log::printf("WARN: The save file %s read as missing, but a file is there; it is kept as %s\n",
                               place.path.c_str(), kept.c_str());
      continue;
    }
    ::unlinkat(place.directory, temporary.c_str(), 0);
    fail(place.path, "renaming", error);
  }
  syncDirectory(place);
  return kept;
}

lang::Array<unsigned char> SaveFile::bytesOf(const lua::LuaTable& table, const lang::Array<unsigned char>& key,
                                             const lang::String& path) {
  for (bool first = true;; first = false) {
    try {
      lang::Array<unsigned char> text;
      {
        io::ByteArrayOutputStream out(&text);
        table.write(&out, 0, false);
      }
      if (key.size() == 0) return text;
      lang::Array<unsigned char> sealed;
      lang::AESUtil(lang::AESUtil::KEYLENGTH_256).encrypt(key, text, sealed);
      return sealed;
    } catch (...) {
      if (decide(std::current_exception()).stop != Stop::MEMORY) throw;
    }
    collect(table.state());
    if (!first)
      lang::throwError(
          io::IOException(lang::Format("Failed to save {0}: {1}, twice in a row", path, memoryRefused()), ENOMEM));
  }
}

void SaveFile::replace(const lang::String& path, const void* data, int size) {
  replace(io::AppDataPlace{AT_FDCWD, path, path}, data, size);
}

lang::String SaveFile::keepAside(const io::AppDataPlace& place) {
  constexpr int NUMBERED = 100;
  int error = EEXIST;
  for (int n = 0; n <= NUMBERED && error == EEXIST; ++n) {
    const std::string suffix = std::string(KEPT_SUFFIX) + (n == 0 ? "" : "." + std::to_string(n));
    const std::string kept = std::string(place.name.c_str()) + suffix;
    if (renameWithoutReplacing(place.directory, place.name.c_str(), kept.c_str()) == 0) return beside(place, suffix);
    error = errno;
    if (error == ENOENT) return lang::String();
  }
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
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemporaryOf(entry->d_name, name.file)) continue;
    const std::string temporary = name.folder + entry->d_name;
    if (::unlinkat(place.directory, temporary.c_str(), 0) == 0)
      framework::Log::printf("INFO: Removed %s, left by a save that did not finish\n",
                             beside(place, entry->d_name + name.file.size()).c_str());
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
