#include <fcntl.h>
#include <io/AppDataOutputStream.h>
#include <io/AppDataPath.h>
#include <io/FileMessages.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <unistd.h>

#include <cerrno>

namespace io {

lang::String AppDataOutputStream::m_rootPath;

void AppDataOutputStream::setRootPath(lang::String const& path) { m_rootPath = path; }

AppDataOutputStream::AppDataOutputStream(lang::String const& name) : m_file(nullptr) {
  AppDataPlace place = AppData_place(m_rootPath, name);
  m_name = place.path;
  int fd = openat(place.directory, place.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd >= 0) {
    m_file = fdopen(fd, "wb");
    if (!m_file) {
      int error = errno;
      close(fd);
      errno = error;
    }
  }
  if (!m_file) {
    int error = errno;
    lang::throwError(IOException(lang::Format("Failed to open {0} for writing, with errno {1}", m_name, error)));
  }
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
