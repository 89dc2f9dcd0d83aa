#pragma once

#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/String.h>

namespace img {

/// A picture of 32-bit A8R8G8B8 pixels (0xAARRGGBB) in memory, rows from the top, with a few drawing
/// operations: single pixels, lines, circle outlines and affinely textured triangles. Every read and write
/// stays inside the picture: what falls outside is skipped.
class Image : public lang::Object {
 public:
  /// width x height pixels, all 0. Negative sizes, or more pixels than an int counts, throw
  /// gr::GraphicsException.
  Image(int width, int height);
  /// Loads the first surface of an image file (format guessed from the name) as A8R8G8B8. The file's
  /// exceptions (io::IOException, gr::GraphicsException) propagate.
  explicit Image(const lang::String& path);
  ~Image() override;

  int width() const { return m_width; }
  int height() const { return m_height; }
  /// The pixels, width() x height() values row by row.
  const unsigned int* data() const { return m_pixels.data(); }

  /// Stores the value when (x, y) lies inside the picture.
  void setPixel(int x, int y, unsigned int value);
  /// The pixel at (x, y); 0 outside the picture.
  unsigned int getPixel(int x, int y) const;

  /// Visits |x1 - x0| + |y1 - y0| evenly spaced points from (x0, y0) towards (x1, y1), the end point
  /// excluded, and stores the value at each that lies inside.
  void drawLine(int x0, int y0, int x1, int y1, unsigned int value);
  /// Visits trunc(r * 6.3) points around (cx, cy) from angle 0 on, stepping (2 / n) * 3.15 radians, and stores
  /// the value at each that lies inside.
  void drawCircle(int cx, int cy, int r, unsigned int value);
  /// Fills the triangle (x0, y0), (x1, y1), (x2, y2) (the last row not filled) with texels mapped affinely
  /// from the texel coordinates (s, t) of its corners. Texels are 16-bit 4-4-4-4 values (top nibble ignored,
  /// then red, green, blue), each channel widened by 17 into an opaque pixel; the texture wraps. The texture
  /// width and height must be powers of two and the pitch (in bytes) a power of two of at least 2 x width,
  /// else gr::GraphicsException is thrown. Triangles spanning 512 or more rows, or too thin at their middle
  /// row, draw nothing.
  void drawTexturedTriangle(int x0, int y0, int x1, int y1, int x2, int y2, int s0, int t0, int s1, int t1, int s2,
                            int t2, const unsigned short* texels, int textureWidth, int textureHeight,
                            int texturePitch);

  /// How often max(w, h) can be halved (integer shift) before it reaches 1: the mip levels beyond the first
  /// of a full chain. 0 for sizes of 1 or less.
  static int mipMapsInFullChain(int w, int h);

 private:
  lang::Array<unsigned int> m_pixels;
  int m_width;
  int m_height;

  void allocate(int width, int height);
};

}  // namespace img
