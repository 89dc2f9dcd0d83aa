#pragma once

#include <io/InputStream.h>
#include <lang/String.h>

#include <cstdio>

namespace io {

/// Reads a file of the save directory by its name relative to that directory. The resource pack never
/// applies here.
class AppDataInputStream : public InputStream {
 public:
  /// The directory under which input streams open their files; empty until the shell sets it.
  static lang::String m_rootPath;

  /// Replaces the save directory of input streams.
  static void setRootPath(lang::String const& path);

  /// Opens the root joined with name for reading (by the open save directory when one is given,
  /// io::AppData_setRootDirectory), without waiting. Throws io::IOException when the name would leave the
  /// save directory (an absolute path or a ".." component) or the file cannot be opened or is not a regular
  /// file (a directory, a named pipe, a device).
  explicit AppDataInputStream(lang::String const& name);
  /// Closes the file.
  ~AppDataInputStream() override;

  /// Reads at most count bytes; a failing read throws io::IOException.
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
