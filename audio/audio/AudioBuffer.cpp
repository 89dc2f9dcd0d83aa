/*
 * Reads a clip ahead into a ring of bytes. The constructor allocates the ring and registers the
 * buffer with the pump. fillBuffer() writes clip bytes at m_write, and get() copies bytes out at
 * m_read; m_filled counts the bytes between the two and is changed only under m_lock. getData()
 * calls get() in ring-sized pieces, then clears m_ended so the next call reads the clip again.
 */
#include <audio/AudioBuffer.h>
#include <audio/AudioBufferPump.h>
#include <audio/AudioClip.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/MutexLock.h>
#include <lang/OutOfMemoryException.h>
#include <lang/throwError.h>

#include <cstring>
#include <new>

namespace audio {

AudioBuffer::AudioBuffer(AudioBufferPump* pump, AudioClip* clip, int size, AudioClipCursor* cursor)
    : m_pump(nullptr),
      m_size(size),
      m_filled(0),
      m_ring(nullptr),
      m_read(nullptr),
      m_write(nullptr),
      m_ended(false),
      m_cursor(cursor),
      m_clip(clip) {
  if (size <= 0) lang::throwError(lang::Exception(lang::Format("Audio buffer of {0} bytes cannot hold data", size)));
  m_ring = new (std::nothrow) unsigned char[size_t(size)];
  if (!m_ring) lang::throw_OutOfMemoryException();
  m_read = m_write = m_ring;
  // Registration comes after the allocation, so a throw above leaves the pump with no pointer to
  // this buffer.
  if (pump) {
    pump->addBuffer(this);
    m_pump = pump;
  }
}

AudioBuffer::~AudioBuffer() {
  if (m_pump) m_pump->removeBuffer(this);
  delete[] m_ring;
}

void AudioBuffer::fillBuffer() {
  lang::MutexLock hold(m_lock);
  const int free = m_size - m_filled;
  if (free == 0 || m_ended) return;
  // The free space may wrap. Example: size 8, 3 filled, m_write at offset 6 gives free 5, toEnd 2,
  // first 2, then 3 more bytes at the ring's start, and m_write ends at 11 − 8 = 3.
  const int toEnd = int(m_ring + m_size - m_write);
  const int first = free < toEnd ? free : toEnd;
  int got = m_clip->getData(m_write, first, m_cursor);
  // The second read only runs when the first filled its part completely; a short first read
  // already means the clip ran out.
  if (got == first && free > first) got += m_clip->getData(m_ring, free - first, m_cursor);
  m_write += got;
  if (m_write >= m_ring + m_size) m_write -= m_size;
  m_filled += got;
  // A short read, in either part, marks the clip exhausted at this cursor, so later fills do
  // nothing.
  if (got < free) m_ended = true;
}

int AudioBuffer::get(void* destination, int count) {
  if (count > m_size) count = m_size;
  // The lock is released before fillBuffer(), which takes it itself.
  for (;;) {
    {
      lang::MutexLock hold(m_lock);
      if (m_filled >= count || m_ended) break;
    }
    fillBuffer();
  }
  lang::MutexLock hold(m_lock);
  if (count > m_filled) count = m_filled;
  // A negative count becomes 0, so both copies below move nothing.
  if (count < 0) count = 0;
  unsigned char* out = static_cast<unsigned char*>(destination);
  const int toEnd = int(m_ring + m_size - m_read);
  const int first = count < toEnd ? count : toEnd;
  memcpy(out, m_read, size_t(first));
  // When the bytes do not wrap, first equals count and this copy moves 0 bytes.
  memcpy(out + first, m_ring, size_t(count - first));
  m_read += count;
  if (m_read >= m_ring + m_size) m_read -= m_size;
  m_filled -= count;
  return count;
}

int AudioBuffer::getData(void* destination, int count) {
  unsigned char* out = static_cast<unsigned char*>(destination);
  int total = 0;
  while (total < count) {
    const int want = count - total < m_size ? count - total : m_size;
    const int got = get(out + total, want);
    total += got;
    if (got < want) break;
  }
  lang::MutexLock hold(m_lock);
  m_ended = false;
  return total;
}

}  // namespace audio
