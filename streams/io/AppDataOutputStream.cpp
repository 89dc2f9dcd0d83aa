#include <fcntl.h>
#include <io/AppDataOutputStream.h>
#include <io/AppDataRoot.h>
#include <io/FileMessages.h>
#include <io/FilePosition.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace io {

AppDataOutputStream::AppDataOutputStream(lang::String const& name) : m_file(nullptr) {
  AppDataPlace place = AppDataRoot::current().place(name);
  m_name = place.path;
  // Without O_NONBLOCK the open of a named pipe would wait for a reader; no file that is not regular is
  // written.
  int fd = openat(place.directory, place.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  int error = fd < 0 ? errno : 0;
  struct stat info;
  if (error == 0 && fstat(fd, &info) != 0) error = errno;
  if (FilePosition_isIrregular(error) || (error == 0 && !S_ISREG(info.st_mode))) {
    if (fd >= 0) close(fd);
    lang::throwError(IOException(lang::Format("Failed to open {0} for writing: it is not a regular file", m_name)));
  }
  // Writes of a regular file never wait anyway; the flag goes so that the file writes as any other.
  if (error == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = errno;
  if (error == 0) {
    m_file = fdopen(fd, "wb");
    if (!m_file) error = errno;
  }
  if (!m_file) {
    if (fd >= 0) close(fd);
    lang::throwError(IOException(lang::Format("Failed to open {0} for writing, with errno {1}", m_name, error), error));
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
