// Files written by the asset builder load to the sprites, composites, glyphs and texts its source describes;
// its packed images hold the sprites' pixels where the file says (read back by ImageMagick), and its TrueType
// glyphs measure what ImageMagick measures for the same font.
#include <game/BitmapFont.h>
#include <game/CompoSpriteSet.h>
#include <game/Sprite.h>
#include <game/SpriteProvider.h>
#include <game/SpriteSheet.h>
#include <game/TextGroupSet.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>

#include <cstdlib>
#include <map>
#include <regex>

#include "RecordingContext.h"
#include "SpriteTestSupport.h"
#include "ToolkitTestSupport.h"

using game::Sprite;
using game::SpriteSheet;
using lang::Ptr;
using toolkittest::RecordingContext;
using toolkittest::ScratchDir;
using toolkittest::SheetProvider;

namespace {

// Path of the TrueType font given both to the builder and to ImageMagick's convert; the test that
// uses it skips itself when the file does not exist.
const char* const TRUETYPE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Each test gets its own scratch directory for sources and outputs, and a recording context that
// keeps the names of the images it is asked to create.
class BuilderFilesTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  Ptr<RecordingContext> context = new RecordingContext();

  /// Builds the source into out/<output>.
  void build(const std::string& source, const std::string& output) {
    // Outputs always go under out/ in the scratch directory, which is made first;
    // create_directories leaves an existing directory alone.
    std::filesystem::create_directories(dir / "out");
    toolkittest::assetbuild(dir, source, "out/" + output);
  }

  /// RGBA of every pixel of a PNG, as ImageMagick reads it, by (x, y).
  std::map<std::pair<int, int>, std::array<int, 4>> pixels(const std::string& png) {
    int status = -1;
    // The txt: format prints one line per pixel, with its coordinates and then a hash and the
    // colour in hex; -depth 8 makes that two hex digits per channel.
    const std::string text = toolkittest::run("convert '" + png + "' -depth 8 txt:-", &status);
    EXPECT_EQ(status, 0) << text;
    std::map<std::pair<int, int>, std::array<int, 4>> result;
    // Groups 1 and 2 are x and y, and groups 3 to 6 are the channels after the first hash; the
    // alpha group is optional because an image without alpha prints only #RRGGBB.
    const std::regex line("([0-9]+),([0-9]+): [^#]*#([0-9A-F]{2})([0-9A-F]{2})([0-9A-F]{2})([0-9A-F]{2})?");
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
      const std::smatch& m = *it;
      // A missing alpha group reads as 255, opaque; for example "#FF000080" gives {255, 0, 0, 128}
      // and "#00FF00" gives {0, 255, 0, 255}.
      auto value = [&](int i) { return m[i].matched ? std::stoi(m[i].str(), nullptr, 16) : 255; };
      result[{std::stoi(m[1].str()), std::stoi(m[2].str())}] = {value(3), value(4), value(5), value(6)};
    }
    return result;
  }
};

TEST_F(BuilderFilesTest, SheetOfRectanglesCompositesAndTextsInOneFile) {
  // Red grows with x and green with y, so pixels at different places differ.
  toolkittest::python(dir, "png('art/ui.png', 64, 32, lambda x, y: (x * 4, y * 8, 0, 255))\n");
  ASSERT_NO_FATAL_FAILURE(build(R"(# everything the menu needs
sheet art/ui.png
sprite BUTTON 0 0 40 16 pivot 20 8
sprite ICON 40 0 24 24 pivot center
sprite DOT 1 20 3 3

compo BADGE
part BUTTON 0 0
part ICON 30 -4

texts en_EN fi_FI
text MENU_PLAY
  en_EN "Play"
  fi_FI "Pelaa"
text QUOTE
  en_EN "Say \"hi\"\nthen go"   # a comment after the text
  fi_FI "Sano \"hei\" \u00e9"
)",
                                "menu.dat"));
  Ptr<SpriteSheet> sheet = new SpriteSheet(context, (dir / "out/menu.dat").c_str());
  // The sheet's image is the last one the context created: a copy of the art beside the .dat file,
  // which the next line checks byte for byte.
  EXPECT_EQ(context->created.back(), dir / "out/ui.png");
  EXPECT_EQ(toolkittest::readFile(dir / "out/ui.png"), toolkittest::readFile(dir / "art/ui.png"));
  struct {
    const char* name;
    int x, y, w, h, px, py;
  } sprites[] = {{"BUTTON", 0, 0, 40, 16, 20, 8}, {"ICON", 40, 0, 24, 24, 12, 12}, {"DOT", 1, 20, 3, 3, 0, 0}};
  ASSERT_EQ(sheet->getSprites().size(), 3);
  for (const auto& e : sprites) {
    const Sprite* s = sheet->getSprite(e.name);
    ASSERT_TRUE(s) << e.name;
    EXPECT_EQ(s->getPositionInSheetX(), e.x) << e.name;
    EXPECT_EQ(s->getPositionInSheetY(), e.y) << e.name;
    EXPECT_EQ(s->getWidth(), e.w) << e.name;
    EXPECT_EQ(s->getHeight(), e.h) << e.name;
    EXPECT_EQ(s->getPivotX(), e.px) << e.name;
    EXPECT_EQ(s->getPivotY(), e.py) << e.name;
  }
  SheetProvider provider(sheet);
  // The set reads the same file again for the composite and takes the parts' sprites through the
  // provider built on this sheet.
  Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet((dir / "out/menu.dat").c_str(), &provider);
  game::CompoSprite* badge = set->getCompoSprite("BADGE");
  ASSERT_TRUE(badge);
  ASSERT_EQ(badge->getSpriteCount(), 2);
  EXPECT_FLOAT_EQ(badge->getSpriteEntry(1).x, 30.f);
  EXPECT_FLOAT_EQ(badge->getSpriteEntry(1).y, -4.f);
  // BUTTON spans -20..20 x -8..8, ICON 18..42 x -16..8.
  EXPECT_EQ(badge->getWidth(), 62);
  EXPECT_EQ(badge->getHeight(), 24);
  // The pivot is measured from the box's top-left corner at (-20, -16), so it lies at (0 + 20, 0 +
  // 16) = (20, 16).
  EXPECT_EQ(badge->getPivotX(), 20);
  EXPECT_EQ(badge->getPivotY(), 16);

  Ptr<game::TextGroupSet> texts = new game::TextGroupSet((dir / "out/menu.dat").c_str());
  // Locale codes are loaded first and then listed in the order of the texts line, so fi_FI comes
  // second.
  texts->loadLocaleCodes();
  ASSERT_EQ(texts->getLocales().size(), 2);
  EXPECT_EQ(texts->getLocales()[1], "fi_FI");
  // The escaped quotes and \n in the source become a quote and a newline, and the comment after
  // the text is not part of it.
  EXPECT_EQ(texts->loadTextGroup("en_EN")->get("QUOTE"), "Say \"hi\"\nthen go");
  EXPECT_EQ(texts->loadTextGroup("fi_FI")->get("MENU_PLAY"), "Pelaa");
}

TEST_F(BuilderFilesTest, PackedSheetsHoldEachSpritesPixelsWhereTheFileSays) {
  toolkittest::python(dir, R"PY(
png('red.png', 8, 8, lambda x, y: (255, 0, 0, 255))
png('green.png', 4, 6, lambda x, y: (0, 255, 0, 255))
png('blue.png', 30, 3, lambda x, y: (0, 0, 255, 128))
png('big.png', 20, 20, lambda x, y: (255, 255, 0, 255))
)PY");
  // With pack the builder places the sprites itself, so the checks below take each position from
  // the loaded file and test only margins, spacing and pixels.
  ASSERT_NO_FATAL_FAILURE(build(R"(sheet packed.png pack padding 2
sprite RED red.png pivot center
sprite GREEN green.png pivot 2 6
sprite BLUE blue.png
sprite BIG big.png pivot 10 19
)",
                                "packed.dat"));
  Ptr<SpriteSheet> sheet = new SpriteSheet(context, (dir / "out/packed.dat").c_str());
  struct {
    const char* name;
    int w, h, px, py;
    std::array<int, 4> rgba;
  } sprites[] = {{"RED", 8, 8, 4, 4, {255, 0, 0, 255}},
                 {"GREEN", 4, 6, 2, 6, {0, 255, 0, 255}},
                 {"BLUE", 30, 3, 0, 0, {0, 0, 255, 128}},
                 {"BIG", 20, 20, 10, 19, {255, 255, 0, 255}}};
  std::vector<gr::Rect> placed;
  auto image = pixels(dir / "out/packed.png");
  // Every pixel of the image must be parsed, so a short or garbled convert output fails here and
  // not at a later lookup.
  ASSERT_EQ(image.size(), size_t(sheet->getWidth() * sheet->getHeight()));
  for (const auto& e : sprites) {
    const Sprite* s = sheet->getSprite(e.name);
    ASSERT_TRUE(s) << e.name;
    EXPECT_EQ(s->getWidth(), e.w) << e.name;
    EXPECT_EQ(s->getHeight(), e.h) << e.name;
    EXPECT_EQ(s->getPivotX(), e.px) << e.name;
    EXPECT_EQ(s->getPivotY(), e.py) << e.name;
    const gr::Rect rect(s->getPositionInSheetX(), s->getPositionInSheetY(), s->getPositionInSheetX() + e.w,
                        s->getPositionInSheetY() + e.h);
    // Together with the next three checks, this keeps a 2-pixel margin from every edge of the
    // sheet.
    EXPECT_GE(rect.left(), 2);
    EXPECT_GE(rect.top(), 2);
    EXPECT_LE(rect.right() + 2, sheet->getWidth());
    EXPECT_LE(rect.bottom() + 2, sheet->getHeight());
    // The padding keeps two pixels between any two sprites.
    const gr::Rect padded(rect.left() - 2, rect.top() - 2, rect.right() + 2, rect.bottom() + 2);
    // Each sprite is checked only against those placed before it, which covers every pair once.
    for (const gr::Rect& other : placed) EXPECT_FALSE(padded.isOverlapping(other)) << e.name;
    placed.push_back(rect);
    // Corners and centre of the sprite, and the transparent padding just outside it.
    auto at = [&](int x, int y) { return image[{x, y}]; };
    EXPECT_EQ(at(rect.left(), rect.top()), e.rgba) << e.name;
    EXPECT_EQ(at(rect.right() - 1, rect.bottom() - 1), e.rgba) << e.name;
    EXPECT_EQ(at((rect.left() + rect.right()) / 2, (rect.top() + rect.bottom()) / 2), e.rgba) << e.name;
    // Index 3 is alpha; the pixels just left of and just right of the sprite lie in the padding.
    EXPECT_EQ(at(rect.left() - 1, rect.top())[3], 0) << e.name;
    EXPECT_EQ(at(rect.right(), rect.bottom() - 1)[3], 0) << e.name;
  }
}

TEST_F(BuilderFilesTest, FontsFromAGlyphImage) {
  toolkittest::python(dir, "png('glyphs.png', 40, 40, lambda x, y: (255, 255, 255, 255))\n");
  // The grid cells are 10 x 20 with baseline 16 and four to a row, so the fifth character, U+00C4,
  // wraps to (0, 20); the glyph lines give x, y, width, height and baseline, and the second one
  // names its character by number.
  ASSERT_NO_FATAL_FAILURE(build(R"(font glyphs.png
leading 3
tracking -1
grid 10 20 16 4 "ABCD\u00c4"
glyph "!" 0 20 4 12 12
glyph 8364 30 20 10 20 18
)",
                                "grid.dat"));
  Ptr<game::BitmapFont> font = new game::BitmapFont(context, (dir / "out/grid.dat").c_str());
  EXPECT_EQ(font->getLeading(), 3);
  EXPECT_EQ(font->getTracking(), -1);
  // The ascent of 18 comes from the 8364 glyph; the descent of 4 is 20 - 16 for the grid cells.
  EXPECT_EQ(font->getMaxAscending(), 18);
  EXPECT_EQ(font->getMaxDescending(), 4);
  struct {
    unsigned short code;
    int x, y, w, h, baseline;
  } glyphs[] = {{'A', 0, 0, 10, 20, 16},   {'B', 10, 0, 10, 20, 16}, {'D', 30, 0, 10, 20, 16},
                {0xC4, 0, 20, 10, 20, 16}, {'!', 0, 20, 4, 12, 12},  {8364, 30, 20, 10, 20, 18}};
  for (const auto& g : glyphs) {
    const Sprite* s = font->getGlyph(g.code);
    ASSERT_TRUE(s) << g.code;
    EXPECT_EQ(s->getPositionInSheetX(), g.x) << g.code;
    EXPECT_EQ(s->getPositionInSheetY(), g.y) << g.code;
    EXPECT_EQ(s->getWidth(), g.w) << g.code;
    EXPECT_EQ(s->getHeight(), g.h) << g.code;
    EXPECT_EQ(s->getPivotY(), g.baseline) << g.code;
  }
  // Four glyphs give 10 + 10 + 4 + 10 = 34, and three gaps of tracking -1 bring that to 31.
  EXPECT_EQ(font->getStringWidth("AB!\xE2\x82\xAC", 0, 100), 10 + 10 + 4 + 10 - 3);
}

TEST_F(BuilderFilesTest, TrueTypeGlyphsMeasureWhatImageMagickMeasures) {
  if (!std::filesystem::exists(TRUETYPE)) GTEST_SKIP() << TRUETYPE << " is not installed";
  ASSERT_NO_FATAL_FAILURE(
      build(std::string("font text.png\ntruetype ") + TRUETYPE + " 32\nchars \"HIW ox\"\nleading 6\n", "text.dat"));
  Ptr<game::BitmapFont> font = new game::BitmapFont(context, (dir / "out/text.dat").c_str());
  EXPECT_EQ(font->getLeading(), 6);
  for (const char* text : {"HIW", "ox", "W o H"}) {
    int status = -1;
    const std::string metrics =
        toolkittest::run(std::string("convert xc: -font ") + TRUETYPE + " -pointsize 32 -debug annotate -annotate 0 '" +
                             text + "' null: 2>&1 | grep -m1 Metrics:",
                         &status);
    std::smatch m;
    // The origin's x is where the pen stands after the text, so it is the text's advance.
    ASSERT_TRUE(std::regex_search(metrics, m, std::regex("origin: ([0-9.]+),"))) << metrics;
    const double advance = std::stod(m[1].str());
    const int length = int(strlen(text));
    // Each glyph's advance is rounded to a whole pixel on its own.
    EXPECT_NEAR(font->getStringWidth(text, 0, length), advance, 0.5 * length + 0.5) << text << ": " << metrics;
    ASSERT_TRUE(std::regex_search(metrics, m, std::regex("ascent: ([0-9.]+); descent: (-?[0-9.]+)"))) << metrics;
    EXPECT_NEAR(font->getMaxAscending(), std::stod(m[1].str()), 2.0);
    // ImageMagick reports the descent as a negative number, so it is negated before the compare.
    EXPECT_NEAR(font->getMaxDescending(), -std::stod(m[2].str()), 2.0);
  }
}

}  // namespace
