// The paint canvas on a headless OpenGL ES 2.0 context: the hardware and the software mode paint the same
// pixels for the same strokes of one brush (a PVR file written here by Python's struct module), strokes are
// placed and clipped as worked out here, the software blend's arithmetic, clearing, and sprites drawn through
// the canvas with the masked effect of the demo's shaders.

#include <CanvasPainter.h>
#include <game/Anchor.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <graphics/Draw2DTestSupport.h>
#include <gr/RenderState2D.h>
#include <gr/Texture.h>
#include <gtest/gtest.h>
#include <support/SharedTestSupport.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "GameTestSupport.h"

namespace {

using draw2dtest::HEIGHT;
using game::Anchor;
using lang::Ptr;

const int BRUSH_W = 16;
const int BRUSH_H = 8;
const int CANVAS_W = 64;
const int CANVAS_H = 32;

// The brush pixel (x, y) as 0xAARRGGBB: opaque or fully transparent in a pattern that differs between rows and
// columns, so that a brush turned or moved by one pixel shows.
unsigned brushPixel(int x, int y) {
  const unsigned alpha = (x + 2 * y) % 3 == 0 ? 0u : 255u;
  return alpha << 24 | unsigned(16 * x) << 16 | unsigned(32 * y) << 8 | 200u;
}

// The canvas pixel (red, green, blue, alpha bytes) of a brush pixel that landed.
unsigned canvasPixel(unsigned argb) {
  return (argb & 0xFF00FF00u) | (argb >> 16 & 255u) | (argb & 255u) << 16;
}

class CanvasPainterTest : public draw2dtest::Draw2DTest {
 protected:
  testsupport::TempDir dir;
  std::unique_ptr<game::Resources> resources;
  Ptr<game::SpriteSheet> brushSheet;

  void SetUp() override {
    Draw2DTest::SetUp();
    // The brush of the canvas "paint" under "<dir>/canvases/": a PVR version 2 file of RGBA bytes.
    std::filesystem::create_directories(dir.file("canvases/paint"));
    std::string script =
        "import struct, sys\n"
        "w, h = 16, 8\n"
        "def px(x, y):\n"
        "    a = 0 if (x + 2 * y) % 3 == 0 else 255\n"
        "    return bytes([16 * x, 32 * y, 200, a])\n"
        "head = struct.pack('<13I', 52, h, w, 0, 0x12, w * h * 4, 32, 0xff, 0xff00, 0xff0000, 0xff000000,\n"
        "                   0x21525650, 1)\n"
        "body = b''.join(px(x, y) for y in range(h) for x in range(w))\n"
        "open(sys.argv[1], 'wb').write(head + body)\n";
    gametest::writeText(dir.file("brush.py"), script);
    const gametest::CommandResult made =
        gametest::run("python3 " + dir.file("brush.py") + " " + dir.file("canvases/paint/brush_red.pvr"));
    ASSERT_EQ(made.status, 0) << made.output;

    // The same file as the hardware mode's brush sprite.
    resources.reset(new game::Resources(context));
    brushSheet = new game::SpriteSheet(context->createImage(dir.file("canvases/paint/brush_red.pvr").c_str()));
    brushSheet->createSprite("H_PAINT_BRUSH_RED", 0, 0, BRUSH_W, BRUSH_H, 0, 0);
    resources->addSpriteSheet("brushes", brushSheet);
  }

  void TearDown() override {
    resources.reset();
    Draw2DTest::TearDown();
  }

  Ptr<CanvasPainter> canvas(bool hardware) {
    Ptr<CanvasPainter> c = new CanvasPainter(context, resources.get(), dir.file("canvases/").c_str(), hardware);
    c->initialize("paint", CANVAS_W, CANVAS_H);
    return c;
  }

  // The canvas's pixels in texture row order: the buffer of the software mode, read back from the render target
  // in the hardware mode.
  std::vector<unsigned> pixelsOf(CanvasPainter* c) {
    if (!c->hardware) return std::vector<unsigned>(c->pixels.begin(), c->pixels.end());
    std::vector<unsigned> out(size_t(CANVAS_W * CANVAS_H));
    context->setRenderTarget(c->texture);
    glReadPixels(0, 0, CANVAS_W, CANVAS_H, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    context->setRenderTarget(nullptr);
    return out;
  }

  static void paint(CanvasPainter* c, float x, float y) {
    c->paint("H_PAINT_BRUSH_RED", x, y, BRUSH_W, BRUSH_H, Anchor());
  }

  // The screen's pixels of a rectangle as red, green, blue, alpha bytes, rows from the top.
  static std::vector<unsigned> screen(int x, int y, int w, int h) {
    std::vector<unsigned> rows(size_t(w * h));
    glReadPixels(x, HEIGHT - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    std::vector<unsigned> out(rows.size());
    for (int r = 0; r < h; ++r)
      for (int i = 0; i < w; ++i) out[size_t(r * w + i)] = rows[size_t((h - 1 - r) * w + i)];
    return out;
  }
};

// The canvas after the brush landed with its top-left pixel at (left, top), over the background.
std::vector<unsigned> expectedCanvas(unsigned background, const std::vector<std::pair<int, int>>& strokes) {
  std::vector<unsigned> out(size_t(CANVAS_W * CANVAS_H), background);
  for (const auto& s : strokes)
    for (int y = 0; y < BRUSH_H; ++y)
      for (int x = 0; x < BRUSH_W; ++x) {
        const int cx = s.first + x, cy = s.second + y;
        if (cx < 0 || cy < 0 || cx >= CANVAS_W || cy >= CANVAS_H || brushPixel(x, y) >> 24 == 0) continue;
        out[size_t(cy * CANVAS_W + cx)] = canvasPixel(brushPixel(x, y));
      }
  return out;
}

int differences(const std::vector<unsigned>& a, const std::vector<unsigned>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n + int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

TEST_F(CanvasPainterTest, BothModesPaintTheSamePixels) {
  Ptr<CanvasPainter> hw = canvas(true);
  Ptr<CanvasPainter> sw = canvas(false);
  const unsigned background = 0xFF996633u;  // red 0.2, green 0.4, blue 0.6 as bytes 51, 102, 153
  // Centres (x from the left, y from the bottom) and where the brush's top-left pixel lands in texture rows.
  const struct {
    float x, y;
    bool lands;
    int left, top;
  } strokes[] = {
      {0.5f, 0.5f, true, 24, 12}, {0.25f, 0.75f, true, 8, 4}, {0.875f, 0.125f, true, 48, 24},
      {1.f, 1.f, true, 56, -4},   {0.f, 0.f, true, -8, 28},   {3.f, 0.5f, false, 0, 0},
      {-1.f, 0.5f, false, 0, 0},  {0.5f, NAN, false, 0, 0},   {1e30f, -1e30f, false, 0, 0},
  };
  std::vector<std::pair<int, int>> landed;
  for (CanvasPainter* c : {hw.ptr(), sw.ptr()}) {
    c->clearCanvas(0.2f, 0.4f, 0.6f, 1.f);
    for (const auto& s : strokes) paint(c, s.x, s.y);
  }
  for (const auto& s : strokes)
    if (s.lands) landed.push_back({s.left, s.top});
  const std::vector<unsigned> expected = expectedCanvas(background, landed);
  EXPECT_EQ(differences(pixelsOf(sw), expected), 0);
  EXPECT_EQ(differences(pixelsOf(hw), expected), 0);
  EXPECT_EQ(differences(pixelsOf(hw), pixelsOf(sw)), 0);
}

TEST_F(CanvasPainterTest, AtTheBottomLeftCornerOnlyTheUpperRightQuarterLands) {
  for (bool hardware : {false, true}) {
    SCOPED_TRACE(hardware ? "hardware" : "software");
    Ptr<CanvasPainter> c = canvas(hardware);
    paint(c, 0, 0);
    const std::vector<unsigned> p = pixelsOf(c);
    for (int y = 0; y < CANVAS_H; ++y)
      for (int x = 0; x < CANVAS_W; ++x) {
        // The bottom rows (texture rows 28..31) hold brush rows 0..3, columns 0..7 brush columns 8..15.
        const bool inside = x < 8 && y >= 28;
        const unsigned brush = inside ? brushPixel(x + 8, y - 28) : 0;
        const unsigned want = inside && brush >> 24 ? canvasPixel(brush) : hardware ? 0xFF000000u : 0u;
        ASSERT_EQ(p[size_t(y * CANVAS_W + x)], want) << x << ", " << y;
      }
  }
}

TEST_F(CanvasPainterTest, ANewCanvasIsBlackAndClearsClampTheirColour) {
  // Transparent in the software mode; the context keeps its render targets opaque.
  Ptr<CanvasPainter> sw = canvas(false);
  Ptr<CanvasPainter> hw = canvas(true);
  EXPECT_EQ(differences(pixelsOf(sw), std::vector<unsigned>(CANVAS_W * CANVAS_H, 0u)), 0);
  EXPECT_EQ(differences(pixelsOf(hw), std::vector<unsigned>(CANVAS_W * CANVAS_H, 0xFF000000u)), 0);

  sw->clearCanvas(1, 0, 0, 1);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(sw->pixels.data());
  EXPECT_EQ(std::vector<int>(bytes, bytes + 8), (std::vector<int>{255, 0, 0, 255, 255, 0, 0, 255}));

  for (CanvasPainter* c : {sw.ptr(), hw.ptr()}) {
    c->clearCanvas(2.f, -1.f, 0.5f, NAN);
    const std::vector<unsigned> p = pixelsOf(c);
    // Red 255, green 0, blue 127, alpha 0 (255 in the hardware mode).
    const unsigned want = c->hardware ? 0xFF7F00FFu : 0x007F00FFu;
    EXPECT_EQ(p.front(), want);
    EXPECT_EQ(p.back(), want);
  }
}

TEST_F(CanvasPainterTest, NothingHappensBeforeInitializeOrForUnknownBrushes) {
  for (bool hardware : {false, true}) {
    Ptr<CanvasPainter> c = new CanvasPainter(context, resources.get(), dir.file("canvases/").c_str(), hardware);
    c->clearCanvas(1, 1, 1, 1);
    paint(c, 0.5f, 0.5f);
    c->drawCanvas(10, 10, brushSheet->getSprite("H_PAINT_BRUSH_RED"));
    EXPECT_FALSE(c->texture);
    EXPECT_EQ(c->canvasName, "");
    c->initialize("paint", CANVAS_W, CANVAS_H);
    c->paint("NO_SUCH_BRUSH", 0.5f, 0.5f, 4, 4, Anchor());
    const unsigned black = hardware ? 0xFF000000u : 0u;
    EXPECT_EQ(differences(pixelsOf(c), std::vector<unsigned>(CANVAS_W * CANVAS_H, black)), 0);
  }
}

TEST_F(CanvasPainterTest, InitializeAgainReplacesTheCanvas) {
  Ptr<CanvasPainter> c = canvas(false);
  paint(c, 0.5f, 0.5f);
  const gr::Texture* first = c->texture;
  c->initialize("paint", 32, 16);
  EXPECT_NE(c->texture.ptr(), first);
  EXPECT_EQ(c->texture->width(), 32);
  EXPECT_EQ(c->pixels.size(), 32 * 16);
  for (unsigned p : c->pixels) ASSERT_EQ(p, 0u);
  EXPECT_EQ(c->pitch, 128);
}

TEST_F(CanvasPainterTest, AMissingBrushFileFailsTheSoftwareCanvas) {
  Ptr<CanvasPainter> c = new CanvasPainter(context, resources.get(), dir.file("canvases/").c_str(), false);
  EXPECT_THROW(c->initialize("elsewhere", CANVAS_W, CANVAS_H), lang::Exception);
}

TEST_F(CanvasPainterTest, TheSoftwareStrokeSetsTheStateBlendFactors) {
  Ptr<CanvasPainter> c = canvas(false);
  paint(c, 0.5f, 0.5f);
  EXPECT_EQ(context->getRenderState2D().sourceBlend, gr::RenderState2D::BLEND_SRCALPHA);
  EXPECT_EQ(context->getRenderState2D().destinationBlend, gr::RenderState2D::BLEND_INVSRCALPHA);
}

// --- The software blend ---------------------------------------------------------------------------------------------

TEST(CanvasBlend, ChannelArithmeticOfBothBlendModes) {
  const int STRAIGHT = 0, PREMULTIPLIED = 1, NEITHER = 2;
  const struct {
    const char* name;
    int mode;
    unsigned source;  // 0xAARRGGBB
    unsigned canvas;  // bytes red, green, blue, alpha
    unsigned result;
  } cases[] = {
      // (255 * 127) >> 8 = 126 for red; green (255 * 128) >> 8 = 127; blue (100 * 127 + 100 * 128) >> 8 = 99.
      {"half over", STRAIGHT, 0x8000FF64u, 0x006400FFu, 0xFF637F7Eu},
      {"opaque swaps red and blue", STRAIGHT, 0xFF102030u, 0x11223344u, 0xFF302010u},
      {"transparent leaves", STRAIGHT, 0x00FFFFFFu, 0x11223344u, 0x11223344u},
      // 32 + (100 * 191) >> 8 = 106 per channel, alpha 64.
      {"premultiplied", PREMULTIPLIED, 0x40202020u, 0xFF646464u, 0x406A6A6Au},
      // 200 + (255 * 155) >> 8 = 354 stops at 255; 50 + 154 = 204; 0 + 154 = 154; alpha 100.
      {"premultiplied past 255", PREMULTIPLIED, 0x64C83200u, 0xFFFFFFFFu, 0x649ACCFFu},
      {"premultiplied opaque", PREMULTIPLIED, 0xFF010203u, 0u, 0xFF030201u},
      {"other factors", NEITHER, 0xFF010203u, 0x11223344u, 0x11223344u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gr::RenderState2D state;
    state.sourceBlend = c.mode == STRAIGHT ? gr::RenderState2D::BLEND_SRCALPHA
                        : c.mode == PREMULTIPLIED ? gr::RenderState2D::BLEND_ONE
                                                  : gr::RenderState2D::BLEND_ZERO;
    state.destinationBlend = gr::RenderState2D::BLEND_INVSRCALPHA;
    unsigned canvas = c.canvas;
    CanvasPainter::bitBltA8R8G8B8toA8B8G8R8(state, &canvas, 4, &c.source, 4, 1, 1);
    EXPECT_EQ(canvas, c.result) << std::hex << canvas;
  }
}

TEST(CanvasBlend, PitchesStepRowsInBytes) {
  // Two rows of two brush pixels (pitch 12: one word of padding) into a canvas four pixels wide (pitch 16).
  const unsigned source[6] = {0xFF000001u, 0xFF000002u, 0xDEADu, 0xFF000003u, 0x00000004u, 0xDEADu};
  unsigned canvas[12] = {};
  gr::RenderState2D state;
  state.sourceBlend = gr::RenderState2D::BLEND_SRCALPHA;
  CanvasPainter::bitBltA8R8G8B8toA8B8G8R8(state, canvas + 1, 16, source, 12, 2, 2);
  const unsigned expected[12] = {0, 0xFF010000u, 0xFF020000u, 0, 0, 0xFF030000u, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(canvas[i], expected[i]) << i;
}

// --- Drawing through the canvas -------------------------------------------------------------------------------------

TEST_F(CanvasPainterTest, SpritesShowThroughThePaintedPixels) {
  // An opaque green picture of the canvas's size, drawn through a canvas with one stroke: transparent in the
  // software mode, so that only the stroke's opaque pixels let the picture through; opaque in the hardware mode.
  Ptr<gr::Image> green = image(CANVAS_W, CANVAS_H, std::vector<unsigned>(CANVAS_W * CANVAS_H, 0xFF00FF00u));
  Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(green);
  game::Sprite* sprite = sheet->createSprite("GREEN", 0, 0, CANVAS_W, CANVAS_H, 0, 0);
  const std::vector<unsigned> expected = expectedCanvas(0u, {{24, 12}});
  int x = 100;
  for (bool hardware : {false, true}) {
    SCOPED_TRACE(hardware ? "hardware" : "software");
    Ptr<CanvasPainter> c = canvas(hardware);
    ASSERT_TRUE(c->shader);
    paint(c, 0.5f, 0.5f);
    c->drawCanvas(float(x), 200, sprite);
    // Texture row 0 shows at the sprite's top: green where the canvas is opaque, the black screen elsewhere.
    const std::vector<unsigned> shown = screen(x, 200, CANVAS_W, CANVAS_H);
    int wrong = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      const unsigned want = hardware || expected[i] >> 24 ? 0xFF00FF00u : 0xFF000000u;
      wrong += shown[i] != want;
    }
    EXPECT_EQ(wrong, 0);
    x += 200;
  }
}

TEST_F(CanvasPainterTest, ASpriteOffTheScreenDrawsNothing) {
  Ptr<CanvasPainter> c = canvas(true);
  game::Sprite* sprite = brushSheet->getSprite("H_PAINT_BRUSH_RED");
  const int before = context->statistics().drawCalls;
  c->drawCanvas(5000, 200, sprite);
  c->drawCanvas(-17, 200, sprite);
  c->drawCanvas(100, 1081, sprite);
  c->drawCanvas(100, -8, sprite);  // ends exactly at the top edge
  EXPECT_EQ(context->statistics().drawCalls, before);
  c->drawCanvas(-16, 200, sprite);  // ends exactly at the left edge: still drawn
  EXPECT_EQ(context->statistics().drawCalls, before + 1);
}

}  // namespace
