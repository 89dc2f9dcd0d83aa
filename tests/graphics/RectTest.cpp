// Integer rectangles of viewports and clip regions, and the graphics exception.
#include <gr/GraphicsException.h>
#include <gr/Rect.h>
#include <gtest/gtest.h>
#include <lang/throwError.h>

#include <string>

using gr::Rect;

namespace {

std::string str(const Rect& r) {
  return "(" + std::to_string(r.left()) + ", " + std::to_string(r.top()) + ", " + std::to_string(r.right()) + ", " +
         std::to_string(r.bottom()) + ")";
}

TEST(Rect, Construction) {
  EXPECT_EQ(str(Rect()), "(0, 0, 0, 0)");
  EXPECT_EQ(str(Rect(1920, 1080)), "(0, 0, 1920, 1080)");
  EXPECT_EQ(str(Rect(1, 2, 3, 4)), "(1, 2, 3, 4)");
  Rect r;
  r.setLeft(-5);
  r.setTop(6);
  r.setRight(7);
  r.setBottom(8);
  EXPECT_EQ(r, Rect(-5, 6, 7, 8));
  EXPECT_NE(r, Rect(-5, 6, 7, 9));
  EXPECT_EQ(r.width(), 12);
  EXPECT_EQ(r.height(), 2);
}

TEST(Rect, IntersectionUnionAndDifference) {
  struct {
    Rect a, b;
    const char* intersection;
    const char* unionOf;
    const char* difference;
    bool overlap;
  } cases[] = {
      // Partly overlapping squares.
      {Rect(0, 0, 10, 10), Rect(5, 5, 20, 20), "(5, 5, 10, 10)", "(0, 0, 20, 20)", "(0, 0, 5, 5)", true},
      // Disjoint: the intersection is left as it comes out, not normalised.
      {Rect(0, 0, 10, 10), Rect(20, 20, 30, 30), "(20, 20, 10, 10)", "(0, 0, 30, 30)", "(0, 0, 10, 10)", false},
      // A strip over the left side: its right edge becomes the new left.
      {Rect(0, 0, 10, 10), Rect(0, 0, 4, 10), "(0, 0, 4, 10)", "(0, 0, 10, 10)", "(4, 0, 10, 10)", true},
      // A strip inside: both vertical edges cut, tested against the unchanged rectangle.
      {Rect(0, 0, 10, 10), Rect(2, 0, 5, 10), "(2, 0, 5, 10)", "(0, 0, 10, 10)", "(5, 0, 2, 10)", true},
      // Sharing an edge is no overlap.
      {Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), "(10, 0, 10, 10)", "(0, 0, 20, 10)", "(0, 0, 10, 10)", false},
      // A band across the bottom: its top becomes the new bottom.
      {Rect(0, 0, 10, 10), Rect(-5, 6, 15, 20), "(0, 6, 10, 10)", "(-5, 0, 15, 20)", "(0, 0, 10, 6)", true},
      // Union with an empty rectangle still reaches out to it.
      {Rect(10, 10, 20, 20), Rect(), "(10, 10, 0, 0)", "(0, 0, 20, 20)", "(10, 10, 20, 20)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(str(c.a) + " with " + str(c.b));
    EXPECT_EQ(str(c.a & c.b), c.intersection);
    EXPECT_EQ(str(c.a | c.b), c.unionOf);
    EXPECT_EQ(str(c.a.difference(c.b)), c.difference);
    EXPECT_EQ(c.a.isOverlapping(c.b), c.overlap);
    EXPECT_EQ(c.b.isOverlapping(c.a), c.overlap);
    Rect r = c.a;
    r &= c.b;
    EXPECT_EQ(r, c.a & c.b);
    r = c.a;
    r |= c.b;
    EXPECT_EQ(r, c.a | c.b);
  }
}

TEST(GraphicsException, CarriesItsFormattedMessage) {
  try {
    lang::throwError(gr::GraphicsException(lang::Format("Texture is too large: {0}x{1}", 8192, 4096)));
    FAIL();
  } catch (const lang::Exception& e) {
    EXPECT_STREQ(e.getMessage().format().c_str(), "Texture is too large: 8192x4096");
  }
}

}  // namespace
