#pragma once

// Steps shared by the stdio-backed file streams: opening only regular files, reads and positions. The calls
// of the system go through lang::SystemCalls.

#include <io/InputStream.h>
#include <lang/String.h>

#include <cstdio>

namespace io {

/// A file opened, or why it was not.
struct FilePosition_Opened {
  /// What the open found.
  enum Outcome {
    /// The file is open: file and size are set.
    OPENED,
    /// A call of the system failed: error is its error number; the same file may open later.
    FAILED,
    /// The name is a directory.
    DIRECTORY,
    /// The name is something other than a regular file or a directory: a named pipe, a device, a socket, a
    /// loop of symbolic links.
    NOT_REGULAR,
  };
  Outcome outcome = FAILED;
  FILE* file = nullptr;
  /// The error number of the call that failed, when outcome is FAILED; else 0.
  int error = 0;
  /// The size of the file in bytes, when outcome is OPENED.
  long long size = 0;
};

/// Opens name relative to the directory descriptor (AT_FDCWD: as a path) with the open flags (a new file gets
/// mode 0666 less the umask) as a stdio stream of the given mode. Only a regular file opens, and the open
/// never waits: a named pipe without a writer or a reader, or a device, would block the game or read without
/// end, and a directory opens under POSIX with no bytes and no meaningful size. They are refused before a
/// byte is read or written. An open that fails with ENXIO or ENODEV (a socket, a device without its driver, a
/// named pipe opened for writing without a reader) or ELOOP (a loop of symbolic links) found such a file too.
FilePosition_Opened FilePosition_open(int directory, char const* name, int flags, char const* mode);

/// Opens name for binary reading (FilePosition_open).
FilePosition_Opened FilePosition_openForReading(int directory, char const* name);

/// Which way a stream opened its file, for the message of a failed open.
enum FilePosition_Direction { FilePosition_READING, FilePosition_WRITING };

/// Throws the io::IOException of a file that did not open. For reading, name is shown as
/// FileMessages_shownName shows it: "Failed to open {0}: it is not a regular file", or "Failed to open {0}
/// with errno {1}" (EISDIR for a directory); for writing, in full, "Failed to open {0} for writing: it is not a
/// regular file" or "Failed to open {0} for writing, with errno {1}". Its systemError is the error number of the
/// call that failed, 0 for a file of the wrong kind.
[[noreturn]] void FilePosition_throwOpenFailure(FilePosition_Opened const& opened, lang::String const& name,
                                                FilePosition_Direction direction);

/// Throws the io::IOException of a read of count bytes from the file of the given name that failed with the
/// error number: "Failed to read {1} bytes from {0}".
[[noreturn]] void FilePosition_throwReadFailure(lang::String const& name, int count, int error);

/// Reads at most count bytes; a failing read throws (FilePosition_throwReadFailure) with the error number of
/// the read. Fewer bytes at the end of the file are no failure.
int FilePosition_read(FILE* file, void* data, int count, lang::String const& name);

/// Moves the file from the start, the current position or the end; false when the move fails or the mode is
/// unknown.
bool FilePosition_seek(FILE* file, int offset, InputStream::SeekMode mode);

/// Bytes between the file's position and its end (at most INT_MAX), leaving the position where it was.
/// Each of the four position steps is checked, so a failed position query never yields a made-up count;
/// a failure throws io::IOException "Failed to seek {0}" with the given name and the error number of the step.
int FilePosition_available(FILE* file, lang::String const& name);

}  // namespace io
