#include <gr/GraphicsException.h>
#include <gr/SurfaceFormat.h>
#include <lang/Array.h>
#include <lang/throwError.h>
#include <math/half.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace gr {

namespace {

struct FormatRow {
  const char* name;
  int bits;
  unsigned mask[4];  // red, green, blue, alpha
};

const FormatRow FORMATS[SurfaceFormat::SURFACE_FORMAT_COUNT] = {
    {"UNKNOWN", 0, {0, 0, 0, 0}},
    {"R8G8B8", 24, {0xFF0000, 0xFF00, 0xFF, 0}},
    {"B8G8R8", 24, {0xFF, 0xFF00, 0xFF0000, 0}},
    {"A8R8G8B8", 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
    {"X8R8G8B8", 32, {0xFF0000, 0xFF00, 0xFF, 0}},
    {"X8B8G8R8", 32, {0xFF, 0xFF00, 0xFF0000, 0}},
    {"A8B8G8R8", 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
    {"R5G6B5", 16, {0xF800, 0x7E0, 0x1F, 0}},
    {"R5G5B5", 16, {0x7C00, 0x3E0, 0x1F, 0}},
    {"R6G6B6", 32, {0x3F000, 0xFC0, 0x3F, 0}},
    {"P4", 4, {0, 0, 0, 0}},
    {"P8", 8, {0, 0, 0, 0}},
    {"L8", 8, {0xFF, 0xFF, 0xFF, 0}},
    {"A8L8", 16, {0xFF, 0xFF, 0xFF, 0xFF00}},
    {"A1R5G5B5", 16, {0x7C00, 0x3E0, 0x1F, 0x8000}},
    {"X4R4G4B4", 16, {0xF00, 0xF0, 0xF, 0}},
    {"A4R4G4B4", 16, {0xF00, 0xF0, 0xF, 0xF000}},
    {"A4B4G4R4", 16, {0xF, 0xF0, 0xF00, 0xF000}},
    {"R4G4B4A4", 16, {0xF000, 0xF00, 0xF0, 0xF}},
    {"A1B5G5R5", 16, {0x1F, 0x3E0, 0x7C00, 0x8000}},
    {"R5G5B5A1", 16, {0xF800, 0x7C0, 0x3E, 0x1}},
    {"R3G3B2", 8, {0xE0, 0x1C, 0x3, 0}},
    {"R3G2B3", 8, {0xE0, 0x18, 0x7, 0}},
    {"A8", 8, {0, 0, 0, 0xFF}},
    {"A8R3G3B2", 16, {0xE0, 0x1C, 0x3, 0xFF00}},
    {"A8R3G2B3", 16, {0xE0, 0x18, 0x7, 0xFF00}},
    {"DXT1", 0, {0, 0, 0, 0}},
    {"DXT3", 0, {0, 0, 0, 0}},
    {"DXT5", 0, {0, 0, 0, 0}},
    {"RGB_PVRTC_GL_2BPP", 2, {0, 0, 0, 0}},
    {"RGBA_PVRTC_GL_2BPP", 2, {0, 0, 0, 0}},
    {"RGB_PVRTC_GL_4BPP", 4, {0, 0, 0, 0}},
    {"RGBA_PVRTC_GL_4BPP", 4, {0, 0, 0, 0}},
    {"ETC1_RGB_4BPP", 4, {0, 0, 0, 0}},
    {"R16F", 16, {0, 0, 0, 0}},
    {"G16R16F", 32, {0, 0, 0, 0}},
    {"A16B16G16R16F", 64, {0, 0, 0, 0}},
    {"R32F", 32, {0, 0, 0, 0}},
    {"G32R32F", 64, {0, 0, 0, 0}},
    {"A32B32G32R32F", 128, {0, 0, 0, 0}},
    {"D32", 32, {0, 0, 0, 0}},
    {"D24", 24, {0, 0, 0, 0}},
    {"D16", 16, {0, 0, 0, 0}},
    {"D24S8", 32, {0, 0, 0, 0}},
};

// Floating-point formats R16F .. A32B32G32R32F: bits per component and the position of the red, green, blue
// and alpha component in the pixel (-1 when absent).
struct FloatRow {
  int componentBits;
  int position[4];
};

const FloatRow FLOAT_FORMATS[6] = {
    {16, {0, -1, -1, -1}}, {16, {0, 1, -1, -1}}, {16, {0, 1, 2, 3}},
    {32, {0, -1, -1, -1}}, {32, {0, 1, -1, -1}}, {32, {0, 1, 2, 3}},
};

bool validType(int t) { return t >= 0 && t < SurfaceFormat::SURFACE_FORMAT_COUNT; }

const FormatRow& row(SurfaceFormat::SurfaceFormatType t) { return FORMATS[validType(t) ? t : 0]; }

int bitCount(unsigned v) {
  int n = 0;
  for (; v; v &= v - 1) ++n;
  return n;
}

int lowestBit(unsigned v) {
  if (!v) return 32;
  int n = 0;
  while (!(v & 1u)) {
    v >>= 1;
    ++n;
  }
  return n;
}

// 8-bit value of a float channel: clamped to 0..1 (a NaN counts as 0), times 255, truncated.
inline uint8_t floatToByte(float f) {
  float v = f > 0.f ? (f < 1.f ? f : 1.f) : 0.f;
  return uint8_t(v * 255.f);
}

inline uint32_t readLE(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 1:
      return p[0];
    case 2:
      return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    case 3:
      return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    case 4:
      return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    default:
      return 0;
  }
}

inline void writeLE(uint8_t* p, int bytes, uint32_t v) {
  for (int i = 0; i < bytes && i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The P4 pixel i of a row: the high nibble of byte i / 2 for even i, the low nibble for odd i.
inline unsigned readNibble(const uint8_t* rowStart, int i) {
  uint8_t b = rowStart[i >> 1];
  return (i & 1) ? (b & 0xFu) : (b >> 4);
}

inline void writeNibble(uint8_t* rowStart, int i, unsigned v) {
  uint8_t& b = rowStart[i >> 1];
  if (i & 1)
    b = uint8_t((b & 0xF0u) | (v & 0xFu));
  else
    b = uint8_t((b & 0x0Fu) | (v & 0xFu) << 4);
}

// A decoded colour. Integer formats give 8-bit channels and which channels the format has bits for;
// floating-point formats give their components as they are.
struct Colour {
  bool isFloat;
  uint8_t c[4];
  bool present[4];
  float f[4];
};

// Shifts and widths of an integer format's channels, ready for packing and unpacking.
struct Layout {
  SurfaceFormat::SurfaceFormatType type;
  int bits;
  int bytes;
  unsigned mask[4];
  int shift[4];
  int width[4];
  unsigned outside;  // bits outside all four masks
  const FloatRow* floatRow;

  explicit Layout(SurfaceFormat::SurfaceFormatType t) {
    const FormatRow& r = row(t);
    type = t;
    bits = r.bits;
    bytes = r.bits / 8;
    unsigned all = 0;
    for (int ch = 0; ch < 4; ++ch) {
      mask[ch] = r.mask[ch];
      shift[ch] = lowestBit(r.mask[ch]);
      width[ch] = bitCount(r.mask[ch]);
      all |= r.mask[ch];
    }
    outside = ~all;
    floatRow = (t >= SurfaceFormat::R16F && t <= SurfaceFormat::A32B32G32R32F) ? &FLOAT_FORMATS[t - SurfaceFormat::R16F]
                                                                               : nullptr;
  }

  void decode(const uint8_t* p, Colour* out) const {
    if (floatRow) {
      out->isFloat = true;
      for (int ch = 0; ch < 4; ++ch) {
        out->c[ch] = 0;
        out->present[ch] = true;
        int pos = floatRow->position[ch];
        if (pos < 0) {
          out->f[ch] = ch == 3 ? 1.f : 0.f;
        } else if (floatRow->componentBits == 16) {
          out->f[ch] = math::halfToFloat(uint16_t(readLE(p + 2 * pos, 2)));
        } else {
          std::memcpy(&out->f[ch], p + 4 * pos, 4);
        }
      }
      return;
    }
    uint32_t v = readLE(p, bytes);
    out->isFloat = false;
    for (int ch = 0; ch < 4; ++ch) {
      out->f[ch] = 0.f;
      out->present[ch] = mask[ch] != 0;
      out->c[ch] = mask[ch] ? uint8_t(((v & mask[ch]) >> shift[ch]) << (8 - width[ch])) : 0;
    }
  }

  // The 8-bit channels of a colour: float components clamped, absent integer channels 0.
  static void toBytes(const Colour& col, uint8_t out[4]) {
    for (int ch = 0; ch < 4; ++ch) out[ch] = col.isFloat ? floatToByte(col.f[ch]) : col.c[ch];
  }

  // The integer pixel value of a colour. Channels the colour's format lacks, and bits outside the masks,
  // are ones; floating-point colours have all four channels.
  uint32_t pack(const Colour& col) const {
    uint32_t v = outside;
    for (int ch = 0; ch < 4; ++ch) {
      if (!mask[ch]) continue;
      if (col.isFloat)
        v |= (uint32_t(floatToByte(col.f[ch])) >> (8 - width[ch])) << shift[ch];
      else if (!col.present[ch])
        v |= mask[ch];
      else
        v |= (uint32_t(col.c[ch]) >> (8 - width[ch])) << shift[ch];
    }
    return v;
  }

  void storeFloat(uint8_t* p, const Colour& col) const {
    for (int ch = 0; ch < 4; ++ch) {
      int pos = floatRow->position[ch];
      if (pos < 0) continue;
      float f = col.isFloat ? col.f[ch] : float(col.c[ch]) * 0.003921569f;
      if (floatRow->componentBits == 16) {
        writeLE(p + 2 * pos, 2, math::floatToHalf(f));
      } else {
        std::memcpy(p + 4 * pos, &f, 4);
      }
    }
  }
};

// ---- block decoders; every decoded pixel is an A8R8G8B8 value ----

inline uint32_t argb(unsigned a, unsigned r, unsigned g, unsigned b) { return a << 24 | r << 16 | g << 8 | b; }

// The colour half of a DXT block. DXT1 blocks whose first endpoint is not above the second have three
// colours and transparent black; DXT3 and DXT5 colour blocks always have four colours.
void decodeDxtColours(const uint8_t* b, bool dxt1, uint32_t out[16]) {
  unsigned c0 = b[0] | unsigned(b[1]) << 8;
  unsigned c1 = b[2] | unsigned(b[3]) << 8;
  unsigned e[2][3];
  const unsigned c[2] = {c0, c1};
  for (int k = 0; k < 2; ++k) {
    e[k][0] = ((c[k] >> 11) & 31) * 255 / 31;
    e[k][1] = ((c[k] >> 5) & 63) * 255 / 63;
    e[k][2] = (c[k] & 31) * 255 / 31;
  }
  uint32_t colours[4];
  colours[0] = argb(255, e[0][0], e[0][1], e[0][2]);
  colours[1] = argb(255, e[1][0], e[1][1], e[1][2]);
  if (c0 > c1 || !dxt1) {
    unsigned m[2][3];
    for (int ch = 0; ch < 3; ++ch) {
      m[0][ch] = (2 * e[0][ch] + e[1][ch] + 1) / 3;
      m[1][ch] = (e[0][ch] + 2 * e[1][ch] + 1) / 3;
    }
    colours[2] = argb(255, m[0][0], m[0][1], m[0][2]);
    colours[3] = argb(255, m[1][0], m[1][1], m[1][2]);
  } else {
    colours[2] = argb(255, (e[0][0] + e[1][0]) / 2, (e[0][1] + e[1][1]) / 2, (e[0][2] + e[1][2]) / 2);
    colours[3] = 0;
  }
  for (int j = 0; j < 4; ++j) {
    unsigned bits = b[4 + j];
    for (int i = 0; i < 4; ++i) out[j * 4 + i] = colours[(bits >> (2 * i)) & 3];
  }
}

void decodeDxtBlock(SurfaceFormat::SurfaceFormatType type, const uint8_t* b, uint32_t out[16]) {
  if (type == SurfaceFormat::DXT1) {
    decodeDxtColours(b, true, out);
    return;
  }
  decodeDxtColours(b + 8, false, out);
  unsigned alpha[16];
  if (type == SurfaceFormat::DXT3) {
    for (int j = 0; j < 4; ++j) {
      unsigned word = b[2 * j] | unsigned(b[2 * j + 1]) << 8;
      for (int i = 0; i < 4; ++i) alpha[j * 4 + i] = ((word >> (4 * i)) & 15) * 17;
    }
  } else {
    unsigned a0 = b[0], a1 = b[1];
    unsigned table[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    if (a0 > a1) {
      for (int k = 6; k >= 1; --k) table[8 - k] = (k * a0 + (7 - k) * a1 + 3) / 7;
    } else {
      for (int k = 4; k >= 1; --k) table[6 - k] = (k * a0 + (5 - k) * a1 + 2) / 5;
      table[6] = 0;
      table[7] = 255;
    }
    uint64_t bits = 0;
    for (int k = 0; k < 6; ++k) bits |= uint64_t(b[2 + k]) << (8 * k);
    for (int p = 0; p < 16; ++p) alpha[p] = table[(bits >> (3 * p)) & 7];
  }
  for (int p = 0; p < 16; ++p) out[p] = (out[p] & 0xFFFFFFu) | alpha[p] << 24;
}

// One 8-byte ETC1 block (individual or differential mode, flip bit, the standard intensity modifiers).
void decodeEtc1Block(const uint8_t* b, uint32_t out[16]) {
  static const int MODIFIERS[8][4] = {{2, 8, -2, -8},       {5, 17, -5, -17},    {9, 29, -9, -29},
                                      {13, 42, -13, -42},   {18, 60, -18, -60},  {24, 80, -24, -80},
                                      {33, 106, -33, -106}, {47, 183, -47, -183}};
  int base[2][3];
  const bool differential = (b[3] & 2) != 0;
  const bool flip = (b[3] & 1) != 0;
  for (int ch = 0; ch < 3; ++ch) {
    if (differential) {
      int v = b[ch] >> 3;
      int d = b[ch] & 7;
      if (d >= 4) d -= 8;
      int v2 = (v + d) & 31;
      base[0][ch] = (v << 3) | (v >> 2);
      base[1][ch] = (v2 << 3) | (v2 >> 2);
    } else {
      base[0][ch] = (b[ch] >> 4) * 17;
      base[1][ch] = (b[ch] & 15) * 17;
    }
  }
  const int table[2] = {(b[3] >> 5) & 7, (b[3] >> 2) & 7};
  const uint32_t bits = uint32_t(b[4]) << 24 | uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7];
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 4; ++y) {
      int k = x * 4 + y;
      int index = int((bits >> (k + 16)) & 1) << 1 | int((bits >> k) & 1);
      int sub = flip ? (y >= 2) : (x >= 2);
      int m = MODIFIERS[table[sub]][index];
      unsigned c[3];
      for (int ch = 0; ch < 3; ++ch) {
        int v = base[sub][ch] + m;
        c[ch] = unsigned(v < 0 ? 0 : (v > 255 ? 255 : v));
      }
      out[y * 4 + x] = argb(255, c[0], c[1], c[2]);
    }
  }
}

bool isDxt(SurfaceFormat::SurfaceFormatType t) {
  return t == SurfaceFormat::DXT1 || t == SurfaceFormat::DXT3 || t == SurfaceFormat::DXT5;
}

int dxtBlockBytes(SurfaceFormat::SurfaceFormatType t) { return t == SurfaceFormat::DXT1 ? 8 : 16; }

// ---- fast paths of the pairs every loaded sprite sheet takes ----

// Exchanges red and blue of 32-bit pixels (A8R8G8B8 <-> A8B8G8R8).
void swapRedBlue32(uint8_t* d, const uint8_t* s, int count) {
  for (int i = 0; i < count; ++i) {
    uint32_t v;
    std::memcpy(&v, s + 4 * i, 4);
    v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    std::memcpy(d + 4 * i, &v, 4);
  }
}

// R8G8B8 (in memory B, G, R) to A8B8G8R8 (in memory R, G, B, A) with opaque alpha. The rows of a conversion
// never overlap (the pixel sizes differ), which lets the compiler schedule the byte moves freely.
void r8g8b8ToA8B8G8R8(uint8_t* __restrict d, const uint8_t* __restrict s, int count) {
  for (int i = 0; i < count; ++i) {
    d[4 * i] = s[3 * i + 2];
    d[4 * i + 1] = s[3 * i + 1];
    d[4 * i + 2] = s[3 * i];
    d[4 * i + 3] = 0xFF;
  }
}

// R8G8B8 <-> B8G8R8: the outer bytes change places.
void swap24(uint8_t* d, const uint8_t* s, int count) {
  for (int i = 0; i < count; ++i) {
    uint8_t b0 = s[3 * i], b1 = s[3 * i + 1], b2 = s[3 * i + 2];
    d[3 * i] = b2;
    d[3 * i + 1] = b1;
    d[3 * i + 2] = b0;
  }
}

// True when the pair has a fast path, which then has converted the row.
bool fastPath(SurfaceFormat::SurfaceFormatType dst, SurfaceFormat::SurfaceFormatType src, uint8_t* d, const uint8_t* s,
              int count) {
  using SF = SurfaceFormat;
  if ((src == SF::A8R8G8B8 && dst == SF::A8B8G8R8) || (src == SF::A8B8G8R8 && dst == SF::A8R8G8B8)) {
    swapRedBlue32(d, s, count);
    return true;
  }
  if (src == SF::R8G8B8 && dst == SF::A8B8G8R8) {
    r8g8b8ToA8B8G8R8(d, s, count);
    return true;
  }
  if ((src == SF::R8G8B8 && dst == SF::B8G8R8) || (src == SF::B8G8R8 && dst == SF::R8G8B8)) {
    swap24(d, s, count);
    return true;
  }
  return false;
}

// Palette entries (16 or 256, whatever the palette's own format), decoded when first used: a source palette
// is read only at the indices the pixels use, a destination palette is read whole for the nearest search.
class DecodedPalette {
 public:
  DecodedPalette(const SurfaceFormat& paletteFormat, const void* palette, int n, bool whole)
      : m_layout(paletteFormat.type()), m_data(static_cast<const uint8_t*>(palette)), m_count(n) {
    std::memset(m_ready, 0, sizeof(m_ready));
    if (whole)
      for (int i = 0; i < n; ++i) entry(i);
  }

  const Colour& entry(int i) const {
    if (!m_ready[i]) {
      const int step = m_layout.bits / 8;
      if (step > 0)
        m_layout.decode(m_data + i * step, &m_entries[i]);
      else
        m_entries[i] = Colour{false, {0, 0, 0, 0}, {false, false, false, false}, {0, 0, 0, 0}};
      Layout::toBytes(m_entries[i], m_bytes[i]);
      m_ready[i] = true;
    }
    return m_entries[i];
  }

  // The first entry nearest (sum of squared channel differences) to the colour; an exact match ends the
  // search.
  int nearest(const uint8_t c[4]) const {
    int best = 0;
    unsigned bestDistance = ~0u;
    for (int i = 0; i < m_count; ++i) {
      unsigned d = 0;
      for (int ch = 0; ch < 4; ++ch) {
        int diff = int(c[ch]) - int(m_bytes[i][ch]);
        d += unsigned(diff * diff);
      }
      if (d == 0) return i;
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    return best;
  }

 private:
  Layout m_layout;
  const uint8_t* m_data;
  int m_count;
  mutable bool m_ready[256];
  mutable Colour m_entries[256];
  mutable uint8_t m_bytes[256][4];
};

// Converts rows from one format into another; palettes are decoded once, when the converter is made.
class RowConverter {
 public:
  RowConverter(const SurfaceFormat& destinationFormat, const SurfaceFormat& destinationPaletteFormat,
               const void* destinationPalette, const SurfaceFormat& sourceFormat,
               const SurfaceFormat& sourcePaletteFormat, const void* sourcePalette)
      : m_dstFormat(destinationFormat),
        m_srcFormat(sourceFormat),
        m_dst(destinationFormat.type()),
        m_src(sourceFormat.type()) {
    m_skip = destinationFormat.compressed() || sourceFormat.compressed() ||
             (sourceFormat.paletted() && !sourcePalette && destinationFormat != sourceFormat);
    if (m_skip || destinationFormat == sourceFormat) return;
    prepareIntegerPair();
    if (sourceFormat.paletted())
      m_srcPalette.reset(newPalette(sourcePaletteFormat, sourcePalette, sourceFormat.paletteEntries(), false));
    if (destinationFormat.paletted() && destinationPalette)
      m_dstPalette.reset(
          newPalette(destinationPaletteFormat, destinationPalette, destinationFormat.paletteEntries(), true));
  }

  void convert(uint8_t* d, const uint8_t* s, int count) const {
    if (count <= 0) return;
    const SurfaceFormat::SurfaceFormatType dstType = m_dstFormat.type();
    const SurfaceFormat::SurfaceFormatType srcType = m_srcFormat.type();
    if (dstType == srcType) {
      const int bits = m_dst.bits;
      std::memmove(d, s, size_t((long long)count * bits / 8));
      if (dstType == SurfaceFormat::P4 && (count & 1)) writeNibble(d, count - 1, readNibble(s, count - 1));
      return;
    }
    if (m_skip) return;
    if (fastPath(dstType, srcType, d, s, count)) return;
    if (m_integerPair) {
      convertIntegers(d, s, count);
      return;
    }

    Colour colour;
    for (int i = 0; i < count; ++i) {
      if (m_srcPalette)
        colour = m_srcPalette->entry(srcType == SurfaceFormat::P8 ? s[i] : int(readNibble(s, i)));
      else
        m_src.decode(s + (long long)i * m_src.bytes, &colour);

      if (m_dst.floatRow) {
        m_dst.storeFloat(d + (long long)i * m_dst.bytes, colour);
        continue;
      }
      uint32_t value;
      if (m_dstPalette) {
        uint8_t c[4];
        Layout::toBytes(colour, c);
        value = uint32_t(m_dstPalette->nearest(c));
      } else {
        value = m_dst.pack(colour);
      }
      if (m_dst.bits == 4)
        writeNibble(d, i, value);
      else
        writeLE(d + (long long)i * m_dst.bytes, m_dst.bytes, value);
    }
  }

 private:
  SurfaceFormat m_dstFormat;
  SurfaceFormat m_srcFormat;
  Layout m_dst;
  Layout m_src;
  bool m_skip;
  std::unique_ptr<DecodedPalette> m_srcPalette;
  std::unique_ptr<DecodedPalette> m_dstPalette;
  // Between two integer formats of 8 to 32 bits without palettes each destination channel is a fixed
  // shift of a source channel, its ones, or zero.
  bool m_integerPair = false;
  struct ChannelMove {
    uint32_t sourceMask;
    int sourceShift;  // moves the source channel down to bit 0
    int leftShift;    // then left by this (negative: right)
    uint32_t destinationMask;
  } m_moves[4];
  uint32_t m_constantBits = 0;
  int m_moveCount = 0;

  void prepareIntegerPair() {
    const SurfaceFormat& sf = m_srcFormat;
    const SurfaceFormat& df = m_dstFormat;
    if (sf.paletted() || df.paletted() || sf.floatingPoint() || df.floatingPoint()) return;
    if (m_src.bytes < 1 || m_src.bytes > 4 || m_dst.bytes < 1 || m_dst.bytes > 4) return;
    m_constantBits = m_dst.outside;
    for (int ch = 0; ch < 4; ++ch) {
      if (!m_dst.mask[ch]) continue;
      if (!m_src.mask[ch]) {
        m_constantBits |= m_dst.mask[ch];
        continue;
      }
      // value = ((v & sm) >> ss) << (8 - sw) is the 8-bit channel; (value >> (8 - dw)) << ds is written.
      ChannelMove& m = m_moves[m_moveCount++];
      m.sourceMask = m_src.mask[ch];
      m.sourceShift = m_src.shift[ch];
      m.leftShift = (8 - m_src.width[ch]) - (8 - m_dst.width[ch]) + m_dst.shift[ch];
      m.destinationMask = m_dst.mask[ch];
    }
    m_integerPair = true;
  }

  void convertIntegers(uint8_t* d, const uint8_t* s, int count) const {
    const int sb = m_src.bytes, db = m_dst.bytes;
    for (int i = 0; i < count; ++i) {
      const uint32_t v = readLE(s + (long long)i * sb, sb);
      uint32_t out = m_constantBits;
      for (int k = 0; k < m_moveCount; ++k) {
        const ChannelMove& m = m_moves[k];
        const uint32_t c = (v & m.sourceMask) >> m.sourceShift;
        // The bits dropped by a narrower destination fall off the low end before the mask is applied.
        out |= (m.leftShift >= 0 ? c << m.leftShift : c >> -m.leftShift) & m.destinationMask;
      }
      writeLE(d + (long long)i * db, db, out);
    }
  }

  static DecodedPalette* newPalette(const SurfaceFormat& format, const void* data, int entries, bool whole) {
    DecodedPalette* p = new (std::nothrow) DecodedPalette(format, data, entries, whole);
    if (!p) lang::throw_OutOfMemoryException();
    return p;
  }
};

}  // namespace

SurfaceFormat::SurfaceFormat(const char* name) : m_type(UNKNOWN) {
  for (int t = 1; t < SURFACE_FORMAT_COUNT; ++t) {
    if (name && std::strcmp(name, FORMATS[t].name) == 0) {
      m_type = SurfaceFormatType(t);
      return;
    }
  }
  lang::throwError(GraphicsException(lang::Format("Unknown surface format: {0}", name ? name : "")));
}

SurfaceFormat::SurfaceFormat(int bits, unsigned redMask, unsigned greenMask, unsigned blueMask, unsigned alphaMask)
    : m_type(UNKNOWN) {
  for (int t = 0; t < SURFACE_FORMAT_COUNT; ++t) {
    const FormatRow& r = FORMATS[t];
    if (r.bits == bits && r.mask[0] == redMask && r.mask[1] == greenMask && r.mask[2] == blueMask &&
        r.mask[3] == alphaMask)
      m_type = SurfaceFormatType(t);
  }
}

int SurfaceFormat::bitsPerPixel() const { return row(m_type).bits; }

bool SurfaceFormat::hasAlpha() const {
  return row(m_type).mask[3] != 0 || m_type == DXT1 || m_type == DXT3 || m_type == DXT5 ||
         m_type == RGBA_PVRTC_GL_2BPP || m_type == RGBA_PVRTC_GL_4BPP;
}

unsigned SurfaceFormat::getChannelMask(int channel) const {
  if (channel < 0 || channel > 3) return 0;
  return row(m_type).mask[channel];
}

int SurfaceFormat::getChannelBitCount(int channel) const { return bitCount(getChannelMask(channel)); }

int SurfaceFormat::paletteEntries() const { return m_type == P8 ? 256 : (m_type == P4 ? 16 : 0); }

const char* SurfaceFormat::toString() const { return validType(m_type) ? FORMATS[m_type].name : ""; }

int SurfaceFormat::getMemoryUsage(int width, int height) const {
  long long w = width, h = height, bytes;
  switch (m_type) {
    case DXT1:
      bytes = ((w + 3) / 4) * ((h + 3) / 4) * 8;
      break;
    case DXT3:
    case DXT5:
      bytes = ((w + 3) / 4) * ((h + 3) / 4) * 16;
      break;
    case RGB_PVRTC_GL_2BPP:
    case RGBA_PVRTC_GL_2BPP:
      bytes = (w > 16 ? w : 16) * (h > 8 ? h : 8) * 2 / 8;
      break;
    case RGB_PVRTC_GL_4BPP:
    case RGBA_PVRTC_GL_4BPP:
      bytes = (w > 8 ? w : 8) * (h > 8 ? h : 8) * 4 / 8;
      break;
    case ETC1_RGB_4BPP:
      bytes = (w > 4 ? w : 4) * (h > 4 ? h : 4) * 4 / 8;
      break;
    default:
      bytes = w * h * bitsPerPixel() / 8;
      break;
  }
  return bytes > INT_MAX ? INT_MAX : int(bytes);
}

void SurfaceFormat::copyPixels(void* destination, const SurfaceFormat& destinationPaletteFormat,
                               const void* destinationPalette, const SurfaceFormat& sourceFormat, const void* source,
                               const SurfaceFormat& sourcePaletteFormat, const void* sourcePalette, int count) const {
  RowConverter converter(*this, destinationPaletteFormat, destinationPalette, sourceFormat, sourcePaletteFormat,
                         sourcePalette);
  converter.convert(static_cast<uint8_t*>(destination), static_cast<const uint8_t*>(source), count);
}

void SurfaceFormat::copyPixels(void* destination, int destinationPitch, const SurfaceFormat& destinationPaletteFormat,
                               const void* destinationPalette, const SurfaceFormat& sourceFormat, const void* source,
                               int sourcePitch, const SurfaceFormat& sourcePaletteFormat, const void* sourcePalette,
                               int width, int height) const {
  if (width <= 0 || height <= 0 || compressed()) return;
  uint8_t* d = static_cast<uint8_t*>(destination);
  const uint8_t* s = static_cast<const uint8_t*>(source);
  const SurfaceFormatType srcType = sourceFormat.type();

  if (!sourceFormat.compressed()) {
    RowConverter converter(*this, destinationPaletteFormat, destinationPalette, sourceFormat, sourcePaletteFormat,
                           sourcePalette);
    for (int y = 0; y < height; ++y)
      converter.convert(d + (long long)y * destinationPitch, s + (long long)y * sourcePitch, width);
    return;
  }
  if (!isDxt(srcType) && srcType != ETC1_RGB_4BPP) return;  // PVRTC: not decoded in software

  // Blocks are decoded a block row at a time into four rows of A8R8G8B8 pixels, which then take the row
  // conversion. Partial blocks at the right and bottom edges are decoded whole and cut.
  const int blocksPerRow = (width + 3) / 4;
  lang::Array<uint32_t> rows(blocksPerRow * 16);
  RowConverter converter(*this, destinationPaletteFormat, destinationPalette, SurfaceFormat(A8R8G8B8), SurfaceFormat(),
                         nullptr);
  uint32_t block[16];
  for (int y = 0; y < height; ++y) {
    if ((y & 3) == 0) {
      for (int bx = 0; bx < blocksPerRow; ++bx) {
        if (isDxt(srcType))
          decodeDxtBlock(srcType, s + (long long)(y / 4) * sourcePitch + (long long)bx * dxtBlockBytes(srcType), block);
        else
          decodeEtc1Block(s + ((long long)blocksPerRow * (y / 4) + bx) * 8, block);
        for (int j = 0; j < 4; ++j)
          for (int i = 0; i < 4; ++i) rows[j * blocksPerRow * 4 + bx * 4 + i] = block[j * 4 + i];
      }
    }
    converter.convert(d + (long long)y * destinationPitch,
                      reinterpret_cast<const uint8_t*>(&rows[(y & 3) * blocksPerRow * 4]), width);
  }
}

void SurfaceFormat::getPixel(int x, int y, const void* data, int pitch, const SurfaceFormat& paletteFormat,
                             const void* palette, float* out) const {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t argbValue = 0;
  if (isDxt(m_type)) {
    uint32_t block[16];
    decodeDxtBlock(m_type, p + (long long)(y / 4) * pitch + (long long)(x / 4) * dxtBlockBytes(m_type), block);
    argbValue = block[(y & 3) * 4 + (x & 3)];
  } else if (m_type == ETC1_RGB_4BPP) {
    // A block row covers four pixel rows.
    uint32_t block[16];
    decodeEtc1Block(p + (long long)(x / 4) * 8 + (long long)(y / 4) * pitch * 4, block);
    argbValue = block[(y & 3) * 4 + (x & 3)];
  } else if (compressed()) {
    argbValue = 0;
  } else {
    const uint8_t* rowStart = p + (long long)y * pitch;
    uint8_t nibble;
    const uint8_t* pixel;
    if (bitsPerPixel() == 4) {
      // The pixel's own nibble, moved to where a one-pixel row keeps it.
      nibble = uint8_t(readNibble(rowStart, x) << 4);
      pixel = &nibble;
    } else {
      pixel = rowStart + (long long)x * (bitsPerPixel() / 8);
    }
    uint8_t converted[4] = {0, 0, 0, 0};
    SurfaceFormat(A8R8G8B8).copyPixels(converted, SurfaceFormat(), nullptr, *this, pixel, paletteFormat, palette, 1);
    argbValue = readLE(converted, 4);
  }
  out[0] = float((argbValue >> 16) & 0xFF) / 255.f;
  out[1] = float((argbValue >> 8) & 0xFF) / 255.f;
  out[2] = float(argbValue & 0xFF) / 255.f;
  out[3] = float(argbValue >> 24) / 255.f;
}

}  // namespace gr
