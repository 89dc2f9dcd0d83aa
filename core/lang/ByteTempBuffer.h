#pragma once

namespace lang {

/// Scoped scratch buffer from the process-wide scratch heap (lang::lang_Globals, 64 KB), for short-lived bytes
/// such as a text converted for measuring or one image row.
///
/// The request is rounded up to a multiple of 16, so every buffer is aligned for any element type. Buffers
/// should end in reverse order of creation; one that ends early is reclaimed once everything above it ended.
/// A request the scratch heap cannot hold (too large for its free bytes, or all its records in use) is served
/// by the general allocator instead, so callers get their bytes whatever the size. Main thread only.
class ByteTempBuffer {
 public:
  /// Holds nothing; leaves the scratch heap untouched.
  ByteTempBuffer();
  /// Takes n bytes rounded up to a multiple of 16 (a negative n counts as 0); throws
  /// lang::OutOfMemoryException when no memory can be had.
  explicit ByteTempBuffer(int n);
  /// Gives the bytes back.
  ~ByteTempBuffer();

  /// First byte of the buffer (null for an empty default buffer).
  char* data() const { return m_pointer; }
  /// Usable size in bytes: the request rounded up to a multiple of 16.
  int size() const { return m_size; }
  /// True when the bytes come from the scratch heap, false when from the general allocator or empty.
  bool isScratch() const { return m_slot >= 0 && m_pointer; }

  ByteTempBuffer(ByteTempBuffer const&) = delete;
  ByteTempBuffer& operator=(ByteTempBuffer const&) = delete;

 private:
  char* m_pointer;
  int m_size;
  int m_slot;  // record in the scratch heap; -1 for bytes from the general allocator
  unsigned int m_heapSerial;
};

}  // namespace lang
