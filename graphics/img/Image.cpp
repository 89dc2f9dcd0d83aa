/*
 * Keeps a width x height array of 32-bit pixels and draws into it. allocate() sizes the array for
 * both constructors. setPixel() and getPixel() clip every access, and drawLine() and drawCircle()
 * sample points along their shape in float and write through setPixel(). drawTexturedTriangle()
 * works in 16.16 fixed point: it walks the three edges into per-row left and right extremes, takes
 * one texel gradient from the middle row, and fills each row with wrapped texels from a 4-4-4-4
 * texture. mipMapsInFullChain() is a standalone size helper.
 */
#include <gr/GraphicsException.h>
#include <gr/SurfaceFormat.h>
#include <img/Image.h>
#include <img/ImageReader.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace img {

namespace {

// Rows of the textured triangle's edge table.
const int EDGE_ROWS = 512;

// An edge point holds the screen x together with the texel coordinates s and t at that x.
struct EdgePoint {
  int64_t x, s, t;  // 16.16 fixed point
};

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

}  // namespace

Image::Image(int width, int height) : m_width(0), m_height(0) { allocate(width, height); }

Image::Image(const lang::String& path) : m_width(0), m_height(0) {
  io::FileInputStream in(path);
  ImageReader reader(&in, io::guessFileFormat(path));
  allocate(reader.surfaceWidth(), reader.surfaceHeight());
  // Rows are width x 4 bytes apart, matching the 32-bit pixels.
  reader.readSurface(m_pixels.data(), m_width * 4, m_width, m_height, gr::SurfaceFormat::A8R8G8B8, nullptr,
                     gr::SurfaceFormat::UNKNOWN);
}

Image::~Image() {}

void Image::allocate(int width, int height) {
  // The limit keeps the byte size within an int. For example, 32768 x 16384 gives 2^29 pixels, one
  // more than INT_MAX / 4, so that size throws; a size of 0 is allowed.
  if (width < 0 || height < 0 || int64_t(width) * height > INT_MAX / 4)
    lang::throwError(gr::GraphicsException(lang::Format("Invalid image size {0} x {1}", width, height)));
  m_pixels.resize(width * height, 0);
  m_width = width;
  m_height = height;
}

void Image::setPixel(int x, int y, unsigned int value) {
  if (x >= 0 && x < m_width && y >= 0 && y < m_height) m_pixels[x + y * m_width] = value;
}

unsigned int Image::getPixel(int x, int y) const {
  if (x >= 0 && x < m_width && y >= 0 && y < m_height) return m_pixels[x + y * m_width];
  return 0;
}

void Image::drawLine(int x0, int y0, int x1, int y1, unsigned int value) {
  const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
  // The point count is the Manhattan length. For example, (0,0) to (3,1) gives 4 points at t = 0,
  // 0.25, 0.5 and 0.75, which land on pixels (0,0), (0,0), (1,0) and (2,0).
  const int64_t n = std::llabs(dx) + std::llabs(dy);
  if (n == 0) return;
  const float step = 1.0f / float(n);
  const float w = float(m_width), h = float(m_height);
  float t = 0.0f;
  for (int64_t i = 0; i < n; ++i, t += step) {
    const float x = float(x0) + float(dx) * t;
    const float y = float(y0) + float(dy) * t;
    // Truncation toward zero lands inside exactly when -1 < v < size.
    if (x > -1.0f && x < w && y > -1.0f && y < h) setPixel(int(x), int(y), value);
  }
}

void Image::drawCircle(int cx, int cy, int r, unsigned int value) {
  const float count = float(r) * 6.3f;
  // The negated test also returns for a zero, negative or very small radius.
  if (!(count >= 1.0f)) return;
  const int64_t n = int64_t(count);
  // For example, r = 10 gives 63 points 0.1 radians apart.
  const float step = (2.0f / float(n)) * 3.15f;
  const float w = float(m_width), h = float(m_height), radius = float(r);
  float angle = 0.0f;
  for (int64_t i = 0; i < n; ++i, angle += step) {
    const float x = float(cx) + std::cos(angle) * radius;
    const float y = float(cy) + std::sin(angle) * radius;
    if (x > -1.0f && x < w && y > -1.0f && y < h) setPixel(int(x), int(y), value);
  }
}

void Image::drawTexturedTriangle(int x0, int y0, int x1, int y1, int x2, int y2, int s0, int t0, int s1, int t1, int s2,
                                 int t2, const unsigned short* texels, int textureWidth, int textureHeight,
                                 int texturePitch) {
  if (!texels || !isPowerOfTwo(textureWidth) || !isPowerOfTwo(textureHeight) || !isPowerOfTwo(texturePitch) ||
      texturePitch / 2 < textureWidth) {
    lang::throwError(gr::GraphicsException(lang::Format("Invalid texture {0} x {1} with pitch {2} for a triangle",
                                                        textureWidth, textureHeight, texturePitch)));
  }
  const int64_t xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2}, ss[3] = {s0, s1, s2}, ts[3] = {t0, t1, t2};
  const int64_t minY = std::min(ys[0], std::min(ys[1], ys[2]));
  const int64_t maxY = std::max(ys[0], std::max(ys[1], ys[2]));
  // The edge tables hold EDGE_ROWS rows indexed from minY, so taller triangles are refused.
  if (maxY - minY >= EDGE_ROWS) return;

  EdgePoint left[EDGE_ROWS], right[EDGE_ROWS];
  for (int row = 0; row < EDGE_ROWS; ++row) {
    // The sentinels lie beyond every real edge, so the first edge point that reaches a row
    // replaces both entries.
    left[row] = {int64_t(m_width) * 2 * 65536, 0, 0};
    right[row] = {-int64_t(m_width) * 65536, 0, 0};
  }
  for (int edge = 0; edge < 3; ++edge) {
    const int a = edge, b = (edge + 1) % 3;
    const int64_t dy = ys[b] - ys[a];
    const int64_t rows = dy < 0 ? -dy : dy;
    if (rows == 0) continue;
    // The edge steps are per row in 16.16 fixed point, using truncating integer division.
    const int64_t stepX = (xs[b] - xs[a]) * 65536 / rows;
    const int64_t stepS = (ss[b] - ss[a]) * 65536 / rows;
    const int64_t stepT = (ts[b] - ts[a]) * 65536 / rows;
    EdgePoint p = {xs[a] * 65536, ss[a] * 65536, ts[a] * 65536};
    int64_t y = ys[a];
    // Each edge covers its rows from a towards b, with b's own row excluded.
    for (int64_t k = 0; k<rows; ++k, y += dy> 0 ? 1 : -1) {
      const int64_t row = y - minY;
      if (p.x < left[row].x) left[row] = p;
      if (p.x > right[row].x) right[row] = p;
      p.x += stepX;
      p.s += stepS;
      p.t += stepT;
    }
  }

  // One gradient across the whole triangle, from its middle row (24.8 fixed point for the width).
  const int64_t middle = (maxY - minY) / 2;
  // The span is the middle-row width in 24.8 fixed point; the test refuses rows narrower than 1.5
  // pixels, where 383 / 256 is about 1.5.
  const int64_t span = (right[middle].x - left[middle].x) >> 8;
  if (span >= -383 && span <= 383) return;
  // The gradient is expressed per pixel in 16.16. For example, 64 texels across 32 pixels gives
  // span 8192, so 64 x 65536 / 8192 x 256 = 131072, which is 2.0 texels per pixel.
  const int64_t ds = (right[middle].s - left[middle].s) / span * 256;
  const int64_t dt = (right[middle].t - left[middle].t) / span * 256;

  int shift = -1;
  // The shift is log2 of the pitch in 16-bit texels, so a pitch of 256 bytes gives 7, which is 128
  // texels per row.
  for (int p = texturePitch; p > 1; p >>= 1) ++shift;
  for (int64_t row = 0; row < maxY - minY; ++row) {
    const int64_t y = minY + row;
    if (y < 0 || y >= m_height) continue;
    // Each row runs from the truncated left x up to, but not including, the truncated right x,
    // clipped to the picture.
    int64_t x = left[row].x >> 16;
    const int64_t end = std::min<int64_t>(right[row].x >> 16, m_width);
    int64_t s = left[row].s, t = left[row].t;
    if (x < 0) {  // the part left of the picture only moves the texel position on
      s += ds * -x;
      t += dt * -x;
      x = 0;
    }
    unsigned int* out = m_pixels.data() + y * m_width;
    for (; x < end; ++x, s += ds, t += dt) {
      const unsigned texel = texels[((s >> 16) & (textureWidth - 1)) + (((t >> 16) & (textureHeight - 1)) << shift)];
      // Each nibble times 17 spreads 0..15 over 0..255, since 15 x 17 = 255.
      out[x] = 0xFF000000u | ((texel >> 8) & 15) * 17 << 16 | ((texel >> 4) & 15) * 17 << 8 | (texel & 15) * 17;
    }
  }
}

int Image::mipMapsInFullChain(int w, int h) {
  // For example, 256x64 halves 8 times before reaching 1, so it returns 8.
  int size = std::max(w, h), levels = 0;
  while (size > 1) {
    size >>= 1;
    ++levels;
  }
  return levels;
}

}  // namespace img
