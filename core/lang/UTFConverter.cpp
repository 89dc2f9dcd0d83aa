/*
 * Converts single code points to and from bytes in ASCII, UTF-8, UTF-16 and UTF-32 of either byte
 * order. The constructor folds the order-less UTF16 and UTF32 into their little-endian forms, so
 * decode and encode only switch on explicit orders. decode reads one character from [begin, end)
 * and reports through used how many bytes to step over, on failure too. encode writes one
 * character into [begin, end) and reports the bytes written. Small helpers build and split 16- and
 * 32-bit units by byte order, and a separate UTF-8 decoder checks continuation bytes and shortest
 * forms.
 */
#include <lang/UTFConverter.h>

#include <cstdint>

namespace lang {

UTFConverter::UTFConverter(EncodingType encoding) : m_encoding(encoding) {
  if (m_encoding == UTF16) m_encoding = UTF16LE;
  if (m_encoding == UTF32) m_encoding = UTF32LE;
}

namespace {

// Bytes 12 34 read as 0x1234 big-endian and as 0x3412 little-endian.
unsigned read16(const uint8_t* p, bool bigEndian) {
  return bigEndian ? (unsigned(p[0]) << 8) | p[1] : (unsigned(p[1]) << 8) | p[0];
}

unsigned read32(const uint8_t* p, bool bigEndian) {
  return bigEndian ? (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | p[3]
                   : (unsigned(p[3]) << 24) | (unsigned(p[2]) << 16) | (unsigned(p[1]) << 8) | p[0];
}

void write16(uint8_t* p, unsigned v, bool bigEndian) {
  if (bigEndian) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
  } else {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
  }
}

void write32(uint8_t* p, unsigned v, bool bigEndian) {
  // Byte i of the value, counted from the least significant, goes to index i in little-endian
  // order and to index 3 - i in big-endian order.
  for (int i = 0; i < 4; ++i) p[bigEndian ? 3 - i : i] = uint8_t(v >> (8 * i));
}

// used is 0 only on empty input; every other failure reports 1, so the caller steps past the lead
// byte and tries again.
bool decodeUTF8(const uint8_t* p, long available, int* used, int* codePoint) {
  if (available < 1) {
    *used = 0;
    return false;
  }
  unsigned lead = p[0];
  if (lead < 0x80) {
    *used = 1;
    *codePoint = int(lead);
    return true;
  }
  int extra;
  unsigned cp;
  unsigned minimum;
  // The lead byte fixes the count of continuation bytes: E2 82 AC has lead 1110xxxx, so two
  // follow, and cp = ((0x2 << 6 | 0x02) << 6) | 0x2C = 0x20AC.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
    minimum = 0x10000;
  } else {
    *used = 1;  // a continuation byte or 0xF8..0xFF as a lead: skip it
    return false;
  }
  *used = 1;
  if (available < extra + 1) return false;
  for (int i = 1; i <= extra; ++i) {
    if ((p[i] & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // C0 80 decodes to 0, which is below 0x80, so it is refused.
  if (cp < minimum) return false;  // overlong form
  *used = extra + 1;
  *codePoint = int(cp);
  return true;
}

}  // namespace

bool UTFConverter::decode(const void* begin, const void* end, int* used, int* codePoint) const {
  const uint8_t* p = static_cast<const uint8_t*>(begin);
  long available = static_cast<const uint8_t*>(end) - p;
  switch (m_encoding) {
    // Any byte passes through as its own code point, including 0x80 and above.
    case ASCII:
      if (available < 1) {
        *used = 0;
        return false;
      }
      *used = 1;
      *codePoint = p[0];
      return true;
    case UTF8:
      return decodeUTF8(p, available, used, codePoint);
    case UTF16BE:
    case UTF16LE: {
      bool be = m_encoding == UTF16BE;
      if (available < 2) {
        *used = 0;
        return false;
      }
      unsigned unit = read16(p, be);
      // Units D800..DBFF open a pair; when only two bytes remain, used is 2, so the caller skips
      // the lone unit.
      if ((unit & 0xFC00) == 0xD800) {
        if (available < 4) {
          *used = 2;
          return false;
        }
        // The constant is (0xD800 << 10) + 0xDC00 - 0x10000 folded together: D83D DE00 gives
        // 0x360F400 + 0xDE00 - 0x35FDC00 = 0x1F600.
        unsigned second = read16(p + 2, be);
        *codePoint = int((unit << 10) + second - 0x35FDC00);
        *used = 4;
        return true;
      }
      *codePoint = int(unit);
      *used = 2;
      return true;
    }
    case UTF32BE:
    case UTF32LE:
      if (available < 4) {
        *used = 0;
        return false;
      }
      *codePoint = int(read32(p, m_encoding == UTF32BE));
      *used = 4;
      return true;
    // Encodings outside the enumeration decode nothing.
    default:
      return false;
  }
}

bool UTFConverter::encode(void* begin, void* end, int* written, int codePoint) const {
  uint8_t* p = static_cast<uint8_t*>(begin);
  long room = static_cast<uint8_t*>(end) - p;
  unsigned cp = unsigned(codePoint);
  int n = 0;
  switch (m_encoding) {
    case ASCII:
      if (cp < 0x80 && room >= 1) {
        p[0] = uint8_t(cp);
        n = 1;
      }
      break;
    // Each branch writes only when the whole sequence fits; otherwise n stays 0 and nothing is
    // written. For example, 0x20AC needs the three bytes E2 82 AC.
    case UTF8:
      if (cp < 0x80) {
        if (room >= 1) {
          p[0] = uint8_t(cp);
          n = 1;
        }
      } else if (cp < 0x800) {
        if (room >= 2) {
          p[0] = uint8_t(0xC0 + (cp >> 6));
          p[1] = uint8_t(0x80 + (cp & 0x3F));
          n = 2;
        }
      } else if (cp < 0x10000) {
        if (room >= 3) {
          p[0] = uint8_t(0xE0 + (cp >> 12));
          p[1] = uint8_t(0x80 + ((cp >> 6) & 0x3F));
          p[2] = uint8_t(0x80 + (cp & 0x3F));
          n = 3;
        }
      } else if (cp < 0x200000) {
        if (room >= 4) {
          p[0] = uint8_t(0xF0 + (cp >> 18));
          p[1] = uint8_t(0x80 + ((cp >> 12) & 0x3F));
          p[2] = uint8_t(0x80 + ((cp >> 6) & 0x3F));
          p[3] = uint8_t(0x80 + (cp & 0x3F));
          n = 4;
        }
      }
      break;
    case UTF16BE:
    case UTF16LE: {
      bool be = m_encoding == UTF16BE;
      if (cp < 0x10000) {
        if (room >= 2) {
          write16(p, cp, be);
          n = 2;
        }
      } else if (room >= 4) {
        write16(p, 0xD800 + ((cp - 0x10000) >> 10), be);
        write16(p + 2, 0xDC00 + (cp & 0x3FF), be);
        n = 4;
      }
      break;
    }
    case UTF32BE:
    case UTF32LE:
      if (room >= 4) {
        write32(p, cp, m_encoding == UTF32BE);
        n = 4;
      }
      break;
    default:
      break;
  }
  *written = n;
  // written is set on every path; success means at least one byte was written.
  return n > 0;
}

}  // namespace lang
