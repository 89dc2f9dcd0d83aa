// Software decoding of DXT1, DXT3, DXT5 and ETC1 blocks: hand-made blocks whose pixels follow from the
// formats' definitions, and DDS files that ImageMagick encodes and decodes for comparison.
#include <gr/SurfaceFormat.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ImageTestUtil.h"

using SF = gr::SurfaceFormat;

namespace {

// Decodes a w x h surface into A8R8G8B8 pixels (0xAARRGGBB), rows of w pixels.
std::vector<uint32_t> decode(SF::SurfaceFormatType type, const std::vector<uint8_t>& data, int pitch, int w, int h) {
  std::vector<uint32_t> out(size_t(w) * h, 0x12345678u);
  SF(SF::A8R8G8B8).copyPixels(out.data(), w * 4, SF(), nullptr, SF(type), data.data(), pitch, SF(), nullptr, w, h);
  return out;
}

uint32_t argb(unsigned a, unsigned r, unsigned g, unsigned b) { return a << 24 | r << 16 | g << 8 | b; }

// Rows of a 4 x 4 block given as indices; packs them two bits per pixel, pixel 0 lowest.
std::vector<uint8_t> dxtColourBlock(uint16_t c0, uint16_t c1, const int idx[4][4]) {
  std::vector<uint8_t> b = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8)};
  for (int j = 0; j < 4; ++j) b.push_back(uint8_t(idx[j][0] | idx[j][1] << 2 | idx[j][2] << 4 | idx[j][3] << 6));
  return b;
}

const int RAMP[4][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {0, 1, 2, 3}, {3, 2, 1, 0}};

TEST(SurfaceFormatBlocks, Dxt1FourColourAndThreeColourBlocks) {
  // Red and blue endpoints, red first: four opaque colours, the inner two at a third and two thirds.
  std::vector<uint32_t> px = decode(SF::DXT1, dxtColourBlock(0xF800, 0x001F, RAMP), 8, 4, 4);
  const uint32_t four[4] = {0xFFFF0000, 0xFF0000FF, argb(255, 170, 0, 85), argb(255, 85, 0, 170)};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(px[j * 4 + i], four[RAMP[j][i]]) << i << "," << j;

  // Blue first: three colours (the middle one the truncated average) and transparent black.
  px = decode(SF::DXT1, dxtColourBlock(0x001F, 0xF800, RAMP), 8, 4, 4);
  const uint32_t three[4] = {0xFF0000FF, 0xFFFF0000, argb(255, 127, 0, 127), 0};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(px[j * 4 + i], three[RAMP[j][i]]) << i << "," << j;

  // Equal endpoints also select three colours, so index 3 is transparent black.
  px = decode(SF::DXT1, dxtColourBlock(0x07E0, 0x07E0, RAMP), 8, 4, 4);
  EXPECT_EQ(px[0], 0xFF00FF00u);
  EXPECT_EQ(px[2], 0xFF00FF00u);
  EXPECT_EQ(px[3], 0u);

  // Endpoint channels widen as v x 255 / 31 (or / 63), truncated: 16 -> 131, 32 -> 129, 1 -> 8.
  px = decode(SF::DXT1, dxtColourBlock(16 << 11 | 32 << 5 | 1, 0, RAMP), 8, 4, 4);
  EXPECT_EQ(px[0], argb(255, 131, 129, 8));
}

TEST(SurfaceFormatBlocks, Dxt3ExplicitAlphaAndDxt5InterpolatedAlpha) {
  // DXT3: sixteen 4-bit alphas, one 16-bit word per row, times 17. Its colour block always has four colours,
  // even when the first endpoint is the smaller one.
  std::vector<uint8_t> dxt3 = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
  std::vector<uint8_t> colours = dxtColourBlock(0x001F, 0xF800, RAMP);
  dxt3.insert(dxt3.end(), colours.begin(), colours.end());
  std::vector<uint32_t> px = decode(SF::DXT3, dxt3, 16, 4, 4);
  const uint32_t rgb[4] = {0x0000FF, 0xFF0000, argb(0, 85, 0, 170), argb(0, 170, 0, 85)};
  for (int p = 0; p < 16; ++p) EXPECT_EQ(px[p], argb(p * 17, 0, 0, 0) | rgb[RAMP[p / 4][p % 4]]) << p;

  // DXT5 with a0 > a1: eight alphas, six interpolated in sevenths; pixels 0 to 7 take indices 0 to 7.
  std::vector<uint8_t> dxt5 = {255, 0, 0x88, 0xC6, 0xFA, 0, 0, 0};
  dxt5.insert(dxt5.end(), colours.begin(), colours.end());
  px = decode(SF::DXT5, dxt5, 16, 4, 4);
  const unsigned sevenths[8] = {255, 0, 219, 182, 146, 109, 73, 36};
  for (int p = 0; p < 16; ++p) EXPECT_EQ(px[p] >> 24, p < 8 ? sevenths[p] : 255u) << p;
  EXPECT_EQ(px[3] & 0xFFFFFF, 0xAA0055u);

  // DXT5 with a0 <= a1: four interpolated in fifths, then 0 and 255.
  dxt5[0] = 0;
  dxt5[1] = 255;
  px = decode(SF::DXT5, dxt5, 16, 4, 4);
  const unsigned fifths[8] = {0, 255, 51, 102, 153, 204, 0, 255};
  for (int p = 0; p < 8; ++p) EXPECT_EQ(px[p] >> 24, fifths[p]) << p;
}

// ETC1 block in individual mode without flip: base colours (0xA, 0x5, 0x0) and (0x2, 0x8, 0xF) widened by
// 17, modifier tables 0 and 7. The pixel indices make every column one index: +/- a or b.
const std::vector<uint8_t> ETC1_INDIVIDUAL = {0xA2, 0x58, 0x0F, 0x1C, 0x00, 0xFF, 0x0F, 0x0F};
const uint32_t ETC1_INDIVIDUAL_COLUMNS[4] = {
    argb(255, 170 - 8, 85 - 8, 0),      // index 3 (-8) of table 0 on (170, 85, 0), clamped
    argb(255, 170 - 2, 85 - 2, 0),      // index 2 (-2)
    argb(255, 34 + 183, 255, 255),      // index 1 (+183) of table 7 on (34, 136, 255)
    argb(255, 34 + 47, 136 + 47, 255),  // index 0 (+47)
};

// ETC1 block in differential mode with flip: 5-bit bases (20, 10, 31) and deltas (-3, +3, 0), tables 2 and 5.
// With the flip the sub-blocks are the top and bottom halves; every row is one index.
const std::vector<uint8_t> ETC1_DIFFERENTIAL = {0xA5, 0x53, 0xF8, 0x57, 0xCC, 0xCC, 0xAA, 0xAA};
const uint32_t ETC1_DIFFERENTIAL_ROWS[4] = {
    argb(255, 165 + 9, 82 + 9, 255),          // (20, 10, 31) widens to (165, 82, 255); index 0 (+9) of table 2
    argb(255, 165 + 29, 82 + 29, 255),        // index 1 (+29)
    argb(255, 140 - 24, 107 - 24, 255 - 24),  // (17, 13, 31) widens to (140, 107, 255); index 2 (-24) of table 5
    argb(255, 140 - 80, 107 - 80, 255 - 80),  // index 3 (-80)
};

TEST(SurfaceFormatBlocks, Etc1IndividualAndDifferentialModes) {
  std::vector<uint32_t> px = decode(SF::ETC1_RGB_4BPP, ETC1_INDIVIDUAL, 0, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(px[y * 4 + x], ETC1_INDIVIDUAL_COLUMNS[x]) << x << "," << y;

  px = decode(SF::ETC1_RGB_4BPP, ETC1_DIFFERENTIAL, 0, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(px[y * 4 + x], ETC1_DIFFERENTIAL_ROWS[y]) << x << "," << y;
}

// Many blocks of every kind (pseudo-random bytes: both modes, both flips, every table, clamping at 0 and 255)
// decoded a rectangle at a time into each format a decoded image may take: every pixel as the pixel-by-pixel
// reading gives it, converted on its own. The picture is cut inside its last block column and row.
TEST(SurfaceFormatBlocks, Etc1RectanglesMatchThePixelByPixelReading) {
  const int blocksPerRow = 6, blockRows = 5, w = 22, h = 19;
  std::vector<uint8_t> data(size_t(blocksPerRow * blockRows * 8));
  uint32_t state = 12345;
  for (uint8_t& byte : data) {
    state = state * 1664525u + 1013904223u;
    byte = uint8_t(state >> 24);
  }
  for (SF::SurfaceFormatType to : {SF::A8R8G8B8, SF::A8B8G8R8, SF::R5G6B5, SF::R4G4B4A4, SF::R5G5B5A1, SF::L8,
                                   SF::A8L8, SF::B8G8R8, SF::X8R8G8B8}) {
    SCOPED_TRACE(SF(to).toString());
    const int bytes = SF(to).bitsPerPixel() / 8;
    std::vector<uint8_t> out(size_t(w * h * bytes) + 1, 0xEE);
    SF(to).copyPixels(out.data(), w * bytes, SF(), nullptr, SF(SF::ETC1_RGB_4BPP), data.data(), 0, SF(), nullptr, w,
                      h);
    EXPECT_EQ(out.back(), 0xEE) << "written past the picture";
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        float rgba[4];
        SF(SF::ETC1_RGB_4BPP).getPixel(x, y, data.data(), blocksPerRow * 2, SF(), nullptr, rgba);
        uint8_t argbBytes[4];
        for (int c = 0; c < 3; ++c) argbBytes[2 - c] = uint8_t(rgba[c] * 255.f + 0.5f);
        argbBytes[3] = uint8_t(rgba[3] * 255.f + 0.5f);
        uint8_t expected[4] = {};
        SF(to).copyPixels(expected, SF(), nullptr, SF(SF::A8R8G8B8), argbBytes, SF(), nullptr, 1);
        ASSERT_EQ(0, std::memcmp(&out[size_t((y * w + x) * bytes)], expected, size_t(bytes))) << x << "," << y;
      }
    }
  }
}

TEST(SurfaceFormatBlocks, Etc1BlocksAreFoundForEveryPixelOfTheImage) {
  // Four blocks in a 2 x 2 arrangement. An image 6 pixels wide still has two blocks per row.
  std::vector<uint8_t> data;
  for (const auto* b : {&ETC1_INDIVIDUAL, &ETC1_DIFFERENTIAL, &ETC1_DIFFERENTIAL, &ETC1_INDIVIDUAL})
    data.insert(data.end(), b->begin(), b->end());
  for (int w : {8, 6}) {
    SCOPED_TRACE(w);
    const int h = 7;
    std::vector<uint32_t> px = decode(SF::ETC1_RGB_4BPP, data, 0, w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        bool individual = (x / 4 + y / 4) % 2 == 0;
        uint32_t expected = individual ? ETC1_INDIVIDUAL_COLUMNS[x % 4] : ETC1_DIFFERENTIAL_ROWS[y % 4];
        ASSERT_EQ(px[y * w + x], expected) << x << "," << y;
      }
    }
  }

  // getPixel addresses the block by the row pitch in bytes (4 bits per pixel: 4 bytes for 8 pixels).
  float rgba[4];
  SF(SF::ETC1_RGB_4BPP).getPixel(5, 6, data.data(), 4, SF(), nullptr, rgba);
  EXPECT_FLOAT_EQ(rgba[0], float((ETC1_INDIVIDUAL_COLUMNS[1] >> 16) & 0xFF) / 255.0f);
  SF(SF::ETC1_RGB_4BPP).getPixel(1, 6, data.data(), 4, SF(), nullptr, rgba);
  EXPECT_FLOAT_EQ(rgba[0], float((ETC1_DIFFERENTIAL_ROWS[2] >> 16) & 0xFF) / 255.0f);
  EXPECT_FLOAT_EQ(rgba[3], 1.0f);
}

TEST(SurfaceFormatBlocks, CompressedDestinationsAndPvrtcSourcesAreLeftUnwritten) {
  std::vector<uint8_t> pvrtc(32, 0x5A);
  EXPECT_EQ(decode(SF::RGBA_PVRTC_GL_4BPP, pvrtc, 4, 8, 8), std::vector<uint32_t>(64, 0x12345678u));
  std::vector<uint8_t> dxt(8, 0x77);
  const uint32_t argbPixels[16] = {};
  SF(SF::DXT1).copyPixels(dxt.data(), 8, SF(), nullptr, SF(SF::A8R8G8B8), argbPixels, 16, SF(), nullptr, 4, 4);
  EXPECT_EQ(dxt, std::vector<uint8_t>(8, 0x77));
}

// ---- comparison with ImageMagick ----

const char* const IMAGEMAGICK = "/usr/bin/convert";

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

TEST(SurfaceFormatBlocks, DecodesAsImageMagickDoes) {
  if (!run(std::string(IMAGEMAGICK) + " -version")) GTEST_SKIP() << "ImageMagick is not installed";
  // A directory of its own: other test runs on the machine use the same file names.
  imagetest::TempDir dir;
  ASSERT_TRUE(dir.valid());
  struct {
    const char* compression;
    SF::SurfaceFormatType type;
    int w, h;
  } cases[] = {{"dxt1", SF::DXT1, 8, 8}, {"dxt5", SF::DXT5, 8, 8}, {"dxt1", SF::DXT1, 6, 5}, {"dxt5", SF::DXT5, 7, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.compression) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
    // An RGBA picture with smooth ramps, hard edges and a few transparent pixels.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        rgba.push_back(uint8_t(x * 255 / (c.w - 1)));
        rgba.push_back(uint8_t(y * 255 / (c.h - 1)));
        rgba.push_back(uint8_t((x + y) % 3 == 0 ? 200 : 40));
        rgba.push_back(uint8_t(x == 2 ? 0 : 255 - 20 * y));
      }
    const std::string raw = dir.file("in.rgba"), dds = dir.file("out.dds"), back = dir.file("out.rgba");
    imagetest::writeFile(raw, rgba);
    const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
    ASSERT_TRUE(run(std::string(IMAGEMAGICK) + " -size " + size + " -depth 8 rgba:" + raw +
                    " -define dds:compression=" + c.compression + " -define dds:mipmaps=0 " + dds));
    ASSERT_TRUE(run(std::string(IMAGEMAGICK) + " " + dds + " -depth 8 rgba:" + back));
    std::vector<uint8_t> file = imagetest::readFile(dds), reference = imagetest::readFile(back);
    ASSERT_GT(file.size(), 128u);
    ASSERT_EQ(reference.size(), size_t(c.w) * c.h * 4);

    std::vector<uint8_t> blocks(file.begin() + 128, file.end());
    const int pitch = (c.w + 3) / 4 * (c.type == SF::DXT1 ? 8 : 16);
    std::vector<uint32_t> px = decode(c.type, blocks, pitch, c.w, c.h);
    for (int i = 0; i < c.w * c.h; ++i) {
      // ImageMagick widens 5- and 6-bit endpoints by repeating their top bits, which can be one above
      // v x 255 / 31; interpolated colours can then differ by one as well.
      const int ours[4] = {int(px[i] >> 16 & 0xFF), int(px[i] >> 8 & 0xFF), int(px[i] & 0xFF), int(px[i] >> 24)};
      for (int ch = 0; ch < 4; ++ch)
        ASSERT_NEAR(ours[ch], reference[i * 4 + ch], 1) << "pixel " << i % c.w << "," << i / c.w << " channel " << ch;
    }
  }
}

}  // namespace
