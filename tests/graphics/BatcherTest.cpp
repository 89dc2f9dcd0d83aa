// The 2D batcher: items join the pending batch only when kind, line width, image, effect, clip rectangle,
// alpha factor and saturation agree; each batch is one draw call with the state of its first item; flushing
// an empty batch does nothing; a flush under way is not re-entered; the statistics count images and image
// batches.
#include <gr/Rect.h>
#include <gr/gles2/GLES2_RenderBatcher.h>
#include <gr/gles2/GLES2_State.h>
#include <math/float2.h>
#include <math/float3.h>

#include <functional>

#include "Draw2DTestSupport.h"
#include "GLES2Recorder.h"

using draw2dtest::expectPixel;
using gltest::Recorder;
using gr::GLES2_RenderBatcher;
using lang::Ptr;

namespace {

// Opaque red in the 0xAARRGGBB layout; the pixel checks read it back as {255, 0, 0}.
const unsigned RED = 0xFFFF0000u;

// Fixture on the 2D test base, which supplies the context, its GLES2 side, image() and flush();
// the helpers let tests look straight at the pending batch.
class BatcherTest : public draw2dtest::Draw2DTest {
 protected:
  GLES2_RenderBatcher* batcher() { return gles->getBatcher(); }
  // Counts only since the last statistics reset, so loops over cases reset first.
  int drawCalls() { return context->statistics().drawCalls; }
  // A 4 x 4 image of one colour; the draws below take its whole area (source 0, 0, 4, 4) and
  // stretch it to 10 x 10 or 100 x 100.
  Ptr<gr::Image> solid(unsigned color) { return image(4, 4, std::vector<unsigned>(16, color)); }
};

TEST_F(BatcherTest, FlushingAnEmptyBatchDoesNothing) {
  Recorder recorder;
  batcher()->flush();
  EXPECT_EQ(recorder.total(), 0);
  EXPECT_EQ(drawCalls(), 0);
  EXPECT_EQ(context->statistics().imageBatches, 0);
}

TEST_F(BatcherTest, TwoDrawsOfOneImageAreOneDrawCall) {
  Ptr<gr::Image> img = solid(RED);
  img->draw(context, 0.f, 0.f, 0, 0, 4, 4, 10.f, 10.f);
  img->draw(context, 20.f, 0.f, 0, 0, 4, 4, 10.f, 10.f);
  // Before the flush each quad sits in the batch as two triangles of six vertices, so two quads
  // make 12.
  ASSERT_EQ(batcher()->vertices(), 12);
  // Corners 0 1 2 2 1 3 of each quad.
  const math::float3* p = batcher()->positions();
  // Positions are stored in clip space for the 1920 x 1080 surface: x maps to x * 2 / 1920 - 1, so
  // x = 0 gives -1 and x = 10 gives about -0.98958.
  const float left0 = -1.f, right0 = 10.f * 2.f / 1920.f - 1.f, left1 = 20.f * 2.f / 1920.f - 1.f;
  const float xs[12] = {left0,
                        right0,
                        left0,
                        left0,
                        right0,
                        right0,
                        left1,
                        30.f * 2.f / 1920.f - 1.f,
                        left1,
                        left1,
                        30.f * 2.f / 1920.f - 1.f,
                        30.f * 2.f / 1920.f - 1.f};
  // y is flipped: y maps to 1 - y * 2 / 1080, so y = 0 gives 1 and y = 10 gives about 0.98148.
  const float top = 1.f, bottom = 1.f - 10.f * 2.f / 1080.f;
  // Both quads span y 0 to 10, so the six y values repeat for the second quad, hence ys[v % 6].
  const float ys[6] = {top, top, bottom, bottom, top, bottom};
  for (int v = 0; v < 12; ++v) {
    EXPECT_FLOAT_EQ(p[v].x, xs[v]) << v;
    EXPECT_FLOAT_EQ(p[v].y, ys[v % 6]) << v;
  }
  flush();
  EXPECT_EQ(drawCalls(), 1);
  // GL gets the four corners of each quad and makes the same two triangles of them through indices.
  EXPECT_EQ(context->statistics().vertices, 8);
  // Two triangles per quad, so two quads give four primitives.
  EXPECT_EQ(context->statistics().primitives, 4);
  EXPECT_EQ(context->statistics().imageQuads, 2);
  EXPECT_EQ(context->statistics().imageBatches, 1);
  expectPixel(5, 5, {255, 0, 0});
  expectPixel(25, 5, {255, 0, 0});
  // x = 15 falls in the gap between the quads (0 to 10 and 20 to 30) and keeps the cleared black.
  expectPixel(15, 5, {0, 0, 0});
}

TEST_F(BatcherTest, QuadsDrawAgainAfterTheContextsObjectsWereReleased) {
  // The index buffer of quads and the stream buffer go with the GL context's objects and come back with
  // the next draw, the index buffer refilled.
  Ptr<gr::Image> img = solid(RED);
  img->draw(context, 0.f, 0.f, 0, 0, 4, 4, 10.f, 10.f);
  flush();
  context->hibernateContext();
  context->resumeContext();
  // Clears away the first quad, so the black at (5, 5) proves that only the draw after resuming
  // reached the screen.
  context->clear(0xFF000000u, true, false, false);
  img->draw(context, 20.f, 0.f, 0, 0, 4, 4, 10.f, 10.f);
  flush();
  expectPixel(25, 5, {255, 0, 0});
  expectPixel(5, 5, {0, 0, 0});
}

TEST_F(BatcherTest, EachKeySplitsTheBatch) {
  Ptr<gr::Image> a = solid(RED);
  Ptr<gr::Image> b = solid(0xFF00FF00u);
  gr::RenderState2D& state = context->getRenderState2D();
  // Snapshot of the shared state: each case starts from it, and the last line leaves the state as
  // the test found it.
  const gr::RenderState2D initial = state;
  struct Case {
    const char* what;
    std::function<void()> second;
    int drawCalls;
  };
  const Case cases[] = {
      {"same image and state", [&] { a->draw(context, 20.f, 0.f, 0, 0, 4, 4, 10.f, 10.f); }, 1},
      {"another image", [&] { b->draw(context, 20.f, 0.f, 0, 0, 4, 4, 10.f, 10.f); }, 2},
      {"another clip rectangle",
       [&] {
         state.clipRect = gr::Rect(0, 0, 100, 100);
         a->draw(context, 20.f, 0.f, 0, 0, 4, 4, 10.f, 10.f);
       },
       2},
      {"another alpha factor",
       [&] {
         state.alphaFactor = 0.5f;
         a->draw(context, 20.f, 0.f, 0, 0, 4, 4, 10.f, 10.f);
       },
       2},
      {"another saturation",
       [&] {
         state.saturation = 0.f;
         a->draw(context, 20.f, 0.f, 0, 0, 4, 4, 10.f, 10.f);
       },
       2},
      {"another translation joins",
       [&] {
         // Translation is not part of the batch key, so this draw joins the first one.
         state.translation[0] = 100.f;
         a->draw(context, 20.f, 0.f, 0, 0, 4, 4, 10.f, 10.f);
       },
       1},
      {"a rectangle after an image", [&] { context->fillRect2D(RED, 0, 20, 10, 10); }, 2},
  };
  for (const Case& c : cases) {
    state = initial;
    // Resets the counters, so drawCalls counts only the flush of this case: 1 when the second item
    // joined, 2 when it split the batch.
    context->statistics().reset();
    a->draw(context, 0.f, 0.f, 0, 0, 4, 4, 10.f, 10.f);
    c.second();
    flush();
    EXPECT_EQ(drawCalls(), c.drawCalls) << c.what;
  }
  state = initial;
}

// The rectangle effect differs between opaque and translucent colours (alpha 0xFF against 0x80),
// and lines split only on a different width.
TEST_F(BatcherTest, RectanglesSplitByEffectAndLinesByWidth) {
  struct Case {
    const char* what;
    std::function<void()> draw;
    int drawCalls;
  };
  const Case cases[] = {
      {"two opaque rectangles",
       [&] {
         context->fillRect2D(RED, 0, 0, 10, 10);
         context->fillRect2D(0xFF00FF00u, 20, 0, 10, 10);
       },
       1},
      {"an opaque and a translucent rectangle",
       [&] {
         context->fillRect2D(RED, 0, 0, 10, 10);
         context->fillRect2D(0x8000FF00u, 20, 0, 10, 10);
       },
       2},
      {"lines of widths 1 and 3",
       [&] {
         context->drawLine2D(RED, 0, 5, 100, 5, 1);
         context->drawLine2D(RED, 0, 15, 100, 15, 3);
       },
       2},
      {"two lines of width 3",
       [&] {
         context->drawLine2D(RED, 0, 5, 100, 5, 3);
         context->drawLine2D(RED, 0, 15, 100, 15, 3);
       },
       1},
      {"a rectangle and a line",
       [&] {
         context->fillRect2D(RED, 0, 0, 10, 10);
         context->drawLine2D(RED, 0, 15, 100, 15, 1);
       },
       2},
  };
  for (const Case& c : cases) {
    context->statistics().reset();
    c.draw();
    flush();
    EXPECT_EQ(drawCalls(), c.drawCalls) << c.what;
  }
}

TEST_F(BatcherTest, TranslucentRectangleAfterAnOpaqueOneBlends) {
  context->fillRect2D(0xFFFF0000u, 0, 0, 100, 100);
  context->fillRect2D(0x8000FF00u, 50, 0, 100, 100);
  flush();
  expectPixel(25, 50, {255, 0, 0});
  // Green at alpha 0x80 over red: 255 * (1 - 128 / 255) = 127 red and 128 green, within a
  // tolerance of 3.
  expectPixel(75, 50, {127, 128, 0}, 3);
  // Beyond the red rectangle the translucent green lies over black, leaving only its 128 of green.
  expectPixel(125, 50, {0, 128, 0}, 3);
}

TEST_F(BatcherTest, LineWidthGoesThroughTheStateCache) {
  // Primes the cached width before recording starts, so this call is not counted and width 3
  // differs from the cache.
  GLES2_State::setLineWidth(1.f);
  Recorder recorder;
  context->drawLine2D(RED, 0, 5, 100, 5, 3);
  context->drawLine2D(RED, 0, 15, 100, 15, 3);
  flush();
  // Both width-3 lines form one batch, so the width is set just once.
  ASSERT_EQ(recorder.count("glLineWidth"), 1);
  EXPECT_EQ(recorder.of("glLineWidth")[0].args[0], 3.0);
  recorder.clear();
  context->drawLine2D(RED, 0, 25, 100, 25, 3);
  flush();
  // The cache already holds 3, so the third line sets no width at all.
  EXPECT_EQ(recorder.count("glLineWidth"), 0);
}

TEST_F(BatcherTest, EachBatchIsDrawnWithItsOwnClipRectangle) {
  Ptr<gr::Image> img = solid(RED);
  gr::RenderState2D& state = context->getRenderState2D();
  // The first image is clipped to x below 50; the second is drawn under the full-screen clip,
  // which splits it into a batch of its own.
  state.clipRect = gr::Rect(0, 0, 50, 1080);
  img->draw(context, 0.f, 0.f, 0, 0, 4, 4, 100.f, 100.f);
  state.clipRect = gr::Rect(0, 0, 1920, 1080);
  img->draw(context, 0.f, 200.f, 0, 0, 4, 4, 100.f, 100.f);
  flush();
  EXPECT_EQ(drawCalls(), 2);
  expectPixel(25, 50, {255, 0, 0});
  expectPixel(75, 50, {0, 0, 0});
  expectPixel(75, 250, {255, 0, 0});
}

TEST_F(BatcherTest, BatchKeepsTheStateOfItsFirstItem) {
  Ptr<gr::Image> img = solid(RED);
  img->draw(context, 0.f, 0.f, 0, 0, 4, 4, 10.f, 10.f);
  // Changed after the first item: the pending batch keeps the translation of 0 it took from that
  // item.
  context->getRenderState2D().translation[0] = 500.f;
  img->draw(context, 0.f, 0.f, 0, 0, 4, 4, 10.f, 10.f);
  EXPECT_EQ(batcher()->renderState().translation[0], 0.f);
  EXPECT_EQ(batcher()->getImage(), img.ptr());
  flush();
  // A flush also clears the image and shader that keyed the batch.
  EXPECT_EQ(batcher()->getImage(), nullptr);
  EXPECT_EQ(batcher()->getShader(), nullptr);
}

TEST_F(BatcherTest, NestedFlushDuringAFlushDoesNothing) {
  context->fillRect2D(RED, 0, 0, 10, 10);
  // With flushing off, flush() returns without drawing; this is the guard that stops a flush
  // already under way from being re-entered.
  batcher()->enableFlushing(false);
  batcher()->flush();
  EXPECT_EQ(drawCalls(), 0);
  EXPECT_FALSE(batcher()->empty());
  batcher()->enableFlushing(true);
  // Beginning an effect draws the pending batch first.
  gr::Shader* sprite = gles->getSpriteShader();
  EXPECT_EQ(sprite->begin(), 1);
  sprite->end();
  EXPECT_EQ(drawCalls(), 1);
  EXPECT_TRUE(batcher()->empty());
}

TEST_F(BatcherTest, ResetDropsThePendingBatch) {
  context->fillRect2D(RED, 0, 0, 10, 10);
  // Drops the pending rectangle without drawing it; the black pixel below confirms nothing was
  // drawn.
  batcher()->reset();
  EXPECT_TRUE(batcher()->empty());
  EXPECT_EQ(batcher()->getShader(), nullptr);
  flush();
  EXPECT_EQ(drawCalls(), 0);
  expectPixel(5, 5, {0, 0, 0});
}

TEST_F(BatcherTest, ContextOperationsFlushFirst) {
  struct Case {
    const char* what;
    std::function<void()> operation;
  };
  const Case cases[] = {
      {"clear", [&] { context->clear(0xFF000000u, false, false, false); }},
      {"present", [&] { context->present(); }},
      {"setViewport", [&] { context->setViewport(gr::Rect(0, 0, 1920, 1080)); }},
      {"setClipRect", [&] { context->setClipRect(gr::Rect(0, 0, 1920, 1080)); }},
      {"setRenderTarget", [&] { context->setRenderTarget(nullptr); }},
      {"flipWindingOrder", [&] { context->flipWindingOrder(); }},
  };
  // Each operation must first draw the one pending rectangle: exactly one draw call, and an empty
  // batch afterwards.
  for (const Case& c : cases) {
    context->statistics().reset();
    context->fillRect2D(RED, 0, 0, 10, 10);
    c.operation();
    EXPECT_EQ(drawCalls(), 1) << c.what;
    EXPECT_TRUE(batcher()->empty()) << c.what;
  }
}

TEST_F(BatcherTest, BatchesAreDrawnFromABufferObjectThatRefillsWithoutLosingAFrame) {
  // Three bands of 40,320 one-pixel rectangles, each band a batch of its own (the clip rectangle splits
  // them) and each batch three draws (16-bit indices reach 16,384 quads): together more vertex data than
  // one stream buffer holds, so later draws go to fresh storage.
  const unsigned colors[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  gr::RenderState2D& state = context->getRenderState2D();
  const gr::RenderState2D initial = state;
  for (int band = 0; band < 3; ++band) {
    // A distinct clip rectangle per band keeps the bands from joining one batch.
    state.clipRect = gr::Rect(0, band * 21, 1920, band * 21 + 21);
    for (int y = band * 21; y < band * 21 + 21; ++y)
      for (int x = 0; x < 1920; ++x) context->fillRect2D(colors[band], float(x), float(y), 1.f, 1.f);
  }
  flush();
  state = initial;
  // Each band has 21 * 1920 = 40,320 quads. With 16,384 quads per draw (16,384 * 4 = 65,536
  // vertices, the reach of 16-bit indices), it splits 16,384 + 16,384 + 7,552, giving three draws
  // per band and nine in all.
  EXPECT_EQ(drawCalls(), 9);
  EXPECT_EQ(context->statistics().vertices, 3 * 40320 * 4);
  // The positions came from a buffer object, not from client memory.
  GLint buffer = 0;
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
  EXPECT_NE(buffer, 0);
  for (int band = 0; band < 3; ++band)
    for (int x : {0, 959, 1919})
      for (int y : {band * 21, band * 21 + 20}) expectPixel(x, y, draw2dtest::rgb(colors[band]));
  // Row 63 lies just below the bands, which cover rows 0 to 62.
  expectPixel(5, 63, {0, 0, 0});
}

TEST_F(BatcherTest, OneBatchWhoseDataTypesTogetherOutgrowTheStreamBufferKeepsThemAll) {
  // A first batch (49,920 quads of 64 bytes, four draws) moves the 4 MB stream buffer on to 3,194,880; the
  // second's first draw (16,384 quads) still finds room for its positions behind it, not for its colours
  // too, so the draw needs fresh storage for both.
  const unsigned colors[2] = {0xFFFF0000u, 0xFF00FF00u};
  // Band rows 0 to 26 and 26 to 35: 26 * 1920 = 49,920 quads (three full draws plus 768, four
  // draws, 49,920 * 64 = 3,194,880 bytes), then 9 * 1920 = 17,280 quads (16,384 + 896, two draws);
  // six in all.
  const int rows[3] = {0, 26, 35};
  gr::RenderState2D& state = context->getRenderState2D();
  const gr::RenderState2D initial = state;
  for (int band = 0; band < 2; ++band) {
    state.clipRect = gr::Rect(0, rows[band], 1920, rows[band + 1]);
    for (int y = rows[band]; y < rows[band + 1]; ++y)
      for (int x = 0; x < 1920; ++x) context->fillRect2D(colors[band], float(x), float(y), 1.f, 1.f);
  }
  flush();
  state = initial;
  EXPECT_EQ(drawCalls(), 6);
  for (int band = 0; band < 2; ++band)
    for (int x : {0, 959, 1919})
      for (int y : {rows[band], rows[band + 1] - 1}) expectPixel(x, y, draw2dtest::rgb(colors[band]));
}

}  // namespace
