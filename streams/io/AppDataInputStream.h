#pragma once

#include <io/InputStream.h>
#include <lang/String.h>

#include <cstdio>

namespace io {

/// Reads a file of the save directory (io::AppDataRoot) by its name relative to that directory. The resource
/// pack never applies here.
class AppDataInputStream : public InputStream {
 public:
  /// Opens the root joined with name for reading (io::AppDataRoot::place), without waiting. Throws
  /// io::IOException when the name would leave the save directory (an absolute path or a ".." component), the
  /// file is not a regular file (a directory, a named pipe, a device) or the open fails ("Failed to open {0}
  /// with errno {1}", the error number as its systemError).
  explicit AppDataInputStream(lang::String const& name);
  /// Closes the file.
  ~AppDataInputStream() override;

  /// Reads at most count bytes; a failing read throws io::IOException with the error number of the read as its
  /// systemError.
  int read(void* data, int count) override;
  /// Moves from the start, the current position or the end; false when the move fails or the mode is unknown.
  bool seek(int offset, SeekMode mode) override;
  /// Bytes left before the end of the file.
  int available() const override;
  /// The full path of the file.
  lang::String toString() const override;

 private:
  FILE* m_file;
  lang::String m_name;

  AppDataInputStream(AppDataInputStream const&) = delete;
  AppDataInputStream& operator=(AppDataInputStream const&) = delete;
};

}  // namespace io
