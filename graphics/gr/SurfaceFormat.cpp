/*
 * Answers the format queries from one table row per format, giving its name, bits and channel
 * masks; out-of-range types fall back to the UNKNOWN row. Pixel conversion itself goes to
 * PixelConverter. The block decoders here turn one 4 x 4 DXT1/3/5 or ETC1 block into sixteen
 * A8R8G8B8 values. The rectangle form of copyPixels converts those values row by row, and getPixel
 * reads them directly. The table is indexed by the SurfaceFormatType value, so its order must
 * follow the enum.
 */
#include <gr/GraphicsException.h>
#include <gr/PixelConverter.h>
#include <gr/SurfaceFormat.h>
#include <lang/Array.h>
#include <lang/throwError.h>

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

// Masks describe the pixel read as a little-endian integer. Palette, compressed, float and depth
// rows have all-zero masks, so mask-based queries give 0 for them.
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

bool validType(int t) { return t >= 0 && t < SurfaceFormat::SURFACE_FORMAT_COUNT; }

// Out-of-range types read the UNKNOWN row, giving 0 bits and no masks instead of reading past the
// table.
const FormatRow& row(SurfaceFormat::SurfaceFormatType t) { return FORMATS[validType(t) ? t : 0]; }

// Clears the lowest set bit each round, so it loops once per set bit; 0xF800 gives 5.
int bitCount(unsigned v) {
  int n = 0;
  for (; v; v &= v - 1) ++n;
  return n;
}

// The P4 pixel i of a row: the high nibble of byte i / 2 for even i, the low nibble for odd i.
inline unsigned readNibble(const uint8_t* rowStart, int i) {
  uint8_t b = rowStart[i >> 1];
  return (i & 1) ? (b & 0xFu) : (b >> 4);
}

// ---- block decoders; every decoded pixel is an A8R8G8B8 value ----

inline uint32_t argb(unsigned a, unsigned r, unsigned g, unsigned b) { return a << 24 | r << 16 | g << 8 | b; }

// The colour half of a DXT block. DXT1 blocks whose first endpoint is not above the second have three
// colours and transparent black; DXT3 and DXT5 colour blocks always have four colours.
void decodeDxtColours(const uint8_t* b, bool dxt1, uint32_t out[16]) {
  // Endpoints are little-endian R5G6B5 values, each channel widened to 8 bits by scaling: red 31
  // becomes 255, green 32 becomes 32 * 255 / 63 = 129.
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
  // The raw 16-bit endpoints, not the widened colours, choose the mode, so equal DXT1 endpoints
  // give the three-colour mode.
  if (c0 > c1 || !dxt1) {
    unsigned m[2][3];
    for (int ch = 0; ch < 3; ++ch) {
      // The in-between colours lie a third and two thirds of the way, rounded: endpoints 255 and 0
      // give 170 and 85.
      m[0][ch] = (2 * e[0][ch] + e[1][ch] + 1) / 3;
      m[1][ch] = (e[0][ch] + 2 * e[1][ch] + 1) / 3;
    }
    colours[2] = argb(255, m[0][0], m[0][1], m[0][2]);
    colours[3] = argb(255, m[1][0], m[1][1], m[1][2]);
  } else {
    colours[2] = argb(255, (e[0][0] + e[1][0]) / 2, (e[0][1] + e[1][1]) / 2, (e[0][2] + e[1][2]) / 2);
    colours[3] = 0;
  }
  // Each index byte is one pixel row, its lowest two bits for the leftmost pixel.
  for (int j = 0; j < 4; ++j) {
    unsigned bits = b[4 + j];
    for (int i = 0; i < 4; ++i) out[j * 4 + i] = colours[(bits >> (2 * i)) & 3];
  }
}

// DXT3 and DXT5 put 8 bytes of alpha before the 8-byte colour block, so colours are decoded from b
// + 8 and their alpha is replaced afterwards.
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
      // Explicit 4-bit alpha, four pixels per little-endian 16-bit word; multiplying by 17 spreads
      // 0..15 over 0..255.
      for (int i = 0; i < 4; ++i) alpha[j * 4 + i] = ((word >> (4 * i)) & 15) * 17;
    }
  } else {
    unsigned a0 = b[0], a1 = b[1];
    unsigned table[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    // With a0 > a1, entries 2 to 7 are six steps between the endpoints; otherwise entries 2 to 5
    // are four steps and 6 and 7 are fixed at 0 and 255. For a0 = 255 and a1 = 0, entry 2 is (6 *
    // 255 + 3) / 7 = 219.
    if (a0 > a1) {
      for (int k = 6; k >= 1; --k) table[8 - k] = (k * a0 + (7 - k) * a1 + 3) / 7;
    } else {
      for (int k = 4; k >= 1; --k) table[6 - k] = (k * a0 + (5 - k) * a1 + 2) / 5;
      table[6] = 0;
      table[7] = 255;
    }
    // The sixteen 3-bit indices fill 48 bits stored little-endian in bytes 2 to 7, pixel 0 in the
    // lowest bits.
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
  // In byte 3, bit 1 picks differential mode and bit 0 splits the block into top and bottom halves
  // instead of left and right.
  const bool differential = (b[3] & 2) != 0;
  const bool flip = (b[3] & 1) != 0;
  for (int ch = 0; ch < 3; ++ch) {
    if (differential) {
      // A 5-bit base plus a signed 3-bit offset (4..7 mean -4..-1) gives the second half, kept to
      // five bits by & 31. Both are widened by repeating the top bits, so 31 becomes 255.
      int v = b[ch] >> 3;
      int d = b[ch] & 7;
      if (d >= 4) d -= 8;
      int v2 = (v + d) & 31;
      base[0][ch] = (v << 3) | (v >> 2);
      base[1][ch] = (v2 << 3) | (v2 >> 2);
    } else {
      // Two 4-bit colours per byte, widened by 17 so 15 becomes 255.
      base[0][ch] = (b[ch] >> 4) * 17;
      base[1][ch] = (b[ch] & 15) * 17;
    }
  }
  // Each half has its own modifier row, taken from the top three and the next three bits of byte
  // 3.
  const int table[2] = {(b[3] >> 5) & 7, (b[3] >> 2) & 7};
  // Read big-endian: the low 16 bits hold each pixel's low index bit and the high 16 bits its high
  // bit, with pixels numbered down columns (k = x * 4 + y).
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
      // Output is row-major although the index bits run down columns.
      out[y * 4 + x] = argb(255, c[0], c[1], c[2]);
    }
  }
}

bool isDxt(SurfaceFormat::SurfaceFormatType t) {
  return t == SurfaceFormat::DXT1 || t == SurfaceFormat::DXT3 || t == SurfaceFormat::DXT5;
}

int dxtBlockBytes(SurfaceFormat::SurfaceFormatType t) { return t == SurfaceFormat::DXT1 ? 8 : 16; }

}  // namespace

SurfaceFormat::SurfaceFormat(const char* name) : m_type(UNKNOWN) {
  // Starts at 1 so "UNKNOWN" is never accepted; a null name matches nothing and reaches the throw
  // with an empty name.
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
  // Scanning goes on after a match, so the last matching row wins.
  for (int t = 0; t < SURFACE_FORMAT_COUNT; ++t) {
    const FormatRow& r = FORMATS[t];
    if (r.bits == bits && r.mask[0] == redMask && r.mask[1] == greenMask && r.mask[2] == blueMask &&
        r.mask[3] == alphaMask)
      m_type = SurfaceFormatType(t);
  }
}

int SurfaceFormat::bitsPerPixel() const { return row(m_type).bits; }

bool SurfaceFormat::hasAlpha() const {
  // Compressed formats have no masks, so their alpha is listed by type.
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

// Widened to long long so the product cannot overflow before clamping. DXT1 at 10 x 6 is 3 x 2
// blocks of 8 bytes, 48 bytes; R5G6B5 at 3 x 1 is 6 bytes.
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
      // Each side is clamped to the minimum before multiplying: 4 x 4 at 2 bits counts as 16 x 8,
      // giving 32 bytes.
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
  PixelConverter(*this, destinationPaletteFormat, destinationPalette, sourceFormat, sourcePaletteFormat, sourcePalette)
      .convert(destination, source, count);
}

void SurfaceFormat::copyPixels(void* destination, int destinationPitch, const SurfaceFormat& destinationPaletteFormat,
                               const void* destinationPalette, const SurfaceFormat& sourceFormat, const void* source,
                               int sourcePitch, const SurfaceFormat& sourcePaletteFormat, const void* sourcePalette,
                               int width, int height) const {
  // Compressed destinations and empty rectangles are left untouched.
  if (width <= 0 || height <= 0 || compressed()) return;
  uint8_t* d = static_cast<uint8_t*>(destination);
  const uint8_t* s = static_cast<const uint8_t*>(source);
  const SurfaceFormatType srcType = sourceFormat.type();

  if (!sourceFormat.compressed()) {
    PixelConverter(*this, destinationPaletteFormat, destinationPalette, sourceFormat, sourcePaletteFormat,
                   sourcePalette)
        .convert(d, destinationPitch, s, sourcePitch, width, height);
    return;
  }
  if (!isDxt(srcType) && srcType != ETC1_RGB_4BPP) return;  // PVRTC: not decoded in software

  // Decoded blocks are A8R8G8B8, so this converter reads that format with no palette.
  const PixelConverter converter(*this, destinationPaletteFormat, destinationPalette, SurfaceFormat(A8R8G8B8),
                                 SurfaceFormat(), nullptr);
  // A true result from convertEtc1 ends the copy; otherwise the blocks are decoded below.
  if (srcType == ETC1_RGB_4BPP && converter.convertEtc1(d, destinationPitch, s, width, height)) return;

  // Blocks are decoded a block row at a time into four rows of A8R8G8B8 pixels, which then take the row
  // conversion. Partial blocks at the right and bottom edges are decoded whole and cut.
  const int blocksPerRow = (width + 3) / 4;
  // Four pixel rows of decoded blocks, each blocksPerRow * 4 pixels wide: a width of 10 gives 3
  // blocks and rows of 12 pixels.
  lang::Array<uint32_t> rows(blocksPerRow * 16);
  uint32_t block[16];
  for (int y = 0; y < height; ++y) {
    // A block row is decoded only on every fourth pixel row; the next three rows reuse it.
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
    // Only width pixels are converted, cutting the padding of a partial last block.
    converter.convert(d + (long long)y * destinationPitch,
                      reinterpret_cast<const uint8_t*>(&rows[(y & 3) * blocksPerRow * 4]), width);
  }
}

void SurfaceFormat::getPixel(int x, int y, const void* data, int pitch, const SurfaceFormat& paletteFormat,
                             const void* palette, float* out) const {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t argbValue = 0;
  // Block formats decode the whole block holding the pixel and pick it by x & 3 and y & 3.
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
    // The pixel goes through copyPixels into A8R8G8B8, and its four bytes are read back
    // little-endian as 0xAARRGGBB.
    uint8_t converted[4] = {0, 0, 0, 0};
    SurfaceFormat(A8R8G8B8).copyPixels(converted, SurfaceFormat(), nullptr, *this, pixel, paletteFormat, palette, 1);
    argbValue = uint32_t(converted[0]) | uint32_t(converted[1]) << 8 | uint32_t(converted[2]) << 16 |
                uint32_t(converted[3]) << 24;
  }
  // Each channel is split out and scaled to 0..1, so 0x80 gives about 0.502.
  out[0] = float((argbValue >> 16) & 0xFF) / 255.f;
  out[1] = float((argbValue >> 8) & 0xFF) / 255.f;
  out[2] = float(argbValue & 0xFF) / 255.f;
  out[3] = float(argbValue >> 24) / 255.f;
}

}  // namespace gr
