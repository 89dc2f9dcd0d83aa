#pragma once

#include <io/OutputStream.h>
#include <lang/String.h>

#include <cstdio>

namespace io {

/// Creates or truncates a file of the save directory (io::AppDataRoot), by its name relative to that
/// directory, and writes to it. Every write reaches the file before it returns, so a full disk is reported and
/// never lost at close.
class AppDataOutputStream : public OutputStream {
 public:
  /// Creates or truncates the root joined with name (io::AppDataRoot::place), without waiting. Throws
  /// io::IOException when the name would leave the save directory (an absolute path or a ".." component;
  /// nothing is created then), the file cannot be created (its error number as the systemError), or it is not
  /// a regular file (a named pipe, which fails with ENXIO when no reader holds it, a device).
  explicit AppDataOutputStream(lang::String const& name);
  /// Closes the file.
  ~AppDataOutputStream() override;

  /// Writes all count bytes and flushes them to the file; a failure throws io::IOException.
  void write(void const* data, int count) override;
  /// The full path of the file.
  lang::String toString() const override;

 private:
  FILE* m_file;
  lang::String m_name;

  AppDataOutputStream(AppDataOutputStream const&) = delete;
  AppDataOutputStream& operator=(AppDataOutputStream const&) = delete;
};

}  // namespace io
