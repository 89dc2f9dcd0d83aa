#include <fcntl.h>
#include <io/AppDataOutputStream.h>
#include <io/AppDataRoot.h>
#include <io/FileMessages.h>
#include <io/FilePosition.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace io {

AppDataOutputStream::AppDataOutputStream(lang::String const& name) : m_file(nullptr) {
  AppDataPlace place = AppDataRoot::current().place(name);
  m_name = place.path;
  FilePosition_Opened opened =
      FilePosition_open(place.directory, place.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, "wb");
  m_file = opened.file;
  if (!m_file) FilePosition_throwOpenFailure(opened, m_name, FilePosition_WRITING);
}

AppDataOutputStream::~AppDataOutputStream() {
  if (m_file) fclose(m_file);
}

void AppDataOutputStream::write(void const* data, int count) {
  if (count <= 0) return;
  size_t written = fwrite(data, 1, size_t(count), m_file);
  // Save files are written with one write each; flushing here turns a failure that would otherwise surface
  // only in the destructor's close (a full disk) into an error the caller sees.
  if ((written < size_t(count) && ferror(m_file)) || fflush(m_file) != 0)
    lang::throwError(IOException(lang::Format("Failed to write {1} bytes to {0}", m_name, FileMessages_count(count))));
}

lang::String AppDataOutputStream::toString() const { return m_name; }

}  // namespace io
