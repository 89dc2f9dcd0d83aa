/*
 * Passes each call to the wrapped stream and keeps a byte count that follows reads, skips and
 * successful seeks.
 */
#include <io/FilterInputStream.h>

namespace io {

FilterInputStream::FilterInputStream(InputStream* in) : m_in(in), m_bytesRead(0) {}

int FilterInputStream::read(void* data, int count) {
  int got = m_in->read(data, count);
  m_bytesRead += got;
  return got;
}

int FilterInputStream::skip(int count) {
  int got = m_in->skip(count);
  m_bytesRead += got;
  return got;
}

bool FilterInputStream::seek(int offset, SeekMode mode) {
  if (!m_in->seek(offset, mode)) return false;
  // A seek from the end leaves the count unchanged, since the position is not known here; seeking
  // from the start to 10 sets it to 10.
  if (mode == SEEKMODE_BEGIN)
    m_bytesRead = offset;
  else if (mode == SEEKMODE_CURRENT)
    m_bytesRead += offset;
  return true;
}

int FilterInputStream::available() const { return m_in->available(); }

lang::String FilterInputStream::toString() const { return m_in->toString(); }

}  // namespace io
