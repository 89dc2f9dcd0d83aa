#include <io/AppDataInputStream.h>
#include <io/AppDataPath.h>
#include <io/FileMessages.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <climits>

namespace io {

lang::String AppDataInputStream::m_rootPath;

void AppDataInputStream::setRootPath(lang::String const& path) { m_rootPath = path; }

AppDataInputStream::AppDataInputStream(lang::String const& name)
    : m_file(nullptr), m_name(AppData_resolvePath(m_rootPath, name)) {
  m_file = fopen(m_name.c_str(), "rb");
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

bool AppDataInputStream::seek(int offset, SeekMode mode) {
  switch (mode) {
    case SEEKMODE_BEGIN:
      return fseek(m_file, offset, SEEK_SET) == 0;
    case SEEKMODE_CURRENT:
      return fseek(m_file, offset, SEEK_CUR) == 0;
    case SEEKMODE_END:
      return fseek(m_file, offset, SEEK_END) == 0;
    default:
      return false;
  }
}

int AppDataInputStream::available() const {
  // Each of the four position steps is checked, so a failed position query never yields a made-up count.
  long position = ftell(m_file);
  bool ok = position >= 0 && fseek(m_file, 0, SEEK_END) == 0;
  long end = ok ? ftell(m_file) : -1;
  ok = ok && end >= 0 && fseek(m_file, position, SEEK_SET) == 0;
  if (!ok || ferror(m_file)) lang::throwError(IOException(lang::Format("Failed to seek {0}", m_name)));
  long left = end - position;
  if (left < 0) return 0;
  return left > INT_MAX ? INT_MAX : int(left);
}

lang::String AppDataInputStream::toString() const { return m_name; }

}  // namespace io
