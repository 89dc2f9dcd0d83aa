#include <SaveFile.h>
#include <dirent.h>
#include <fcntl.h>
#include <framework/Log.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/AESUtil.h>
#include <lang/throwError.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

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

// Runs the text into a new table; the table, or an empty handle when the text fails as a script.
lua::LuaTable runText(lua::LuaState* state, const lang::String& name, const void* data, int count) {
  lua::LuaTable table(state);
  try {
    SaveText text(name, data, count);
    table.read(&text, SaveFile::readLimits());
    return table;
  } catch (const lua::LuaException&) {
  }
  // Whatever the failed text built goes now rather than at some later collection.
  table = lua::LuaTable();
  try {
    state->collectGarbage();
  } catch (const lua::LuaException&) {
  }
  return lua::LuaTable();
}

[[noreturn]] void fail(const lang::String& path, const char* step, int error) {
  lang::throwError(io::IOException(
      lang::Format("Failed to save {0}: {1} failed with errno {2} ({3})", path, step, error, strerror(error))));
}

/// Numbers the temporary files of this process.
std::atomic<unsigned> g_temporaries{0};

/// Creates a temporary file for path that no other writer has: named after this process and a number of its
/// own. A file already there under that name (left by an earlier process of the same id) is not touched. The
/// descriptor, or -1 with errno set; *temporary is its name.
int createTemporary(const lang::String& path, lang::String* temporary) {
  const std::string prefix = std::string(path.c_str()) + SaveFile::TEMPORARY_INFIX + std::to_string(getpid()) + ".";
  constexpr int TRIES = 100;
  for (int i = 0; i < TRIES; ++i) {
    *temporary = (prefix + std::to_string(g_temporaries++)).c_str();
    int fd = ::open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

/// Whether an entry name is that of a temporary file of replace: "<file>" TEMPORARY_INFIX "<digits>.<digits>".
bool isTemporaryName(const std::string& name) {
  const size_t infix = name.rfind(SaveFile::TEMPORARY_INFIX);
  if (infix == std::string::npos || infix == 0) return false;
  const std::string tail = name.substr(infix + strlen(SaveFile::TEMPORARY_INFIX));
  const size_t dot = tail.find('.');
  auto digits = [](const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  };
  return dot != std::string::npos && digits(tail.substr(0, dot)) && digits(tail.substr(dot + 1));
}

}  // namespace

const char* const SaveFile::KEPT_SUFFIX = ".unreadable";
const char* const SaveFile::TEMPORARY_INFIX = ".tmp.";

lua::LuaTable SaveFile::parse(lua::LuaState* state, const lang::String& name, const lang::Array<unsigned char>& bytes,
                              const lang::Array<unsigned char>& key, bool* damaged) {
  *damaged = false;
  if (bytes.size() == 0) {
    *damaged = true;
    return lua::LuaTable(state);
  }
  lang::Array<unsigned char> plain;
  if (lang::AESUtil(lang::AESUtil::KEYLENGTH_256).decrypt(key, bytes, plain)) {
    lua::LuaTable table = runText(state, name, plain.data(), plain.size());
    if (!table.isEmpty()) return table;
  }
  // Not encrypted, or its decryption is no text: a plain-text save, or a damaged one.
  lua::LuaTable table = runText(state, name, bytes.data(), bytes.size());
  if (!table.isEmpty()) return table;
  *damaged = true;
  return lua::LuaTable(state);
}

void SaveFile::replace(const lang::String& path, const void* data, int size) {
  lang::String temporary;
  int fd = createTemporary(path, &temporary);
  if (fd < 0) fail(temporary, "creating", errno);
  const char* bytes = static_cast<const char*>(data);
  int left = size;
  while (left > 0) {
    ssize_t written = ::write(fd, bytes, size_t(left));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      int error = written < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(temporary.c_str());
      fail(temporary, "writing", error);
    }
    bytes += written;
    left -= int(written);
  }
  if (::fsync(fd) != 0) {
    int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    fail(temporary, "syncing", error);
  }
  if (::close(fd) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    fail(temporary, "closing", error);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    fail(path, "renaming", error);
  }

  // The rename is in place; syncing the directory makes it survive a power loss. The new file is already the
  // one every reader sees, so a failure here is reported in the log, not as a failed save.
  int slash = path.lastIndexOf('/');
  lang::String directory = slash < 0    ? lang::String(".")
                           : slash == 0 ? lang::String("/")
                                        : path.substring(0, unsigned(slash));
  int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0)
    framework::Log::printf("WARN: Saved %s, but syncing its directory failed with errno %d\n", path.c_str(), errno);
  if (dir >= 0) ::close(dir);
}

bool SaveFile::keepAside(const lang::String& path) {
  lang::String kept = path;
  kept += KEPT_SUFFIX;
  if (::rename(path.c_str(), kept.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  int error = errno;
  lang::throwError(io::IOException(
      lang::Format("Failed to keep the save file {0} as {1}: errno {2} ({3})", path, kept, error, strerror(error))));
}

void SaveFile::removeTemporaries(const lang::String& directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemporaryName(entry->d_name)) continue;
    const std::string path = std::string(directory.c_str()) + "/" + entry->d_name;
    if (::unlink(path.c_str()) == 0)
      framework::Log::printf("INFO: Removed %s, left by a save that did not finish\n", path.c_str());
  }
  ::closedir(dir);
}
