/*
 * Opens a file directly or, when the registered pack lists its name, opens the pack file instead
 * and confines reads, skips and seeks to the listed slice. A slice is tracked by its offset and
 * size in the pack file and by the bytes still unread, which read, skip and seek keep in step. For
 * a slice, available is simply that unread count. Plain files defer to the FilePosition helpers.
 */
#include <fcntl.h>
#include <io/FileBundle.h>
#include <io/FileInputStream.h>
#include <io/FileMessages.h>
#include <io/FilePosition.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cerrno>

namespace io {

FileBundle* FileInputStream::sm_fileBundle = nullptr;

FileInputStream::FileInputStream(lang::String const& name)
    : m_file(nullptr), m_name(name), m_sliceOffset(0), m_sliceSize(0), m_remaining(-1), m_slice(false) {
  lang::String path = name;
  FileBundle const* bundle = sm_fileBundle;
  // The lookup uses the exact name given; a miss falls through to opening the name itself as a
  // path.
  if (bundle && bundle->containsFile(name)) {
    FileDescriptor const& entry = bundle->getFileDescriptor(name);
    path = entry.bundle;
    m_sliceOffset = entry.offset;
    m_sliceSize = entry.size;
    m_remaining = entry.size;
    m_slice = true;
  }
  FilePosition_Opened opened = FilePosition_openForReading(AT_FDCWD, path.c_str());
  m_file = opened.file;
  if (!m_file) FilePosition_throwOpenFailure(opened, m_name, FilePosition_READING);
  // A slice must lie inside its pack file: one that runs past the end would read short, or read on into
  // whatever the file holds after an update, without anyone noticing.
  if (m_slice) {
    // The sum is widened to long long so that offset plus size cannot overflow before it is
    // compared with the pack file's size.
    if (static_cast<long long>(m_sliceOffset) + m_sliceSize > opened.size) {
      fclose(m_file);
      m_file = nullptr;
      lang::throwError(IOException(lang::Format("Failed to open {0}: its slice runs past the end of its pack file",
                                                FileMessages_shownName(m_name))));
    }
  }
  // An offset of 0 needs no seek, since a freshly opened file already sits at its first byte.
  if (m_sliceOffset > 0 && fseek(m_file, m_sliceOffset, SEEK_SET) != 0) {
    fclose(m_file);
    m_file = nullptr;
    lang::throwError(IOException(lang::Format("Failed to seek {0}", m_name)));
  }
}

FileInputStream::~FileInputStream() {
  if (m_file) fclose(m_file);
}

int FileInputStream::read(void* data, int count) {
  // Clamping to m_remaining stops reads at the slice's end; once it reaches 0, every read returns
  // 0.
  if (m_slice && count > m_remaining) count = m_remaining;
  if (count <= 0) return 0;
  int got = FilePosition_read(m_file, data, count, m_name);
  if (m_slice) m_remaining -= got;
  return got;
}

int FileInputStream::skip(int count) {
  if (count <= 0) return 0;
  // available gives the unread slice bytes or the plain file's bytes up to its end, so a skip
  // never passes either end.
  int left = available();
  int n = left < count ? left : count;
  if (n <= 0) return 0;
  if (fseek(m_file, n, SEEK_CUR) != 0)
    lang::throwError(IOException(lang::Format("Failed to skip {1} bytes from {0}", m_name, FileMessages_count(n))));
  if (m_slice) m_remaining -= n;
  return n;
}

bool FileInputStream::seek(int offset, SeekMode mode) {
  if (!m_slice) return FilePosition_seek(m_file, offset, mode);
  // A slice: the target must stay within 0..size, so the stream never reads into its neighbours.
  long long target;
  switch (mode) {
    case SEEKMODE_BEGIN:
      target = offset;
      break;
    case SEEKMODE_CURRENT:
      // The position within the slice is size minus remaining; for example, size 100, remaining 40
      // and offset -10 give target 50.
      target = static_cast<long long>(m_sliceSize - m_remaining) + offset;
      break;
    case SEEKMODE_END:
      target = static_cast<long long>(m_sliceSize) + offset;
      break;
    default:
      return false;
  }
  // A target equal to the size is accepted: it is the slice's end, leaving 0 bytes to read.
  if (target < 0 || target > m_sliceSize) return false;
  // The slice-relative target becomes a pack file position by adding the slice's offset.
  if (fseek(m_file, long(m_sliceOffset + target), SEEK_SET) != 0) return false;
  m_remaining = m_sliceSize - int(target);
  return true;
}

int FileInputStream::available() const { return m_slice ? m_remaining : FilePosition_available(m_file, m_name); }

lang::String FileInputStream::toString() const { return m_name; }

}  // namespace io
