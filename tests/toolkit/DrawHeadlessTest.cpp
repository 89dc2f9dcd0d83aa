// Sprites, a rotated composite and lines of text drawn on a headless OpenGL ES 2.0 context and read back: the
// sheet, composite and TrueType font are files of the asset builder, the glyph-image font one of the
// independent writer.
#include <game/BitmapFont.h>
#include <game/CompoSpriteSet.h>
#include <game/SpriteProvider.h>
#include <game/SpriteSheet.h>
#include <graphics/Draw2DTestSupport.h>
#include <lang/Math.h>

#include <cmath>

#include "SpriteTestSupport.h"
#include "ToolkitTestSupport.h"

using draw2dtest::expectPixel;
using game::Anchor;
using lang::Ptr;
using toolkittest::ScratchDir;
using toolkittest::SheetProvider;

namespace {

const std::array<int, 3> BLACK = {0, 0, 0};
const std::array<int, 3> RED = {255, 0, 0};
const std::array<int, 3> GREEN = {0, 255, 0};
const std::array<int, 3> BLUE = {0, 0, 255};

class DrawHeadlessTest : public draw2dtest::Draw2DTest {
 protected:
  ScratchDir dir;

  void build(const std::string& source, const std::string& output) { toolkittest::assetbuild(dir, source, output); }

  /// Whether any pixel of the rectangle (origin top left) is brighter than half in red, green and blue.
  bool anyInk(int x0, int y0, int x1, int y1) {
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return false;
    std::vector<unsigned char> rgba(size_t(w) * size_t(h) * 4);
    glReadPixels(x0, draw2dtest::HEIGHT - y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (size_t i = 0; i < rgba.size(); i += 4)
      if (rgba[i] > 128 && rgba[i + 1] > 128 && rgba[i + 2] > 128) return true;
    return false;
  }
};

TEST_F(DrawHeadlessTest, SpritesAndARotatedCompositeLandOnTheirPixels) {
  toolkittest::python(dir, "png('art.png', 64, 32, lambda x, y: (255, 0, 0, 255) if x < 32 else (0, 255, 0, 255))\n");
  ASSERT_NO_FATAL_FAILURE(build(R"(sheet art.png
sprite RED 0 0 32 32 pivot center
sprite GREEN 32 0 32 32 pivot center
compo PAIR
part RED 0 0
part GREEN 40 0
)",
                                "art.dat"));
  Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(context, (dir / "art.dat").c_str());
  SheetProvider provider(sheet);
  Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet((dir / "art.dat").c_str(), &provider);

  // GREEN by its pivot: 184..216 both ways.
  EXPECT_TRUE(sheet->drawSprite(context, "GREEN", 200.f, 200.f, Anchor(Anchor::VPIVOT, Anchor::HPIVOT)));
  // RED stretched to 64 x 16 from its top-left corner.
  EXPECT_TRUE(sheet->drawSprite(context, "RED", 400.f, 200.f, 64.f, 16.f, Anchor()));
  // The pair turned a quarter clockwise about its pivot at (600, 300): GREEN goes from the right to below.
  toolkittest::setRotation(context->getRenderState2D(), lang::Math::PI / 2.f);
  set->getCompoSprite("PAIR")->draw(context, 600.f, 300.f, Anchor(Anchor::VPIVOT, Anchor::HPIVOT));
  context->setRenderState2D(gr::RenderState2D());
  flush();

  expectPixel(200, 200, GREEN);
  expectPixel(188, 212, GREEN);
  expectPixel(180, 200, BLACK);
  expectPixel(220, 200, BLACK);
  expectPixel(200, 180, BLACK);
  expectPixel(432, 208, RED);
  expectPixel(461, 203, RED);
  expectPixel(470, 208, BLACK);
  expectPixel(432, 220, BLACK);
  expectPixel(600, 300, RED);
  expectPixel(600, 340, GREEN);
  expectPixel(600, 352, GREEN);
  expectPixel(640, 300, BLACK);
  expectPixel(600, 360, BLACK);
}

TEST_F(DrawHeadlessTest, ALineOfTextFromAGlyphImage) {
  // A: a red block 10 x 20, B: a blue block 6 x 20, both with the baseline 15 below their top; tracking 4.
  toolkittest::python(dir, R"PY(
png('glyphs.png', 16, 20, lambda x, y: (255, 0, 0, 255) if x < 10 else (0, 0, 255, 255))
write('blocks.dat', container(font('glyphs.png', 0, 4, [(65, 0, 0, 10, 20, 15), (66, 10, 0, 6, 20, 15)])))
)PY");
  Ptr<game::BitmapFont> font = new game::BitmapFont(context, (dir / "blocks.dat").c_str());
  EXPECT_EQ(font->getStringWidth("ABA", 0, 3), 10 + 4 + 6 + 4 + 10);
  font->drawString(context, "ABA", 800.f, 500.f, Anchor(Anchor::BASELINE, Anchor::LEFT));
  // Centred on (900, 300): the text is 34 wide, its ascent 15 and descent 5.
  font->drawString(context, "BAB", 900.f, 300.f, Anchor(Anchor::VCENTER, Anchor::HCENTER));
  flush();
  for (int y : {487, 495, 503}) {
    expectPixel(805, y, RED);
    expectPixel(812, y, BLACK);
    expectPixel(817, y, BLUE);
    expectPixel(822, y, BLACK);
    expectPixel(829, y, RED);
    expectPixel(836, y, BLACK);
  }
  expectPixel(805, 483, BLACK);
  expectPixel(805, 507, BLACK);
  // BAB: 6 + 4 + 10 + 4 + 6 = 30 wide from 885; its 20 pixels from 290 to 310.
  expectPixel(887, 300, BLUE);
  expectPixel(900, 292, RED);
  expectPixel(900, 308, RED);
  expectPixel(912, 300, BLUE);
  expectPixel(882, 300, BLACK);
  expectPixel(917, 300, BLACK);
}

TEST_F(DrawHeadlessTest, ALineOfTrueTypeTextStaysWithinItsMeasuredWidth) {
  const char* truetype = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(truetype)) GTEST_SKIP() << truetype << " is not installed";
  ASSERT_NO_FATAL_FAILURE(
      build(std::string("font text.png\ntruetype ") + truetype + " 24\nchars \"HIL\"\n", "text.dat"));
  Ptr<game::BitmapFont> font = new game::BitmapFont(context, (dir / "text.dat").c_str());
  const int width = font->getStringWidth("HIL", 0, 3);
  ASSERT_GT(width, 20);
  font->drawString(context, "HIL", 300.f, 700.f, Anchor(Anchor::BASELINE, Anchor::LEFT));
  flush();
  const int top = 700 - font->getMaxAscending();
  const int bottom = 700 + font->getMaxDescending();
  // Ink in each third of the line, none beyond it, none above the ascent or below the baseline (no descenders).
  EXPECT_TRUE(anyInk(300, top, 300 + width / 3, 700));
  EXPECT_TRUE(anyInk(300 + width / 3, top, 300 + 2 * width / 3, 700));
  EXPECT_TRUE(anyInk(300 + 2 * width / 3, top, 300 + width, 700));
  EXPECT_FALSE(anyInk(300 + width + 1, top - 4, 300 + width + 12, bottom + 4));
  EXPECT_FALSE(anyInk(296, top - 6, 300 + width, top - 1));
  EXPECT_FALSE(anyInk(296, 701, 300 + width, bottom + 4));
}

}  // namespace
