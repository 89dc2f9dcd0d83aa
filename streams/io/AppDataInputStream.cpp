/*
 * Opens a save-directory file through AppDataRoot's place, which resolves the name and refuses one
 * that leaves the directory. Reads, seeks and lengths are then forwarded to the FilePosition
 * helpers on the held FILE, which the destructor closes.
 */
#include <io/AppDataInputStream.h>
#include <io/AppDataRoot.h>
#include <io/FilePosition.h>

namespace io {

AppDataInputStream::AppDataInputStream(lang::String const& name) : m_file(nullptr) {
  AppDataPlace place = AppDataRoot::current().place(name);
  // The full path is stored before the open so that the failure message can name it.
  m_name = place.path;
  FilePosition_Opened opened = FilePosition_openForReading(place.directory, place.name.c_str());
  m_file = opened.file;
  if (!m_file) FilePosition_throwOpenFailure(opened, m_name, FilePosition_READING);
}

AppDataInputStream::~AppDataInputStream() {
  if (m_file) fclose(m_file);
}

int AppDataInputStream::read(void* data, int count) {
  if (count <= 0) return 0;
  return FilePosition_read(m_file, data, count, m_name);
}

bool AppDataInputStream::seek(int offset, SeekMode mode) { return FilePosition_seek(m_file, offset, mode); }

int AppDataInputStream::available() const { return FilePosition_available(m_file, m_name); }

lang::String AppDataInputStream::toString() const { return m_name; }

}  // namespace io
