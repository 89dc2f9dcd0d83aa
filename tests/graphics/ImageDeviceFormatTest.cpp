// Every image the readers accept draws: files in formats GL cannot take (16- and 32-bit BMP, 16-bit TGA, NTX
// in every pixel and palette format, PVR of every pixel type) are loaded through the context, drawn one texel
// to one pixel and read back. 16- and 32-bit BMP and 16-bit TGA are compared with ImageMagick's reading of the
// same file; the rest with the pixels the file was written from.
#include <GLES2/gl2.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>

#include <string>
#include <vector>

#include "Draw2DTestSupport.h"
#include "ImageTestUtil.h"

using gr::SurfaceFormat;
using imagetest::Bytes;
using imagetest::put16;
using imagetest::put32;
using lang::Ptr;

namespace {

const int W = 4;
const int H = 2;
/// The source picture, A8R8G8B8, top row first: primaries, white, grey, and three pixels with alpha.
const std::vector<unsigned> PICTURE = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                       0xFF808080, 0x80FF8040, 0x00FFFFFF, 0xC0204060};

/// The picture converted into format (rows of W pixels, top row first, no padding).
Bytes encode(SurfaceFormat format, const std::vector<unsigned>& argb = PICTURE) {
  Bytes out(size_t(format.getMemoryUsage(W, H)));
  format.copyPixels(out.data(), format.getMemoryUsage(W, 1), SurfaceFormat(), nullptr,
                    SurfaceFormat(SurfaceFormat::A8R8G8B8), argb.data(), W * 4, SurfaceFormat(), nullptr, W, H);
  return out;
}

/// Red, green, blue and alpha, 0..255.
using RGBA = std::array<int, 4>;

/// What GL samples from the pixels once the reader has converted them into the device's format: each channel
/// of that format as a fraction of its largest value, luminance in all three colours, no alpha as opaque.
std::vector<RGBA> sampled(SurfaceFormat format, const Bytes& pixels, SurfaceFormat paletteFormat = SurfaceFormat(),
                          const Bytes& palette = Bytes()) {
  const SurfaceFormat device = gr::GLES2_Context::toDeviceSurfaceFormat(format);
  const int bytes = device.bitsPerPixel() / 8;
  Bytes converted(size_t(device.getMemoryUsage(W, H)));
  device.copyPixels(converted.data(), device.getMemoryUsage(W, 1), SurfaceFormat(), nullptr, format, pixels.data(),
                    format.getMemoryUsage(W, 1), paletteFormat, palette.empty() ? nullptr : palette.data(), W, H);
  std::vector<RGBA> out;
  for (int i = 0; i < W * H; ++i) {
    unsigned v = 0;
    for (int k = 0; k < bytes; ++k) v |= unsigned(converted[size_t(i * bytes + k)]) << (8 * k);
    RGBA c = {0, 0, 0, 255};
    for (int channel = 0; channel < 4; ++channel) {
      const unsigned mask = device.getChannelMask(channel);
      if (!mask) continue;
      const unsigned largest = mask >> __builtin_ctz(mask);
      c[size_t(channel)] = int(((v & mask) >> __builtin_ctz(mask)) * 255 / largest);
    }
    out.push_back(c);
  }
  return out;
}

Bytes ntxFile(SurfaceFormat format, int paletteEntries, const Bytes& body) {
  Bytes f;
  for (int v : {260, W, H, int(format.type()), paletteEntries, 0, 0}) put16(f, unsigned(v));
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

Bytes pvrFile(unsigned pixelType, const Bytes& body) {
  Bytes f;
  for (unsigned v : {52u, unsigned(H), unsigned(W), 0u, pixelType, 0u, 0u, 0u, 0u, 0u, 0u, 0x21525650u, 1u})
    put32(f, v);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

/// A BMP of the picture in 16 (X1R5G5B5) or 32 (X8R8G8B8) bits, rows bottom-up on 4-byte boundaries.
Bytes bmpFile(int bits) {
  const SurfaceFormat format(bits == 16 ? SurfaceFormat::R5G5B5 : SurfaceFormat::X8R8G8B8);
  const Bytes pixels = encode(format);
  const int row = W * bits / 8;
  const int pitch = (row + 3) / 4 * 4;
  Bytes f;
  put16(f, 0x4D42);
  put32(f, unsigned(54 + pitch * H));
  put32(f, 0);
  put32(f, 54);
  for (unsigned v : {40u, unsigned(W), unsigned(H)}) put32(f, v);
  put16(f, 1);
  put16(f, unsigned(bits));
  for (unsigned v : {0u, unsigned(pitch * H), 2835u, 2835u, 0u, 0u}) put32(f, v);
  for (int y = H - 1; y >= 0; --y) {
    f.insert(f.end(), pixels.begin() + y * row, pixels.begin() + (y + 1) * row);
    f.resize(f.size() + size_t(pitch - row), 0);
  }
  return f;
}

/// A TGA of the picture in 16 bits (X1R5G5B5), top row first.
Bytes tga16File() {
  Bytes f = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  put16(f, W);
  put16(f, H);
  f.push_back(16);
  f.push_back(0x20);
  const Bytes pixels = encode(SurfaceFormat(SurfaceFormat::R5G5B5));
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

/// The colour a pixel shows when drawn over black: the sprite effects premultiply by alpha.
std::array<int, 3> overBlack(const RGBA& c) {
  return {c[0] * c[3] / 255, c[1] * c[3] / 255, c[2] * c[3] / 255};
}

class ImageDeviceFormatTest : public draw2dtest::Draw2DTest {
 protected:
  /// Loads the file through the context, draws it at (10, 10) one texel to one pixel and expects each pixel
  /// to show the colour of the same place of expected.
  void expectDraws(const std::string& what, const Bytes& file, const char* name, const std::vector<RGBA>& expected,
                   int tolerance = 2) {
    SCOPED_TRACE(what);
    context->clear(0xFF000000u, true, false, false);
    io::ByteArrayInputStream in(file.data(), int(file.size()));
    Ptr<gr::Image> img;
    try {
      img = context->createImage(in, name);
    } catch (const lang::Exception& e) {
      ADD_FAILURE() << "refused: " << draw2dtest::message(e);
      return;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const SurfaceFormat stored = img->format();
    EXPECT_EQ(gr::GLES2_Context::toDeviceSurfaceFormat(stored), stored) << stored.toString();
    img->draw(context, 10.f, 10.f, 0, 0, W, H, float(W), float(H));
    flush();
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        RGBA c = expected[size_t(y * W + x)];
        if (!stored.hasAlpha()) c[3] = 255;
        draw2dtest::expectPixel(10 + x, 10 + y, overBlack(c), tolerance);
      }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
};

TEST_F(ImageDeviceFormatTest, BmpAndTgaOfSixteenAndThirtyTwoBitsDrawAsImageMagickReadsThem) {
  imagetest::TempDir dir;
  ASSERT_TRUE(dir.valid());
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {{"bmp16.bmp", bmpFile(16)}, {"bmp32.bmp", bmpFile(32)}, {"tga16.tga", tga16File()}};
  for (const auto& c : cases) {
    imagetest::writeFile(dir.file(c.name), c.file);
    const Bytes rgba = imagetest::imageMagickRGBA(dir.file(c.name), dir.file("out.rgba"));
    ASSERT_EQ(rgba.size(), size_t(W * H * 4)) << c.name;
    std::vector<RGBA> expected;
    for (size_t i = 0; i < rgba.size(); i += 4) expected.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
    expectDraws(c.name, c.file, c.name, expected);
  }
}

TEST_F(ImageDeviceFormatTest, NtxOfEveryPixelFormatDraws) {
  int tried = 0;
  for (int t = 1; t < SurfaceFormat::SURFACE_FORMAT_COUNT; ++t) {
    const SurfaceFormat format{SurfaceFormat::SurfaceFormatType(t)};
    const Bytes file = ntxFile(format, 0, encode(format));
    io::ByteArrayInputStream probe(file.data(), int(file.size()));
    try {
      img::ImageReader reader(&probe, io::FILEFORMAT_NTX);
    } catch (const io::IOException&) {
      continue;  // refused by the reader: compressed, palette indices, no colour
    }
    ++tried;
    expectDraws(format.toString(), file, "picture.ntx", sampled(format, encode(format)));
  }
  EXPECT_EQ(tried, 29);
}

TEST_F(ImageDeviceFormatTest, NtxPalettesOfEveryEntryFormatDraw) {
  const Bytes indices = {0, 1, 2, 3, 4, 5, 6, 7};
  for (SurfaceFormat::SurfaceFormatType t :
       {SurfaceFormat::A8R8G8B8, SurfaceFormat::X8R8G8B8, SurfaceFormat::R8G8B8, SurfaceFormat::A4R4G4B4,
        SurfaceFormat::R5G6B5, SurfaceFormat::A1R5G5B5, SurfaceFormat::L8, SurfaceFormat::R16F}) {
    const SurfaceFormat entry(t);
    // The palette holds the picture, one entry per pixel.
    const Bytes palette = encode(entry);
    Bytes body(palette);
    body.insert(body.end(), indices.begin(), indices.end());
    expectDraws(std::string("palette of ") + entry.toString(), ntxFile(entry, W * H, body), "palette.ntx",
                sampled(SurfaceFormat(SurfaceFormat::P8), indices, entry, palette));
  }
}

TEST_F(ImageDeviceFormatTest, PvrOfEveryPixelTypeDraws) {
  const struct {
    unsigned type;
    SurfaceFormat::SurfaceFormatType format;
  } cases[] = {{0x10, SurfaceFormat::R4G4B4A4}, {0x11, SurfaceFormat::R5G5B5A1}, {0x12, SurfaceFormat::A8B8G8R8},
               {0x13, SurfaceFormat::R5G6B5},   {0x15, SurfaceFormat::B8G8R8},   {0x16, SurfaceFormat::L8},
               {0x17, SurfaceFormat::A8L8},     {0x1A, SurfaceFormat::A8R8G8B8}};
  for (const auto& c : cases) {
    const SurfaceFormat format(c.format);
    expectDraws(format.toString(), pvrFile(c.type, encode(format)), "picture.pvr", sampled(format, encode(format)));
  }

  // One ETC1 block of 4 x 4 in differential mode, every pixel (255, 2, 134); the picture is its top half.
  const Bytes block = {0xF8, 0x00, 0x80, 0x02, 0x00, 0x00, 0x00, 0x00};
  const bool etc = gr::GLES2_Context::isExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture");
  // Decoded by the reader into R5G6B5 where GL lacks ETC1.
  expectDraws("ETC1", pvrFile(0x36, block), "etc.pvr", std::vector<RGBA>(W * H, RGBA{255, 2, 134, 255}),
              etc ? 2 : 10);
}

TEST_F(ImageDeviceFormatTest, PvrtcWithoutTheGlExtensionIsRefusedByName) {
  if (gr::GLES2_Context::isExtensionSupported("GL_IMG_texture_compression_pvrtc"))
    GTEST_SKIP() << "this GL takes PVRTC";
  const Bytes file = pvrFile(0x19 | 0x8000, Bytes(32, 0x55));
  io::ByteArrayInputStream in(file.data(), int(file.size()));
  try {
    Ptr<gr::Image> img = context->createImage(in, "pvrtc.pvr");
    ADD_FAILURE() << "a texture GL cannot draw was made";
  } catch (const gr::GraphicsException& e) {
    EXPECT_EQ(draw2dtest::message(e), "Textures in RGBA_PVRTC_GL_4BPP are not supported on this device");
  }
}

TEST_F(ImageDeviceFormatTest, FilesTheDeviceCannotHoldAreRefusedBeforeLoading) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  ASSERT_GT(maxSize, 0);
  // One pixel wider than GL's largest texture, with no pixel data at all: the header is enough.
  Bytes wide = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  put16(wide, unsigned(maxSize + 1));
  put16(wide, 1);
  wide.insert(wide.end(), {32, 0x20});
  Bytes empty = wide;
  empty[12] = empty[13] = 0;
  const std::string m = std::to_string(maxSize);
  const struct {
    const Bytes& file;
    std::string tail;  // after "Image " and the stream's name
  } cases[] = {
      {wide, " is too large: " + std::to_string(maxSize + 1) + "x1, maximum supported size: " + m + "x" + m},
      {empty, " has no pixels (0x1)"},
  };
  imagetest::TempDir dir;
  for (const auto& c : cases) {
    imagetest::writeFile(dir.file("x.tga"), c.file);
    for (bool texture : {false, true}) {
      io::ByteArrayInputStream in(c.file.data(), int(c.file.size()));
      try {
        if (texture)
          Ptr<gr::Texture> t = context->createTexture(dir.file("x.tga").c_str());
        else
          Ptr<gr::Image> img = context->createImage(in, "x.tga");
        ADD_FAILURE() << "accepted";
      } catch (const io::IOException& e) {
        const std::string message = draw2dtest::message(e);
        EXPECT_EQ(message.rfind("Image ", 0), 0u) << message;
        ASSERT_GE(message.size(), c.tail.size()) << message;
        EXPECT_EQ(message.substr(message.size() - c.tail.size()), c.tail) << message;
      }
    }
  }
  EXPECT_EQ(gles->textures().size(), 0);
}

}  // namespace
