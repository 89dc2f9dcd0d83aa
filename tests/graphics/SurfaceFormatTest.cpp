// Surface formats: the table of bits and masks, names, memory use, and the software pixel conversion
// between formats, with and without palettes.
#include <gr/GraphicsException.h>
#include <gr/SurfaceFormat.h>
#include <gtest/gtest.h>
#include <math/half.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using gr::SurfaceFormat;
using SF = gr::SurfaceFormat;

namespace {

// Pixel values as little-endian bytes.
std::vector<uint8_t> le(uint64_t v, int bytes) {
  std::vector<uint8_t> out(bytes);
  for (int i = 0; i < bytes; ++i) out[i] = uint8_t(v >> (8 * i));
  return out;
}

uint64_t fromLe(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

// Converts one pixel value of src into dst and returns the destination value.
uint64_t convert1(SF dst, SF src, uint64_t value, const void* srcPalette = nullptr, SF srcPaletteFormat = SF(),
                  const void* dstPalette = nullptr, SF dstPaletteFormat = SF()) {
  std::vector<uint8_t> in = le(value, src.bitsPerPixel() > 8 ? src.bitsPerPixel() / 8 : 1);
  uint8_t out[16] = {};
  dst.copyPixels(out, dstPaletteFormat, dstPalette, src, in.data(), srcPaletteFormat, srcPalette, 1);
  return fromLe(out, dst.bitsPerPixel() > 8 ? dst.bitsPerPixel() / 8 : 1);
}

std::vector<uint8_t> floats(std::initializer_list<float> values) {
  std::vector<uint8_t> out(values.size() * 4);
  std::memcpy(out.data(), values.begin(), out.size());
  return out;
}

std::vector<uint8_t> halves(std::initializer_list<float> values) {
  std::vector<uint8_t> out;
  for (float f : values) {
    uint16_t h = math::floatToHalf(f);
    out.push_back(uint8_t(h));
    out.push_back(uint8_t(h >> 8));
  }
  return out;
}

TEST(SurfaceFormat, TableOfBitsMasksAndNames) {
  struct {
    SF::SurfaceFormatType type;
    const char* name;
    int bits;
    unsigned r, g, b, a;
    bool alpha;
    int paletteEntries;
  } rows[] = {
      {SF::UNKNOWN, "UNKNOWN", 0, 0, 0, 0, 0, false, 0},
      {SF::R8G8B8, "R8G8B8", 24, 0xFF0000, 0xFF00, 0xFF, 0, false, 0},
      {SF::B8G8R8, "B8G8R8", 24, 0xFF, 0xFF00, 0xFF0000, 0, false, 0},
      {SF::A8R8G8B8, "A8R8G8B8", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, true, 0},
      {SF::X8R8G8B8, "X8R8G8B8", 32, 0xFF0000, 0xFF00, 0xFF, 0, false, 0},
      {SF::X8B8G8R8, "X8B8G8R8", 32, 0xFF, 0xFF00, 0xFF0000, 0, false, 0},
      {SF::A8B8G8R8, "A8B8G8R8", 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, true, 0},
      {SF::R5G6B5, "R5G6B5", 16, 0xF800, 0x7E0, 0x1F, 0, false, 0},
      {SF::R5G5B5, "R5G5B5", 16, 0x7C00, 0x3E0, 0x1F, 0, false, 0},
      {SF::R6G6B6, "R6G6B6", 32, 0x3F000, 0xFC0, 0x3F, 0, false, 0},
      {SF::P4, "P4", 4, 0, 0, 0, 0, false, 16},
      {SF::P8, "P8", 8, 0, 0, 0, 0, false, 256},
      {SF::L8, "L8", 8, 0xFF, 0xFF, 0xFF, 0, false, 0},
      {SF::A8L8, "A8L8", 16, 0xFF, 0xFF, 0xFF, 0xFF00, true, 0},
      {SF::A1R5G5B5, "A1R5G5B5", 16, 0x7C00, 0x3E0, 0x1F, 0x8000, true, 0},
      {SF::X4R4G4B4, "X4R4G4B4", 16, 0xF00, 0xF0, 0xF, 0, false, 0},
      {SF::A4R4G4B4, "A4R4G4B4", 16, 0xF00, 0xF0, 0xF, 0xF000, true, 0},
      {SF::A4B4G4R4, "A4B4G4R4", 16, 0xF, 0xF0, 0xF00, 0xF000, true, 0},
      {SF::R4G4B4A4, "R4G4B4A4", 16, 0xF000, 0xF00, 0xF0, 0xF, true, 0},
      {SF::A1B5G5R5, "A1B5G5R5", 16, 0x1F, 0x3E0, 0x7C00, 0x8000, true, 0},
      {SF::R5G5B5A1, "R5G5B5A1", 16, 0xF800, 0x7C0, 0x3E, 0x1, true, 0},
      {SF::R3G3B2, "R3G3B2", 8, 0xE0, 0x1C, 0x3, 0, false, 0},
      {SF::R3G2B3, "R3G2B3", 8, 0xE0, 0x18, 0x7, 0, false, 0},
      {SF::A8, "A8", 8, 0, 0, 0, 0xFF, true, 0},
      {SF::A8R3G3B2, "A8R3G3B2", 16, 0xE0, 0x1C, 0x3, 0xFF00, true, 0},
      {SF::A8R3G2B3, "A8R3G2B3", 16, 0xE0, 0x18, 0x7, 0xFF00, true, 0},
      {SF::DXT1, "DXT1", 0, 0, 0, 0, 0, true, 0},
      {SF::DXT3, "DXT3", 0, 0, 0, 0, 0, true, 0},
      {SF::DXT5, "DXT5", 0, 0, 0, 0, 0, true, 0},
      {SF::RGB_PVRTC_GL_2BPP, "RGB_PVRTC_GL_2BPP", 2, 0, 0, 0, 0, false, 0},
      {SF::RGBA_PVRTC_GL_2BPP, "RGBA_PVRTC_GL_2BPP", 2, 0, 0, 0, 0, true, 0},
      {SF::RGB_PVRTC_GL_4BPP, "RGB_PVRTC_GL_4BPP", 4, 0, 0, 0, 0, false, 0},
      {SF::RGBA_PVRTC_GL_4BPP, "RGBA_PVRTC_GL_4BPP", 4, 0, 0, 0, 0, true, 0},
      {SF::ETC1_RGB_4BPP, "ETC1_RGB_4BPP", 4, 0, 0, 0, 0, false, 0},
      {SF::R16F, "R16F", 16, 0, 0, 0, 0, false, 0},
      {SF::G16R16F, "G16R16F", 32, 0, 0, 0, 0, false, 0},
      {SF::A16B16G16R16F, "A16B16G16R16F", 64, 0, 0, 0, 0, false, 0},
      {SF::R32F, "R32F", 32, 0, 0, 0, 0, false, 0},
      {SF::G32R32F, "G32R32F", 64, 0, 0, 0, 0, false, 0},
      {SF::A32B32G32R32F, "A32B32G32R32F", 128, 0, 0, 0, 0, false, 0},
      {SF::D32, "D32", 32, 0, 0, 0, 0, false, 0},
      {SF::D24, "D24", 24, 0, 0, 0, 0, false, 0},
      {SF::D16, "D16", 16, 0, 0, 0, 0, false, 0},
      {SF::D24S8, "D24S8", 32, 0, 0, 0, 0, false, 0},
  };
  ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), size_t(SF::SURFACE_FORMAT_COUNT));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    SF f(r.type);
    EXPECT_STREQ(f.toString(), r.name);
    EXPECT_EQ(f.bitsPerPixel(), r.bits);
    const unsigned masks[4] = {r.r, r.g, r.b, r.a};
    for (int ch = 0; ch < 4; ++ch) {
      EXPECT_EQ(f.getChannelMask(ch), masks[ch]) << "channel " << ch;
      EXPECT_EQ(f.getChannelBitCount(ch), __builtin_popcount(masks[ch])) << "channel " << ch;
    }
    EXPECT_EQ(f.getChannelMask(4), 0u);
    EXPECT_EQ(f.hasAlpha(), r.alpha);
    EXPECT_EQ(f.paletteEntries(), r.paletteEntries);
    if (r.type != SF::UNKNOWN) {
      EXPECT_EQ(SF(r.name).type(), r.type);
    }
  }
}

TEST(SurfaceFormat, ByDescriptionTakesTheLastMatchingRow) {
  EXPECT_EQ(SF(32, 0xFF0000, 0xFF00, 0xFF, 0).type(), SF::X8R8G8B8);
  EXPECT_EQ(SF(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000).type(), SF::A8R8G8B8);
  EXPECT_EQ(SF(16, 0xF800, 0x7E0, 0x1F, 0).type(), SF::R5G6B5);
  EXPECT_EQ(SF(32, 0, 0, 0, 0).type(), SF::D24S8);
  EXPECT_EQ(SF(4, 0, 0, 0, 0).type(), SF::ETC1_RGB_4BPP);
  EXPECT_EQ(SF(16, 1, 2, 3, 4).type(), SF::UNKNOWN);
}

TEST(SurfaceFormat, UnknownNamesThrow) {
  for (const char* name : {"UNKNOWN", "a8r8g8b8", "RGBA", ""}) {
    try {
      SF f(name);
      ADD_FAILURE() << name << " gave " << f.toString();
    } catch (const gr::GraphicsException& e) {
      EXPECT_EQ(std::string(e.getMessage().format().c_str()), std::string("Unknown surface format: ") + name);
    }
  }
}

TEST(SurfaceFormat, MemoryUsage) {
  struct {
    SF::SurfaceFormatType type;
    int w, h, bytes;
  } cases[] = {
      {SF::DXT1, 5, 5, 32},  // four blocks of 8 bytes
      {SF::DXT1, 4, 4, 8},
      {SF::DXT3, 8, 4, 32},
      {SF::DXT5, 1, 1, 16},
      {SF::RGB_PVRTC_GL_2BPP, 4, 4, 32},  // the 16 x 8 minimum
      {SF::RGBA_PVRTC_GL_2BPP, 32, 32, 256},
      {SF::RGB_PVRTC_GL_4BPP, 4, 4, 32},  // the 8 x 8 minimum
      {SF::RGBA_PVRTC_GL_4BPP, 16, 16, 128},
      {SF::ETC1_RGB_4BPP, 1, 1, 8},
      {SF::ETC1_RGB_4BPP, 8, 8, 32},
      {SF::A8R8G8B8, 3, 3, 36},
      {SF::R8G8B8, 3, 3, 27},
      {SF::P4, 3, 3, 4},  // 36 bits, truncated
      {SF::A32B32G32R32F, 2, 1, 32},
      {SF::UNKNOWN, 100, 100, 0},
      {SF::A32B32G32R32F, 4096, 4096, 268435456},  // the bit count alone passes the int range
      {SF::A32B32G32R32F, 65536, 65536, std::numeric_limits<int>::max()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SF(c.type).getMemoryUsage(c.w, c.h), c.bytes) << SF(c.type).toString() << " " << c.w << "x" << c.h;
  }
}

// Conversions of single pixels; the expected values follow from the channel masks: a channel of width w
// reads as v << (8 - w) and is written as c >> (8 - w); missing channels are written as ones.
TEST(SurfaceFormat, ConvertsSinglePixelsBetweenIntegerFormats) {
  struct {
    SF::SurfaceFormatType src;
    uint64_t in;
    SF::SurfaceFormatType dst;
    uint64_t out;
  } cases[] = {
      {SF::R5G6B5, 0xFFFF, SF::A8R8G8B8, 0xFFF8FCF8},
      {SF::A8R8G8B8, 0x80FF8040, SF::R5G6B5, 0xFC08},
      {SF::L8, 0x7F, SF::A8R8G8B8, 0xFF7F7F7F},
      {SF::A8, 0x40, SF::A8R8G8B8, 0x40FFFFFF},
      {SF::A8L8, 0xC07F, SF::A8R8G8B8, 0xC07F7F7F},
      {SF::A8R8G8B8, 0x12345678, SF::X8R8G8B8, 0xFF345678},
      {SF::A8R8G8B8, 0x80FF8040, SF::A4R4G4B4, 0x8F84},
      {SF::A4R4G4B4, 0x8F84, SF::A8R8G8B8, 0x80F08040},
      {SF::A8R8G8B8, 0x80FF8040, SF::A4B4G4R4, 0x848F},
      {SF::A8R8G8B8, 0x80FF8040, SF::R4G4B4A4, 0xF848},
      {SF::A8R8G8B8, 0x80FF8040, SF::A1R5G5B5, 0xFE08},
      {SF::A8R8G8B8, 0x7FFF8040, SF::R5G5B5A1, 0xFC10},
      {SF::A8R8G8B8, 0x80FF8040, SF::A1B5G5R5, 0xA21F},
      {SF::R5G5B5, 0x7FFF, SF::A1R5G5B5, 0xFFFF},
      {SF::R3G3B2, 0xFF, SF::A8R8G8B8, 0xFFE0E0C0},
      {SF::A8R8G8B8, 0x80FF8040, SF::A8R3G2B3, 0x80F2},
      {SF::R6G6B6, 0x3FFFF, SF::A8R8G8B8, 0xFFFCFCFC},
      {SF::A8R8G8B8, 0xFF000000, SF::R6G6B6, 0xFFFC0000},  // the bits above the masks are ones
      {SF::X8B8G8R8, 0x00563412, SF::A8R8G8B8, 0xFF123456},
      {SF::A8R8G8B8, 0xFF123456, SF::R8G8B8, 0x123456},
      {SF::A8R8G8B8, 0xFF123456, SF::B8G8R8, 0x563412},
      // The pairs with fast paths.
      {SF::A8R8G8B8, 0x80123456, SF::A8B8G8R8, 0x80563412},
      {SF::A8B8G8R8, 0x80563412, SF::A8R8G8B8, 0x80123456},
      {SF::R8G8B8, 0x123456, SF::A8B8G8R8, 0xFF563412},
      {SF::R8G8B8, 0x123456, SF::B8G8R8, 0x563412},
      {SF::B8G8R8, 0x563412, SF::R8G8B8, 0x123456},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(convert1(c.dst, c.src, c.in), c.out)
        << SF(c.src).toString() << " 0x" << std::hex << c.in << " to " << SF(c.dst).toString();
  }
}

TEST(SurfaceFormat, ConvertsFloatingPointPixels) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct {
    SF::SurfaceFormatType src;
    std::vector<uint8_t> in;
    uint32_t argb;
  } toArgb[] = {
      // Components clamp to 0..1 before scaling; 0.5 x 255 truncates to 127.
      {SF::A16B16G16R16F, halves({1.0f, 0.5f, 2.0f, -1.0f}), 0x00FF7FFF},
      {SF::A32B32G32R32F, floats({0.25f, 0.75f, 1.0f, 0.5f}), 0x7F3FBFFF},
      // Missing components: red, green and blue 0, alpha 1.
      {SF::R32F, floats({0.5f}), 0xFF7F0000},
      {SF::R16F, halves({1.0f}), 0xFFFF0000},
      {SF::G16R16F, halves({0.25f, 1.0f}), 0xFF3FFF00},
      {SF::G32R32F, floats({0.0f, 0.5f}), 0xFF007F00},
      // Not-a-number and infinities clamp like any other value instead of overflowing the conversion.
      {SF::A32B32G32R32F, floats({nan, inf, -inf, nan}), 0x0000FF00},
      {SF::A16B16G16R16F, halves({inf, nan, -inf, inf}), 0xFFFF0000},
      {SF::A32B32G32R32F, floats({1e30f, -1e30f, 3e9f, 5e9f}), 0xFFFF00FF},
  };
  for (const auto& c : toArgb) {
    uint8_t out[4] = {};
    SF(SF::A8R8G8B8).copyPixels(out, SF(), nullptr, SF(c.src), c.in.data(), SF(), nullptr, 1);
    EXPECT_EQ(fromLe(out, 4), c.argb) << SF(c.src).toString();
  }

  // Integer to floating point: each channel divided by 255; missing components are not written.
  float rgba[4] = {-7, -7, -7, -7};
  const uint8_t argb[4] = {0x33, 0x00, 0xFF, 0x80};  // 0x80FF0033
  SF(SF::A32B32G32R32F).copyPixels(rgba, SF(), nullptr, SF(SF::A8R8G8B8), argb, SF(), nullptr, 1);
  EXPECT_FLOAT_EQ(rgba[0], 1.0f);
  EXPECT_FLOAT_EQ(rgba[1], 0.0f);
  EXPECT_FLOAT_EQ(rgba[2], 0.2f);
  EXPECT_NEAR(rgba[3], 128.0f / 255.0f, 1e-6);

  uint16_t half[2] = {0x1234, 0x1234};
  SF(SF::R16F).copyPixels(half, SF(), nullptr, SF(SF::A8R8G8B8), argb, SF(), nullptr, 1);
  EXPECT_EQ(math::halfToFloat(half[0]), 1.0f);
  EXPECT_EQ(half[1], 0x1234);  // one pixel of R16F is two bytes

  // Floating point to floating point copies components.
  float g32r32[2] = {};
  std::vector<uint8_t> src = halves({0.125f, -3.0f, 9.0f, 1.0f});
  SF(SF::G32R32F).copyPixels(g32r32, SF(), nullptr, SF(SF::A16B16G16R16F), src.data(), SF(), nullptr, 1);
  EXPECT_EQ(g32r32[0], 0.125f);
  EXPECT_EQ(g32r32[1], -3.0f);
}

// Long rows (the conversions run in vector loops with a tail) of every floating-point format into the two
// 32-bit formats of 8-bit channels, with every kind of half and float value: each component clamped to 0..1
// (NaN as 0), times 255, truncated; absent colours 0, absent alpha opaque.
TEST(SurfaceFormat, FloatRowsClampEveryKindOfValue) {
  std::vector<uint16_t> halfBits = {0x0000, 0x8000, 0x0001, 0x03FF, 0x0400, 0x1C04, 0x1C05, 0x3800, 0x3BFF,
                                    0x3C00, 0x3C01, 0x7BFF, 0x7C00, 0xFC00, 0x7C01, 0x7E00, 0xFE00, 0xBC00,
                                    0x2000, 0x3555, 0x3AAA, 0x0200, 0x8400, 0x5640};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> floatValues = {0.f,  -0.f, 1e-40f,     1.f / 255, 0.0039f, 0.5f,  0.99999f, 1.f, 1.00001f,
                                    2.f,  inf,  -inf,       nan,       -nan,    -1.f,  0.25f,    0.75f, 1e30f,
                                    -1e30f, 0.333f, 0.666f, 0.1f,     0.9f,    0.004f};
  const int pixels = 67;
  for (int t = SF::R16F; t <= SF::A32B32G32R32F; ++t) {
    const SF format{SF::SurfaceFormatType(t)};
    const bool half = t <= SF::A16B16G16R16F;
    const int components = format.bitsPerPixel() / (half ? 16 : 32);
    std::vector<uint8_t> row(size_t(pixels) * format.bitsPerPixel() / 8);
    std::vector<float> value(size_t(pixels) * components);
    for (size_t k = 0; k < value.size(); ++k) {
      if (half) {
        const uint16_t h = halfBits[(k * 7) % halfBits.size()];
        std::memcpy(&row[2 * k], &h, 2);
        value[k] = math::halfToFloat(h);
      } else {
        value[k] = floatValues[(k * 7) % floatValues.size()];
        std::memcpy(&row[4 * k], &value[k], 4);
      }
    }
    for (SF::SurfaceFormatType to : {SF::A8R8G8B8, SF::A8B8G8R8}) {
      SCOPED_TRACE(std::string(format.toString()) + " to " + SF(to).toString());
      std::vector<uint8_t> out(pixels * 4);
      SF(to).copyPixels(out.data(), SF(), nullptr, format, row.data(), SF(), nullptr, pixels);
      for (int i = 0; i < pixels; ++i) {
        uint32_t channel[4] = {0, 0, 0, 255};  // red, green, blue, alpha
        for (int c = 0; c < components; ++c) {
          const float f = value[size_t(i * components + c)];
          channel[c] = uint32_t((f > 0.f ? (f < 1.f ? f : 1.f) : 0.f) * 255.f);
        }
        const uint32_t expected = to == SF::A8R8G8B8
                                      ? channel[3] << 24 | channel[0] << 16 | channel[1] << 8 | channel[2]
                                      : channel[3] << 24 | channel[2] << 16 | channel[1] << 8 | channel[0];
        EXPECT_EQ(fromLe(&out[size_t(4 * i)], 4), expected) << "pixel " << i;
      }
    }
  }
}

// The channel rule written out: a source channel of width w reads as v << (8 - w), is written into a channel
// of width w' as c >> (8 - w'); channels the source lacks, and bits outside the masks, are ones.
uint64_t channelRule(SF dst, SF src, uint32_t value) {
  uint32_t all = 0, out = 0;
  for (int ch = 0; ch < 4; ++ch) {
    const uint32_t dm = dst.getChannelMask(ch), sm = src.getChannelMask(ch);
    all |= dm;
    if (!dm) continue;
    if (!sm) {
      out |= dm;
      continue;
    }
    const uint32_t c8 = ((value & sm) >> __builtin_ctz(sm)) << (8 - src.getChannelBitCount(ch));
    out |= (c8 >> (8 - dst.getChannelBitCount(ch))) << __builtin_ctz(dm);
  }
  out |= ~all;
  const int bits = dst.bitsPerPixel();
  return bits >= 32 ? out : out & ((1u << bits) - 1);
}

// Every pair of different integer formats (and palette-indexed P8): a direct conversion gives what a
// conversion through A8R8G8B8 gives, since A8R8G8B8 holds every channel at full width. (A format converted
// into itself is a byte copy, which keeps the unused bits that a conversion sets to ones.)
TEST(SurfaceFormat, DirectConversionEqualsConversionThroughA8R8G8B8) {
  const SF::SurfaceFormatType integerFormats[] = {
      SF::R8G8B8,   SF::B8G8R8,   SF::A8R8G8B8, SF::X8R8G8B8, SF::X8B8G8R8, SF::A8B8G8R8, SF::R5G6B5,
      SF::R5G5B5,   SF::R6G6B6,   SF::L8,       SF::A8L8,     SF::A1R5G5B5, SF::X4R4G4B4, SF::A4R4G4B4,
      SF::A4B4G4R4, SF::R4G4B4A4, SF::A1B5G5R5, SF::R5G5B5A1, SF::R3G3B2,   SF::R3G2B3,   SF::A8,
      SF::A8R3G3B2, SF::A8R3G2B3, SF::D32,      SF::D24,      SF::D16,      SF::D24S8};
  std::vector<SF::SurfaceFormatType> sources(std::begin(integerFormats), std::end(integerFormats));
  sources.push_back(SF::P8);
  sources.push_back(SF::P4);

  // A palette of 256 A8R8G8B8 colours, and a row of source bytes with varied patterns, long enough for the
  // vector loops of the conversions and an odd tail.
  std::vector<uint8_t> palette(256 * 4);
  for (int i = 0; i < 256 * 4; ++i) palette[i] = uint8_t(i * 37 + 11);
  const int count = 71;
  std::vector<uint8_t> source(count * 4);
  for (int i = 0; i < count * 4; ++i) source[i] = uint8_t(i * 73 + 5);
  const SF argb(SF::A8R8G8B8);

  for (SF::SurfaceFormatType s : sources) {
    for (SF::SurfaceFormatType d : integerFormats) {
      if (d == s) continue;
      SCOPED_TRACE(std::string(SF(s).toString()) + " to " + SF(d).toString());
      std::vector<uint8_t> direct(count * 4, 0xAA), via(count * 4, 0xAA), middle(count * 4, 0);
      SF(d).copyPixels(direct.data(), SF(), nullptr, SF(s), source.data(), argb, palette.data(), count);
      argb.copyPixels(middle.data(), SF(), nullptr, SF(s), source.data(), argb, palette.data(), count);
      SF(d).copyPixels(via.data(), SF(), nullptr, argb, middle.data(), SF(), nullptr, count);
      EXPECT_EQ(direct, via);
      if (!SF(s).paletted()) {
        const int db = SF(d).bitsPerPixel() / 8, sb = SF(s).bitsPerPixel() / 8;
        for (int i = 0; i < count; ++i)
          EXPECT_EQ(fromLe(&direct[i * db], db), channelRule(SF(d), SF(s), uint32_t(fromLe(&source[i * sb], sb))))
              << "pixel " << i;
      }
    }
  }

  // Converting a colour into a format and back again is stable after the first conversion.
  for (SF::SurfaceFormatType f : integerFormats) {
    SCOPED_TRACE(SF(f).toString());
    std::vector<uint8_t> once(count * 4), back(count * 4), twice(count * 4);
    SF(f).copyPixels(once.data(), SF(), nullptr, argb, source.data(), SF(), nullptr, count);
    argb.copyPixels(back.data(), SF(), nullptr, SF(f), once.data(), SF(), nullptr, count);
    SF(f).copyPixels(twice.data(), SF(), nullptr, argb, back.data(), SF(), nullptr, count);
    EXPECT_EQ(once, twice);
  }
}

// A palette with colours at known places; entries 9 and 20 hold the same colour.
std::vector<uint32_t> testPalette() {
  std::vector<uint32_t> p(256);
  for (int i = 0; i < 256; ++i) p[i] = 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i);
  p[1] = 0xFF102030;
  p[2] = 0x80405060;
  p[9] = 0xFF00FF00;
  p[20] = 0xFF00FF00;
  return p;
}

TEST(SurfaceFormat, ReadsPalettedPixelsThroughThePalette) {
  const std::vector<uint32_t> palette = testPalette();
  const SF argb(SF::A8R8G8B8);

  // P8: one byte per index.
  EXPECT_EQ(convert1(argb, SF(SF::P8), 9, palette.data(), argb), 0xFF00FF00u);
  EXPECT_EQ(convert1(SF(SF::R5G6B5), SF(SF::P8), 2, palette.data(), argb),
            uint64_t((0x40 >> 3) << 11 | (0x50 >> 2) << 5 | 0x60 >> 3));

  // P4: two indices per byte, the high nibble first.
  uint32_t out[4] = {};
  const uint8_t p4[2] = {0x12, 0x90};
  argb.copyPixels(out, SF(), nullptr, SF(SF::P4), p4, argb, palette.data(), 3);
  EXPECT_EQ(out[0], palette[1]);
  EXPECT_EQ(out[1], palette[2]);
  EXPECT_EQ(out[2], palette[9]);
  EXPECT_EQ(out[3], 0u);

  // A palette without alpha gives opaque colours.
  const uint16_t palette565[3] = {0x0000, 0xF800, 0x07E0};
  EXPECT_EQ(convert1(argb, SF(SF::P8), 1, palette565, SF(SF::R5G6B5)), 0xFFF80000u);

  // Without a palette, a paletted source converts nothing.
  uint32_t untouched = 0xDEADBEEF;
  const uint8_t index = 1;
  argb.copyPixels(&untouched, SF(), nullptr, SF(SF::P8), &index, argb, nullptr, 1);
  EXPECT_EQ(untouched, 0xDEADBEEFu);

  // Same format on both sides is a byte copy; no palette is needed.
  uint8_t copy[3] = {};
  const uint8_t indices[3] = {4, 5, 6};
  SF(SF::P8).copyPixels(copy, SF(), nullptr, SF(SF::P8), indices, SF(), nullptr, 3);
  EXPECT_EQ(std::vector<uint8_t>(copy, copy + 3), std::vector<uint8_t>(indices, indices + 3));
  // An odd count of P4 pixels copies the last one into the high nibble and keeps the low nibble.
  uint8_t p4copy[2] = {0x00, 0x0B};
  SF(SF::P4).copyPixels(p4copy, SF(), nullptr, SF(SF::P4), p4, SF(), nullptr, 3);
  EXPECT_EQ(p4copy[0], 0x12);
  EXPECT_EQ(p4copy[1], 0x9B);
}

TEST(SurfaceFormat, WritesTheNearestPaletteEntry) {
  const std::vector<uint32_t> palette = testPalette();
  const SF argb(SF::A8R8G8B8);
  // An exact match ends the search at the first entry that holds the colour.
  EXPECT_EQ(convert1(SF(SF::P8), argb, 0xFF00FF00, nullptr, SF(), palette.data(), argb), 9u);
  // Otherwise the smallest sum of squared channel differences wins: 0xFF112231 is nearest to entry 1.
  EXPECT_EQ(convert1(SF(SF::P8), argb, 0xFF112231, nullptr, SF(), palette.data(), argb), 1u);
  // Entry k of the rest of the table is (255, k, 0, 255 - k).
  EXPECT_EQ(convert1(SF(SF::P8), argb, 0xFF64009B, nullptr, SF(), palette.data(), argb), 100u);

  // P4 destinations take the first 16 entries and are written high nibble first, as P4 pixels are read,
  // so that P4 data survive a trip through A8R8G8B8.
  const uint8_t p4[3] = {0x12, 0x34, 0x50};
  uint32_t colours[5];
  argb.copyPixels(colours, SF(), nullptr, SF(SF::P4), p4, argb, palette.data(), 5);
  uint8_t back[3] = {0, 0, 0x0C};
  SF(SF::P4).copyPixels(back, argb, palette.data(), argb, colours, SF(), nullptr, 5);
  EXPECT_EQ(back[0], 0x12);
  EXPECT_EQ(back[1], 0x34);
  EXPECT_EQ(back[2], 0x5C);  // the nibble after the last pixel is kept
}

TEST(SurfaceFormat, ConvertsRectanglesRowByRowWithPitches) {
  // 3 x 4 pixels in rows of 16 bytes (4 bytes of padding) into rows of 20 bytes; the padding stays.
  const int w = 3, h = 4;
  std::vector<uint8_t> src(16 * h, 0xEE);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = 0x80000000u | uint32_t(y) << 16 | uint32_t(x) << 8 | 0x0F;
      std::memcpy(&src[y * 16 + x * 4], &v, 4);
    }
  for (SF::SurfaceFormatType dst : {SF::A8B8G8R8, SF::A4R4G4B4}) {
    SCOPED_TRACE(SF(dst).toString());
    const int bytes = SF(dst).bitsPerPixel() / 8;
    std::vector<uint8_t> out(20 * h, 0x55);
    SF(dst).copyPixels(out.data(), 20, SF(), nullptr, SF(SF::A8R8G8B8), src.data(), 16, SF(), nullptr, w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint64_t expected = convert1(SF(dst), SF(SF::A8R8G8B8), fromLe(&src[y * 16 + x * 4], 4));
        EXPECT_EQ(fromLe(&out[y * 20 + x * bytes], bytes), expected) << x << "," << y;
      }
      for (int i = w * bytes; i < 20; ++i) EXPECT_EQ(out[y * 20 + i], 0x55);
    }
  }

  // R8G8B8 rows of 3 x 3 = 9 bytes with odd pitches into A8B8G8R8.
  std::vector<uint8_t> rgb(11 * 2);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i + 1);
  std::vector<uint32_t> abgr(2 * 4, 0);
  SF(SF::A8B8G8R8).copyPixels(abgr.data(), 16, SF(), nullptr, SF(SF::R8G8B8), rgb.data(), 11, SF(), nullptr, 3, 2);
  EXPECT_EQ(abgr[0], 0xFF010203u);
  EXPECT_EQ(abgr[2], 0xFF070809u);
  EXPECT_EQ(abgr[4], 0xFF0C0D0Eu);
  EXPECT_EQ(abgr[6], 0xFF121314u);
  EXPECT_EQ(abgr[3], 0u);
}

TEST(SurfaceFormat, GetPixelReadsOnePixelAsFloats) {
  float rgba[4];
  const uint32_t argbPixels[2] = {0xFF000000, 0x80FF3300};
  SF(SF::A8R8G8B8).getPixel(1, 0, argbPixels, 8, SF(), nullptr, rgba);
  EXPECT_FLOAT_EQ(rgba[0], 1.0f);
  EXPECT_FLOAT_EQ(rgba[1], 0.2f);
  EXPECT_FLOAT_EQ(rgba[2], 0.0f);
  EXPECT_FLOAT_EQ(rgba[3], 128.0f / 255.0f);

  // Each 4-bit pixel is read from its own byte: pixel 2 of the second row is the high nibble of its
  // second byte.
  const std::vector<uint32_t> palette = testPalette();
  const uint8_t p4[2][2] = {{0x00, 0x00}, {0x12, 0x9F}};
  const int expected[4] = {1, 2, 9, 15};
  for (int x = 0; x < 4; ++x) {
    SF(SF::P4).getPixel(x, 1, p4, 2, SF(SF::A8R8G8B8), palette.data(), rgba);
    uint32_t c = palette[expected[x]];
    EXPECT_FLOAT_EQ(rgba[0], float((c >> 16) & 0xFF) / 255.0f) << x;
    EXPECT_FLOAT_EQ(rgba[2], float(c & 0xFF) / 255.0f) << x;
  }

  // PVRTC data are not decoded: (0, 0, 0, 0).
  const uint8_t pvrtc[32] = {0xFF, 0xFF, 0xFF, 0xFF};
  SF(SF::RGBA_PVRTC_GL_4BPP).getPixel(0, 0, pvrtc, 4, SF(), nullptr, rgba);
  EXPECT_EQ(rgba[0] + rgba[1] + rgba[2] + rgba[3], 0.0f);
}

}  // namespace
