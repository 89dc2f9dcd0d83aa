#pragma once

#include <io/OutputStream.h>
#include <lang/String.h>

#include <cstdio>

namespace io {

/// Creates or truncates a file and writes to it. Files of the save directory go through
/// io::AppDataOutputStream instead.
class FileOutputStream : public OutputStream {
 public:
  /// Creates or truncates the named file (the name is the path as it stands). Throws
  /// io::FileNotFoundException when the file cannot be created.
  explicit FileOutputStream(lang::String const& name);
  /// Closes the file.
  ~FileOutputStream() override;

  /// Writes all count bytes; a failing write throws io::IOException.
  void write(void const* data, int count) override;
  /// The name given to the constructor.
  lang::String toString() const override;

 private:
  FILE* m_file;
  lang::String m_name;

  FileOutputStream(FileOutputStream const&) = delete;
  FileOutputStream& operator=(FileOutputStream const&) = delete;
};

}  // namespace io
