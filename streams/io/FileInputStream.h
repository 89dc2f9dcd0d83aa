#pragma once

#include <io/InputStream.h>
#include <lang/String.h>

#include <cstdio>

namespace io {

class FileBundle;

/// Reads a file of the data tree. When the registered resource pack lists the name, the stream reads the
/// file's slice of a pack file instead and behaves as if the slice were the whole file: reads stop at the
/// slice's end, and seeks outside the slice are refused.
class FileInputStream : public InputStream {
 public:
  /// The registered resource pack, consulted by every constructor; null when none. Not owned: whoever
  /// registers a pack keeps it alive while it is registered, and a pack that is destroyed while registered
  /// clears this itself.
  static FileBundle* sm_fileBundle;

  /// Opens the named file, or its slice when the registered pack lists the name byte for byte.
  /// Only a regular file opens, without waiting: throws io::IOException when the file (or the pack file) cannot
  /// be opened ("with errno {1}", the error number also as its systemError), is a directory (errno EISDIR,
  /// systemError 0) or any other file that is not regular (a named pipe, a device, a socket, a loop of links),
  /// or the slice runs past the end of its pack file or cannot be reached.
  explicit FileInputStream(lang::String const& name);
  /// Closes the file.
  ~FileInputStream() override;

  /// Reads at most count bytes, never past the end of a slice. A failing read throws io::IOException (with the
  /// error number of the read as its systemError).
  int read(void* data, int count) override;
  /// Passes over at most count bytes, never past the end of the file or slice.
  int skip(int count) override;
  /// Moves within the file or slice; false when the move fails or would leave the slice.
  bool seek(int offset, SeekMode mode) override;
  /// Bytes left before the end of the file or slice.
  int available() const override;
  /// The name given to the constructor, also for a slice.
  lang::String toString() const override;

 private:
  FILE* m_file;
  lang::String m_name;
  int m_sliceOffset;
  int m_sliceSize;
  /// Bytes of the slice not yet read; -1 for a plain file.
  int m_remaining;
  bool m_slice;

  FileInputStream(FileInputStream const&) = delete;
  FileInputStream& operator=(FileInputStream const&) = delete;
};

}  // namespace io
