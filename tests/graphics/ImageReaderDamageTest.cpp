// Damaged files of every format: cut short at every length and with single bytes changed. Each must either
// decode or be refused with an engine exception; none may crash, read or write out of bounds (the test
// suite runs under AddressSanitizer and UndefinedBehaviorSanitizer) or hang.

#include <gr/SurfaceFormat.h>
#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Huffman16.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ImageTestUtil.h"

namespace {

using gr::SurfaceFormat;
using imagetest::Bytes;
using imagetest::put16;
using imagetest::put32;

// One intact file to damage, plus the format the reader is told to expect.
struct Sample {
  std::string name;
  io::FileFormat format;
  Bytes file;
  size_t needed;  // every cut shorter than this must be refused
};

// The result of one decode attempt. REFUSED means the reader threw lang::Exception, and FOREIGN
// means anything else was thrown; every test treats FOREIGN as a failure.
enum class Outcome { DECODED, REFUSED, FOREIGN };

// Reads the header and up to four surfaces into a 64 x 64 destination (larger surfaces are clipped, so a size
// field gone wild costs no memory).
Outcome decode(const Bytes& file, io::FileFormat format) {
  io::ByteArrayInputStream in(file.data(), int(file.size()));
  try {
    img::ImageReader reader(&in, format);
    // Every surface is written into this one buffer with a pitch of 64 pixels; the 16 bytes past
    // 64 x 64 pixels are spare.
    Bytes out(64 * 64 * 4 + 16, 0);
    // Capping at four surfaces keeps a damaged surface count from making the loop long.
    const int surfaces = std::min(reader.surfaces(), 4);
    for (int s = 0; s < surfaces; ++s) {
      // Clamping to 64 keeps each write inside out whatever sizes a damaged header gives. A larger
      // surface is read into its top-left corner.
      const int w = std::min(reader.surfaceWidth(), 64), h = std::min(reader.surfaceHeight(), 64);
      reader.readSurface(out.data(), 64 * 4, w, h, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat::UNKNOWN);
    }
    return Outcome::DECODED;
  } catch (const lang::Exception&) {
    return Outcome::REFUSED;
  } catch (...) {
    return Outcome::FOREIGN;
  }
}

// Reads four bytes as one big-endian number, the byte order of PNG chunk lengths. The caller must
// leave four bytes at at.
uint32_t be32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Chunks of a PNG file: (offset of the chunk, length of its data).
std::vector<std::pair<size_t, size_t>> pngChunks(const Bytes& png) {
  std::vector<std::pair<size_t, size_t>> chunks;
  // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so the next chunk
  // starts 12 + length bytes on. After the 8-byte signature, IHDR sits at 8 with length 13, and
  // the next chunk at 33. The walk stops once fewer than 12 bytes remain.
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length = be32(png, at);
    chunks.push_back({at, length});
    at += 12 + length;
  }
  return chunks;
}

// Returns the offset just past the last IDAT chunk's CRC, or 0 when there is none. Used as
// Sample::needed: cuts before the image data ends must be refused, while cuts in the chunks after
// it may still decode.
size_t pngImageEnd(const Bytes& png) {
  size_t end = 0;
  for (auto [at, length] : pngChunks(png))
    if (std::equal(png.begin() + at + 4, png.begin() + at + 8, "IDAT")) end = at + 12 + length;
  return end;
}

class ImageReaderDamageTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    samples = new std::vector<Sample>();
    // The TempDir is local, so its files go when the setup returns; samples keep only the bytes.
    imagetest::TempDir dir;
    ASSERT_TRUE(dir.valid());
    const std::string im = imagetest::imageMagick();
    const std::string source = dir.file("source.png");
    ASSERT_EQ(0,
              imagetest::run(im + " -size 11x6 -seed 3 plasma:fractal \\( -size 6x11 gradient:white-black" +
                             " -rotate 90 \\) -alpha off -compose CopyOpacity -composite -depth 8 '" + source + "'"));
    const struct {
      const char* name;
      const char* options;
      const char* output;
      io::FileFormat format;
    } made[] = {
        {"png rgba", "-define png:color-type=6", "rgba.png", io::FILEFORMAT_PNG},
        {"png palette with alpha", "-colors 40", "palette.png", io::FILEFORMAT_PNG},
        {"png grey 2 bits", "-colorspace Gray -alpha off -define png:color-type=0 -define png:bit-depth=2", "grey2.png",
         io::FILEFORMAT_PNG},
        {"png rgb 16 bits", "-alpha off -define png:color-type=2 -define png:bit-depth=16", "rgb16.png",
         io::FILEFORMAT_PNG},
        {"png interlaced", "-interlace PNG -define png:color-type=4", "interlaced.png", io::FILEFORMAT_PNG},
        {"bmp 24 bits", "-alpha off -type TrueColor -compress None", "BMP3:rgb.bmp", io::FILEFORMAT_BMP},
        {"bmp 8 bits", "-alpha off -colors 30 -type Palette -compress None", "BMP3:palette8.bmp", io::FILEFORMAT_BMP},
        {"bmp 4 bits", "-alpha off -colors 9 -type Palette -compress None", "BMP3:palette4.bmp", io::FILEFORMAT_BMP},
        {"tga 32 bits run-length", "-type TrueColorAlpha -compress RLE", "rgba.tga", io::FILEFORMAT_TGA},
        {"tga palette run-length", "-alpha off -colors 20 -type Palette -compress RLE", "palette.tga",
         io::FILEFORMAT_TGA},
        {"tga grey top-left", "-colorspace Gray -alpha off -orient TopLeft", "grey.tga", io::FILEFORMAT_TGA},
    };
    for (const auto& m : made) {
      std::string output = m.output;
      const size_t colon = output.find(':');
      const std::string path = dir.file(colon == std::string::npos ? output : output.substr(colon + 1));
      const std::string prefix = colon == std::string::npos ? "" : output.substr(0, colon + 1);
      ASSERT_EQ(0, imagetest::run(im + " '" + source + "' " + m.options + " '" + prefix + path + "'")) << m.name;
      const Bytes file = imagetest::readFile(path);
      // needed is the image end for PNG and the whole size for the other formats, so every cut of
      // a BMP or TGA file must be refused.
      samples->push_back({m.name, m.format, file, m.format == io::FILEFORMAT_PNG ? pngImageEnd(file) : file.size()});
    }

    // NTX: a palette image plain and packed.
    Bytes body;
    // Eight palette entries of 4 bytes, then 9 x 5 indices cycling through 0 to 7 so that each
    // names an entry; 77 bytes in all.
    for (int i = 0; i < 8; ++i) body.insert(body.end(), {static_cast<unsigned char>(i * 30), 7, 9, 200});
    for (int i = 0; i < 9 * 5; ++i) body.push_back(static_cast<unsigned char>(i % 8));
    for (bool packed : {false, true}) {
      Bytes f;
      // Seven 16-bit header fields: version 260, width 9, height 5, format A8R8G8B8, 8 palette
      // entries, flags (2 when packed) and 0.
      for (int v : {260, 9, 5, int(SurfaceFormat::A8R8G8B8), 8, packed ? 2 : 0, 0}) put16(f, v);
      if (packed) {
        std::vector<unsigned short> units((body.size() + 1) / 2, 0);
        // Pairs of bytes become 16-bit units, the even byte low and the odd byte high. The 77
        // bytes give 39 units, the last with a zero high byte.
        for (size_t i = 0; i < body.size(); ++i) units[i / 2] |= static_cast<unsigned short>(body[i] << (i % 2 * 8));
        lang::Array<unsigned char> coded;
        lang::Huffman16 coder;
        ASSERT_EQ(1, coder.compress(units.data(), int(units.size()), &coded));
        put32(f, unsigned(units.size()));
        f.insert(f.end(), coded.begin(), coded.end());
      } else {
        f.insert(f.end(), body.begin(), body.end());
      }
      samples->push_back({packed ? "ntx packed" : "ntx", io::FILEFORMAT_NTX, f, f.size()});
    }

    // PVR: 8 x 4 R5G6B5 with its mip levels.
    Bytes pvr;
    // Header words: size 52, height 4, width 8, 2 further mip levels, pixel type 0x13 (R5G6B5 in
    // the format test's table), data size 0, 16 bits, then the R5G6B5 red, green and blue masks,
    // no alpha mask, the tag word and 1 surface.
    for (unsigned v : {52u, 4u, 8u, 2u, 0x13u, 0u, 16u, 0xF800u, 0x7E0u, 0x1Fu, 0u, 0x21525650u, 1u}) put32(pvr, v);
    // The 8 x 4, 4 x 2 and 2 x 1 levels hold 32, 8 and 2 pixels of 2 bytes: 84 bytes.
    for (int i = 0; i < (32 + 8 + 2) * 2; ++i) pvr.push_back(static_cast<unsigned char>(i * 13));
    samples->push_back({"pvr", io::FILEFORMAT_PVR, pvr, pvr.size()});
  }
  static void TearDownTestSuite() {
    delete samples;
    samples = nullptr;
  }

 protected:
  static std::vector<Sample>* samples;
};

std::vector<Sample>* ImageReaderDamageTest::samples = nullptr;

// The damage tests only mean something if every intact sample decodes.
TEST_F(ImageReaderDamageTest, IntactSamplesDecode) {
  for (const Sample& s : *samples) EXPECT_EQ(Outcome::DECODED, decode(s.file, s.format)) << s.name;
}

TEST_F(ImageReaderDamageTest, FilesCutShortAreRefused) {
  for (const Sample& s : *samples) {
    SCOPED_TRACE(s.name);
    // Tries every prefix from empty to one byte short. ASSERT stops at the first wrong outcome, so
    // one bad sample cannot flood the log.
    for (size_t length = 0; length < s.file.size(); ++length) {
      const Outcome outcome = decode(Bytes(s.file.begin(), s.file.begin() + length), s.format);
      ASSERT_NE(Outcome::FOREIGN, outcome) << "cut at " << length;
      if (length < s.needed) {
        ASSERT_EQ(Outcome::REFUSED, outcome) << "cut at " << length;
      }
    }
  }
}

TEST_F(ImageReaderDamageTest, ChangedBytesDecodeOrAreRefused) {
  for (const Sample& s : *samples) {
    SCOPED_TRACE(s.name);
    for (size_t at = 0; at < s.file.size(); ++at) {
      // Flips each byte in all bits, in its top bit and in its low bit, one change at a time on a
      // fresh copy.
      for (unsigned char change : {0xFF, 0x80, 0x01}) {
        Bytes damaged(s.file);
        damaged[at] ^= change;
        ASSERT_NE(Outcome::FOREIGN, decode(damaged, s.format)) << "byte " << at << " ^ " << int(change);
      }
    }
  }
}

// A PNG chunk whose checksum is mended after the change reaches the decoder proper: header fields, palette,
// transparency and the compressed pixel data.
TEST_F(ImageReaderDamageTest, ChangedPngChunksWithValidChecksumsDecodeOrAreRefused) {
  for (const Sample& s : *samples) {
    if (s.format != io::FILEFORMAT_PNG) continue;
    SCOPED_TRACE(s.name);
    for (auto [chunk, length] : pngChunks(s.file)) {
      // Only data bytes change; the length and type stay, so the chunk walk still lines up.
      for (size_t at = chunk + 8; at < chunk + 8 + length; ++at) {
        for (unsigned char change : {0xFF, 0x80, 0x01}) {
          Bytes damaged(s.file);
          damaged[at] ^= change;
          // The CRC covers the type and data, length + 4 bytes from chunk + 4, and is stored
          // big-endian right after the data. The damaged chunk therefore passes its checksum check
          // and reaches the decoder.
          const uint32_t crc = imagetest::crc32(&damaged[chunk + 4], length + 4);
          for (int k = 0; k < 4; ++k) damaged[chunk + 8 + length + k] = static_cast<unsigned char>(crc >> (24 - 8 * k));
          ASSERT_NE(Outcome::FOREIGN, decode(damaged, s.format)) << "byte " << at << " ^ " << int(change);
        }
      }
    }
  }
}

}  // namespace
