/*
 * Holds its own copy of the bytes plus a read position. Reads, skips and seeks work only on m_data
 * and m_pos, and reset() replaces the content and rewinds.
 */
#include <io/ByteArrayInputStream.h>

#include <lang/OutOfMemoryException.h>
#include <lang/throwError.h>

#include <stdint.h>
#include <string.h>

namespace io {

ByteArrayInputStream::ByteArrayInputStream() : m_pos(0) {}

ByteArrayInputStream::ByteArrayInputStream(void const* data, int count) : m_pos(0) { reset(data, count); }

ByteArrayInputStream::ByteArrayInputStream(InputStream& in) : m_name(in.toString()), m_pos(0) {
  int count = in.available();
  if (count >= 0) {
    m_data.resize(count, 0);
    if (count > 0) in.read(&m_data[0], count);
    return;
  }
  const int piece = 1024;
  for (;;) {
    int before = m_data.size();
    // Growth stops before the size would pass INT32_MAX, throwing instead of overflowing the int
    // size.
    if (before > INT32_MAX - piece) lang::throw_OutOfMemoryException();
    m_data.resize(before + piece, 0);
    int got = in.read(&m_data[before], piece);
    // A short piece marks the end. For example, 2500 bytes take three reads of 1024; the third
    // returns 452, and the array is trimmed from 3072 to 2500.
    if (got != piece) {
      m_data.resize(before + (got > 0 ? got : 0), 0);
      break;
    }
  }
}

ByteArrayInputStream::~ByteArrayInputStream() {}

void ByteArrayInputStream::reset(void const* data, int count) {
  if (count < 0) count = 0;
  m_data.resize(count, 0);
  if (count > 0) {
    if (data)
      memcpy(&m_data[0], data, count);
    else
      memset(&m_data[0], 0, count);
  }
  m_pos = 0;
}

int ByteArrayInputStream::read(void* data, int count) {
  // left is negative after a seek past the end, so n is at most 0 and nothing is copied.
  int left = m_data.size() - m_pos;
  int n = count < left ? count : left;
  if (n <= 0) return 0;
  memcpy(data, &m_data[m_pos], n);
  m_pos += n;
  return n;
}

int ByteArrayInputStream::skip(int count) {
  int left = m_data.size() - m_pos;
  int n = count < left ? count : left;
  if (n <= 0) return 0;
  m_pos += n;
  return n;
}

bool ByteArrayInputStream::seek(int offset, SeekMode mode) {
  int64_t base;
  switch (mode) {
    case SEEKMODE_BEGIN:
      base = 0;
      break;
    case SEEKMODE_CURRENT:
      base = m_pos;
      break;
    case SEEKMODE_END:
      base = m_data.size();
      break;
    default:
      return true;
  }
  // The sum is taken in 64 bits so that base plus offset cannot overflow. For example, position 10
  // with offset -20 gives -10, which is refused.
  int64_t target = base + offset;
  if (target < 0 || target > INT32_MAX) return false;
  m_pos = static_cast<int>(target);
  return true;
}

int ByteArrayInputStream::available() const {
  int left = m_data.size() - m_pos;
  return left > 0 ? left : 0;
}

lang::String ByteArrayInputStream::toString() const {
  return m_name.length() > 0 ? m_name : lang::String("ByteArrayInputStream");
}

}  // namespace io
