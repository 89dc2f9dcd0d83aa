// NTX and PVR files made by small writers in this test, and hand-made BMP and TGA files for the layouts that
// ImageMagick does not write, decoded back to their source pixels.

#include <gr/GraphicsException.h>
#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/Huffman16.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ImageTestUtil.h"

namespace {

using gr::SurfaceFormat;
using imagetest::Bytes;
using imagetest::put16;
using imagetest::put32;

// A picture as red, green, blue, alpha bytes with every channel different from pixel to pixel.
Bytes testPicture(int w, int h, bool opaque = false) {
  // Each channel is a different mix of x and y, wrapped to a byte by the cast. Unless opaque,
  // alpha falls by 5 per pixel in raster order. On a 5-pixel row, pixel (1, 0) is 37, 187, 3, 250.
  Bytes rgba;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      rgba.push_back(static_cast<unsigned char>(x * 37 + y * 11));
      rgba.push_back(static_cast<unsigned char>(200 - x * 13 + y * 29));
      rgba.push_back(static_cast<unsigned char>(x * y * 7 + 3));
      rgba.push_back(opaque ? 255 : static_cast<unsigned char>(255 - (x + y * w) * 5));
    }
  }
  return rgba;
}

// Red, green, blue, alpha bytes as the memory of A8R8G8B8 pixels: blue, green, red, alpha.
Bytes toBGRA(const Bytes& rgba) {
  // Swapping bytes 0 and 2 of each pixel turns red, green, blue, alpha into blue, green, red,
  // alpha; applying it twice gives the input back.
  Bytes out(rgba);
  for (size_t i = 0; i < out.size(); i += 4) std::swap(out[i], out[i + 2]);
  return out;
}

// --- NTX ---------------------------------------------------------------------------------------------------------

// The 14-byte header, then the body (palette and rows) as it is or Huffman16-packed into 16-bit units.
Bytes ntxFile(int w, int h, int format, int paletteEntries, const Bytes& body, bool compressed, int version = 260) {
  // Header fields are version, width, height, surface format, palette entry count, flags and a
  // zero, 14 bytes in all. In these tests a palette leads the body, followed by one index per
  // pixel.
  Bytes f;
  put16(f, version);
  put16(f, w);
  put16(f, h);
  put16(f, format);
  put16(f, paletteEntries);
  // 3 and 1 differ only in the bit of value 2, which marks a packed body.
  put16(f, compressed ? 3 : 1);  // bit 0 is only recorded
  put16(f, 0);
  if (!compressed) {
    f.insert(f.end(), body.begin(), body.end());
    return f;
  }
  // Bytes pair into 16-bit units, low byte first, and an odd last byte gets a zero high byte. The
  // packed body is the unit count as 32 bits, then Huffman16's output, so the coded data starts at
  // byte 18.
  std::vector<unsigned short> units((body.size() + 1) / 2, 0);
  for (size_t i = 0; i < body.size(); ++i) units[i / 2] |= static_cast<unsigned short>(body[i] << (i % 2 * 8));
  lang::Array<unsigned char> packed;
  lang::Huffman16 coder;
  // EXPECT rather than ASSERT, since googletest's ASSERT cannot be used in a function that returns
  // a value. A failed compress is recorded and the file is still returned.
  EXPECT_EQ(1, coder.compress(units.data(), int(units.size()), &packed));
  put32(f, unsigned(units.size()));
  f.insert(f.end(), packed.begin(), packed.end());
  return f;
}

// A stream that does not know how many bytes are left.
class UnsizedStream : public io::InputStream {
 public:
  explicit UnsizedStream(const Bytes& b) : m_in(b.data(), int(b.size())) {}
  // Hands out at most 7 bytes per call, so the reader has to keep reading after short reads.
  int read(void* data, int count) override { return m_in.read(data, count < 7 ? count : 7); }
  bool seek(int offset, SeekMode mode) override { return m_in.seek(offset, mode); }
  // -1 reports the remaining size as unknown, so the reader cannot size anything from available().
  int available() const override { return -1; }
  lang::String toString() const override { return "unsized"; }

 private:
  io::ByteArrayInputStream m_in;
};

TEST(ImageReaderNtxTest, PlainAndCompressedTrueColourDecodeToTheirPixels) {
  const int w = 5, h = 3;
  const Bytes rgba = testPicture(w, h);
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    // A8R8G8B8 pixels lie in memory as blue, green, red, alpha, so the body is the swapped picture
    // and the decoder must give back the unswapped bytes.
    const Bytes file = ntxFile(w, h, SurfaceFormat::A8R8G8B8, 0, toBGRA(rgba), compressed);
    int dw = 0, dh = 0;
    EXPECT_EQ(rgba, imagetest::decodeRGBA(file, io::FILEFORMAT_NTX, &dw, &dh));
    EXPECT_EQ(w, dw);
    EXPECT_EQ(h, dh);

    // The same file, read through short reads with no known size, must give the same format and
    // pixels.
    UnsizedStream unsized(file);
    img::ImageReader reader(&unsized, io::FILEFORMAT_NTX);
    EXPECT_EQ(SurfaceFormat::A8R8G8B8, reader.format().type());
    EXPECT_EQ(rgba, imagetest::readRGBA(reader));
  }
}

TEST(ImageReaderNtxTest, PaletteOfSixteenEntriesGivesIndexedPixels) {
  const int w = 7, h = 3;
  Bytes palette;  // A8R8G8B8 entries: blue, green, red, alpha
  for (int i = 0; i < 16; ++i) {
    const unsigned char entry[4] = {static_cast<unsigned char>(i * 16), static_cast<unsigned char>(255 - i * 9),
                                    static_cast<unsigned char>(i * 5 + 1), static_cast<unsigned char>(i * 17)};
    palette.insert(palette.end(), entry, entry + 4);
  }
  Bytes indices, expected;
  for (int i = 0; i < w * h; ++i) {
    // 7 and 16 share no factor, so the first 16 pixels use all 16 indices. Pixel 3 takes index 5,
    // whose entry is 80, 210, 26, 85 in file order, and is expected as 26, 210, 80, 85.
    const int index = (i * 7) % 16;
    indices.push_back(static_cast<unsigned char>(index));
    const unsigned char* e = &palette[4 * index];
    expected.insert(expected.end(), {e[2], e[1], e[0], e[3]});
  }
  Bytes body(palette);
  body.insert(body.end(), indices.begin(), indices.end());
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    const Bytes file = ntxFile(w, h, SurfaceFormat::A8R8G8B8, 16, body, compressed);
    io::ByteArrayInputStream in(file.data(), int(file.size()));
    img::ImageReader reader(&in, io::FILEFORMAT_NTX);
    EXPECT_EQ(SurfaceFormat::P8, reader.format().type());
    EXPECT_EQ(SurfaceFormat::A8R8G8B8, reader.paletteFormat().type());
    // The reader's palette buffer holds PALETTE_BYTES. Its first 64 bytes must be the file's 16
    // entries unchanged and the rest must be zero.
    EXPECT_EQ(0, std::memcmp(palette.data(), reader.paletteData(), 64));
    const unsigned char* rest = static_cast<const unsigned char*>(reader.paletteData()) + 64;
    EXPECT_TRUE(std::all_of(rest, rest + img::ImageReader::PALETTE_BYTES - 64, [](unsigned char b) { return !b; }));
    EXPECT_EQ(expected, imagetest::readRGBA(reader));
  }
}

// The reader takes shortcuts when the caller wants the stored format or the palette's format with packed rows;
// any other pitch goes row by row. All give the same pixels, and padding stays untouched.
TEST(ImageReaderNtxTest, ShortcutsAndRowByRowGiveTheSamePixels) {
  const int w = 6, h = 19;  // more than one block of 16 rows
  const Bytes rgba = testPicture(w, h);
  const Bytes bgra = toBGRA(rgba);
  // 256 entries of 4 bytes, each byte differing from entry to entry.
  Bytes palette(1024);
  for (int i = 0; i < 256; ++i) {
    palette[4 * i] = static_cast<unsigned char>(i);
    palette[4 * i + 1] = static_cast<unsigned char>(i ^ 0x5A);
    palette[4 * i + 2] = static_cast<unsigned char>(255 - i);
    palette[4 * i + 3] = static_cast<unsigned char>(i * 3);
  }
  Bytes indexed(palette);
  Bytes expectedIndexed;
  for (int i = 0; i < w * h; ++i) {
    // The index byte wraps at 256 through the cast, matching the & 255 used to find its entry;
    // pixel 24 has index 264 & 255 = 8.
    indexed.push_back(static_cast<unsigned char>(i * 11));
    expectedIndexed.insert(expectedIndexed.end(), palette.begin() + 4 * ((i * 11) & 255),
                           palette.begin() + 4 * ((i * 11) & 255) + 4);
  }
  struct Case {
    const char* name;
    Bytes file;
    Bytes expected;  // A8R8G8B8 memory
  } cases[] = {
      {"true colour", ntxFile(w, h, SurfaceFormat::A8R8G8B8, 0, bgra, false), bgra},
      {"palette", ntxFile(w, h, SurfaceFormat::A8R8G8B8, 256, indexed, false), expectedIndexed},
  };
  for (const Case& c : cases) {
    // With w 6 the pitch is 24 bytes packed or 32 padded. The buffer starts as 0xEE, so any write
    // into a row's 8 padding bytes shows up.
    for (int padding : {0, 8}) {
      SCOPED_TRACE(std::string(c.name) + (padding ? " padded" : " packed"));
      io::ByteArrayInputStream in(c.file.data(), int(c.file.size()));
      img::ImageReader reader(&in, io::FILEFORMAT_NTX);
      const int pitch = w * 4 + padding;
      Bytes out(size_t(pitch) * h, 0xEE);
      // Asks for A8R8G8B8 in both cases: the stored format for true colour, and the palette's
      // format for the indexed file.
      reader.readSurface(out.data(), pitch, w, h, SurfaceFormat::A8R8G8B8, nullptr, SurfaceFormat::UNKNOWN);
      for (int y = 0; y < h; ++y) {
        EXPECT_TRUE(
            std::equal(out.begin() + y * pitch, out.begin() + y * pitch + w * 4, c.expected.begin() + y * w * 4))
            << "row " << y;
        for (int k = w * 4; k < pitch; ++k) EXPECT_EQ(0xEE, out[y * pitch + k]);
      }
    }
  }
}

TEST(ImageReaderNtxTest, VersionOutsideTheKnownRangeIsRefused) {
  // Version 261 lies just above the range named in the message; the 4-byte body holds the one
  // pixel.
  const Bytes file = ntxFile(1, 1, SurfaceFormat::A8R8G8B8, 0, Bytes(4), false, 261);
  io::ByteArrayInputStream in(file.data(), int(file.size()));
  try {
    img::ImageReader reader(&in, io::FILEFORMAT_NTX);
    FAIL() << "accepted";
  } catch (const io::IOException& e) {
    // The message is matched whole, including the stream's name.
    EXPECT_EQ("NTX file ByteArrayInputStream has incorrect version (261, expected to be from 259 to 260",
              imagetest::messageOf(e));
  }
}

// --- PVR ---------------------------------------------------------------------------------------------------------

Bytes pvrHeader(int w, int h, int mipMaps, unsigned flags, int bits, int surfaceCount, int headerSize = 52) {
  // Thirteen 32-bit words, 52 bytes: header size, height then width, further mip level count,
  // flags (whose values below choose the pixel type), data size, bits per pixel, four channel
  // masks, the tag word and the surface count.
  Bytes f;
  put32(f, headerSize);
  put32(f, h);
  put32(f, w);
  put32(f, mipMaps);
  put32(f, flags);
  put32(f, 0);  // data size
  put32(f, bits);
  for (int i = 0; i < 4; ++i) put32(f, 0);  // channel masks
  put32(f, 0x21525650);                     // "PVR!"
  put32(f, surfaceCount);
  return f;
}

TEST(ImageReaderPvrTest, MipLevelsOfEverySurfaceComeOutInFileOrder) {
  // A cube map of 6 faces, each 64 x 16 with 3 further mip levels, A8B8G8R8 (red, green, blue, alpha bytes).
  const int faces = 6, mipMaps = 3;
  // Flags 0x12 select A8B8G8R8, and 0x1000 makes the reader report a cube map. 6 faces with 4
  // levels each give 24 surfaces.
  Bytes file = pvrHeader(64, 16, mipMaps, 0x12 | 0x1000, 32, faces);
  std::vector<Bytes> levels;
  for (int face = 0; face < faces; ++face) {
    for (int j = 0; j <= mipMaps; ++j) {
      // Level j halves both sides j times: 64 x 16, 32 x 8, 16 x 4, 8 x 2. All levels of one face
      // are stored before the next face.
      Bytes level = testPicture(64 >> j, 16 >> j);
      // Adding face * 31 to every byte, wrapping, makes each face differ, so a face read out of
      // order fails.
      for (auto& b : level) b = static_cast<unsigned char>(b + face * 31);
      levels.push_back(level);
      file.insert(file.end(), level.begin(), level.end());
    }
  }
  io::ByteArrayInputStream in(file.data(), int(file.size()));
  img::ImageReader reader(&in, io::FILEFORMAT_PVR);
  EXPECT_TRUE(reader.cubeMap());
  EXPECT_EQ(4, reader.mipLevels());
  EXPECT_EQ(24, reader.surfaces());
  EXPECT_EQ(SurfaceFormat::A8B8G8R8, reader.format().type());
  const int sizes[4][2] = {{64, 16}, {32, 8}, {16, 4}, {8, 2}};
  // Before each read the index equals the number of surfaces already read. i % 4 is the level,
  // because the four levels repeat for each face.
  for (int i = 0; i < 24; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(i, reader.surfaceIndex());
    EXPECT_EQ(sizes[i % 4][0], reader.surfaceWidth());
    EXPECT_EQ(sizes[i % 4][1], reader.surfaceHeight());
    EXPECT_EQ(levels[i], imagetest::readRGBA(reader));
  }
  Bytes none(4);
  // After the 24th surface nothing is left, and a further read throws GraphicsException.
  EXPECT_THROW(reader.readSurface(none.data(), 4, 1, 1, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat::UNKNOWN),
               gr::GraphicsException);
}

TEST(ImageReaderPvrTest, PixelTypesMapToSurfaceFormats) {
  const struct {
    unsigned flags;
    SurfaceFormat::SurfaceFormatType format;
  } cases[] = {
      {0x10, SurfaceFormat::R4G4B4A4},
      {0x11, SurfaceFormat::R5G5B5A1},
      {0x12, SurfaceFormat::A8B8G8R8},
      {0x13, SurfaceFormat::R5G6B5},
      {0x15, SurfaceFormat::B8G8R8},
      {0x16, SurfaceFormat::L8},
      {0x17, SurfaceFormat::A8L8},
      {0x18, SurfaceFormat::RGB_PVRTC_GL_2BPP},
      {0x18 | 0x8000, SurfaceFormat::RGBA_PVRTC_GL_2BPP},
      {0x19, SurfaceFormat::RGB_PVRTC_GL_4BPP},
      {0x19 | 0x8000, SurfaceFormat::RGBA_PVRTC_GL_4BPP},
      {0x1A, SurfaceFormat::A8R8G8B8},
      {0x36, SurfaceFormat::ETC1_RGB_4BPP},
  };
  // The flags select the format. Adding 0x8000 turns each PVRTC type into its alpha variant, and
  // the bits field is 0 in every case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // 6 x 6 is no whole number of compression blocks.
    Bytes file = pvrHeader(6, 6, 0, c.flags, 0, 1);
    // The data length comes from the format's own memory count for 6 x 6, so the file holds what
    // that count asks for.
    const int bytes = SurfaceFormat(c.format).getMemoryUsage(6, 6);
    for (int i = 0; i < bytes; ++i) file.push_back(static_cast<unsigned char>(i * 7 + 1));
    io::ByteArrayInputStream in(file.data(), int(file.size()));
    img::ImageReader reader(&in, io::FILEFORMAT_PVR);
    EXPECT_EQ(c.format, reader.format().type());
    EXPECT_EQ(1, reader.surfaces());
    // The pixels are not compared; only that the read finishes matters here.
    imagetest::readRGBA(reader);
  }
}

TEST(ImageReaderPvrTest, CompressedSurfacesAreCopiedByteForByte) {
  // 16 x 8 pixels at 4 bits each make 64 bytes.
  Bytes file = pvrHeader(16, 8, 0, 0x19 | 0x8000, 4, 1);  // RGBA PVRTC 4 bits per pixel
  Bytes data;
  for (int i = 0; i < 64; ++i) data.push_back(static_cast<unsigned char>(i * 3 + 5));
  file.insert(file.end(), data.begin(), data.end());
  io::ByteArrayInputStream in(file.data(), int(file.size()));
  img::ImageReader reader(&in, io::FILEFORMAT_PVR);
  Bytes out(64 + 1, 0xCD);
  // Pitch 0 and the stored format ask for the compressed bytes as they are. The extra 0xCD byte
  // after the 64 must stay, showing nothing is written past them.
  reader.readSurface(out.data(), 0, 16, 8, reader.format(), nullptr, SurfaceFormat::UNKNOWN);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
  EXPECT_EQ(0xCD, out.back());
}

TEST(ImageReaderPvrTest, SmallCompressedSurfaceStaysInsideAnUncompressedDestination) {
  // A 2 x 2 PVRTC surface still takes the 32 bytes of the smallest block area; a 2 x 2 A8B8G8R8
  // destination holds 16. Compressed bytes are no pixels of another format, so nothing is written.
  for (unsigned flags : {0x18u, 0x19u | 0x8000u}) {
    SCOPED_TRACE(flags);
    Bytes file = pvrHeader(2, 2, 0, flags, 4, 1);
    // 32 bytes of data, the size the comment above gives for the smallest block area.
    for (int i = 0; i < 32; ++i) file.push_back(static_cast<unsigned char>(0x40 + i));
    io::ByteArrayInputStream in(file.data(), int(file.size()));
    img::ImageReader reader(&in, io::FILEFORMAT_PVR);
    // readRGBA's 2 x 2 destination is 16 bytes. Expecting 0xCD throughout means the destination
    // stays exactly as the helper filled it.
    EXPECT_EQ(Bytes(16, 0xCD), imagetest::readRGBA(reader));
  }
}

TEST(ImageReaderPvrTest, RefusesWhatIsNotATexture) {
  const struct {
    const char* name;
    Bytes file;
    const char* message;
  } cases[] = {
      {"header size", pvrHeader(4, 4, 0, 0x12, 32, 1, 44),
       "PVR texture ByteArrayInputStream has an unsupported header size (44)"},
      {"pixel type", pvrHeader(4, 4, 0, 0x20, 32, 1),
       "Unsupported surface format 32 while reading PVR texture: ByteArrayInputStream"},
      {"width", pvrHeader(70000, 4, 0, 0x12, 32, 1),
       "PVR texture ByteArrayInputStream has an invalid size (70000 x 4, 1 mip levels, 1 surfaces)"},
      {"mip levels", pvrHeader(4, 4, 40, 0x12, 32, 1),
       "PVR texture ByteArrayInputStream has an invalid size (4 x 4, 41 mip levels, 1 surfaces)"},
      {"data", pvrHeader(4, 4, 0, 0x12, 32, 2), "Failed to read 128 bytes from ByteArrayInputStream"},
      // Sizes that pass each of the header's own checks but whose bytes over every level and surface go past
      // 64 bits. The first is 62 bytes that fuzzing made: 864,917,770 surfaces of 61447 x 45056 pixels.
      {"bytes of every surface",
       [] {
         // Resizing to 62 bytes appends 10 zero bytes after the 52-byte header.
         Bytes f = pvrHeader(61447, 45056, 0, 0x19, 4, 864917770);
         f.resize(62);
         return f;
       }(),
       "Image ByteArrayInputStream is too large: 61447x45056 takes 11074224128 bytes, more than the 268435456 "
       "allowed"},
      {"bytes of every surface and mip level", pvrHeader(65535, 65535, 1, 0x36, 4, 1000000000),
       "Image ByteArrayInputStream is too large: 65535x65535 takes 21474050056 bytes, more than the 268435456 "
       "allowed"},
  };
  // Each case must throw lang::Exception with exactly its message. In "data", 4 x 4 pixels of 32
  // bits make 64 bytes per surface, so two surfaces give the 128 bytes named, none of which the
  // file holds. In "mip levels", 40 further levels are reported as 41. The limit of 268435456
  // bytes is 2^28.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    io::ByteArrayInputStream in(c.file.data(), int(c.file.size()));
    try {
      img::ImageReader reader(&in, io::FILEFORMAT_PVR);
      ADD_FAILURE() << "accepted";
    } catch (const lang::Exception& e) {
      EXPECT_EQ(c.message, imagetest::messageOf(e));
    }
  }
  // A file without surfaces reads its header but has nothing to hand out.
  const Bytes empty = pvrHeader(4, 4, 0, 0x12, 32, 0);
  io::ByteArrayInputStream in(empty.data(), int(empty.size()));
  img::ImageReader reader(&in, io::FILEFORMAT_PVR);
  // A surface count of 0 passes the header, and any readSurface then throws.
  EXPECT_EQ(0, reader.surfaces());
  Bytes out(64);
  EXPECT_THROW(reader.readSurface(out.data(), 16, 4, 4, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat::UNKNOWN),
               gr::GraphicsException);
}

// --- BMP and TGA layouts ImageMagick does not write ----------------------------------------------------------

// A BMP with a 40-byte info header, or the 12-byte one of old OS/2 files.
Bytes bmpFile(int w, int h, int bits, const Bytes& palette, int colorsUsed, const Bytes& rows, int infoSize = 40,
              int gap = 0) {
  // Writes a 14-byte file header that carries the pixel offset, then the info header. The 12-byte
  // kind holds 16-bit width, height, planes and bits. The longer kind holds 32-bit width and
  // height, planes, bits, compression 0, image size, resolution, colours used and important
  // colours, zero-filled up to infoSize. Palette, gap bytes of 0x77 and rows follow.
  Bytes f;
  // 0x4D42 is the "BM" id written as a 16-bit value, low byte first.
  put16(f, 0x4D42);
  put32(f, 0);
  put32(f, 0);
  // The pixel offset counts header, info header, palette and gap, for example 14 + 40 + 0 + 10 =
  // 64 in the gap case, so the reader has to skip the 0x77 bytes to find the rows.
  put32(f, unsigned(14 + infoSize + palette.size() + gap));
  put32(f, infoSize);
  if (infoSize == 12) {
    put16(f, w);
    put16(f, h);
    put16(f, 1);
    put16(f, bits);
  } else {
    put32(f, w);
    put32(f, h);
    put16(f, 1);
    put16(f, bits);
    put32(f, 0);
    put32(f, unsigned(rows.size()));
    put32(f, 2835);
    put32(f, 2835);
    put32(f, colorsUsed);
    put32(f, 0);
    // Pads info sizes above 40, such as the 52 and 108 of the refusal tests, with zeros.
    f.resize(14 + infoSize, 0);
  }
  f.insert(f.end(), palette.begin(), palette.end());
  f.resize(f.size() + gap, 0x77);
  f.insert(f.end(), rows.begin(), rows.end());
  return f;
}

TEST(ImageReaderBmpTest, LayoutsDecodeToTheirPixels) {
  const int w = 3, h = 2;
  // Pixels bottom row first, each row padded to 4 bytes.
  const Bytes rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
  // Bottom row first means the file's first row is the picture's second. Its bytes 10, 20, 30 are
  // blue, green, red, so they come out as 30, 20, 10, 255.
  const Bytes expectedRgb = {3,  2,  1,  255, 6,  5,  4,  255, 9,  8,  7,  255,
                             30, 20, 10, 255, 60, 50, 40, 255, 90, 80, 70, 255};
  Bytes palette256, palette3;
  for (int i = 0; i < 256; ++i) {
    // Entry i is blue i, green i / 2 and red 255 - i. The 40-byte header's entries carry a fourth
    // zero byte; the 12-byte header's entries are 3 bytes.
    palette256.insert(palette256.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(i / 2),
                                         static_cast<unsigned char>(255 - i), 0});
    palette3.insert(palette3.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(i / 2),
                                     static_cast<unsigned char>(255 - i)});
  }
  const Bytes indices = {200, 100, 0, 0, 1, 2, 3, 0};
  // The top row's indices 1, 2, 3 come first: index 1 gives red 254, green 0, blue 1, and the
  // bottom row's 200 gives 55, 100, 200.
  const Bytes expectedIndexed = {254, 0,   1,   255, 253, 1,  2,   255, 252, 1, 3, 255,
                                 55,  100, 200, 255, 155, 50, 100, 255, 255, 0, 0, 255};
  Bytes x888;  // 32-bit pixels: blue, green, red and an unused byte
  for (int i = 0; i < w * h; ++i) x888.insert(x888.end(), {static_cast<unsigned char>(i * 40), 7, 9, 0x55});
  // The fourth byte 0x55 is dropped and alpha comes out 255. The top row holds i 3 to 5, so its
  // blues are 120, 160, 200.
  const Bytes expectedX888 = {9, 7, 120, 255, 9, 7, 160, 255, 9, 7, 200, 255,
                              9, 7, 0,   255, 9, 7, 40,  255, 9, 7, 80,  255};
  const struct {
    const char* name;
    Bytes file;
    SurfaceFormat::SurfaceFormatType format;
    Bytes expected;
  } cases[] = {
      {"24 bits", bmpFile(w, h, 24, {}, 0, rgb), SurfaceFormat::R8G8B8, expectedRgb},
      {"24 bits, 12-byte header", bmpFile(w, h, 24, {}, 0, rgb, 12), SurfaceFormat::R8G8B8, expectedRgb},
      {"24 bits, gap before the pixels", bmpFile(w, h, 24, {}, 0, rgb, 40, 10), SurfaceFormat::R8G8B8, expectedRgb},
      {"8 bits, colours used 0 reads 256 entries", bmpFile(w, h, 8, palette256, 0, indices), SurfaceFormat::P8,
       expectedIndexed},
      {"8 bits, 12-byte header", bmpFile(w, h, 8, palette3, 0, indices, 12), SurfaceFormat::P8, expectedIndexed},
      {"32 bits", bmpFile(w, h, 32, {}, 0, x888), SurfaceFormat::X8R8G8B8, expectedX888},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    io::ByteArrayInputStream in(c.file.data(), int(c.file.size()));
    try {
      img::ImageReader reader(&in, io::FILEFORMAT_BMP);
      EXPECT_EQ(c.format, reader.format().type());
      EXPECT_EQ(c.expected, imagetest::readRGBA(reader));
    } catch (const lang::Exception& e) {
      ADD_FAILURE() << imagetest::messageOf(e);
    }
  }
}

Bytes tgaHeader(int imageType, int w, int h, int depth, int descriptor, int mapType = 0, int mapLength = 0,
                int entryBits = 0, int firstIndex = 0, int idLength = 0) {
  // Builds the 18-byte header: ID length, colour-map type, image type, first map index, map
  // length, map entry bits, x and y origin, width, height, pixel depth and descriptor. No ID or
  // colour-map data follows; callers append the map.
  Bytes f = {static_cast<unsigned char>(idLength), static_cast<unsigned char>(mapType),
             static_cast<unsigned char>(imageType)};
  put16(f, firstIndex);
  put16(f, mapLength);
  f.push_back(static_cast<unsigned char>(entryBits));
  put16(f, 0);
  put16(f, 0);
  put16(f, w);
  put16(f, h);
  f.push_back(static_cast<unsigned char>(depth));
  f.push_back(static_cast<unsigned char>(descriptor));
  return f;
}

// Run-length packets never carry over into the next row: a repeat packet stops at the row end, and the pixels
// of a literal packet beyond it are read and dropped.
TEST(ImageReaderTgaTest, RunLengthPacketsStopAtTheRowEnd) {
  // Type 11 is grey run-length, the same type byte the corpus checks for its grey run-length file.
  // Descriptor 0x20 puts the top row first. A packet byte with its top bit set repeats one value,
  // otherwise a literal follows, and the low 7 bits are the count less one.
  Bytes file = tgaHeader(11, 3, 2, 8, 0x20);  // grey, run-length, top row first
  file.insert(file.end(), {0x00, 10});        // literal 1: 10
  file.insert(file.end(), {0x84, 20});        // repeat 5 of 20, 2 of them fit
  file.insert(file.end(), {0x02, 30, 40, 50});
  // Row 0 is 10, 20, 20: the 3 repeats beyond its end are dropped, and row 1 starts with the next
  // packet, 30, 40, 50.
  const Bytes expected = {10, 10, 10, 255, 20, 20, 20, 255, 20, 20, 20, 255,
                          30, 30, 30, 255, 40, 40, 40, 255, 50, 50, 50, 255};
  EXPECT_EQ(expected, imagetest::decodeRGBA(file, io::FILEFORMAT_TGA));

  // A literal packet of 128 pixels on rows of one pixel: 127 pixels are dropped each time.
  Bytes narrow = tgaHeader(10, 1, 3, 32, 0x28);
  for (int row = 0; row < 3; ++row) {
    // 0x7F is a literal of 128 pixels, one packet per row.
    narrow.push_back(0x7F);
    for (int i = 0; i < 128; ++i) narrow.insert(narrow.end(), {static_cast<unsigned char>(row), 2, 3, 4});
  }
  // Only each packet's first pixel lands. File bytes row, 2, 3, 4 are blue, green, red, alpha, so
  // each comes out as 3, 2, row, 4.
  const Bytes expectedNarrow = {3, 2, 0, 4, 3, 2, 1, 4, 3, 2, 2, 4};
  EXPECT_EQ(expectedNarrow, imagetest::decodeRGBA(narrow, io::FILEFORMAT_TGA));
}

TEST(ImageReaderTgaTest, ColourMapEntriesOfSixteenBitsAreWidened) {
  // Colour-mapped type 1, 2 x 1 pixels of 8 bits, map type 1 with 2 entries of 16 bits starting at
  // index 0.
  Bytes file = tgaHeader(1, 2, 1, 8, 0x20, 1, 2, 16);
  put16(file, 0x7C00 | 0x001F);  // red and blue at full scale
  put16(file, 0x03E0 | 0x0400);  // green at full scale, red 1
  file.insert(file.end(), {1, 0});
  // Five-bit fields widen by a shift of 3, so 31 becomes 248 and 1 becomes 8, with no low bits
  // filled in. Pixel 0 uses entry 1 (red 1, green 31) and pixel 1 uses entry 0.
  const Bytes expected = {8, 248, 0, 255, 248, 0, 248, 255};
  EXPECT_EQ(expected, imagetest::decodeRGBA(file, io::FILEFORMAT_TGA));
}

// Pixels outside the caller's destination are read from the file but not written.
TEST(ImageReaderTgaTest, DestinationSmallerThanTheSurfaceGetsItsTopLeftCorner) {
  const int w = 4, h = 3;
  const Bytes rgba = testPicture(w, h);
  // Descriptor 8 has no top-left bit, so rows go into the file from the last picture row up.
  Bytes file = tgaHeader(2, w, h, 32, 8);  // bottom row first
  for (int y = h - 1; y >= 0; --y) {
    const Bytes row = toBGRA(Bytes(rgba.begin() + y * w * 4, rgba.begin() + (y + 1) * w * 4));
    file.insert(file.end(), row.begin(), row.end());
  }
  io::ByteArrayInputStream in(file.data(), int(file.size()));
  img::ImageReader reader(&in, io::FILEFORMAT_TGA);
  Bytes out(2 * 8 + 1, 0xCD);
  // A 2 x 2 destination with an 8-byte pitch. A picture row is 16 bytes, so rows 0 and 1 take
  // picture bytes 0 to 7 and 16 to 23, and the trailing 0xCD must stay.
  reader.readSurface(out.data(), 8, 2, 2, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat::UNKNOWN);
  const Bytes expected = {rgba[0],  rgba[1],  rgba[2],  rgba[3],  rgba[4],  rgba[5],  rgba[6],  rgba[7], rgba[16],
                          rgba[17], rgba[18], rgba[19], rgba[20], rgba[21], rgba[22], rgba[23], 0xCD};
  EXPECT_EQ(expected, out);
  // The whole file was consumed, including the pixels that were not written.
  EXPECT_EQ(0, in.available());
}

// --- Refusals ----------------------------------------------------------------------------------------------------

struct Refusal {
  const char* name;
  io::FileFormat format;
  Bytes file;
  const char* message;
};

TEST(ImageReaderRefusalTest, HeadersThatCannotBeReadAreRefusedWithTheirReason) {
  const Bytes rows(8);
  Bytes badId = bmpFile(1, 1, 24, {}, 0, rows);
  badId[0] = 'X';
  Bytes planes = bmpFile(1, 1, 24, {}, 0, rows);
  // Byte 26 is the planes field: 14 file-header bytes plus 4 each for info size, width and height.
  planes[26] = 2;
  Bytes compression = bmpFile(1, 1, 24, {}, 0, rows);
  // Byte 30 is the compression field, after the 2-byte planes and bits.
  compression[30] = 3;
  // A height of -7 is refused here rather than read as a top-down picture.
  Bytes tall = bmpFile(1, -7, 24, {}, 0, rows);
  // Every signature byte but the eighth matches. Its 7-byte cut leaves the reader short of the 8
  // bytes it asks for.
  Bytes notPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, 'x', 0, 0};
  // The sizes in the messages are plain products: 257 palette entries of 4 bytes make 1028, and
  // 65535 x 65535 pixels of 16 bytes make 68717379600 bytes.
  const Refusal cases[] = {
      {"BMP id", io::FILEFORMAT_BMP, badId, "BMP ByteArrayInputStream header corrupted, id invalid"},
      {"BMP 108-byte header", io::FILEFORMAT_BMP, bmpFile(1, 1, 24, {}, 0, rows, 108),
       "BMP ByteArrayInputStream header corrupted, header wrong size"},
      {"BMP 52-byte header", io::FILEFORMAT_BMP, bmpFile(1, 1, 24, {}, 0, rows, 52),
       "BMP ByteArrayInputStream header corrupted, invalid compression (0)"},
      {"BMP 1 bit", io::FILEFORMAT_BMP, bmpFile(1, 1, 1, Bytes(8), 0, rows),
       "BMP ByteArrayInputStream header corrupted, invalid bits per pixel (1)"},
      {"BMP 12-byte header, 4 bits", io::FILEFORMAT_BMP, bmpFile(1, 1, 4, Bytes(48), 0, rows, 12),
       "BMP ByteArrayInputStream header corrupted, invalid bits per pixel (4)"},
      {"BMP planes", io::FILEFORMAT_BMP, planes, "BMP ByteArrayInputStream header corrupted, invalid planes (2)"},
      {"BMP compression", io::FILEFORMAT_BMP, compression,
       "BMP ByteArrayInputStream header corrupted, invalid compression (3)"},
      {"BMP colours used", io::FILEFORMAT_BMP, bmpFile(1, 1, 8, Bytes(1200), 300, rows),
       "BMP ByteArrayInputStream header corrupted, invalid no of used colors (300)"},
      {"BMP width", io::FILEFORMAT_BMP, bmpFile(70000, 1, 24, {}, 0, rows),
       "BMP ByteArrayInputStream header corrupted, invalid size (70000 x 1)"},
      {"BMP negative height", io::FILEFORMAT_BMP, tall,
       "BMP ByteArrayInputStream header corrupted, invalid size (1 x -7)"},
      {"TGA colour-map type", io::FILEFORMAT_TGA, tgaHeader(2, 1, 1, 24, 0, 2),
       "Invalid bits per pixel in ByteArrayInputStream"},
      {"TGA descriptor", io::FILEFORMAT_TGA, tgaHeader(2, 1, 1, 24, 0x40),
       "Invalid bits per pixel in ByteArrayInputStream"},
      {"TGA 15 bits", io::FILEFORMAT_TGA, tgaHeader(2, 1, 1, 15, 0), "Invalid bits per pixel in ByteArrayInputStream"},
      {"TGA 40 bits", io::FILEFORMAT_TGA, tgaHeader(2, 1, 1, 40, 0), "Invalid bits per pixel in ByteArrayInputStream"},
      {"TGA 48 bits", io::FILEFORMAT_TGA, tgaHeader(2, 1, 1, 48, 0), "Invalid bits per pixel in ByteArrayInputStream"},
      {"TGA run-length 0 bits", io::FILEFORMAT_TGA, tgaHeader(10, 1, 1, 0, 0),
       "RLE Targa (ByteArrayInputStream) not supported with 4-bit images"},
      {"TGA map length", io::FILEFORMAT_TGA, tgaHeader(1, 1, 1, 8, 0, 1, 300, 24),
       "Invalid color map length in ByteArrayInputStream"},
      {"TGA first index", io::FILEFORMAT_TGA, tgaHeader(1, 1, 1, 8, 0, 1, 10, 24, 1),
       "Invalid color map length in ByteArrayInputStream"},
      {"TGA entry size", io::FILEFORMAT_TGA, tgaHeader(1, 1, 1, 8, 0, 1, 10, 48),
       "Invalid color map entry size (48 bits) in ByteArrayInputStream"},
      {"TGA map type without map", io::FILEFORMAT_TGA, tgaHeader(1, 1, 1, 8, 0, 1, 0, 24),
       "Invalid color map type in ByteArrayInputStream"},
      {"NTX format 0", io::FILEFORMAT_NTX, ntxFile(1, 1, 0, 0, Bytes(4), false),
       "NTX file ByteArrayInputStream has an unsupported surface format (0)"},
      {"NTX compressed format", io::FILEFORMAT_NTX, ntxFile(4, 4, SurfaceFormat::DXT1, 0, Bytes(8), false),
       "NTX file ByteArrayInputStream has an unsupported surface format (26)"},
      {"NTX format beyond the table", io::FILEFORMAT_NTX, ntxFile(1, 1, 99, 0, Bytes(4), false),
       "NTX file ByteArrayInputStream has an unsupported surface format (99)"},
      {"NTX palette too large", io::FILEFORMAT_NTX, ntxFile(1, 1, SurfaceFormat::A8R8G8B8, 257, Bytes(1029), false),
       "NTX file ByteArrayInputStream has a palette of 1028 bytes, more than 1024"},
      {"NTX palette of indices", io::FILEFORMAT_NTX, ntxFile(1, 1, SurfaceFormat::P8, 4, Bytes(5), false),
       "NTX file ByteArrayInputStream has an unsupported surface format (11)"},
      {"NTX depth format", io::FILEFORMAT_NTX, ntxFile(1, 1, SurfaceFormat::D16, 0, Bytes(2), false),
       "NTX file ByteArrayInputStream has an unsupported surface format (42)"},
      {"BMP without pixels", io::FILEFORMAT_BMP, bmpFile(0, 3, 24, {}, 0, rows),
       "Image ByteArrayInputStream has no pixels (0x3)"},
      {"BMP 12-byte header without pixels", io::FILEFORMAT_BMP, bmpFile(2, 0, 24, {}, 0, rows, 12),
       "Image ByteArrayInputStream has no pixels (2x0)"},
      {"TGA without pixels", io::FILEFORMAT_TGA, tgaHeader(2, 0, 5, 24, 0), "Image ByteArrayInputStream has no pixels (0x5)"},
      {"NTX without pixels", io::FILEFORMAT_NTX, ntxFile(4, 0, SurfaceFormat::A8R8G8B8, 0, Bytes(), false),
       "Image ByteArrayInputStream has no pixels (4x0)"},
      {"PVR without pixels", io::FILEFORMAT_PVR, pvrHeader(0, 4, 0, 0x12, 32, 1),
       "Image ByteArrayInputStream has no pixels (0x4)"},
      {"NTX of 65535 x 65535 128-bit pixels", io::FILEFORMAT_NTX,
       ntxFile(65535, 65535, SurfaceFormat::A32B32G32R32F, 0, Bytes(16), false),
       "Image ByteArrayInputStream is too large: 65535x65535 takes 68717379600 bytes, more than the 268435456 "
       "allowed"},
      {"PNG signature", io::FILEFORMAT_PNG, notPng,
       "png_check_sig failed while loading \"ByteArrayInputStream\". File is not png?"},
      {"PNG after the signature", io::FILEFORMAT_PNG, Bytes(notPng.begin(), notPng.begin() + 7),
       "Failed to read 8 bytes from ByteArrayInputStream"},
      {"JPEG", io::FILEFORMAT_JPG, Bytes(16), "Unsupported image file format while reading ByteArrayInputStream"},
  };
  // Each case must throw io::IOException with exactly its message. Any other exception leaves the
  // loop, and googletest then reports the whole test as failed.
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    io::ByteArrayInputStream in(c.file.data(), int(c.file.size()));
    try {
      img::ImageReader reader(&in, c.format);
      ADD_FAILURE() << "accepted";
    } catch (const io::IOException& e) {
      EXPECT_EQ(c.message, imagetest::messageOf(e));
    }
  }
}

// libpng's own errors leave the reader as io::IOException with libpng's text.
TEST(ImageReaderRefusalTest, PngErrorsOfLibpngAreRefused) {
  const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  // IHDR data: width 3 and height 2 as big-endian 32-bit values, then bit depth, colour type,
  // compression, filter and interlace.
  for (unsigned v : {3u, 2u}) {  // width, height big-endian
    for (int k = 0; k < 4; ++k) ihdr.push_back(static_cast<unsigned char>(v >> (24 - 8 * k)));
  }
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace

  Bytes badDepth = signature;
  Bytes depth3 = ihdr;
  // Bit depth 3 is no depth PNG allows for any colour type.
  depth3[8] = 3;
  imagetest::putPngChunk(badDepth, "IHDR", depth3);

  Bytes badChecksum = signature;
  imagetest::putPngChunk(badChecksum, "IHDR", ihdr);
  // Flipping a bit of the CRC's last byte breaks the IHDR checksum.
  badChecksum.back() ^= 1;

  Bytes badPixels = signature;  // image data that is no zlib stream
  imagetest::putPngChunk(badPixels, "IHDR", ihdr);
  imagetest::putPngChunk(badPixels, "IDAT", Bytes(20, 0xFF));
  imagetest::putPngChunk(badPixels, "IEND", {});

  for (const Bytes& file : {badDepth, badChecksum, badPixels}) {
    io::ByteArrayInputStream in(file.data(), int(file.size()));
    try {
      img::ImageReader reader(&in, io::FILEFORMAT_PNG);
      ADD_FAILURE() << "accepted";
    } catch (const io::IOException& e) {
      const std::string message = imagetest::messageOf(e);
      // The prefix is 48 characters, so a message over 50 must carry some of libpng's own text
      // after it.
      EXPECT_EQ(0u, message.find("PNG error while loading \"ByteArrayInputStream\": ")) << message;
      EXPECT_GT(message.size(), 50u) << message;
    }
  }
}

// A PNG whose header declares more than the limits is refused before its pixel data is looked at: here the
// data is no zlib stream at all, and the refusal still names the size.
TEST(ImageReaderRefusalTest, PngSizeIsCheckedBeforeDecoding) {
  struct Case {
    unsigned w, h;
    img::ImageReader::Limits limits;
    const char* message;
  };
  // Only maxSide changes; the byte limit stays at the 268435456 that the third case's message
  // names.
  img::ImageReader::Limits device;
  device.maxSide = 16384;
  // 20000 x 16 is tiny in bytes but over the side limit. 16384 x 16384 passes the side limit, yet
  // at 4 bytes per pixel takes 1073741824 bytes.
  const Case cases[] = {
      {20000, 20000, device,
       "Image ByteArrayInputStream is too large: 20000x20000, maximum supported size: 16384x16384"},
      {20000, 16, device, "Image ByteArrayInputStream is too large: 20000x16, maximum supported size: 16384x16384"},
      {16384, 16384, device,
       "Image ByteArrayInputStream is too large: 16384x16384 takes 1073741824 bytes, more than the 268435456 "
       "allowed"},
  };
  for (const Case& c : cases) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    for (unsigned v : {c.w, c.h})
      for (int k = 0; k < 4; ++k) ihdr.push_back(static_cast<unsigned char>(v >> (24 - 8 * k)));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    imagetest::putPngChunk(png, "IHDR", ihdr);
    // This IDAT holds no zlib stream, so a refusal that names the size shows the size check came
    // first.
    imagetest::putPngChunk(png, "IDAT", Bytes(20, 0xFF));
    imagetest::putPngChunk(png, "IEND", {});
    io::ByteArrayInputStream in(png.data(), int(png.size()));
    try {
      img::ImageReader reader(&in, io::FILEFORMAT_PNG, c.limits);
      ADD_FAILURE() << "accepted " << c.w << "x" << c.h;
    } catch (const io::IOException& e) {
      EXPECT_EQ(c.message, imagetest::messageOf(e));
    }
  }
}

// The sanitizer runtime's count of live heap bytes, where the test runs under AddressSanitizer.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

// A stream that notes the most heap in use whenever it is read from.
class HeapWatchingStream : public io::ByteArrayInputStream {
 public:
  HeapWatchingStream(const Bytes& b) : io::ByteArrayInputStream(b.data(), int(b.size())) {}
  int read(void* data, int count) override {
    // Without the sanitizer runtime the weak symbol is null and peak stays 0.
    if (__sanitizer_get_current_allocated_bytes) peak = std::max(peak, __sanitizer_get_current_allocated_bytes());
    return io::ByteArrayInputStream::read(data, count);
  }
  size_t peak = 0;
};

// Reads a PNG that must be refused for ending early; the most heap the reader held while it read, or -1
// where the sanitizer runtime gives no count.
long long heapOfPngCutShort(const Bytes& file) {
  HeapWatchingStream in(file);
  const size_t before = __sanitizer_get_current_allocated_bytes ? __sanitizer_get_current_allocated_bytes() : 0;
  try {
    img::ImageReader reader(&in, io::FILEFORMAT_PNG);
    ADD_FAILURE() << "accepted";
  } catch (const io::IOException& e) {
    // The refusal must be for data that ends early.
    EXPECT_EQ(0u, imagetest::messageOf(e).find("Failed to read")) << imagetest::messageOf(e);
  }
  // Peak minus the count taken before construction is the most heap the reader added while
  // reading; -1 when there is no runtime.
  return __sanitizer_get_current_allocated_bytes ? (long long)(in.peak - before) : -1;
}

// Rows are stored as they arrive: a file that declares a large image but holds one row fails at its end
// having allocated little, not the declared size.
TEST(ImageReaderRefusalTest, PngCutShortAllocatesOnlyWhatArrived) {
  // 8000 x 8000 RGBA: 256 000 000 bytes, within the limits.
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  for (unsigned v : {8000u, 8000u})
    for (int k = 0; k < 4; ++k) ihdr.push_back(static_cast<unsigned char>(v >> (24 - 8 * k)));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  imagetest::putPngChunk(png, "IHDR", ihdr);
  // A zlib stream of one stored block holding one filtered row, cut before the stream's end.
  const unsigned rowBytes = 1 + 8000 * 4;
  // 0x78, 0x01 is a zlib header, and 0x00 starts a stored deflate block that is not the last. Its
  // length and the length's complement follow, low byte first. The block's data is complete, but
  // with no final block and no IEND the file ends early.
  Bytes zlib = {0x78, 0x01, 0x00, static_cast<unsigned char>(rowBytes), static_cast<unsigned char>(rowBytes >> 8),
                static_cast<unsigned char>(~rowBytes), static_cast<unsigned char>(~rowBytes >> 8)};
  zlib.resize(zlib.size() + rowBytes, 0);
  imagetest::putPngChunk(png, "IDAT", zlib);
  const long long heap = heapOfPngCutShort(png);
  if (heap < 0) GTEST_SKIP() << "no heap count without the sanitizer runtime";
  // 8 MiB, against the 256000000 bytes the header declares.
  EXPECT_LT(heap, 8ll << 20);
}

// A chunk the reader does not use, declaring about 2 GB in a file of a few bytes, is skipped as it is read,
// not allocated: the file fails at its end at once.
TEST(ImageReaderRefusalTest, PngChunksLongerThanTheFileCostNoMemory) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // IHDR data: 7 x 5 pixels, 8 bits, colour type 2.
  Bytes ihdr = {0, 0, 0, 7, 0, 0, 0, 5, 8, 2, 0, 0, 0};
  imagetest::putPngChunk(png, "IHDR", ihdr);
  for (const char* type : {"tEXt", "iCCP", "zzZz"}) {
    SCOPED_TRACE(type);
    Bytes file = png;
    // A chunk length of 0x7FFFFF00, about 2 GB, followed by only 3 data bytes. All three types are
    // ancillary by PNG's naming (lowercase first letter), and zzZz is no type any decoder knows.
    file.insert(file.end(), {0x7F, 0xFF, 0xFF, 0x00});
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), {'a', 0, 'b'});
    // Less than 1 MiB of heap.
    EXPECT_LT(heapOfPngCutShort(file), 1ll << 20);
  }
}

TEST(ImageReaderRefusalTest, CompressedNtxDataMustHoldItsUnits) {
  Bytes file = ntxFile(4, 4, SurfaceFormat::A8R8G8B8, 0, Bytes(64, 9), true);
  // Keeps the 14-byte header and the 4-byte unit count, then replaces the coded data with eight
  // 0xFF bytes.
  Bytes garbage(file.begin(), file.begin() + 18);
  garbage.insert(garbage.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  // The 64-byte body is 32 units; setting the count's two low bytes to 0xFF makes it 65535.
  Bytes claimsMore(file);
  claimsMore[14] = 0xFF;  // the unit count's low byte: more units than the bits can hold
  claimsMore[15] = 0xFF;
  const Refusal cases[] = {
      {"garbage", io::FILEFORMAT_NTX, garbage, "NTX file ByteArrayInputStream corrupted, compressed data invalid"},
      {"count", io::FILEFORMAT_NTX, claimsMore, "NTX file ByteArrayInputStream corrupted, compressed data too short"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    io::ByteArrayInputStream in(c.file.data(), int(c.file.size()));
    try {
      img::ImageReader reader(&in, c.format);
      ADD_FAILURE() << "accepted";
    } catch (const io::IOException& e) {
      EXPECT_EQ(c.message, imagetest::messageOf(e));
    }
  }
}

TEST(ImageReaderRefusalTest, PixelsCutShortFailWhenTheSurfaceIsRead) {
  // 3 pixels of 3 bytes pad to 12 bytes per row, 24 bytes for both rows.
  const Bytes full = bmpFile(3, 2, 24, {}, 0, Bytes(24, 1));
  // Cutting 5 bytes leaves the header whole, so construction succeeds. The failure comes on
  // reading, when 7 bytes remain for the second 12-byte row.
  const Bytes cut(full.begin(), full.end() - 5);
  io::ByteArrayInputStream in(cut.data(), int(cut.size()));
  img::ImageReader reader(&in, io::FILEFORMAT_BMP);
  try {
    imagetest::readRGBA(reader);
    FAIL() << "accepted";
  } catch (const io::IOException& e) {
    EXPECT_EQ("Failed to read 12 bytes from ByteArrayInputStream", imagetest::messageOf(e));
  }
}

}  // namespace
