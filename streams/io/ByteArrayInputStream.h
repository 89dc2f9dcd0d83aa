#pragma once

#include <io/InputStream.h>
#include <lang/Array.h>
#include <lang/String.h>

namespace io {

/// Input stream over its own copy of some bytes; it never points into the caller's memory.
///
/// The read position stays at or after the first byte: a seek before it is refused. A seek past the last
/// byte is allowed; reads and skips from there return 0 and available() is 0 until a seek comes back.
class ByteArrayInputStream : public InputStream {
 public:
  /// No bytes yet; they arrive through reset().
  ByteArrayInputStream();
  /// A copy of count bytes (count zero bytes when data is null).
  ByteArrayInputStream(void const* data, int count);
  /// Reads the other stream whole and takes its name. A source that cannot tell its length is read in
  /// pieces of 1024 bytes until a piece comes back short.
  explicit ByteArrayInputStream(InputStream& in);
  ~ByteArrayInputStream() override;

  /// Makes the content a copy of count bytes (zero bytes when data is null) and rewinds. The storage is kept
  /// when it is large enough, so a pointer from data() stays valid only until the next reset.
  void reset(void const* data, int count);
  /// The first byte of the content (not the read position); writable, so that a caller can fill a stream made
  /// with null data.
  char* data() { return m_data.size() > 0 ? &m_data[0] : nullptr; }

  /// Copies min(count, bytes left) bytes and moves on; 0 at or past the end.
  int read(void* data, int count) override;
  /// Passes over min(count, bytes left) bytes; 0 for a count of 0 or less or at or past the end.
  int skip(int count) override;
  /// Sets the position from the start, the current position or the end. A position before the first byte
  /// (or beyond the int range) is refused with false and nothing moves; an unknown mode moves nothing and
  /// returns true.
  bool seek(int offset, SeekMode mode) override;
  /// Bytes left after the position (0 past the end).
  int available() const override;
  /// The name of the stream this one was copied from, or "ByteArrayInputStream".
  lang::String toString() const override;

  ByteArrayInputStream(ByteArrayInputStream const&) = delete;
  ByteArrayInputStream& operator=(ByteArrayInputStream const&) = delete;

 private:
  lang::Array<char> m_data;
  lang::String m_name;
  int m_pos;
};

}  // namespace io
