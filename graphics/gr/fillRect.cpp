/*
 * Fills rectangles of R5G6B5 memory on the CPU, solid or alpha-blended by the colour's alpha; for
 * any other format fillRect writes nothing.
 */
#include <gr/fillRect.h>

#include <cstdint>
#include <cstring>

namespace gr {

void fillRect(const RenderState2D& rs, const SurfaceFormat& format, void* destination, int pitch, unsigned colour,
              int width, int height) {
  if (format.type() == SurfaceFormat::R5G6B5) fillRectR5G6B5(rs, destination, pitch, colour, width, height);
}

void fillRectR5G6B5(const RenderState2D&, void* destination, int pitch, unsigned colour, int width, int height) {
  // Alpha is the top byte of the A8R8G8B8 colour. A zero alpha or an empty rectangle writes
  // nothing.
  const unsigned a = colour >> 24;
  if (a == 0 || width <= 0 || height <= 0) return;
  // The colour is cut down to 5, 6 and 5 bits once, before the loop.
  const unsigned r = ((colour >> 16) & 0xFF) >> 3, g = ((colour >> 8) & 0xFF) >> 2, b = (colour & 0xFF) >> 3;
  uint8_t* rowStart = static_cast<uint8_t*>(destination);
  for (int y = 0; y < height; ++y, rowStart += pitch) {
    for (int x = 0; x < width; ++x) {
      uint16_t p;
      std::memcpy(&p, rowStart + 2 * x, 2);
      // An opaque colour replaces the pixel without reading it.
      if (a == 255) {
        p = uint16_t(r << 11 | g << 5 | b);
      } else {
        unsigned pr = p >> 11, pg = (p >> 5) & 63, pb = p & 31;
        pr = (a * r + (255 - a) * pr) >> 8;
        pg = (a * g + (255 - a) * pg) >> 8;
        pb = (a * b + (255 - a) * pb) >> 8;
        p = uint16_t(pr << 11 | pg << 5 | pb);
      }
      std::memcpy(rowStart + 2 * x, &p, 2);
    }
  }
}

}  // namespace gr
