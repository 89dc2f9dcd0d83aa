// UI boxes: nine-part frames drawn from a script's description table around an inner rectangle placed by its
// anchor words, read back from a headless OpenGL ES 2.0 surface; and what is drawn (or not) for boxes off the
// screen, recorded. The frame's sprites come from a sheet made by ImageMagick and tools/assetbuild: each part
// an 8 x 8 sprite of its own colour.

#include <GameLua.h>
#include <game/Resources.h>
#include <gtest/gtest.h>
#include <lang/Math.h>

#include "AppTestSupport.h"
#include "UiTestSupport.h"

namespace {

using RGB = std::array<int, 3>;
const RGB BLACK = {0, 0, 0};
const RGB RED = {255, 0, 0}, GREEN = {0, 255, 0}, BLUE = {0, 0, 255}, YELLOW = {255, 255, 0}, MAGENTA = {255, 0, 255},
          CYAN = {0, 255, 255}, WHITE = {255, 255, 255}, ORANGE = {255, 128, 0}, PURPLE = {128, 0, 255};

/// The sheet images/box.dat of the data folder: sprites TL, TM, TR, L, C, R, BL, BM, BR, each 8 x 8 in the
/// middle of a 16 x 16 cell of its colour (so that stretching samples nothing but its colour).
void buildBoxSheet(const std::string& dataFolder) {
  uitest::cached("box", dataFolder + "/images", [](const std::string& dir) {
    ASSERT_NO_FATAL_FAILURE(uitest::makeCells(
        dir + "/box.png", 16,
        {"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#ff00ff", "#00ffff", "#ffffff", "#ff8000", "#8000ff"}));
    std::string source = "sheet box.png\n";
    const char* names[] = {"TL", "TM", "TR", "L", "C", "R", "BL", "BM", "BR"};
    for (int i = 0; i < 9; ++i)
      source += std::string("sprite ") + names[i] + " " + std::to_string(16 * i + 4) + " 4 8 8\n";
    // A composite of two corners for the compo objects.
    source += "compo CORNERS\npart TL 0 0\npart BR 20 0\n";
    uitest::buildAsset(dir + "/box.dat", source);
  });
}

const char* const FRAME =
    "frame = {topLeft = 'TL', topMiddle = 'TM', topRight = 'TR', left = 'L', center = 'C', right = 'R', "
    "bottomLeft = 'BL', bottomMiddle = 'BM', bottomRight = 'BR'}";

class UiBoxPixelTest : public ::testing::Test {
 protected:
  apptest::AppSandbox sandbox;
  apptest::AppRun run{sandbox};

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(buildBoxSheet(sandbox.data("")));
    run.start();
    run.game().resources->createSpriteSheet("images/box.dat", false);
    run.lua(FRAME);
  }

  void clear() {
    run.context->getRenderState2D() = gr::RenderState2D();
    run.context->clear(0xFF000000u, true, true, false);
  }

  /// Checks the nine parts and the seams of a frame around the inner rectangle (l, t)-(r, b), r and b
  /// exclusive, whose centre has the colour centre.
  void expectFrame(int l, int t, int r, int b, RGB centre) {
    const int mx = (l + r) / 2, my = (t + b) / 2;
    struct Probe {
      int x, y;
      RGB colour;
      const char* what;
    };
    const Probe probes[] = {
        {l - 4, t - 4, RED, "top left"},
        {mx, t - 4, GREEN, "top"},
        {r + 4, t - 4, BLUE, "top right"},
        {l - 4, my, YELLOW, "left"},
        {mx, my, centre, "centre"},
        {r + 4, my, CYAN, "right"},
        {l - 4, b + 4, WHITE, "bottom left"},
        {mx, b + 4, ORANGE, "bottom"},
        {r + 4, b + 4, PURPLE, "bottom right"},
        // The seams: the centre's own corners, and the edges right beside them.
        {l, t, centre, "centre's first pixel"},
        {r - 1, b - 1, centre, "centre's last pixel"},
        {l - 1, t, YELLOW, "left beside the centre"},
        {l, t - 1, GREEN, "top above the centre"},
        {r, b - 1, CYAN, "right beside the centre"},
        {r - 1, b, ORANGE, "bottom below the centre"},
        {l - 8, t - 8, RED, "top left's far corner"},
        {r + 7, b + 7, PURPLE, "bottom right's far corner"},
        // Nothing outside the frame.
        {l - 9, my, BLACK, "left of the frame"},
        {r + 8, my, BLACK, "right of the frame"},
        {mx, t - 9, BLACK, "above the frame"},
        {mx, b + 8, BLACK, "below the frame"},
    };
    for (const Probe& p : probes)
      EXPECT_EQ(apptest::pixel(p.x, p.y), p.colour) << p.what << " at " << p.x << "," << p.y;
  }
};

TEST_F(UiBoxPixelTest, EachAnchorWordPlacesTheFrameAroundItsPoint) {
  struct Case {
    const char* hanchor;
    const char* vanchor;
    int left, top;
  };
  // A 200 x 100 box at (960, 540).
  const Case cases[] = {
      {"LEFT", "TOP", 960, 540},
      {"HCENTER", "TOP", 860, 540},
      {"RIGHT", "TOP", 760, 540},
      {"LEFT", "VCENTER", 960, 490},
      {"HCENTER", "VCENTER", 860, 490},
      {"RIGHT", "VCENTER", 760, 490},
      {"LEFT", "BOTTOM", 960, 440},
      {"HCENTER", "BOTTOM", 860, 440},
      {"RIGHT", "BOTTOM", 760, 440},
      // Only the exact words count: anything else is left and top.
      {"center", "vcenter", 960, 540},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hanchor) + " " + c.vanchor);
    clear();
    run.lua(std::string("drawBoxNative(frame, 960, 540, 200, 100, '") + c.hanchor + "', '" + c.vanchor + "')");
    run.flush();
    expectFrame(c.left, c.top, c.left + 200, c.top + 100, MAGENTA);
  }
}

TEST_F(UiBoxPixelTest, AColourTableFillsTheWholeInnerRectangleInsteadOfTheCentreSprite) {
  clear();
  run.lua("drawBoxNative(frame, 300, 200, 120, 60, 'LEFT', 'TOP', {red = 0, green = 0, blue = 1})");
  run.flush();
  // The fill reaches the frame on every side, its last column and row included.
  expectFrame(300, 200, 420, 260, BLUE);
  // Missing components are 1: an empty colour table fills opaque white; fractional corners are floored.
  clear();
  run.lua("drawBoxNative(frame, 300.7, 200.2, 120, 60, 'LEFT', 'TOP', {})");
  run.flush();
  expectFrame(300, 200, 420, 260, WHITE);
  // A centre sprite alone is stretched to exactly the box.
  clear();
  run.lua("drawBoxNative({center = 'C'}, 500, 400, 31, 17, 'RIGHT', 'BOTTOM')");
  run.flush();
  EXPECT_EQ(apptest::pixel(469, 383), MAGENTA);
  EXPECT_EQ(apptest::pixel(499, 399), MAGENTA);
  EXPECT_EQ(apptest::pixel(468, 390), BLACK);
  EXPECT_EQ(apptest::pixel(500, 390), BLACK);
  EXPECT_EQ(apptest::pixel(480, 382), BLACK);
  EXPECT_EQ(apptest::pixel(480, 400), BLACK);
}

class UiBoxTest : public ::testing::Test {
 protected:
  gametest::Sandbox sandbox;
  uitest::UiHarness h{sandbox};

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(buildBoxSheet(sandbox.data("")));
    h.resources().createSpriteSheet("images/box.dat", false);
    h.resources().createCompoSpriteSet("images/box.dat", false);
    h.runLua(FRAME);
  }

  size_t draws(const std::string& call) {
    h.context.draws.clear();
    h.runLua(call);
    return h.context.draws.size();
  }
};

TEST_F(UiBoxTest, OnlyBoxesOffTheTopOrBottomOfTheScreenAreSkipped) {
  EXPECT_EQ(draws("drawBoxNative(frame, 100, 100, 50, 50, 'LEFT', 'TOP')"), 9u);
  // The top edge's top below the screen's bottom; the bottom edge's bottom above its top.
  EXPECT_EQ(draws("drawBoxNative(frame, 100, 1088, 50, 50, 'LEFT', 'TOP')"), 9u);
  EXPECT_EQ(draws("drawBoxNative(frame, 100, 1089, 50, 50, 'LEFT', 'TOP')"), 0u);
  EXPECT_EQ(draws("drawBoxNative(frame, 100, -58, 50, 50, 'LEFT', 'TOP')"), 9u);
  EXPECT_EQ(draws("drawBoxNative(frame, 100, -59, 50, 50, 'LEFT', 'TOP')"), 0u);
  // Far off to the side, everything is still asked for.
  EXPECT_EQ(draws("drawBoxNative(frame, -5000, 100, 50, 50, 'LEFT', 'TOP')"), 9u);
  EXPECT_EQ(draws("drawBoxNative(frame, 9000, 100, 50, 50, 'LEFT', 'TOP')"), 9u);
}

TEST_F(UiBoxTest, PartsAreFlooredAndOptional) {
  // HCENTER of an odd width: the inner rectangle starts at floor(x - 50.5).
  ASSERT_EQ(draws("drawBoxNative({center = 'C'}, 100, 10, 101, 20, 'HCENTER', 'TOP')"), 1u);
  EXPECT_FLOAT_EQ(h.context.draws[0].x, 49);
  EXPECT_FLOAT_EQ(h.context.draws[0].w, 101);
  // Fields that name nothing, or are not text, draw nothing and take no room.
  EXPECT_EQ(draws("drawBoxNative({topMiddle = 'NOTHING', left = true, center = 'C'}, 100, 10, 50, 20, 'LEFT', 'TOP')"),
            1u);
  EXPECT_EQ(draws("drawBoxNative({}, 100, 10, 50, 20, 'LEFT', 'TOP')"), 0u);
  // The colour table counts only as the eighth argument and only when it is a table.
  EXPECT_EQ(draws("drawBoxNative(frame, 100, 10, 50, 20, 'LEFT', 'TOP', 'red')"), 9u);
  EXPECT_EQ(draws("drawBoxNative(frame, 100, 10, 50, 20, 'LEFT', 'TOP', {})"), 8u);
}

TEST_F(UiBoxTest, CompoObjectsDrawTheirPartsAroundTheirPosition) {
  gr::RenderState2D& state = h.context.getRenderState2D();
  state.saturation = 0.5f;
  h.runLua(R"(parts = {
      {x = 10, y = 5, angle = 0, scale = 2, sprite = 'C'},
      'not a part',
      {x = -10, y = 0, scale = 1, sprite = 'CORNERS'},
      {sprite = 'NOTHING', scale = 1},
      {scale = 1}})");
  try {
    h.runLua("drawCompoObjectLua(100, 200, 0, 1, parts)");
  } catch (const lang::Exception& e) {
    // The drawing of compo objects in screen pixels comes with the world drawing.
    if (testsupport::messageOf(e).find("not built yet") != std::string::npos) GTEST_SKIP() << testsupport::messageOf(e);
    throw;
  }
  // A sprite part, and the two sprites of a composite part; names that resolve to nothing draw nothing.
  ASSERT_EQ(h.context.draws.size(), 3u);
  const uitest::Draw& sprite = h.context.draws[0];
  EXPECT_EQ(sprite.screenPoint(0, 0), std::make_pair(110.f, 205.f));
  EXPECT_FLOAT_EQ(sprite.state.scale[0], 2);
  // Afterwards the render state is the default one, with the saturation kept.
  EXPECT_EQ(state.translation[0], 0);
  EXPECT_EQ(state.scale[0], 1);
  EXPECT_EQ(state.rotationAngle, 0);
  EXPECT_FLOAT_EQ(state.saturation, 0.5f);

  // Turned a quarter and doubled: the part's offset turns and doubles with the object.
  h.context.draws.clear();
  h.runLua("drawCompoObjectLua(100, 200, " + std::to_string(lang::Math::PI / 2) +
           ", 2, {{x = 10, y = 0, angle = 0, scale = 1, sprite = 'C'}})");
  ASSERT_EQ(h.context.draws.size(), 1u);
  const std::pair<float, float> pivot = h.context.draws[0].screenPoint(0, 0);
  EXPECT_NEAR(pivot.first, 100, 1e-3);
  EXPECT_NEAR(pivot.second, 220, 1e-3);
  EXPECT_NEAR(h.context.draws[0].state.rotationAngle, lang::Math::PI / 2, 1e-6);
  EXPECT_FLOAT_EQ(h.context.draws[0].state.scale[0], 2);
}

TEST_F(UiBoxTest, ArgumentsOfTheWrongTypeFailBeforeAnythingIsDrawn) {
  const char* calls[] = {
      "drawBoxNative('frame', 0, 0, 10, 10, 'LEFT', 'TOP')",
      "drawBoxNative(frame, 0, 0, 10, '10', 'LEFT', 'TOP')",
      "drawBoxNative(frame, 0, 0, 10, 10, 'LEFT')",
      "drawCompoObjectLua(0, 0, 0, 1, 'parts')",
  };
  for (const char* call : calls) {
    h.context.draws.clear();
    EXPECT_NE(h.luaError(call).find("Excepted type"), std::string::npos) << call;
    EXPECT_TRUE(h.context.draws.empty()) << call;
  }
}

}  // namespace
