#pragma once

#include <lang/Array.h>
#include <lang/String.h>

namespace io {

class InputStream;

/// An archive reader behind io::ZipFileInputStream: 7z (io::ZipFile7Zip) or zip (io::ZipFileInfoZip).
/// Entries are addressed by their position in the name list that readHeader() fills.
class ZipFile {
 public:
  virtual ~ZipFile() {}
  /// Prepares the archive read from source, which must stand at its first byte and outlive the reader.
  /// Returns 0 on success, else the reader's error code.
  virtual int open(InputStream& source) = 0;
  /// Appends the entry names to names, in archive order; returns a status the facade does not use.
  virtual int readHeader(lang::Array<lang::String>& names) = 0;
  /// Replaces the content of bytes with the whole uncompressed entry at position index of the name list.
  /// Returns 0 on success, else an error code; bytes is then left alone.
  virtual int extract(int index, lang::Array<char>& bytes) = 0;
};

}  // namespace io
