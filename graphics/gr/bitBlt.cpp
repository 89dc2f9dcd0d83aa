/*
 * Blends or converts rectangles of pixel memory on the CPU. bitBlt picks a routine from the
 * destination and source format pair. Each routine turns the render state's blend factors into one
 * FactorPair with pairOf, then walks the rectangle through forEachPixel with a per-pixel lambda.
 * The row pointers advance by the pitches, so rows may carry padding. Pixels are read and written
 * through memcpy, so buffers need no particular alignment. Format pairs without a routine of their
 * own fall back to SurfaceFormat::copyPixels, which ignores the blend factors.
 */
#include <gr/bitBlt.h>

#include <cstdint>
#include <cstring>

namespace gr {

namespace {

// The factor pairs the routines tell apart. NONE covers every other combination, and all routines
// write nothing for it.
enum FactorPair { ADD, ALPHA_BLEND, PREMULTIPLIED, CONVERT, NONE };

// The factor pairs that select behaviour; every other pair is NONE.
FactorPair pairOf(const RenderState2D& rs) {
  const int s = rs.sourceBlend, d = rs.destinationBlend;
  if (s == RenderState2D::BLEND_ONE && d == RenderState2D::BLEND_ONE) return ADD;
  if (s == RenderState2D::BLEND_SRCALPHA && d == RenderState2D::BLEND_INVSRCALPHA) return ALPHA_BLEND;
  if (s == RenderState2D::BLEND_ONE && d == RenderState2D::BLEND_INVSRCALPHA) return PREMULTIPLIED;
  if (s == RenderState2D::BLEND_ONE && d == RenderState2D::BLEND_ZERO) return CONVERT;
  return NONE;
}

// memcpy allows any address and avoids aliasing through a cast pointer. Values come in host byte
// order.
inline uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Clamps a channel sum to its maximum, so an overflowing add stays at full intensity instead of
// carrying into the neighbouring channel.
inline unsigned sat(unsigned v, unsigned max) { return v > max ? max : v; }

// The inputs must already be in range (r and b at most 31, g at most 63); larger values would
// spill into the neighbouring fields.
inline uint16_t pack565(unsigned r, unsigned g, unsigned b) { return uint16_t(r << 11 | g << 5 | b); }

// Adds two R5G6B5 pixels channel by channel, each sum limited to its channel's maximum.
inline uint16_t add565(uint16_t d, unsigned r, unsigned g, unsigned b) {
  // Example: a destination red of 20 plus a source red of 15 gives 35, which is stored as 31.
  return pack565(sat((d >> 11) + r, 31), sat(((d >> 5) & 63) + g, 63), sat((d & 31) + b, 31));
}

// Calls op(destinationPixel, sourcePixel) for every pixel of the rectangle.
template <int DST_BYTES, int SRC_BYTES, class Op>
void forEachPixel(void* destination, int destinationPitch, const void* source, int sourcePitch, int width, int height,
                  Op op) {
  uint8_t* d = static_cast<uint8_t*>(destination);
  const uint8_t* s = static_cast<const uint8_t*>(source);
  // Both pointers move by their pitch per row and by the pixel size per column, so only width
  // pixels of each row are touched.
  for (int y = 0; y < height; ++y, d += destinationPitch, s += sourcePitch)
    for (int x = 0; x < width; ++x) op(d + x * DST_BYTES, s + x * SRC_BYTES);
}

}  // namespace

void bitBlt(const RenderState2D& rs, const SurfaceFormat& destinationFormat, void* destination, int destinationPitch,
            const SurfaceFormat& sourceFormat, const void* source, int sourcePitch, int width, int height) {
  const SurfaceFormat::SurfaceFormatType dst = destinationFormat.type(), src = sourceFormat.type();
  if (dst == SurfaceFormat::R5G6B5 && src == SurfaceFormat::R5G6B5)
    bitBltR5G6B5toR5G6B5(rs, destination, destinationPitch, source, sourcePitch, width, height);
  else if (dst == SurfaceFormat::R5G6B5 && src == SurfaceFormat::B8G8R8)
    bitBltB8G8R8toR5G6B5(rs, destination, destinationPitch, source, sourcePitch, width, height);
  else if (dst == SurfaceFormat::R5G6B5 && src == SurfaceFormat::A8B8G8R8)
    bitBltA8B8G8R8toR5G6B5(rs, destination, destinationPitch, source, sourcePitch, width, height);
  else if (dst == SurfaceFormat::A8B8G8R8 && src == SurfaceFormat::A8R8G8B8)
    bitBltA8R8G8B8toA8B8G8R8(rs, destination, destinationPitch, source, sourcePitch, width, height);
  else
    destinationFormat.copyPixels(destination, destinationPitch, SurfaceFormat(), nullptr, sourceFormat, source,
                                 sourcePitch, SurfaceFormat(), nullptr, width, height);
}

void bitBltR5G6B5toR5G6B5(const RenderState2D& rs, void* destination, int destinationPitch, const void* source,
                          int sourcePitch, int width, int height) {
  // Empty or negative rectangles return before any memory is touched.
  if (width <= 0 || height <= 0) return;
  const FactorPair pair = pairOf(rs);
  // The source carries no alpha, so both blends, like the convert pair, become a straight copy of
  // the pixels.
  if (pair == ALPHA_BLEND || pair == PREMULTIPLIED || pair == CONVERT) {
    // When both surfaces are tightly packed, the whole block is one contiguous range and a single
    // memmove does it. memmove also tolerates overlapping source and destination.
    if (destinationPitch == width * 2 && sourcePitch == width * 2) {
      std::memmove(destination, source, size_t(destinationPitch) * size_t(height));
      return;
    }
    uint8_t* d = static_cast<uint8_t*>(destination);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    // Otherwise each row copies width * 2 bytes, leaving the pitch padding as it was.
    for (int y = 0; y < height; ++y, d += destinationPitch, s += sourcePitch) std::memmove(d, s, size_t(width) * 2);
  } else if (pair == ADD) {
    forEachPixel<2, 2>(destination, destinationPitch, source, sourcePitch, width, height,
                       [](uint8_t* d, const uint8_t* s) {
                         uint16_t v = load16(s);
                         // Each of the three channels saturates on its own.
                         store16(d, add565(load16(d), v >> 11, (v >> 5) & 63, v & 31));
                       });
  }
}

void bitBltB8G8R8toR5G6B5(const RenderState2D& rs, void* destination, int destinationPitch, const void* source,
                          int sourcePitch, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const FactorPair pair = pairOf(rs);
  if (pair == ALPHA_BLEND || pair == PREMULTIPLIED || pair == CONVERT) {
    forEachPixel<2, 3>(destination, destinationPitch, source, sourcePitch, width, height,
                       [](uint8_t* d, const uint8_t* s) { store16(d, pack565(s[0] >> 3, s[1] >> 2, s[2] >> 3)); });
  } else if (pair == ADD) {
    forEachPixel<2, 3>(
        destination, destinationPitch, source, sourcePitch, width, height,
        [](uint8_t* d, const uint8_t* s) { store16(d, add565(load16(d), s[0] >> 3, s[1] >> 2, s[2] >> 3)); });
  }
}

void bitBltA8B8G8R8toR5G6B5(const RenderState2D& rs, void* destination, int destinationPitch, const void* source,
                            int sourcePitch, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const FactorPair pair = pairOf(rs);
  // Unsupported factor pairs leave the destination as it is.
  if (pair == NONE) return;
  forEachPixel<2, 4>(
      destination, destinationPitch, source, sourcePitch, width, height, [pair](uint8_t* d, const uint8_t* s) {
        const uint32_t v = load32(s);
        const unsigned a = v >> 24;
        // Red comes from the low byte and alpha from the high byte; the colour channels are cut
        // down to 5, 6 and 5 bits before any blending.
        const unsigned r = (v & 0xFF) >> 3, g = ((v >> 8) & 0xFF) >> 2, b = ((v >> 16) & 0xFF) >> 3;
        if (pair == CONVERT) {
          store16(d, pack565(r, g, b));
          return;
        }
        const uint16_t p = load16(d);
        if (pair == ADD) {
          store16(d, add565(p, r, g, b));
          return;
        }
        // Zero alpha keeps the destination pixel in both blends, and full alpha stores the source
        // without blending.
        if (a == 0) return;
        if (a == 255) {
          store16(d, pack565(r, g, b));
          return;
        }
        const unsigned pr = p >> 11, pg = (p >> 5) & 63, pb = p & 31;
        if (pair == ALPHA_BLEND) {
          // Example: a = 128, source red 31, destination red 0 gives (128 * 31) >> 8 = 15.
          store16(d,
                  pack565((a * r + (255 - a) * pr) >> 8, (a * g + (255 - a) * pg) >> 8, (a * b + (255 - a) * pb) >> 8));
        } else {  // premultiplied
          // The source colour is added unscaled and only the destination is weighted by 255 - a;
          // each sum saturates.
          store16(d, pack565(sat(r + (((255 - a) * pr) >> 8), 31), sat(g + (((255 - a) * pg) >> 8), 63),
                             sat(b + (((255 - a) * pb) >> 8), 31)));
        }
      });
}

void bitBltA8R8G8B8toA8B8G8R8(const RenderState2D& rs, void* destination, int destinationPitch, const void* source,
                              int sourcePitch, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const FactorPair pair = pairOf(rs);
  // Only the two blends are handled; any other pair leaves the destination untouched.
  if (pair != ALPHA_BLEND && pair != PREMULTIPLIED) return;
  forEachPixel<4, 4>(
      destination, destinationPitch, source, sourcePitch, width, height, [pair](uint8_t* d, const uint8_t* s) {
        const uint32_t v = load32(s);
        const unsigned a = v >> 24;
        // A fully transparent source leaves the destination pixel and its alpha as they are.
        if (a == 0) return;
        // Source channels in the destination's order: red low, blue high.
        const unsigned sc[3] = {(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF};
        if (a == 255) {
          store32(d, 0xFF000000u | sc[2] << 16 | sc[1] << 8 | sc[0]);
          return;
        }
        const uint32_t p = load32(d);
        unsigned out[3];
        for (int ch = 0; ch < 3; ++ch) {
          const unsigned dc = (p >> (8 * ch)) & 0xFF;
          // Example for ALPHA_BLEND: source 200, a = 128, destination 100 gives (25600 + 12700) /
          // 255 = 150.
          out[ch] = pair == ALPHA_BLEND ? (sc[ch] * a + dc * (255 - a)) / 255 : sat(sc[ch] + dc * (255 - a) / 255, 255);
        }
        // Alpha blending writes an opaque alpha, while premultiplied blending writes the source
        // alpha.
        const unsigned alpha = pair == ALPHA_BLEND ? 255 : a;
        store32(d, alpha << 24 | out[2] << 16 | out[1] << 8 | out[0]);
      });
}

}  // namespace gr
