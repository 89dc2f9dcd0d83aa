// The software blitters and fills over pixel memory, with the blend factors of the 2D render state.
#include <gr/RenderState2D.h>
#include <gr/bitBlt.h>
#include <gr/fillRect.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using gr::RenderState2D;
using SF = gr::SurfaceFormat;

namespace {

RenderState2D factors(int source, int destination) {
  RenderState2D rs;
  rs.sourceBlend = source;
  rs.destinationBlend = destination;
  return rs;
}

uint16_t rgb565(unsigned r, unsigned g, unsigned b) { return uint16_t(r << 11 | g << 5 | b); }

TEST(RenderState2D, StartsWithTheContextDefaults) {
  RenderState2D rs;
  EXPECT_EQ(rs.clipRect, gr::Rect(-32000, -32000, 32000, 32000));
  EXPECT_EQ(rs.rotation[0], 1.f);
  EXPECT_EQ(rs.rotation[1], 0.f);
  EXPECT_EQ(rs.rotation[2], 0.f);
  EXPECT_EQ(rs.rotation[3], 1.f);
  EXPECT_EQ(rs.translation[0] + rs.translation[1] + rs.pivot[0] + rs.pivot[1] + rs.spare[0] + rs.spare[1], 0.f);
  EXPECT_EQ(rs.scale[0] * rs.scale[1], 1.f);
  EXPECT_EQ(rs.alphaFactor, 1.f);
  EXPECT_EQ(rs.saturation, 1.f);
  EXPECT_EQ(rs.rotationAngle, 0.f);
  EXPECT_EQ(rs.flag, 1);
  EXPECT_EQ(rs.sourceBlend, 1);
  EXPECT_EQ(rs.destinationBlend, 5);
}

TEST(SoftwareBlit, R5G6B5OntoR5G6B5) {
  const std::vector<uint16_t> src = {0xF81F, 0x07E0, 0x1234, 0xFFFF, 0x0001, 0x8000};  // 3 x 2
  // Default factors with tight pitches: the whole block.
  std::vector<uint16_t> dst(6, 0x0841);
  gr::bitBlt(RenderState2D(), SF(SF::R5G6B5), dst.data(), 6, SF(SF::R5G6B5), src.data(), 6, 3, 2);
  EXPECT_EQ(dst, src);

  // The copying factor pairs with wider destination rows: the padding stays.
  for (auto f : {factors(1, 5), factors(4, 5), factors(1, 0)}) {
    std::vector<uint16_t> padded(8, 0xAAAA);
    gr::bitBlt(f, SF(SF::R5G6B5), padded.data(), 8, SF(SF::R5G6B5), src.data(), 6, 3, 2);
    EXPECT_EQ(padded, (std::vector<uint16_t>{0xF81F, 0x07E0, 0x1234, 0xAAAA, 0xFFFF, 0x0001, 0x8000, 0xAAAA}));
  }

  // (1, 1) adds each channel, limited to 31, 63 and 31.
  std::vector<uint16_t> sum = {0x0841, 0x0841};
  const uint16_t add[2] = {0xF81F, rgb565(3, 62, 4)};
  gr::bitBlt(factors(1, 1), SF(SF::R5G6B5), sum.data(), 4, SF(SF::R5G6B5), add, 4, 2, 1);
  EXPECT_EQ(sum[0], 0xF85F);
  EXPECT_EQ(sum[1], rgb565(4, 63, 5));

  // Unlisted factor pairs leave the destination.
  std::vector<uint16_t> kept = {0x0841};
  gr::bitBlt(factors(4, 1), SF(SF::R5G6B5), kept.data(), 2, SF(SF::R5G6B5), add, 2, 1, 1);
  EXPECT_EQ(kept[0], 0x0841);
}

TEST(SoftwareBlit, B8G8R8OntoR5G6B5) {
  const uint8_t src[6] = {0xFF, 0x80, 0x40, 0x08, 0x04, 0x08};  // red, green, blue bytes
  uint16_t dst[2] = {rgb565(1, 1, 1), rgb565(30, 62, 30)};
  gr::bitBlt(RenderState2D(), SF(SF::R5G6B5), dst, 4, SF(SF::B8G8R8), src, 6, 2, 1);
  EXPECT_EQ(dst[0], rgb565(31, 32, 8));
  EXPECT_EQ(dst[1], rgb565(1, 1, 1));

  uint16_t sum[2] = {rgb565(1, 1, 1), rgb565(30, 62, 30)};
  gr::bitBlt(factors(1, 1), SF(SF::R5G6B5), sum, 4, SF(SF::B8G8R8), src, 6, 2, 1);
  EXPECT_EQ(sum[0], rgb565(31, 33, 9));
  EXPECT_EQ(sum[1], rgb565(31, 63, 31));
}

TEST(SoftwareBlit, A8B8G8R8OntoR5G6B5) {
  // Source pixels: red in the low byte, alpha in the high byte.
  const uint32_t src[4] = {0x00FFFFFF, 0xFF0000FF, 0x800000FF, 0x80000080};
  const uint16_t white = 0xFFFF, black = 0x0000;

  // Alpha blending: alpha 0 leaves the pixel, alpha 255 writes unblended, otherwise
  // (A x source + (255 - A) x destination) >> 8 in the 5- and 6-bit scale.
  uint16_t dst[4] = {black, white, black, white};
  gr::bitBlt(factors(4, 5), SF(SF::R5G6B5), dst, 8, SF(SF::A8B8G8R8), src, 16, 4, 1);
  EXPECT_EQ(dst[0], black);
  EXPECT_EQ(dst[1], rgb565(31, 0, 0));
  EXPECT_EQ(dst[2], rgb565((128 * 31) >> 8, 0, 0));
  EXPECT_EQ(dst[3], rgb565((128 * 16 + 127 * 31) >> 8, (127 * 63) >> 8, (127 * 31) >> 8));

  // Premultiplied: source + ((255 - A) x destination >> 8); a source that is not premultiplied saturates.
  uint16_t pre[4] = {white, black, white, white};
  gr::bitBlt(factors(1, 5), SF(SF::R5G6B5), pre, 8, SF(SF::A8B8G8R8), src, 16, 4, 1);
  EXPECT_EQ(pre[0], white);
  EXPECT_EQ(pre[1], rgb565(31, 0, 0));
  EXPECT_EQ(pre[2], rgb565(31, (127 * 63) >> 8, (127 * 31) >> 8));
  EXPECT_EQ(pre[3], rgb565(16 + ((127 * 31) >> 8), (127 * 63) >> 8, (127 * 31) >> 8));

  // (1, 1) adds and (1, 0) converts, both ignoring alpha.
  uint16_t add[2] = {rgb565(1, 2, 3), rgb565(1, 2, 3)};
  gr::bitBlt(factors(1, 1), SF(SF::R5G6B5), add, 4, SF(SF::A8B8G8R8), src, 16, 2, 1);
  EXPECT_EQ(add[0], rgb565(31, 63, 31));
  EXPECT_EQ(add[1], rgb565(31, 2, 3));
  uint16_t conv[1] = {white};
  gr::bitBlt(factors(1, 0), SF(SF::R5G6B5), conv, 2, SF(SF::A8B8G8R8), &src[3], 4, 1, 1);
  EXPECT_EQ(conv[0], rgb565(16, 0, 0));
}

TEST(SoftwareBlit, A8R8G8B8OntoA8B8G8R8) {
  const uint32_t src[4] = {0xFF112233, 0x00FFFFFF, 0x80FF0000, 0x80800000};
  const uint32_t grey = 0x40404040;

  uint32_t dst[4] = {grey, grey, grey, grey};
  gr::bitBlt(factors(4, 5), SF(SF::A8B8G8R8), dst, 16, SF(SF::A8R8G8B8), src, 16, 4, 1);
  EXPECT_EQ(dst[0], 0xFF332211u);  // red and blue exchanged
  EXPECT_EQ(dst[1], grey);         // alpha 0
  // (source x A + destination x (255 - A)) / 255, alpha 255: red (255 x 128 + 64 x 127) / 255 = 159.
  EXPECT_EQ(dst[2], 0xFF000000u | (64u * 127 / 255) << 16 | (64u * 127 / 255) << 8 | 159u);

  // Premultiplied keeps the source alpha; the sum saturates instead of running into the next channel.
  uint32_t pre[4] = {grey, grey, 0xFFFFFFFF, grey};
  gr::bitBlt(factors(1, 5), SF(SF::A8B8G8R8), pre, 16, SF(SF::A8R8G8B8), src, 16, 4, 1);
  EXPECT_EQ(pre[0], 0xFF332211u);
  EXPECT_EQ(pre[1], grey);
  EXPECT_EQ(pre[2], 0x807F7FFFu);
  EXPECT_EQ(pre[3], 0x80000000u | (64u * 127 / 255) << 16 | (64u * 127 / 255) << 8 | (128u + 64u * 127 / 255));

  // Other factor pairs leave the destination.
  for (auto f : {factors(1, 0), factors(1, 1)}) {
    uint32_t kept[1] = {grey};
    gr::bitBlt(f, SF(SF::A8B8G8R8), kept, 4, SF(SF::A8R8G8B8), src, 4, 1, 1);
    EXPECT_EQ(kept[0], grey);
  }
}

TEST(SoftwareBlit, OtherPairsConvertWithoutBlending) {
  const uint32_t src[2] = {0x80123456, 0x00ABCDEF};
  uint8_t rgb[6] = {};
  gr::bitBlt(factors(4, 5), SF(SF::R8G8B8), rgb, 6, SF(SF::A8R8G8B8), src, 8, 2, 1);
  EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6), (std::vector<uint8_t>{0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}));

  // Paletted sources are not supported: nothing is written.
  const uint8_t indices[2] = {1, 2};
  uint32_t out[2] = {7, 7};
  gr::bitBlt(RenderState2D(), SF(SF::A8R8G8B8), out, 8, SF(SF::P8), indices, 2, 2, 1);
  EXPECT_EQ(out[0], 7u);
  EXPECT_EQ(out[1], 7u);
}

TEST(SoftwareFill, FillsR5G6B5Surfaces) {
  // 3 x 2 pixels in rows of 4 pixels; the fourth pixel of each row is outside the rectangle.
  std::vector<uint16_t> surface(8, 0x0000);
  gr::fillRect(RenderState2D(), SF(SF::R5G6B5), surface.data(), 8, 0xFFFF0000, 3, 2);
  EXPECT_EQ(surface, (std::vector<uint16_t>{0xF800, 0xF800, 0xF800, 0, 0xF800, 0xF800, 0xF800, 0}));

  // Half-transparent red over black: (128 x 31) >> 8 = 15 in every pixel.
  std::vector<uint16_t> black(4, 0x0000);
  gr::fillRect(RenderState2D(), SF(SF::R5G6B5), black.data(), 4, 0x80FF0000, 2, 2);
  EXPECT_EQ(black, std::vector<uint16_t>(4, rgb565(15, 0, 0)));

  // Half-transparent white over a colour blends every channel with its own.
  uint16_t one[1] = {rgb565(10, 20, 30)};
  gr::fillRectR5G6B5(factors(0, 0), one, 2, 0x80FFFFFF, 1, 1);
  EXPECT_EQ(one[0], rgb565((128 * 31 + 127 * 10) >> 8, (128 * 63 + 127 * 20) >> 8, (128 * 31 + 127 * 30) >> 8));

  // Transparent colours and other formats are left alone.
  gr::fillRect(RenderState2D(), SF(SF::R5G6B5), one, 2, 0x00FFFFFF, 1, 1);
  EXPECT_EQ(one[0], rgb565((128 * 31 + 127 * 10) >> 8, (128 * 63 + 127 * 20) >> 8, (128 * 31 + 127 * 30) >> 8));
  uint32_t argb[2] = {1, 2};
  gr::fillRect(RenderState2D(), SF(SF::A8R8G8B8), argb, 8, 0xFFFFFFFF, 2, 1);
  EXPECT_EQ(argb[0], 1u);
  EXPECT_EQ(argb[1], 2u);
}

}  // namespace
