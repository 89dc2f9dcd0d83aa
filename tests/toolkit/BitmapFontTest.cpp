// Bitmap fonts read from files that an independent writer made: metrics, widths of strings against the sum of
// glyph advances, where each glyph is drawn for each anchor, filtering, and a second font chunk.
#include <game/BitmapFont.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>

#include "RecordingContext.h"
#include "ToolkitTestSupport.h"

using game::Anchor;
using game::BitmapFont;
using lang::Ptr;
using toolkittest::RecordingContext;
using toolkittest::ScratchDir;

namespace {

// H: 10 wide, 20 high, baseline 15; I: 12 wide, 25 high, baseline 20; U+00E9: 7 wide; U+FFFF: 3 wide.
// Tracking 2, leading 4: ascending 20 (I), descending 5 (H and I).
const char* const GLYPHS = R"PY(
png('glyphs.png', 64, 32, lambda x, y: (255, 255, 255, 255))
glyphs = [(72, 0, 0, 10, 20, 15), (73, 10, 0, 12, 25, 20), (0xE9, 22, 0, 7, 18, 14), (0xFFFF, 30, 0, 3, 4, 1)]
)PY";

class BitmapFontTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  Ptr<RecordingContext> context = new RecordingContext();
  Ptr<BitmapFont> font;

  void SetUp() override {
    toolkittest::python(dir, std::string(GLYPHS) + R"PY(
write('font.dat', container(font('glyphs.png', 4, 2, glyphs)))
write('legacy.dat', font_fields('glyphs.png', 4, 2, glyphs))
)PY");
    font = new BitmapFont(context, (dir / "font.dat").c_str());
  }

  /// The x of every glyph drawn for the text at (x, y) with the anchor, and the common y of their top edges
  /// less their baselines (the baseline drawn on).
  std::vector<float> draw(const char* text, Anchor anchor, float* baseline = nullptr) {
    context->calls.clear();
    font->drawString(context, text, 100.f, 200.f, anchor);
    std::vector<float> xs;
    for (const auto& call : context->calls) xs.push_back(call.x);
    if (baseline && !context->calls.empty()) {
      const auto& first = context->calls[0];
      // Glyph sprites have their pivot (0, baseline); the first glyph of these texts is H (baseline 15) or I (20).
      *baseline = first.y + (first.h == 20 ? 15.f : 20.f);
    }
    return xs;
  }
};

TEST_F(BitmapFontTest, BothLayoutsGiveTheSameMetricsAndGlyphs) {
  Ptr<BitmapFont> legacy = new BitmapFont(context, (dir / "legacy.dat").c_str());
  for (BitmapFont* f : {font.ptr(), legacy.ptr()}) {
    EXPECT_EQ(f->getLeading(), 4);
    EXPECT_EQ(f->getTracking(), 2);
    EXPECT_EQ(f->getMaxAscending(), 20);
    EXPECT_EQ(f->getMaxDescending(), 5);
    EXPECT_TRUE(f->isCharacterSupported('H'));
    EXPECT_FALSE(f->isCharacterSupported('#'));
    EXPECT_TRUE(f->isCharacterSupported(short(-1)));  // U+FFFF
    ASSERT_TRUE(f->getGlyph(73));
    EXPECT_EQ(f->getGlyph(73)->getPositionInSheetX(), 10);
    EXPECT_EQ(f->getGlyph(73)->getPivotX(), 0);
    EXPECT_EQ(f->getGlyph(73)->getPivotY(), 20);
    // Glyph sprites are named by their code in decimal.
    EXPECT_EQ(f->getSheet()->getSprite("65535"), f->getGlyph(0xFFFF));
    EXPECT_EQ(f->getSheet()->getSprite("72"), f->getGlyph('H'));
  }
}

TEST_F(BitmapFontTest, StringWidthsAreTheGlyphAdvancesPlusTracking) {
  struct {
    const char* text;
    int start, count;
    int width;
  } cases[] = {
      {"", 0, 100, 0},
      {"H", 0, 100, 10},
      {"HI", 0, 100, 10 + 2 + 12},
      {"H#I", 0, 100, 10 + 2 + 2 + 12},  // no glyph for #: tracking only
      {"IHHI", 0, 100, 12 + 10 + 10 + 12 + 3 * 2},
      {"H\xC3\xA9I", 0, 100, 10 + 7 + 12 + 2 * 2},  // U+00E9 is one code unit
      {"HIHIHIH", 5, 10, 12 + 2 + 10},              // cut at the end: units 5 and 6
      {"HIHIHIH", 7, 3, 0},
      {"HIHIHIH", 100, 3, 0},
      {"HIHIHIH", 1, 2, 12 + 2 + 10},
      {"HIHIHIH", 1, 0, 0},
      {"HIHIHIH", 1, -4, 0},
      {"HIHIHIH", -2, 3, 10},  // a negative start cuts at the first unit
      {"HIHIHIH", 3, 0x7fffffff, 12 + 10 + 12 + 10 + 3 * 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(font->getStringWidth(c.text, c.start, c.count), c.width)
        << "\"" << c.text << "\" from " << c.start << " count " << c.count;
  }
}

TEST_F(BitmapFontTest, GlyphsAdvanceByWidthAndTrackingAndSkipWhatIsMissing) {
  EXPECT_EQ(draw("HI", Anchor(Anchor::BASELINE, Anchor::LEFT)), (std::vector<float>{100.f, 112.f}));
  // H#I draws exactly like HI.
  EXPECT_EQ(draw("H#I", Anchor(Anchor::BASELINE, Anchor::LEFT)), (std::vector<float>{100.f, 112.f}));
  EXPECT_EQ(draw("IH", Anchor(Anchor::BASELINE, Anchor::RIGHT)), (std::vector<float>{76.f, 90.f}));
  EXPECT_EQ(draw("IH", Anchor(Anchor::BASELINE, Anchor::HCENTER)), (std::vector<float>{88.f, 102.f}));
  EXPECT_EQ(draw("IH", Anchor(Anchor::BASELINE, Anchor::HPIVOT)), (std::vector<float>{100.f, 114.f}));
  EXPECT_TRUE(draw("", Anchor()).empty());
  EXPECT_TRUE(draw("###", Anchor()).empty());
  // Only the range is drawn; a start at the end draws nothing.
  context->calls.clear();
  font->drawString(context, "HIHIHIH", 5, 10, 100.f, 200.f, Anchor());
  ASSERT_EQ(context->calls.size(), 2u);
  EXPECT_FLOAT_EQ(context->calls[0].w, 12.f);
  context->calls.clear();
  font->drawString(context, "HIHIHIH", 7, 10, 100.f, 200.f, Anchor());
  EXPECT_TRUE(context->calls.empty());
}

TEST_F(BitmapFontTest, VerticalAnchorsPlaceTheBaseline) {
  struct {
    Anchor::Vertical vertical;
    float baseline;  // for a draw at y = 200 with ascending 20 and descending 5
  } cases[] = {
      {Anchor::TOP, 220.f},      {Anchor::VCENTER, 208.f}, {Anchor::BOTTOM, 195.f},
      {Anchor::BASELINE, 200.f}, {Anchor::VPIVOT, 200.f},
  };
  for (const auto& c : cases) {
    float baseline = 0;
    draw("HI", Anchor(c.vertical, Anchor::LEFT), &baseline);
    EXPECT_FLOAT_EQ(baseline, c.baseline) << "vertical " << c.vertical;
    // Every glyph sits on the same baseline: I's top is 5 pixels above H's.
    ASSERT_EQ(context->calls.size(), 2u);
    EXPECT_FLOAT_EQ(context->calls[1].y, context->calls[0].y - 5.f);
  }
}

TEST_F(BitmapFontTest, FilterKeepsOnlyCharactersWithGlyphs) {
  EXPECT_EQ(font->filter("H#I"), "HI");
  EXPECT_EQ(font->getStringWidth(font->filter("H#I"), 0, 100), 24);
  EXPECT_EQ(font->filter("\xC3\xA9t\xC3\xA9 HI"), "\xC3\xA9\xC3\xA9HI");
  // A character beyond U+FFFF is two code units without glyphs.
  EXPECT_EQ(font->filter("H\xF0\x9F\x98\x80I"), "HI");
  EXPECT_EQ(font->filter(""), "");
}

TEST_F(BitmapFontTest, ASecondFontChunkLeavesNothingPointingIntoTheFirst) {
  toolkittest::python(dir, std::string(GLYPHS) + R"PY(
png('second.png', 32, 32, lambda x, y: (255, 0, 0, 255))
write('two.dat', container(font('glyphs.png', 4, 2, glyphs), font('second.png', 6, 1, [(73, 0, 0, 5, 30, 28)])))
)PY");
  Ptr<BitmapFont> two = new BitmapFont(context, (dir / "two.dat").c_str());
  EXPECT_EQ(two->getLeading(), 6);
  EXPECT_EQ(two->getTracking(), 1);
  EXPECT_EQ(two->getMaxAscending(), 28);
  EXPECT_EQ(two->getGlyph('I')->getWidth(), 5);
  // H comes from the first chunk; its sheet is gone, its image is not.
  ASSERT_TRUE(two->getGlyph('H'));
  EXPECT_EQ(two->getGlyph('H')->getSheet(), nullptr);
  EXPECT_EQ(context->liveImages, 3);  // the fixture's font, both images of this one
  context->calls.clear();
  two->drawString(context, "HI", 0.f, 0.f, Anchor(Anchor::BASELINE, Anchor::LEFT));
  ASSERT_EQ(context->calls.size(), 2u);
  EXPECT_EQ(context->calls[0].imageName, dir / "glyphs.png");
  EXPECT_EQ(context->calls[1].imageName, dir / "second.png");
  EXPECT_FLOAT_EQ(context->calls[1].x, 11.f);
  two = nullptr;
  EXPECT_EQ(context->liveImages, 1);
}

}  // namespace
