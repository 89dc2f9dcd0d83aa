#pragma once

#include <io/OutputStream.h>
#include <lang/String.h>

#include <cstdio>

namespace io {

/// Creates or truncates a file of the save directory, by its name relative to that directory, and writes to
/// it. Every write reaches the file before it returns, so a full disk is reported and never lost at close.
class AppDataOutputStream : public OutputStream {
 public:
  /// The directory under which output streams create their files; empty until the shell sets it.
  static lang::String m_rootPath;

  /// Replaces the save directory of output streams.
  static void setRootPath(lang::String const& path);

  /// Creates or truncates the root joined with name (by the open save directory when one is given,
  /// io::AppData_setRootDirectory). Throws io::IOException when the name would leave the
  /// save directory (an absolute path or a ".." component; nothing is created then) or the file cannot be
  /// created.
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
