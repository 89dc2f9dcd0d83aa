#include <io/AppDataInputStream.h>
#include <io/AppDataRoot.h>
#include <io/FilePosition.h>

namespace io {

int (*AppDataInputStream::sm_failure)(Step step, lang::String const& path) = nullptr;

AppDataInputStream::AppDataInputStream(lang::String const& name) : m_file(nullptr) {
  AppDataPlace place = AppDataRoot::current().place(name);
  m_name = place.path;
  FilePosition_Opened opened;
  opened.error = sm_failure ? sm_failure(STEP_OPEN, m_name) : 0;
  if (opened.error == 0) opened = FilePosition_openForReading(place.directory, place.name.c_str());
  m_file = opened.file;
  if (!m_file) FilePosition_throwOpenFailure(opened, m_name);
}

AppDataInputStream::~AppDataInputStream() {
  if (m_file) fclose(m_file);
}

int AppDataInputStream::read(void* data, int count) {
  if (count <= 0) return 0;
  if (int error = sm_failure ? sm_failure(STEP_READ, m_name) : 0) FilePosition_throwReadFailure(m_name, count, error);
  return FilePosition_read(m_file, data, count, m_name);
}

bool AppDataInputStream::seek(int offset, SeekMode mode) { return FilePosition_seek(m_file, offset, mode); }

int AppDataInputStream::available() const { return FilePosition_available(m_file, m_name); }

lang::String AppDataInputStream::toString() const { return m_name; }

}  // namespace io
