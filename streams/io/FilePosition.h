#pragma once

// Position steps shared by the stdio-backed input streams.

#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/String.h>
#include <lang/throwError.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace io {

/// Opens the path for binary reading like fopen, but refuses a directory with errno EISDIR: POSIX lets a
/// directory open for reading, yet it has no bytes and no meaningful size. Null with errno set on failure.
inline FILE* FilePosition_openForReading(char const* path) {
  FILE* file = fopen(path, "rb");
  if (!file) return nullptr;
  struct stat info;
  if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    fclose(file);
    errno = EISDIR;
    return nullptr;
  }
  return file;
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
