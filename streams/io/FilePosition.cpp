#include <fcntl.h>
#include <io/FileMessages.h>
#include <io/FilePosition.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/SystemCalls.h>
#include <lang/throwError.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace io {

namespace {

// A stdio stream over a descriptor whose reads and moves go through the calls in force: used only while
// other calls than the system's own are in force (lang::SystemCalls::Override), so that a fault put there
// reaches the stream as the system's own failure would, through stdio's error indicator and errno.
ssize_t readCalls(void* cookie, char* data, size_t count) {
  return lang::SystemCalls::current().read(int(reinterpret_cast<intptr_t>(cookie)), data, count);
}

ssize_t writeCalls(void* cookie, char const* data, size_t count) {
  return ::write(int(reinterpret_cast<intptr_t>(cookie)), data, count);
}

int seekCalls(void* cookie, off64_t* offset, int whence) {
  off_t at = lang::SystemCalls::current().seek(int(reinterpret_cast<intptr_t>(cookie)), off_t(*offset), whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int closeCalls(void* cookie) { return ::close(int(reinterpret_cast<intptr_t>(cookie))); }

FILE* streamOf(int fd, char const* mode) {
  if (lang::SystemCalls::filesAreTheSystems()) return fdopen(fd, mode);
  return fopencookie(reinterpret_cast<void*>(intptr_t(fd)), mode, {readCalls, writeCalls, seekCalls, closeCalls});
}

// Whether an open that failed with the error number found something that is not a regular file rather than
// failing as a call of the system.
bool isIrregular(int error) { return error == ENXIO || error == ENODEV || error == ELOOP; }

}  // namespace

FilePosition_Opened FilePosition_open(int directory, char const* name, int flags, char const* mode) {
  lang::SystemCalls const& calls = lang::SystemCalls::current();
  FilePosition_Opened opened;
  int fd = calls.open(directory, name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    opened.error = errno;
    if (isIrregular(opened.error)) {
      opened.outcome = FilePosition_Opened::NOT_REGULAR;
      opened.error = 0;
    }
    return opened;
  }
  struct stat info;
  if (calls.status(fd, &info) != 0) {
    opened.error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    opened.outcome = FilePosition_Opened::DIRECTORY;
  } else if (!S_ISREG(info.st_mode)) {
    opened.outcome = FilePosition_Opened::NOT_REGULAR;
  } else {
    // Reads and writes of a regular file never wait anyway; the flag goes so that the file works as any other.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    opened.file = streamOf(fd, mode);
    if (opened.file) {
      opened.outcome = FilePosition_Opened::OPENED;
      opened.size = static_cast<long long>(info.st_size);
      return opened;
    }
    opened.error = errno;
  }
  close(fd);
  return opened;
}

FilePosition_Opened FilePosition_openForReading(int directory, char const* name) {
  return FilePosition_open(directory, name, O_RDONLY, "rb");
}

void FilePosition_throwOpenFailure(FilePosition_Opened const& opened, lang::String const& name,
                                   FilePosition_Direction direction) {
  const bool reading = direction == FilePosition_READING;
  const lang::String failed = reading ? lang::Format("Failed to open {0}", FileMessages_shownName(name)).format()
                                      : lang::Format("Failed to open {0} for writing", name).format();
  const char* withErrno = reading ? " with errno" : ", with errno";
  switch (opened.outcome) {
    case FilePosition_Opened::NOT_REGULAR:
      lang::throwError(IOException(lang::Format("{0}: it is not a regular file", failed)));
    case FilePosition_Opened::DIRECTORY:
      lang::throwError(IOException(lang::Format("{0}{1} {2}", failed, withErrno, EISDIR)));
    default:
      lang::throwError(IOException(lang::Format("{0}{1} {2}", failed, withErrno, opened.error), opened.error));
  }
}

void FilePosition_throwReadFailure(lang::String const& name, int count, int error) {
  lang::throwError(
      IOException(lang::Format("Failed to read {1} bytes from {0}", name, FileMessages_count(count)), error));
}

int FilePosition_read(FILE* file, void* data, int count, lang::String const& name) {
  errno = 0;
  int got = int(fread(data, 1, size_t(count), file));
  if (got < count && ferror(file)) FilePosition_throwReadFailure(name, count, errno != 0 ? errno : EIO);
  return got;
}

bool FilePosition_seek(FILE* file, int offset, InputStream::SeekMode mode) {
  switch (mode) {
    case InputStream::SEEKMODE_BEGIN:
      return fseek(file, offset, SEEK_SET) == 0;
    case InputStream::SEEKMODE_CURRENT:
      return fseek(file, offset, SEEK_CUR) == 0;
    case InputStream::SEEKMODE_END:
      return fseek(file, offset, SEEK_END) == 0;
    default:
      return false;
  }
}

int FilePosition_available(FILE* file, lang::String const& name) {
  errno = 0;
  long position = ftell(file);
  bool ok = position >= 0 && fseek(file, 0, SEEK_END) == 0;
  long end = ok ? ftell(file) : -1;
  ok = ok && end >= 0 && fseek(file, position, SEEK_SET) == 0;
  if (!ok || ferror(file))
    lang::throwError(IOException(lang::Format("Failed to seek {0}", name), errno != 0 ? errno : EIO));
  long left = end - position;
  if (left < 0) return 0;
  return left > INT_MAX ? INT_MAX : int(left);
}

}  // namespace io
