#pragma once

// Position steps shared by the stdio-backed input streams.

#include <fcntl.h>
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

/// A file opened for reading, or why it was not.
struct FilePosition_Opened {
  /// The file; null when it did not open.
  FILE* file = nullptr;
  /// Why not: the C library's error number (EISDIR for a directory), or 0 when the file is not regular.
  int error = 0;
};

/// Opens name for binary reading, relative to the directory descriptor (AT_FDCWD: as a path). Only a regular
/// file opens, and the open never waits: a named pipe without a writer or a device would block the game or
/// read without end, and a directory opens under POSIX with no bytes and no meaningful size. They are refused
/// before a byte is read.
inline FilePosition_Opened FilePosition_openForReading(int directory, char const* name) {
  FilePosition_Opened opened;
  int fd = openat(directory, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    opened.error = errno;
    return opened;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    opened.error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    opened.error = S_ISDIR(info.st_mode) ? EISDIR : 0;
  } else {
    // Reads of a regular file never wait anyway; the flag goes so that the file reads as any other.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    opened.file = fdopen(fd, "rb");
    if (opened.file) return opened;
    opened.error = errno;
  }
  close(fd);
  return opened;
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
/// a failure throws io::IOException "Failed to seek {0}" with the given name.
inline int FilePosition_available(FILE* file, lang::String const& name) {
  long position = ftell(file);
  bool ok = position >= 0 && fseek(file, 0, SEEK_END) == 0;
  long end = ok ? ftell(file) : -1;
  ok = ok && end >= 0 && fseek(file, position, SEEK_SET) == 0;
  if (!ok || ferror(file)) lang::throwError(IOException(lang::Format("Failed to seek {0}", name)));
  long left = end - position;
  if (left < 0) return 0;
  return left > INT_MAX ? INT_MAX : int(left);
}

}  // namespace io
