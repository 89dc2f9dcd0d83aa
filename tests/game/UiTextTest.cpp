// UI text: the word wrap into `clippedText`, the visibility test of a string, and text items drawn from their
// script tables, as wrapped lines through their own draw functions or as one string under the item's scale,
// rotation and alpha. The font is a monospaced bitmap font made by tools/assetbuild: 10 pixels per character,
// ascending 16 and descending 4, so widths and positions follow from the texts alone.

#include <GameLua.h>
#include <game/Anchor.h>
#include <gtest/gtest.h>
#include <lua/LuaTable.h>

#include <cmath>

#include "UiTestSupport.h"

namespace {

using game::Anchor;

class UiTextTest : public ::testing::Test {
 protected:
  gametest::Sandbox sandbox;
  uitest::UiHarness h{sandbox};

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(uitest::buildFont(sandbox.data("fonts"), "TEXTFONT"));
    h.resources().createBitmapFont("fonts/TEXTFONT.dat", false);
    h.resources().useFont("TEXTFONT");
  }

  /// The lines and widest line clipText leaves in `clippedText`.
  std::vector<std::string> clip(const std::string& text, float width, int* widest = nullptr) {
    h.game->clipText("", text.c_str(), width);
    lua::LuaTable lines = h.game->clippedText.getTable("lines");
    std::vector<std::string> result;
    for (int i = 1; i <= lines.size(); ++i) result.push_back(lines.getString(i).c_str());
    if (widest) *widest = int(h.game->clippedText.getNumber("widestLine"));
    return result;
  }
};

TEST_F(UiTextTest, ClipTextBreaksLinesWhereTheCasesSay) {
  struct Case {
    std::string text;
    float width;
    std::vector<std::string> lines;
    int widest;
  };
  const std::string smiley = "\xF0\x9F\x98\x80";  // one character, two UTF-16 code units, no glyph
  const Case cases[] = {
      {"", 100, {}, 0},
      // Between the first word and both: one word per line, the space in neither.
      {"aaa bbb", 50, {"aaa", "bbb"}, 30},
      // A run fits only when it is narrower than the width.
      {"aaa bbb", 70, {"aaa", "bbb"}, 30},
      {"aaa bbb", 71, {"aaa bbb"}, 70},
      {"aa bb cc", 60, {"aa bb", "cc"}, 50},
      // Spaces at a wrap are dropped, however many.
      {"aa   bb", 40, {"aa", "bb"}, 20},
      // A hyphenated word breaks after its hyphen.
      {"well-known", 60, {"well-", "known"}, 50},
      // A line feed always ends the line and is consumed; spaces before it stay when they fit.
      {"a\n\nb", 100, {"a", "", "b"}, 10},
      {"aa  \nbb", 100, {"aa  ", "bb"}, 40},
      {"ab  ", 100, {"ab"}, 20},
      // A zero-width space is a break that takes no room and leaves no trace.
      {"aaa\xE2\x80\x8B"
       "bbb",
       50,
       {"aaa", "bbb"},
       30},
      // A word wider than the line is split where it stops fitting.
      {"abcdefghij", 35, {"abc", "def", "ghi", "j"}, 30},
      {"a bcdefgh", 40, {"a", "bcd", "efg", "h"}, 30},
      // Nothing fits at all: still one character per line, a character of two code units whole.
      {"abc", 0, {"a", "b", "c"}, 10},
      {"ab cd", -5, {"a", "b", "", "c", "d"}, 10},
      {"x" + smiley, 0, {"x", smiley}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" width " + std::to_string(c.width));
    int widest = -1;
    EXPECT_EQ(clip(c.text, c.width, &widest), c.lines);
    EXPECT_EQ(widest, c.widest);
  }
}

TEST_F(UiTextTest, ClipTextLooksTheTextUpAndReplacesTheLinesTable) {
  h.runLua("previous = clippedText");
  clip("one two three", 80);
  // The table itself stays; its lines are a new table each time.
  EXPECT_EQ(h.evalLua("previous == clippedText"), "true");
  h.runLua("first = clippedText.lines");
  EXPECT_EQ(h.evalLua("#first"), "2");
  h.runLua("clipText('NO_SUCH_SET', 'x', 100)");
  EXPECT_EQ(h.evalLua("first == clippedText.lines"), "false");
  EXPECT_EQ(h.evalLua("clippedText.lines[1]"), "x");
  EXPECT_EQ(h.evalLua("#clippedText.lines"), "1");
}

TEST(UiText, WithoutAFontTheTextFunctionsFailClearly) {
  gametest::Sandbox sandbox;
  uitest::UiHarness h(sandbox);
  EXPECT_NE(h.luaError("clipText('', 'words', 100)").find("No font is set while trying to get string width"),
            std::string::npos);
  EXPECT_NE(h.luaError("drawUITextNative({visible = true, scaleX = 1, scaleY = 1, text = 'a'}, 0, 0)")
                .find("No font is set while trying to get font leading"),
            std::string::npos);
  try {
    h.game->isStringOnScreen("a", 0, 0, 1, 1, Anchor());
    ADD_FAILURE() << "no error";
  } catch (const lang::Exception& e) {
    EXPECT_NE(testsupport::messageOf(e).find("No font is set while trying to get font max ascending"),
              std::string::npos);
  }
}

TEST_F(UiTextTest, IsStringOnScreenTestsTheLinesBoxAgainstTheScreen) {
  // "abc" is 30 wide; ascending 16 and descending 4 make a line 20 high at scale 1.
  struct Case {
    float x, y, sx, sy;
    Anchor::Vertical vertical;
    bool visible;
  };
  const Case cases[] = {
      {0, 0, 1, 1, Anchor::TOP, true},
      {0, 1079, 1, 1, Anchor::TOP, true},
      {0, 1080, 1, 1, Anchor::TOP, false},
      {0, -20, 1, 1, Anchor::TOP, true},
      {0, -20.5f, 1, 1, Anchor::TOP, false},
      {0, -40, 1, 2, Anchor::TOP, true},
      {0, -41, 1, 2, Anchor::TOP, false},
      // BOTTOM moves the box up by its height, VCENTER by the ascending; BASELINE and VPIVOT not at all.
      {0, 0, 1, 1, Anchor::BOTTOM, true},
      {0, -0.5f, 1, 1, Anchor::BOTTOM, false},
      {0, 1099, 1, 1, Anchor::BOTTOM, true},
      {0, 1100, 1, 1, Anchor::BOTTOM, false},
      {0, 1095, 1, 1, Anchor::VCENTER, true},
      {0, 1096, 1, 1, Anchor::VCENTER, false},
      {0, -20.5f, 1, 1, Anchor::BASELINE, false},
      {0, 1080, 1, 1, Anchor::VPIVOT, false},
      // Horizontally the text runs right from x at its scaled width.
      {1919.5f, 0, 1, 1, Anchor::TOP, true},
      {1920, 0, 1, 1, Anchor::TOP, false},
      {-30, 0, 1, 1, Anchor::TOP, true},
      {-30.5f, 0, 1, 1, Anchor::TOP, false},
      {-60, 0, 2, 1, Anchor::TOP, true},
      {-61, 0, 2, 1, Anchor::TOP, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " scale " + std::to_string(c.sx) + " x " +
                 std::to_string(c.sy) + " vertical " + std::to_string(c.vertical));
    EXPECT_EQ(h.game->isStringOnScreen("abc", c.x, c.y, c.sx, c.sy, Anchor(c.vertical, Anchor::LEFT)), c.visible);
    // The horizontal anchor plays no part.
    EXPECT_EQ(h.game->isStringOnScreen("abc", c.x, c.y, c.sx, c.sy, Anchor(c.vertical, Anchor::RIGHT)), c.visible);
  }
}

TEST_F(UiTextTest, WrappedItemsCallTheDrawFunctionOfEachLineThatCanBeSeen) {
  h.runLua(R"(
    seen = {}
    local function draw(self, x, y, sx, sy, angle)
      seen[#seen + 1] = self.name .. " " .. x .. " " .. y .. " " .. sx .. " " .. sy .. " " .. angle
    end
    item = {visible = true, clipped = true, scaleX = 1, scaleY = 2, x = 5, y = 7, lines = {
      {name = "first", x = 0, y = 0, text = "first line", draw = draw},
      {name = "second", x = 0, y = 30, text = "second", vanchor = "BOTTOM", draw = draw},
      {name = "below", x = 0, y = 2000, text = "off the screen", draw = draw},
      {name = "left", x = -500, y = 0, text = "too far left", draw = draw},
      {name = "last", x = 10, y = 60, hanchor = "RIGHT", text = "last", draw = draw},
    }}
    drawUITextNative(item, 100, 200, 2, 3, 0.5, 1.5)
  )");
  // Each visible line is drawn at the item's position (the line's own offset is the draw function's
  // business) with the item's scales times the call's, and the angle.
  EXPECT_EQ(h.evalLua("#seen"), "3");
  EXPECT_EQ(h.evalLua("seen[1]"), "first 107.5 210.5 3 9 0.5");
  EXPECT_EQ(h.evalLua("seen[2]"), "second 107.5 210.5 3 9 0.5");
  EXPECT_EQ(h.evalLua("seen[3]"), "last 107.5 210.5 3 9 0.5");
  // The engine itself draws nothing in this mode.
  EXPECT_TRUE(h.context.draws.empty());
  // Lines end at the first missing index; a script error in a line's draw reaches the caller.
  h.runLua("item.lines[2] = nil seen = {}");
  h.runLua("drawUITextNative(item, 100, 200)");
  EXPECT_EQ(h.evalLua("#seen"), "1");
  EXPECT_NE(h.luaError("item.lines[1].draw = function() _G.error('broken line') end drawUITextNative(item, 0, 0)")
                .find("broken line"),
            std::string::npos);
  EXPECT_NE(h.luaError("item.lines[1].vanchor = 'MIDDLE' drawUITextNative(item, 0, 0)").find("Invalid anchor: MIDDLE"),
            std::string::npos);
}

TEST_F(UiTextTest, ASingleStringIsDrawnAtTheItemsPositionUnderItsScaleAndRotation) {
  h.runLua("item = {visible = true, font = 'TEXTFONT', scaleX = 2, scaleY = 3, x = 10, y = 20, text = 'ab'}");
  h.runLua("drawUITextNative(item, 100, 50)");
  ASSERT_EQ(h.context.draws.size(), 2u);
  // The glyphs' top-left corners land at the call's position plus the item's offset, 20 and 30 screen pixels
  // apart at scale 2; the render state carries the scale.
  const uitest::Draw& a = h.context.draws[0];
  const uitest::Draw& b = h.context.draws[1];
  EXPECT_FLOAT_EQ(a.screenX(0), 110);
  EXPECT_NEAR(a.screenY(0), 70, 1e-4);
  EXPECT_FLOAT_EQ(b.screenX(0), 130);
  EXPECT_FLOAT_EQ(a.state.scale[0], 2);
  EXPECT_FLOAT_EQ(a.state.scale[1], 3);
  EXPECT_EQ(a.state.rotationAngle, 0);

  // With the call's scales, angle and item scale: scale 2 * 3 * 2 by 3 * 3 * 1, positions scaled by 3, turned
  // by 0.5 about the item's pivot.
  h.context.draws.clear();
  h.runLua("item.rotationPivotX = 4 item.rotationPivotY = 6 drawUITextNative(item, 100, 50, 2, 1, 0.5, 3)");
  ASSERT_EQ(h.context.draws.size(), 2u);
  const uitest::Draw& turned = h.context.draws[0];
  EXPECT_FLOAT_EQ(turned.state.scale[0], 12);
  EXPECT_FLOAT_EQ(turned.state.scale[1], 9);
  EXPECT_FLOAT_EQ(turned.x * 12, 130);
  EXPECT_NEAR(turned.y * 9, 110, 1e-3);
  EXPECT_FLOAT_EQ(turned.state.rotationAngle, 0.5f);
  EXPECT_FLOAT_EQ(turned.state.rotation[0], std::cos(0.5f));
  EXPECT_FLOAT_EQ(turned.state.rotation[1], std::sin(0.5f));
  EXPECT_FLOAT_EQ(turned.state.rotation[2], -std::sin(0.5f));
  EXPECT_FLOAT_EQ(turned.state.pivot[0], 4);
  EXPECT_FLOAT_EQ(turned.state.pivot[1], 6);

  // A pivot needs both coordinates.
  h.context.draws.clear();
  h.runLua("item.rotationPivotY = nil drawUITextNative(item, 100, 50)");
  EXPECT_FLOAT_EQ(h.context.draws[0].state.pivot[0], 0);
}

TEST_F(UiTextTest, ItemKeysSelectWhatAndHowTheStringIsDrawn) {
  ASSERT_NO_FATAL_FAILURE(uitest::buildFont(sandbox.data("fonts"), "FONT_BASIC"));
  h.resources().createBitmapFont("fonts/FONT_BASIC.dat", false);
  auto drawn = [&](const std::string& call) {
    h.context.draws.clear();
    h.runLua(call);
    return h.context.draws;
  };
  h.runLua("item = {visible = true, font = 'TEXTFONT', scaleX = 1, scaleY = 1, x = 0, y = 0, text = 'abc'}");

  // Without visible nothing is drawn and no font selected.
  h.resources().useFont("FONT_BASIC");
  EXPECT_TRUE(drawn("drawUITextNative({font = 'TEXTFONT', scaleX = 1, scaleY = 1, text = 'abc'}, 0, 0)").empty());
  EXPECT_EQ(h.resources().getFontName(), "FONT_BASIC");
  EXPECT_EQ(drawn("drawUITextNative(item, 0, 0)").size(), 3u);
  EXPECT_EQ(h.resources().getFontName(), "TEXTFONT");
  // No font key selects FONT_BASIC; an unknown one keeps the font.
  drawn("item.font = nil drawUITextNative(item, 0, 0)");
  EXPECT_EQ(h.resources().getFontName(), "FONT_BASIC");
  drawn("item.font = 'NO_SUCH_FONT' drawUITextNative(item, 0, 0)");
  EXPECT_EQ(h.resources().getFontName(), "FONT_BASIC");
  h.runLua("item.font = 'TEXTFONT'");

  // A fourth number alone is ignored: the call draws as with three arguments.
  EXPECT_FLOAT_EQ(drawn("drawUITextNative(item, 100, 50, 7)")[0].screenX(0), 100);
  // clipped must be the boolean true: 1 draws the string.
  EXPECT_EQ(drawn("item.clipped = 1 drawUITextNative(item, 0, 0)").size(), 3u);
  h.runLua("item.clipped = nil");
  // Anchors place the string by its keywords: RIGHT ends it at x, BOTTOM puts its descent line at y.
  std::vector<uitest::Draw> anchored =
      drawn("item.hanchor = 'RIGHT' item.vanchor = 'BOTTOM' drawUITextNative(item, 100, 50)");
  EXPECT_FLOAT_EQ(anchored[0].screenX(0), 70);
  EXPECT_FLOAT_EQ(anchored[0].screenY(0), 30);
  h.runLua("item.hanchor = nil item.vanchor = nil");
  // floorCoordinates floors the position in the item's scale.
  EXPECT_FLOAT_EQ(drawn("item.scaleX = 2 item.floorCoordinates = true drawUITextNative(item, 101, 0)")[0].x, 50);
  EXPECT_FLOAT_EQ(drawn("item.floorCoordinates = false drawUITextNative(item, 101, 0)")[0].x, 50.5f);
  // A scale of 0 draws nothing and raises nothing.
  EXPECT_TRUE(drawn("item.scaleX = 0 drawUITextNative(item, 10, 10)").empty());
  EXPECT_TRUE(drawn("item.scaleX = nil drawUITextNative(item, 10, 10)").empty());
  h.runLua("item.scaleX = 1");
  // Wrong argument types fail with the binding's error.
  EXPECT_NE(h.luaError("drawUITextNative('item', 0, 0)").find("Excepted type TABLE at stack position 1"),
            std::string::npos);
  EXPECT_NE(h.luaError("drawUITextNative(item, 0, '0')").find("Excepted type NUMBER at stack position 3"),
            std::string::npos);
  EXPECT_NE(h.luaError("drawUITextNative(item, 0, 0, 1, 1, true)").find("Excepted type NUMBER at stack position 6"),
            std::string::npos);
}

TEST_F(UiTextTest, AnAlphaBelowOneFadesTheItemAndIsResetAfterwards) {
  gr::RenderState2D& state = h.context.getRenderState2D();
  h.runLua("item = {visible = true, font = 'TEXTFONT', scaleX = 1, scaleY = 1, text = 'a', alpha = 0.5}");
  h.runLua("drawUITextNative(item, 0, 0)");
  ASSERT_EQ(h.context.draws.size(), 1u);
  EXPECT_FLOAT_EQ(h.context.draws[0].state.alphaFactor, 0.5f);
  EXPECT_FLOAT_EQ(state.alphaFactor, 1);
  // Alpha 1, or none, leaves the alpha factor as it was.
  for (const char* alpha : {"1", "nil"}) {
    h.context.draws.clear();
    state.alphaFactor = 0.25f;
    h.runLua(std::string("item.alpha = ") + alpha + " drawUITextNative(item, 0, 0)");
    EXPECT_FLOAT_EQ(h.context.draws[0].state.alphaFactor, 0.25f) << alpha;
    EXPECT_FLOAT_EQ(state.alphaFactor, 0.25f) << alpha;
  }
}

}  // namespace
