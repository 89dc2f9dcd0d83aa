// Lines, rectangles and circles of the context: their clip-space vertices under the 2D render state, the
// off-screen rejection, the choice of effect, line widths, and the pixels they leave on the screen.
#include <gr/gles2/GLES2_RenderBatcher.h>
#include <math/float3.h>
#include <math/float4.h>

#include <algorithm>
#include <cmath>

#include "Draw2DTestSupport.h"

using draw2dtest::expectPixel;
using gr::GLES2_RenderBatcher;

namespace {

class Draw2DShapesTest : public draw2dtest::Draw2DTest {
 protected:
  GLES2_RenderBatcher* batcher() { return gles->getBatcher(); }
  /// Screen pixel of a clip-space point.
  static float screenX(float x) { return (x + 1.f) * 1920.f / 2.f; }
  static float screenY(float y) { return (1.f - y) * 1080.f / 2.f; }
};

TEST_F(Draw2DShapesTest, FullScreenRectangleCorners) {
  context->fillRect2D(0xFF336699u, 0, 0, 1920, 1080);
  ASSERT_EQ(batcher()->vertices(), 6);
  EXPECT_EQ(batcher()->type(), GLES2_RenderBatcher::COLORED_QUADS);
  const math::float3* p = batcher()->positions();
  const float expected[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {-1, -1}, {1, 1}, {1, -1}};
  for (int v = 0; v < 6; ++v) {
    EXPECT_FLOAT_EQ(p[v].x, expected[v][0]) << v;
    EXPECT_FLOAT_EQ(p[v].y, expected[v][1]) << v;
    EXPECT_FLOAT_EQ(p[v].z, 0.001f) << v;
  }
  // Colours on the 0..255 scale.
  const math::float4 c = batcher()->colors()[0];
  EXPECT_FLOAT_EQ(c.x, 0x33);
  EXPECT_FLOAT_EQ(c.y, 0x66);
  EXPECT_FLOAT_EQ(c.z, 0x99);
  EXPECT_FLOAT_EQ(c.w, 255.f);
  EXPECT_EQ(batcher()->textureCoordinates(), nullptr);
  flush();
  expectPixel(0, 0, {0x33, 0x66, 0x99});
  expectPixel(1919, 1079, {0x33, 0x66, 0x99});
}

TEST_F(Draw2DShapesTest, RectanglesWhollyOffTheScreenAreDropped) {
  struct Case {
    int x, y, w, h;
    bool kept;
  };
  const Case cases[] = {
      {1920, 0, 10, 10, false},  // smallest clip x is 1
      {-10, 0, 10, 10, true},    // largest clip x is exactly -1
      {-11, 0, 10, 10, false},
      // In y the test is made in clip space, y upwards: a rectangle touching the bottom edge from below is
      // kept (its largest clip y is -1), one touching the top edge from above is not (smallest clip y 1).
      {0, 1080, 10, 10, true},
      {0, 1081, 10, 10, false},
      {0, -10, 10, 10, false},
      {0, -9, 10, 10, true},
      {1910, 1070, 10, 10, true},
  };
  for (const Case& c : cases) {
    batcher()->reset();
    context->fillRect2D(0xFFFFFFFFu, c.x, c.y, c.w, c.h);
    EXPECT_EQ(batcher()->vertices(), c.kept ? 6 : 0) << c.x << "," << c.y;
  }
  batcher()->reset();
  // An off-screen shape loads no effect either.
  EXPECT_EQ(gles->effects().size(), 1);
}

TEST_F(Draw2DShapesTest, EffectFollowsColourAlphaAndAlphaFactor) {
  struct Case {
    unsigned color;
    float alphaFactor;
    const char* effect;
  };
  const Case cases[] = {{0xFF102030u, 1.f, "2d-vertexcolor"},
                        {0xFE102030u, 1.f, "2d-vertexcolor-alpha"},
                        {0xFF102030u, 0.5f, "2d-vertexcolor-alpha"}};
  for (const Case& c : cases) {
    batcher()->reset();
    context->getRenderState2D().alphaFactor = c.alphaFactor;
    context->fillRect2D(c.color, 0, 0, 10, 10);
    ASSERT_NE(batcher()->getShader(), nullptr);
    EXPECT_STREQ(batcher()->getShader()->name().c_str(), c.effect) << std::hex << c.color;
  }
  batcher()->reset();
}

TEST_F(Draw2DShapesTest, ScaleAppliesToTheTranslatedPosition) {
  gr::RenderState2D& state = context->getRenderState2D();
  state.scale[0] = 2.f;
  state.scale[1] = 2.f;
  state.translation[0] = 10.f;
  context->fillRect2D(0xFFFFFFFFu, 0, 0, 5, 5);
  const math::float3* p = batcher()->positions();
  EXPECT_NEAR(screenX(p[0].x), 20.f, 1e-3f);
  EXPECT_NEAR(screenY(p[0].y), 0.f, 1e-3f);
  EXPECT_NEAR(screenX(p[5].x), 30.f, 1e-3f);
  EXPECT_NEAR(screenY(p[5].y), 10.f, 1e-3f);
  flush();
  expectPixel(25, 5, {255, 255, 255});
  expectPixel(15, 5, {0, 0, 0});
  expectPixel(35, 5, {0, 0, 0});
}

TEST_F(Draw2DShapesTest, RotationTurnsTheShapeAboutThePivot) {
  gr::RenderState2D& state = context->getRenderState2D();
  // A quarter turn about the rectangle's centre: 100 x 20 becomes 20 x 100. The angle field plays no part.
  state.rotation[0] = 0.f;
  state.rotation[1] = 1.f;
  state.rotation[2] = -1.f;
  state.rotation[3] = 0.f;
  state.pivot[0] = 50.f;
  state.pivot[1] = 10.f;
  context->fillRect2D(0xFFFFFFFFu, 200, 200, 100, 20);
  flush();
  expectPixel(250, 210, {255, 255, 255});
  expectPixel(250, 165, {255, 255, 255});
  expectPixel(250, 255, {255, 255, 255});
  expectPixel(210, 210, {0, 0, 0});
  expectPixel(290, 210, {0, 0, 0});
}

TEST_F(Draw2DShapesTest, LineWidthRunsAcrossTheLine) {
  struct Case {
    int x0, y0, x1, y1, width;
    float sx, sy;
    int expected;  // line width in pixels, 0 for nothing drawn
  };
  const Case cases[] = {
      {5, 5, 5, 5, 3, 1, 1, 0},          // no length
      {0, 5, 100, 5, 3, 1, 2, 6},        // horizontal takes the vertical scale
      {5, 0, 5, 100, 3, 2, 1, 6},        // vertical takes the horizontal scale
      {0, 5, 100, 5, 0, 1, 1, 1},        // at least 1
      {0, 5, 100, 5, 4, 0.5f, 0.5f, 2},  // under half scales, half as wide
  };
  for (const Case& c : cases) {
    batcher()->reset();
    context->getRenderState2D().scale[0] = c.sx;
    context->getRenderState2D().scale[1] = c.sy;
    context->drawLine2D(0xFFFFFFFFu, c.x0, c.y0, c.x1, c.y1, c.width);
    if (c.expected == 0) {
      EXPECT_TRUE(batcher()->empty());
      continue;
    }
    ASSERT_EQ(batcher()->vertices(), 2);
    EXPECT_EQ(batcher()->type(), GLES2_RenderBatcher::LINES);
    // A second line of the wrong width would split: test through isBatchable.
    EXPECT_TRUE(batcher()->isBatchable(GLES2_RenderBatcher::LINES, batcher()->getShader(), nullptr, c.expected,
                                       context->getRenderState2D()));
    EXPECT_FALSE(batcher()->isBatchable(GLES2_RenderBatcher::LINES, batcher()->getShader(), nullptr, c.expected + 1,
                                        context->getRenderState2D()));
  }
  batcher()->reset();
}

TEST_F(Draw2DShapesTest, LinesReachTheScreen) {
  context->drawLine2D(0xFF00FF00u, 10, 100, 300, 100, 1);
  context->drawLine2D(0xFF00FF00u, 400, 10, 400, 300, 1);
  flush();
  expectPixel(150, 100, {0, 255, 0});
  expectPixel(150, 110, {0, 0, 0});
  // The vertical line lies on the boundary between two pixel columns; GL picks one of them.
  EXPECT_EQ(std::max(draw2dtest::pixel(399, 150)[1], draw2dtest::pixel(400, 150)[1]), 255);
  expectPixel(410, 150, {0, 0, 0});
}

TEST_F(Draw2DShapesTest, CircleIsSixteenSegments) {
  context->fillCircle2D(0xFFFF0000u, 500, 500, 100);
  EXPECT_EQ(batcher()->vertices(), 16 * 6);
  // Every rim vertex lies on the circle, in pixels.
  const math::float3* p = batcher()->positions();
  for (int v = 0; v < 16 * 6; ++v) {
    const float dx = screenX(p[v].x) - 500.f;
    const float dy = screenY(p[v].y) - 500.f;
    const float r = std::sqrt(dx * dx + dy * dy);
    EXPECT_TRUE(r < 1e-2f || std::fabs(r - 100.f) < 1e-2f) << v << ": " << r;
  }
  EXPECT_EQ(context->statistics().imageQuads, 0);
  flush();
  EXPECT_EQ(context->statistics().drawCalls, 1);
  EXPECT_EQ(context->statistics().primitives, 32);
  expectPixel(500, 500, {255, 0, 0});
  expectPixel(590, 500, {255, 0, 0});
  expectPixel(500, 410, {255, 0, 0});
  expectPixel(575, 575, {0, 0, 0});  // 106 pixels from the centre
  expectPixel(620, 500, {0, 0, 0});

  batcher()->reset();
  context->fillCircle2D(0xFFFF0000u, -200, 500, 100);
  EXPECT_TRUE(batcher()->empty());
  context->fillCircle2D(0xFFFF0000u, -50, 500, 100);
  EXPECT_EQ(batcher()->vertices(), 16 * 6);
  batcher()->reset();
}

}  // namespace
