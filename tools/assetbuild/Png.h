// PNG files as 8-bit RGBA pixels, through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetbuild {

/// Pixels row by row, four bytes each: red, green, blue, alpha.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  Picture() {}
  /// Transparent black pixels.
  Picture(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
  uint8_t* at(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
  const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
  /// Copies the other picture with its top-left corner at (x, y); it must fit.
  void paste(const Picture& other, int x, int y);
};

/// Reads a PNG of any colour type and depth into RGBA. Throws BuildError naming the file.
Picture readPng(const std::string& path);
/// The bytes of a PNG file (8-bit RGBA) of the picture.
std::vector<uint8_t> encodePng(const Picture& picture);

}  // namespace assetbuild
