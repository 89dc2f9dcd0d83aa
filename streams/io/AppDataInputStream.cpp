#include <io/AppDataInputStream.h>
#include <io/AppDataPath.h>
#include <io/FileMessages.h>
#include <io/FilePosition.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace io {

lang::String AppDataInputStream::m_rootPath;

void AppDataInputStream::setRootPath(lang::String const& path) { m_rootPath = path; }

AppDataInputStream::AppDataInputStream(lang::String const& name) : m_file(nullptr) {
  AppDataPlace place = AppData_place(m_rootPath, name);
  m_name = place.path;
  FilePosition_Opened opened = FilePosition_openForReading(place.directory, place.name.c_str());
  m_file = opened.file;
  if (!m_file && opened.error == 0)
    lang::throwError(
        IOException(lang::Format("Failed to open {0}: it is not a regular file", FileMessages_shownName(m_name))));
  if (!m_file) lang::throwError(IOException(lang::Format("Failed to open {0}", FileMessages_shownName(m_name))));
}

AppDataInputStream::~AppDataInputStream() {
  if (m_file) fclose(m_file);
}

int AppDataInputStream::read(void* data, int count) {
  if (count <= 0) return 0;
  int got = int(fread(data, 1, size_t(count), m_file));
  if (got < count && ferror(m_file))
    lang::throwError(IOException(lang::Format("Failed to read {1} bytes from {0}", m_name, FileMessages_count(count))));
  return got;
}

bool AppDataInputStream::seek(int offset, SeekMode mode) { return FilePosition_seek(m_file, offset, mode); }

int AppDataInputStream::available() const { return FilePosition_available(m_file, m_name); }

lang::String AppDataInputStream::toString() const { return m_name; }

}  // namespace io
