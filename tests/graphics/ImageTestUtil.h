#pragma once

// Helpers of the image tests: a scratch directory, ImageMagick runs and little-endian writers for the files
// the tests make themselves.

#include <gr/SurfaceFormat.h>
#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/SharedTestSupport.h"

namespace imagetest {

using Bytes = std::vector<unsigned char>;

/// ImageMagick's own convert, not a stand-in that may come first on the path.
inline const char* imageMagick() { return "/usr/bin/convert"; }

/// Scratch directories and whole files (shared with the other suites).
class TempDir : public testsupport::TempDir {
 public:
  TempDir() : testsupport::TempDir("imagetest") {}
};
using testsupport::messageOf;
using testsupport::put16;
using testsupport::put32;
using testsupport::readFile;
using testsupport::writeFile;

/// Runs a shell command; its exit status.
inline int run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

/// ImageMagick's reading of an image as 8-bit red, green, blue, alpha bytes, row by row from the top. Its TGA
/// reader keeps the rows in stored order and only records the file's origin, which -auto-orient then applies.
inline Bytes imageMagickRGBA(const std::string& path, const std::string& scratch) {
  if (run(std::string(imageMagick()) + " '" + path + "' -auto-orient -depth 8 'rgba:" + scratch + "'") != 0)
    return Bytes();
  return readFile(scratch);
}

/// The same at 16 bits a channel, big-endian.
inline Bytes imageMagickRGBA16(const std::string& path, const std::string& scratch) {
  if (run(std::string(imageMagick()) + " '" + path + "' -auto-orient -depth 16 -endian MSB 'rgba:" + scratch + "'") !=
      0)
    return Bytes();
  return readFile(scratch);
}

/// Reads the reader's next surface as A8B8G8R8 (bytes red, green, blue, alpha), rows width * 4 bytes apart.
inline Bytes readRGBA(img::ImageReader& reader) {
  const int w = reader.surfaceWidth(), h = reader.surfaceHeight();
  Bytes out(size_t(w) * h * 4 + 1, 0xCD);  // one guard byte past the end
  reader.readSurface(out.data(), w * 4, w, h, gr::SurfaceFormat::A8B8G8R8, nullptr, gr::SurfaceFormat::UNKNOWN);
  EXPECT_EQ(0xCD, out.back()) << "written past the surface";
  out.pop_back();
  return out;
}

/// Decodes bytes of a file of the given format into red, green, blue, alpha bytes.
inline Bytes decodeRGBA(const Bytes& file, io::FileFormat format, int* width = nullptr, int* height = nullptr) {
  io::ByteArrayInputStream in(file.data(), int(file.size()));
  img::ImageReader reader(&in, format);
  if (width) *width = reader.surfaceWidth();
  if (height) *height = reader.surfaceHeight();
  return readRGBA(reader);
}

/// The CRC-32 of PNG chunks (and zlib).
inline uint32_t crc32(const unsigned char* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

/// Appends a PNG chunk with its length and checksum.
inline void putPngChunk(Bytes& png, const char* type, const Bytes& data) {
  const size_t start = png.size();
  for (int k = 0; k < 4; ++k) png.push_back(static_cast<unsigned char>(data.size() >> (24 - 8 * k)));
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  const uint32_t crc = crc32(&png[start + 4], data.size() + 4);
  for (int k = 0; k < 4; ++k) png.push_back(static_cast<unsigned char>(crc >> (24 - 8 * k)));
}

/// An uncompressed 32-bit TGA file of w x h pixels (A8R8G8B8 values, top row first).
inline std::string tgaFile(int w, int h, const std::vector<unsigned>& pixels) {
  std::string bytes(18, '\0');
  bytes[2] = 2;  // true colour
  bytes[12] = char(w & 255);
  bytes[13] = char(w >> 8);
  bytes[14] = char(h & 255);
  bytes[15] = char(h >> 8);
  bytes[16] = 32;
  bytes[17] = 0x28;  // top-left origin, 8 alpha bits
  for (unsigned p : pixels) {
    bytes += char(p & 255);
    bytes += char((p >> 8) & 255);
    bytes += char((p >> 16) & 255);
    bytes += char(p >> 24);
  }
  return bytes;
}

}  // namespace imagetest
