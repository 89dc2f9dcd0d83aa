#pragma once

#include <lang/Object.h>

namespace lang {

/// A character codec: reads and writes one code point at a time on caller buffers.
class Converter : public Object {
 public:
  /// Reads one character at the start of [begin, end): sets the bytes used and the code point. On failure
  /// returns false; the bytes used then tell how far a caller may skip (0 when nothing was available).
  virtual bool decode(const void* begin, const void* end, int* used, int* codePoint) const = 0;
  /// Writes one character into [begin, end): sets the bytes written. On failure writes nothing, sets the
  /// count to 0 and returns false.
  virtual bool encode(void* begin, void* end, int* written, int codePoint) const = 0;
};

}  // namespace lang
