/*
 * Opens a file with fopen in binary write mode and writes through stdio. A failed open or write
 * becomes an exception naming the file.
 */
#include <io/FileMessages.h>
#include <io/FileNotFoundException.h>
#include <io/FileOutputStream.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace io {

FileOutputStream::FileOutputStream(lang::String const& name) : m_file(nullptr), m_name(name) {
  m_file = fopen(name.c_str(), "wb");
  if (!m_file) lang::throwError(FileNotFoundException(lang::Format("Failed to open {0} for writing", m_name)));
}

FileOutputStream::~FileOutputStream() {
  if (m_file) fclose(m_file);
}

void FileOutputStream::write(void const* data, int count) {
  // A count of zero or less writes nothing.
  if (count <= 0) return;
  size_t written = fwrite(data, 1, size_t(count), m_file);
  // A short write is treated as a failure only when the stream's error indicator is set.
  if (written < size_t(count) && ferror(m_file))
    lang::throwError(IOException(lang::Format("Failed to write {1} bytes to {0}", m_name, FileMessages_count(count))));
}

lang::String FileOutputStream::toString() const { return m_name; }

}  // namespace io
