#pragma once

// Steps shared by the stdio-backed file streams: opening only regular files, reads and positions.

#include <fcntl.h>
#include <io/FileMessages.h>
#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/String.h>
#include <lang/throwError.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace io {

/// A file opened, or why it was not.
struct FilePosition_Opened {
  /// The file; null when it did not open.
  FILE* file = nullptr;
  /// Why not: the error number of the call of the system that failed; EISDIR for a directory and 0 for any
  /// other file that is not regular.
  int error = 0;
  /// Whether the file is there but not a regular file (a directory, a named pipe, a device): its kind, not an
  /// error of the system.
  bool irregular = false;
};

/// Whether an open that failed with the error number found something that is not a regular file rather than
/// failing as a call of the system: a socket or a device without its driver (ENXIO, ENODEV; also a named pipe
/// opened for writing without a reader) or a loop of symbolic links (ELOOP).
inline bool FilePosition_isIrregular(int error) { return error == ENXIO || error == ENODEV || error == ELOOP; }

/// Opens name relative to the directory descriptor (AT_FDCWD: as a path) with the open flags (a new file gets
/// mode 0666 less the umask) as a stdio stream of the given mode. Only a regular file opens, and the open
/// never waits: a named pipe without a writer or a reader, or a device, would block the game or read without
/// end, and a directory opens under POSIX with no bytes and no meaningful size. They are refused before a
/// byte is read or written.
inline FilePosition_Opened FilePosition_open(int directory, char const* name, int flags, char const* mode) {
  FilePosition_Opened opened;
  int fd = openat(directory, name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    opened.error = errno;
    if (FilePosition_isIrregular(opened.error)) {
      opened.error = 0;
      opened.irregular = true;
    }
    return opened;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    opened.error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    opened.irregular = true;
    opened.error = S_ISDIR(info.st_mode) ? EISDIR : 0;
  } else {
    // Reads and writes of a regular file never wait anyway; the flag goes so that the file works as any other.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    opened.file = fdopen(fd, mode);
    if (opened.file) return opened;
    opened.error = errno;
  }
  close(fd);
  return opened;
}

/// Opens name for binary reading (FilePosition_open).
inline FilePosition_Opened FilePosition_openForReading(int directory, char const* name) {
  return FilePosition_open(directory, name, O_RDONLY, "rb");
}

/// Throws the io::IOException of a file that did not open for reading (FilePosition_openForReading), naming
/// it as FileMessages_shownName shows name: "Failed to open {0}: it is not a regular file", or "Failed to
/// open {0} with errno {1}" (EISDIR for a directory). Its systemError is the error number of the call that
/// failed, 0 for a file of the wrong kind.
[[noreturn]] inline void FilePosition_throwOpenFailure(FilePosition_Opened const& opened, lang::String const& name) {
  lang::String shown = FileMessages_shownName(name);
  if (opened.irregular && opened.error == 0)
    lang::throwError(IOException(lang::Format("Failed to open {0}: it is not a regular file", shown)));
  lang::throwError(IOException(lang::Format("Failed to open {0} with errno {1}", shown, opened.error),
                               opened.irregular ? 0 : opened.error));
}

/// Throws the io::IOException of a read of count bytes from the file of the given name that failed with the
/// error number: "Failed to read {1} bytes from {0}".
[[noreturn]] inline void FilePosition_throwReadFailure(lang::String const& name, int count, int error) {
  lang::throwError(
      IOException(lang::Format("Failed to read {1} bytes from {0}", name, FileMessages_count(count)), error));
}

/// Reads at most count bytes; a failing read throws (FilePosition_throwReadFailure). Fewer bytes at the end of
/// the file are no failure.
inline int FilePosition_read(FILE* file, void* data, int count, lang::String const& name) {
  errno = 0;
  int got = int(fread(data, 1, size_t(count), file));
  if (got < count && ferror(file)) FilePosition_throwReadFailure(name, count, errno != 0 ? errno : EIO);
  return got;
}

/// The size of an open file in bytes; -1 when it is not a regular file or cannot be asked.
inline long long FilePosition_regularFileSize(FILE* file) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<long long>(info.st_size);
}

/// Moves the file from the start, the current position or the end; false when the move fails or the mode is
/// unknown.
inline bool FilePosition_seek(FILE* file, int offset, InputStream::SeekMode mode) {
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

/// Bytes between the file's position and its end (at most INT_MAX), leaving the position where it was.
/// Each of the four position steps is checked, so a failed position query never yields a made-up count;
/// a failure throws io::IOException "Failed to seek {0}" with the given name and the error number of the step.
inline int FilePosition_available(FILE* file, lang::String const& name) {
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
