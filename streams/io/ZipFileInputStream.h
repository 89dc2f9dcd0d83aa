#pragma once

#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/String.h>

namespace io {

class InputStream;
class ZipFile;
class ZipEntryInputStream;

/// View of a 7z or zip archive read from an input stream: lists the entry names and hands out any entry as
/// an in-memory stream. The source stream must stand at its first byte, stay alive and be read by nobody
/// else while the view lives: every extraction reads from it.
class ZipFileInputStream : public lang::Object {
 public:
  enum FileFormat {
    FORMAT_7ZIP = 0,
    /// This and every other non-zero value select the zip reader.
    FORMAT_ZIP = 1,
  };

  /// Opens the archive; throws lang::Exception "Error opening 7zip file. Error {0}" (for both formats) when
  /// the reader refuses it.
  ZipFileInputStream(InputStream& source, FileFormat format);
  ~ZipFileInputStream() override;

  int getEntryCount() const { return m_names.size(); }
  /// Position of the first entry with exactly this name; -1 when there is none.
  int getEntryIndex(const lang::String& name) const;
  /// Throws lang::Exception "Entry index out of bounds! (index: {0}, size: {1})".
  const lang::String& getEntryName(int index) const;
  /// A new stream over the whole entry (count 0: the caller takes it into a lang::Ptr). Throws
  /// lang::Exception "Error extracting entry \"{0}\". Error {1}" when the entry cannot be extracted, so a
  /// damaged entry never reads as an empty one.
  ZipEntryInputStream* getEntryStream(int index);
  /// Throws lang::Exception "Entry \"{0}\" not found!" for an unknown name.
  ZipEntryInputStream* getEntryStream(const lang::String& name);

  ZipFileInputStream(const ZipFileInputStream&) = delete;
  ZipFileInputStream& operator=(const ZipFileInputStream&) = delete;

 private:
  ZipFile* m_reader;
  lang::Array<lang::String> m_names;
};

}  // namespace io
