#pragma once

#include <lang/Converter.h>

namespace lang {

/// ASCII, UTF-8, UTF-16 and UTF-32 in either byte order. Native order is little-endian: UTF16 and UTF32 are
/// stored as UTF16LE and UTF32LE. A converter made with a value outside 1..8 converts nothing.
class UTFConverter : public Converter {
 public:
  enum EncodingType {
    ASCII = 1,
    UTF8 = 2,
    UTF16 = 3,
    UTF16BE = 4,
    UTF16LE = 5,
    UTF32 = 6,
    UTF32BE = 7,
    UTF32LE = 8,
  };

  explicit UTFConverter(EncodingType encoding);

  /// UTF-8 refuses bad continuation bytes, overlong forms and truncated sequences (1 byte used, so the
  /// caller skips the lead byte).
  bool decode(const void* begin, const void* end, int* used, int* codePoint) const override;
  bool encode(void* begin, void* end, int* written, int codePoint) const override;

  EncodingType encoding() const { return m_encoding; }

 private:
  EncodingType m_encoding;
};

}  // namespace lang
