// The software picture img::Image and the polygon filler img::ShapeUtil.

#include <gr/GraphicsException.h>
#include <gtest/gtest.h>
#include <img/Image.h>
#include <img/ShapeUtil.h>
#include <io/IOException.h>
#include <lang/Ptr.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "ImageTestUtil.h"

namespace {

using Points = std::set<std::pair<int, int>>;

// The coordinates of every pixel that is not 0.
Points setPixels(const img::Image& image) {
  Points points;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.getPixel(x, y) != 0) points.insert({x, y});
  return points;
}

TEST(ImageSoftwareTest, PixelsOutsideThePictureAreNeitherWrittenNorRead) {
  img::Image image(4, 3);
  EXPECT_EQ(Points(), setPixels(image));
  for (auto [x, y] : {std::pair<int, int>{-1, 0}, {4, 0}, {0, -1}, {0, 3}, {-100000, 5}}) {
    image.setPixel(x, y, 0xFFFFFFFF);
    EXPECT_EQ(0u, image.getPixel(x, y));
  }
  EXPECT_EQ(Points(), setPixels(image));
  image.setPixel(3, 2, 0x12345678);
  EXPECT_EQ(0x12345678u, image.getPixel(3, 2));
  EXPECT_EQ(0x12345678u, image.data()[2 * 4 + 3]);
  EXPECT_THROW(img::Image(-1, 4), gr::GraphicsException);
  EXPECT_THROW(img::Image(70000, 70000), gr::GraphicsException);
}

TEST(ImageSoftwareTest, LinesStopBeforeTheirEndPoint) {
  const struct {
    int x0, y0, x1, y1;
    Points expected;
  } cases[] = {
      {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
      {0, 0, 2, 2, {{0, 0}, {1, 1}}},  // four points, twice on each
      {3, 2, 3, 2, {}},
      {-1, 0, 1, 0, {{0, 0}}},  // -1 is outside, the half-way point truncates to 0
      {-50, 1, 50, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {100, 100, 200, 300, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
    img::Image image(5, 4);
    image.drawLine(c.x0, c.y0, c.x1, c.y1, 0xFF00FF00);
    EXPECT_EQ(c.expected, setPixels(image));
  }
}

TEST(ImageSoftwareTest, CircleOfRadiusTenVisitsSixtyThreePointsOnTheRing) {
  img::Image image(41, 41);
  image.drawCircle(20, 20, 10, 0xFFFFFFFF);
  const Points points = setPixels(image);
  EXPECT_TRUE(points.count({30, 20}));
  EXPECT_LE(points.size(), 63u);
  EXPECT_GE(points.size(), 50u);
  for (auto [x, y] : points) {
    const double d = std::hypot(x - 20, y - 20);
    EXPECT_TRUE(d > 8.5 && d < 11.5) << x << "," << y;  // each coordinate truncated toward zero
  }
  // Around a corner, only the quarter inside is drawn.
  img::Image corner(8, 8);
  corner.drawCircle(0, 0, 6, 1);
  for (auto [x, y] : setPixels(corner)) EXPECT_TRUE(x <= 6 && y <= 6);
  img::Image none(8, 8);
  none.drawCircle(4, 4, 0, 1);
  EXPECT_EQ(Points(), setPixels(none));
}

TEST(ImageSoftwareTest, MipMapsInFullChain) {
  EXPECT_EQ(8, img::Image::mipMapsInFullChain(256, 64));
  EXPECT_EQ(8, img::Image::mipMapsInFullChain(64, 256));
  EXPECT_EQ(8, img::Image::mipMapsInFullChain(300, 5));
  EXPECT_EQ(0, img::Image::mipMapsInFullChain(1, 1));
  EXPECT_EQ(0, img::Image::mipMapsInFullChain(0, 0));
}

// A 4 x 4 texture of 4-4-4-4 texels (top nibble ignored): texel (i, j) has red i, green j, blue i + j.
std::vector<unsigned short> texture() {
  std::vector<unsigned short> texels(16);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) texels[j * 4 + i] = static_cast<unsigned short>(0xF000 | i << 8 | j << 4 | (i + j));
  return texels;
}

unsigned texelColour(int i, int j) { return 0xFF000000u | (i * 17) << 16 | (j * 17) << 8 | (i + j) * 17; }

// The triangle (ox, oy), (ox + 8, oy), (ox, oy + 8) with texel coordinates equal to the offsets from its corner,
// on a texture that wraps every 4 texels. The edge walk leaves the top row (which only the flat edge would
// cover) and the bottom row empty; row r (1 to 7) is filled from the left edge up to but not including the
// slanted edge at 8 - r.
TEST(ImageSoftwareTest, TexturedTriangleMapsTexelsAffinelyAndWraps) {
  const std::vector<unsigned short> texels = texture();
  for (auto [ox, oy] : {std::pair<int, int>{1, 1}, {-3, -2}, {5, 0}}) {
    SCOPED_TRACE(testing::Message() << "corner at " << ox << "," << oy);
    img::Image image(10, 10);
    image.drawTexturedTriangle(ox, oy, ox + 8, oy, ox, oy + 8, 0, 0, 8, 0, 0, 8, texels.data(), 4, 4, 8);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        const int u = x - ox, r = y - oy;
        const bool inside = r >= 1 && r <= 7 && u >= 0 && u < 8 - r;
        EXPECT_EQ(inside ? texelColour(u & 3, r & 3) : 0u, image.getPixel(x, y)) << x << "," << y;
      }
    }
  }
}

TEST(ImageSoftwareTest, TexturedTrianglesThatCannotBeDrawn) {
  const std::vector<unsigned short> texels = texture();
  img::Image image(16, 16);
  image.drawTexturedTriangle(0, 0, 8, 0, 0, 512, 0, 0, 4, 0, 0, 4, texels.data(), 4, 4, 8);  // 512 rows
  image.drawTexturedTriangle(0, 0, 1, 0, 0, 8, 0, 0, 4, 0, 0, 4, texels.data(), 4, 4, 8);    // too thin
  EXPECT_EQ(Points(), setPixels(image));
  EXPECT_THROW(image.drawTexturedTriangle(0, 0, 8, 0, 0, 8, 0, 0, 4, 0, 0, 4, texels.data(), 3, 4, 8),
               gr::GraphicsException);
  EXPECT_THROW(image.drawTexturedTriangle(0, 0, 8, 0, 0, 8, 0, 0, 4, 0, 0, 4, texels.data(), 4, 4, 4),
               gr::GraphicsException);
}

TEST(ImageSoftwareTest, LoadsAFileAsA8R8G8B8) {
  imagetest::TempDir dir;
  ASSERT_TRUE(dir.valid());
  const std::string path = dir.file("picture.png");
  ASSERT_EQ(0, imagetest::run(std::string(imagetest::imageMagick()) +
                              " -size 5x3 -seed 2 plasma:fractal -alpha set -channel A -fx 'i/5' +channel -depth 8 '" +
                              path + "'"));
  const imagetest::Bytes rgba = imagetest::imageMagickRGBA(path, dir.file("picture.raw"));
  ASSERT_EQ(60u, rgba.size());
  lang::Ptr<img::Image> image = new img::Image(path.c_str());
  ASSERT_EQ(5, image->width());
  ASSERT_EQ(3, image->height());
  for (int i = 0; i < 15; ++i) {
    const unsigned expected =
        unsigned(rgba[4 * i + 3]) << 24 | rgba[4 * i] << 16 | rgba[4 * i + 1] << 8 | rgba[4 * i + 2];
    EXPECT_EQ(expected, image->getPixel(i % 5, i / 5)) << i;
  }
  EXPECT_THROW(img::Image(dir.file("missing.png").c_str()), io::IOException);
}

// --- ShapeUtil ---------------------------------------------------------------------------------------------------

std::vector<int> grid(int w, int h) { return std::vector<int>(size_t(w) * h, 0); }

Points covered(const std::vector<int>& pixels, int w, int value) {
  Points points;
  for (size_t i = 0; i < pixels.size(); ++i)
    if (pixels[i] == value) points.insert({int(i % w), int(i / w)});
  return points;
}

Points rectangle(int left, int top, int right, int bottom) {
  Points points;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) points.insert({x, y});
  return points;
}

TEST(ShapeUtilTest, LinesInFixedPointStopBeforeTheirEndPoint) {
  const struct {
    int x0, y0, x1, y1;
    Points expected;
  } cases[] = {
      {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {-2, 1, 7, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
      {2, -5, 2, 5, {{2, 0}, {2, 1}, {2, 2}}},
      {1, 1, 1, 1, {}},
  };
  for (const auto& c : cases) {
    std::vector<int> pixels = grid(4, 3);
    img::ShapeUtil::drawLine(pixels.data(), 4, 3, c.x0, c.y0, c.x1, c.y1, 7);
    EXPECT_EQ(c.expected, covered(pixels, 4, 7)) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
  }
}

// A row is filled between the leftmost and the rightmost x of the edges that pass it, each edge passing the rows
// from its first corner's up to but not including its second corner's. The top row of an axis-aligned
// rectangle is passed by only one of its upright edges, so it stays empty, and the bottom row is never filled.
TEST(ShapeUtilTest, PolygonsAddTheirValueAndAccumulate) {
  const int w = 10, h = 8;
  std::vector<int> pixels = grid(w, h);
  const int ax[] = {1, 5, 5, 1}, ay[] = {1, 1, 4, 4};
  const int bx[] = {3, 8, 8, 3}, by[] = {2, 2, 7, 7};
  img::ShapeUtil::drawPolygon(pixels.data(), w, h, ax, ay, 4, 1);
  EXPECT_EQ(rectangle(1, 2, 5, 4), covered(pixels, w, 1));
  img::ShapeUtil::drawPolygon(pixels.data(), w, h, bx, by, 4, 1);
  EXPECT_EQ(rectangle(3, 3, 5, 4), covered(pixels, w, 2));

  // A triangle: row r (1 to 5) spans from 6 - r to 6 + r, the right end excluded.
  std::vector<int> triangle = grid(w, h);
  const int tx[] = {6, 0, 12}, ty[] = {0, 6, 6};
  img::ShapeUtil::drawPolygon(triangle.data(), w, h, tx, ty, 3, 5);
  Points expected;
  for (int r = 1; r < 6; ++r)
    for (int x = 6 - r; x < std::min(6 + r, w); ++x) expected.insert({x, r});
  EXPECT_EQ(expected, covered(triangle, w, 5));

  std::vector<int> flat = grid(w, h);
  const int fx[] = {0, 5, 9}, fy[] = {3, 3, 3};
  img::ShapeUtil::drawPolygon(flat.data(), w, h, fx, fy, 3, 1);
  EXPECT_EQ(Points(), covered(flat, w, 1));
}

TEST(ShapeUtilTest, PolygonsAreClippedToThePicture) {
  const int w = 6, h = 5;
  std::vector<int> pixels = grid(w, h);
  const int x[] = {-20, 40, 40, -20}, y[] = {-10, -10, 30, 30};
  img::ShapeUtil::drawPolygon(pixels.data(), w, h, x, y, 4, 3);
  EXPECT_EQ(rectangle(0, 0, w, h), covered(pixels, w, 3));

  // Taller than 1024 rows: every row but the top one is covered.
  const int tw = 3, th = 2000;
  std::vector<int> tall = grid(tw, th);
  const int tx[] = {0, 3, 3, 0}, ty[] = {0, 0, th, th};
  img::ShapeUtil::drawPolygon(tall.data(), tw, th, tx, ty, 4, 1);
  EXPECT_EQ(rectangle(0, 1, tw, th), covered(tall, tw, 1));
}

}  // namespace
