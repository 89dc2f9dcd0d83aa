// The scripts' render-state stack, background colour, camera and 2D primitives, called from Lua on the
// running application over a headless OpenGL ES 2.0 context; the primitives are read back from the surface.
#include <GameApp.h>
#include <GameLua.h>
#include <ScreenCapture.h>
#include <gr/RenderState2D.h>
#include <gtest/gtest.h>
#include <shell/LogCapture.h>

#include <cmath>
#include <filesystem>

#include "AppTestSupport.h"

namespace apptest {
namespace {

using RGB = std::array<int, 3>;
// Channels of a read-back pixel. GREY is the 0x80 channels that clear(0xFF808080u) fills.
const RGB BLACK = {0, 0, 0}, RED = {255, 0, 0}, GREEN = {0, 255, 0}, BLUE = {0, 0, 255}, GREY = {128, 128, 128};

// Each test runs on a started application whose surface is cleared to opaque black with the render
// state at its defaults.
class RenderStateTest : public ::testing::Test {
 protected:
  AppSandbox sandbox;
  AppRun run{sandbox};

  void SetUp() override {
    run.start();
    // The low three bytes are the channels; 0xFF808080 reads back as GREY.
    clear(0xFF000000u);
  }

  gr::RenderState2D& state() { return run.context->getRenderState2D(); }

  void clear(unsigned colour) {
    // The state goes back to a default-constructed one before the clear, so nothing set earlier in
    // the test carries over.
    state() = gr::RenderState2D();
    run.context->clear(colour, true, true, false);
  }

  /// The Lua error of the code, "" when it runs.
  std::string luaError(const std::string& code) {
    // Script errors reach C++ as lang::Throwable, so callers can search the message text.
    try {
      run.lua(code);
    } catch (const lang::Throwable& e) {
      return testsupport::messageOf(e);
    }
    return "";
  }

  /// The rows between from and to (inclusive) whose pixel at column x has the colour.
  std::vector<int> rowsOf(RGB colour, int x, int from, int to) {
    // Counting matching rows along one column measures a horizontal line's thickness in whole
    // pixels.
    std::vector<int> rows;
    for (int y = from; y <= to; ++y)
      if (pixel(x, y) == colour) rows.push_back(y);
    return rows;
  }
  std::vector<int> columnsOf(RGB colour, int y, int from, int to) {
    // The same scan along one row, for vertical lines.
    std::vector<int> columns;
    for (int x = from; x <= to; ++x)
      if (pixel(x, y) == colour) columns.push_back(x);
    return columns;
  }
};

TEST_F(RenderStateTest, PopRestoresThePushedStateWhole) {
  gr::RenderState2D& rs = state();
  run.lua("pushRenderState() setRenderState(10, 20, 2, 3, 0.5, 7, 8, 0.25, 0.75)");
  // The clip rectangle is set from C++ after the push, so the pop must restore fields the script
  // never touched: the whole struct is saved.
  rs.clipRect = gr::Rect(1, 2, 3, 4);
  EXPECT_EQ(rs.translation[0], 10.f);
  EXPECT_EQ(rs.saturation, 0.75f);
  run.lua("popRenderState()");
  // SetUp reset the state before the push, so a default-constructed state is what the pop must
  // bring back.
  const gr::RenderState2D initial;
  EXPECT_EQ(rs.translation[0], initial.translation[0]);
  EXPECT_EQ(rs.scale[1], initial.scale[1]);
  EXPECT_EQ(rs.rotationAngle, initial.rotationAngle);
  EXPECT_EQ(rs.rotation[1], initial.rotation[1]);
  EXPECT_EQ(rs.pivot[0], initial.pivot[0]);
  EXPECT_EQ(rs.alphaFactor, initial.alphaFactor);
  EXPECT_EQ(rs.saturation, initial.saturation);
  EXPECT_TRUE(rs.clipRect == initial.clipRect);

  // Nested: each pop restores its own push.
  run.lua("setAlpha(0.5) pushRenderState() setAlpha(0.25) pushRenderState() setAlpha(0.125)");
  run.lua("popRenderState()");
  EXPECT_EQ(rs.alphaFactor, 0.25f);
  EXPECT_EQ(run.game().renderStateStack.size(), 1);
  run.lua("popRenderState()");
  EXPECT_EQ(rs.alphaFactor, 0.5f);
  EXPECT_EQ(run.game().renderStateStack.size(), 0);
}

TEST_F(RenderStateTest, PoppingMoreThanWasPushedIsAScriptError) {
  const std::string error = luaError("setAlpha(0.5) popRenderState()");
  EXPECT_NE(error.find("popRenderState: no render state was pushed in this frame"), std::string::npos) << error;
  // The failed pop leaves the current state as it was: alpha stays 0.5.
  EXPECT_EQ(state().alphaFactor, 0.5f);
  // The scripts can catch it.
  EXPECT_EQ(run.eval("_G.pcall(popRenderState)"), "false");
}

TEST_F(RenderStateTest, SetRenderStateSetsTheGroupsItsArgumentsComplete) {
  struct Case {
    const char* arguments;
    float tx, sx, angle, px, alpha, saturation;
  };
  // Values come in groups: translation 2, scale 2, angle 1, pivot 2, alpha 1, saturation 1. A
  // group is applied only when all its arguments are given, so "10, 20, 2" sets the translation
  // but leaves the scale at 1.
  const Case cases[] = {
      {"", 0, 1, 0, 0, 1, 1},
      {"10", 0, 1, 0, 0, 1, 1},
      {"10, 20", 10, 1, 0, 0, 1, 1},
      {"10, 20, 2", 10, 1, 0, 0, 1, 1},
      {"10, 20, 2, 3", 10, 2, 0, 0, 1, 1},
      {"10, 20, 2, 3, 0.5", 10, 2, 0.5f, 0, 1, 1},
      {"10, 20, 2, 3, 0.5, 7", 10, 2, 0.5f, 0, 1, 1},
      {"10, 20, 2, 3, 0.5, 7, 8", 10, 2, 0.5f, 7, 1, 1},
      {"10, 20, 2, 3, 0.5, 7, 8, 0.25", 10, 2, 0.5f, 7, 0.25f, 1},
      {"10, 20, 2, 3, 0.5, 7, 8, 0.25, 0.75", 10, 2, 0.5f, 7, 0.25f, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Reset before each case so one case's values cannot satisfy the next.
    state() = gr::RenderState2D();
    run.lua(std::string("setRenderState(") + c.arguments + ")");
    const gr::RenderState2D& rs = state();
    EXPECT_EQ(rs.translation[0], c.tx);
    EXPECT_EQ(rs.scale[0], c.sx);
    EXPECT_FLOAT_EQ(rs.rotationAngle, c.angle);
    // The rotation holds cos, sin and -sin of the angle; for 0.5 that is about 0.8776, 0.4794 and
    // -0.4794.
    EXPECT_FLOAT_EQ(rs.rotation[0], std::cos(c.angle));
    EXPECT_FLOAT_EQ(rs.rotation[1], std::sin(c.angle));
    EXPECT_FLOAT_EQ(rs.rotation[2], -std::sin(c.angle));
    EXPECT_EQ(rs.pivot[0], c.px);
    EXPECT_EQ(rs.alphaFactor, c.alpha);
    EXPECT_EQ(rs.saturation, c.saturation);
  }
  // Each argument must be a number; a numeric string is not one.
  const std::string error = luaError("setRenderState(10, '20')");
  EXPECT_NE(error.find("Excepted type NUMBER at stack position 2"), std::string::npos) << error;
}

TEST_F(RenderStateTest, TheBackgroundColourIsClampedAndDesaturated) {
  run.lua("setBGColor(300, -5, 127.9)");
  // 300 clamps to 0xFF, -5 to 0 and 127.9 truncates to 0x7F. The stored colour is raw; getBGColor
  // applies the saturation.
  EXPECT_EQ(run.game().bgColor, 0xFF007F);
  struct Case {
    float saturation;
    int colour;
  };
  // grey = 0.3 * 255 + 0.11 * 127 = 90.47; each channel moves from the grey toward itself by the saturation.
  const Case cases[] = {{1.f, 0xFF007F}, {0.f, 0x5A5A5A}, {0.5f, 0xAC2D6C}, {2.f, 0xFF00A3}, {-1.f, 0x00B435}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saturation);
    run.lua("setSaturation(" + std::to_string(c.saturation) + ")");
    EXPECT_EQ(run.game().getBGColor(), c.colour);
  }
  run.lua("setBGColor(0/0, 1e30, -1e30)");
  // NaN gives 0, 1e30 gives 255 and -1e30 gives 0.
  EXPECT_EQ(run.game().bgColor, 0x00FF00);
}

TEST_F(RenderStateTest, DrawRectFillsItsCornersInScreenPixelsUnlessAskedToKeepTheState) {
  // Outside the state: the camera translation does not move it, the saturation stays (red at saturation 0.5
  // is (255 + 76.5) / 2, 76.5 / 2, 76.5 / 2).
  run.lua("setRenderState(100, 100) setSaturation(0.5) drawRect(1, 0, 0, 1, 10, 10, 30, 20, false)");
  // Drawing outside the state resets the translation but keeps the saturation.
  EXPECT_EQ(state().translation[0], 0.f);
  EXPECT_EQ(state().saturation, 0.5f);
  // The colour is fixed when drawn: setting saturation 1 before the flush leaves the rectangle
  // desaturated.
  run.lua("setSaturation(1)");
  run.flush();
  // Corners (10,10) and (29,19) are filled and (30,10) and (10,20) are not: the right and bottom
  // edges are exclusive. The rectangle's colour components run from 0 to 1, the lines' from 0 to
  // 255.
  for (auto [x, y] : {std::pair{10, 10}, {29, 19}}) {
    const RGB got = pixel(x, y);
    EXPECT_NEAR(got[0], 166, 1);
    EXPECT_NEAR(got[1], 38, 1);
    EXPECT_NEAR(got[2], 38, 1);
  }
  for (auto [x, y] : {std::pair{9, 10}, {30, 10}, {10, 9}, {10, 20}, {110, 110}})
    EXPECT_EQ(pixel(x, y), BLACK) << x << "," << y;

  // Inside the state: moved by the translation.
  run.lua("setRenderState(100, 100) drawRect(0, 1, 0, 1, 10, 10, 30, 20, true)");
  run.flush();
  EXPECT_EQ(pixel(110, 110), GREEN);
  EXPECT_EQ(pixel(129, 119), GREEN);
  EXPECT_EQ(pixel(130, 110), BLACK);
}

TEST_F(RenderStateTest, ColourComponentsOutOfRangeAreClampedInsteadOfSpillingIntoTheirNeighbours) {
  clear(0xFF808080u);
  // Unclamped, 2 * 255 would carry into the alpha byte and -255 would set every bit (white).
  run.lua("drawRect(2, 0, 0, 1, 0, 0, 10, 10, false)");
  run.lua("drawRect(0, 0, -1, 1, 20, 0, 30, 10, false)");
  run.lua("drawLine2D(0, 50, 100, 50, 1, 0, 0, 300, 255)");
  run.lua("drawLine2D(0, 60, 100, 60, 1, 0, 0, -1, 255)");
  run.flush();
  // 2 clamps to 1 (red) and -1 to 0 (black over grey). The line's 300 gives exactly one blue row,
  // and its -1 gives black.
  EXPECT_EQ(pixel(5, 5), RED);
  EXPECT_EQ(pixel(25, 5), BLACK);
  EXPECT_EQ(rowsOf(BLUE, 50, 48, 52).size(), 1u);
  EXPECT_FALSE(rowsOf(BLACK, 50, 58, 62).empty());
  // The untouched background still shows the grey of the clear.
  EXPECT_EQ(pixel(50, 70), GREY);
}

TEST_F(RenderStateTest, LinesAndOutlinesTakeWholePixelWidths) {
  run.lua("drawLine2D(100, 100, 300, 100, 1.9, 0, 255, 0, 255)");
  run.lua("drawLine2D(100, 200, 300, 200, 3, 0, 255, 0, 255)");
  run.lua("drawRectLines(400, 400, 500, 500, 1, 0, 0, 255, 255)");
  run.flush();
  // Width 1.9 truncates to one row; width 3 gives three.
  EXPECT_EQ(rowsOf(GREEN, 200, 95, 105).size(), 1u);
  EXPECT_EQ(rowsOf(GREEN, 200, 195, 205).size(), 3u);
  // The four sides, one pixel wide, and nothing inside.
  EXPECT_EQ(rowsOf(BLUE, 450, 395, 405).size(), 1u);
  EXPECT_EQ(rowsOf(BLUE, 450, 495, 505).size(), 1u);
  // columnsOf scans row 450 across the left and right sides.
  EXPECT_EQ(columnsOf(BLUE, 450, 395, 405).size(), 1u);
  EXPECT_EQ(columnsOf(BLUE, 450, 495, 505).size(), 1u);
  EXPECT_EQ(pixel(450, 450), BLACK);
}

TEST_F(RenderStateTest, CoordinatesFarOffTheScreenOrNotNumbersDrawOnlyWhatTheScreenShows) {
  // A rectangle reaching far beyond the screen fills what is on it; the rest draws nothing and stays defined.
  run.lua("drawRect(1, 0, 0, 1, -1e30, -1e30, 10, 10, false)");
  run.lua("drawRect(0, 1, 0, 1, 20, 20, 0/0, 30, false)");
  run.lua("drawRect(0, 1, 0, 1, 1e30, 1e30, 2e30, 2e30, false)");
  run.lua("drawLine2D(-1e38, 100, 1e38, 100, 1, 0, 0, 255, 255)");
  run.lua("drawLine2D(0, 0/0, 100, 0/0, 1e30, 0, 0, 255, 255)");
  run.lua("drawRectLines(-1e30, -1e30, 1e30, 1e30, 0/0, 0, 255, 0, 255)");
  run.flush();
  // The part of the huge rectangle on screen ends at the exclusive corner 10,10.
  EXPECT_EQ(pixel(0, 0), RED);
  EXPECT_EQ(pixel(9, 9), RED);
  EXPECT_EQ(pixel(10, 10), BLACK);
  EXPECT_EQ(pixel(25, 25), BLACK);
  // The line from -1e38 to 1e38 still crosses the screen.
  EXPECT_EQ(pixel(300, 100), BLUE);
}

TEST_F(RenderStateTest, TexturedRectWithAnUnknownSpriteOnlyResetsTheState) {
  run.lua("setRenderState(5, 6) setSaturation(0.5) drawTexturedRect('NO_SUCH_SPRITE', 0, 0, 10, 10, true)");
  // With the state kept, a missing sprite draws nothing and leaves the translation.
  EXPECT_EQ(state().translation[0], 5.f);
  run.lua("drawTexturedRect('NO_SUCH_SPRITE', 0, 0, 10, 10, false)");
  // Without the state it resets the translation but keeps the saturation, as drawRect does.
  EXPECT_EQ(state().translation[0], 0.f);
  EXPECT_EQ(state().saturation, 0.5f);
  run.flush();
  EXPECT_EQ(pixel(5, 5), BLACK);
}

TEST_F(RenderStateTest, CameraAndWorldScaleReachTheGameAndTheApplicationZoom) {
  run.lua("setTopLeft(5, 6) setWorldScale(2)");
  EXPECT_EQ(run.game().topLeft.x, 5.f);
  EXPECT_EQ(run.game().topLeft.y, 6.f);
  EXPECT_EQ(run.game().worldScale, 2.f);
  // The world scale also sets the application's zoom, both current and previous.
  EXPECT_EQ(run.app().getZoom(), 2.f);
  EXPECT_EQ(run.app().getPreviousZoom(), 2.f);
  EXPECT_EQ(run.eval("isZoomedIn(1, 3)"), "true");
  EXPECT_EQ(run.eval("isZoomedIn(1, 3.1)"), "false");
  run.lua("setZoom(1, 3, 0.5)");
  // setZoom starts a zoom tween.
  EXPECT_TRUE(run.app().isZoomTweening());
  run.lua("captureScreen('shot.png')");
  // captureScreen only records a request and the file name; the next test calls the writer
  // directly.
  EXPECT_TRUE(run.game().captureRequested);
  EXPECT_EQ(std::string(run.game().captureFileName.c_str()), "shot.png");
}

TEST_F(RenderStateTest, ACaptureIsWrittenAsAPngOfTheSurfaceIntoTheSaveDirectory) {
  // The blue rectangle reaches the surface's far corner, 1919 by 1079 in a 1920x1080 surface, and
  // the pixels are checked in the written PNG.
  run.lua("drawRect(1, 0, 0, 1, 10, 10, 30, 20, false) drawRect(0, 0, 1, 1, 1900, 1060, 1920, 1080, false)");
  shelltest::LogCapture::clear();
  ASSERT_TRUE(ScreenCapture::writeToSaveDirectory(run.context.ptr(), "shot.png"));
  EXPECT_TRUE(shelltest::LogCapture::has("INFO: Screen captured to shot.png (1920x1080)"));
  const Picture picture = Picture::read(sandbox.save("shot.png"));
  ASSERT_FALSE(picture.empty());
  EXPECT_EQ(picture.width, 1920);
  EXPECT_EQ(picture.height, 1080);
  EXPECT_EQ(picture.at(10, 10), RED);
  EXPECT_EQ(picture.at(9, 10), BLACK);
  EXPECT_EQ(picture.at(1919, 1079), BLUE);
  EXPECT_EQ(picture.at(1899, 1079), BLACK);

  // Names that are empty or would leave the save directory are refused and logged; the game goes on.
  for (const char* name : {"", "../outside.png", "/tmp/absolute.png", "no/such/folder.png"}) {
    SCOPED_TRACE(name);
    shelltest::LogCapture::clear();
    EXPECT_FALSE(ScreenCapture::writeToSaveDirectory(run.context.ptr(), name));
    const std::vector<std::string> lines = shelltest::LogCapture::lines();
    ASSERT_FALSE(lines.empty());
    // rfind at position 0 tests that the last log line starts with the error prefix.
    EXPECT_EQ(lines.back().rfind(std::string("ERROR: Screen capture \"") + name + "\" failed: ", 0), 0u)
        << lines.back();
  }
  // The refused relative name wrote nothing beside the save directory.
  EXPECT_FALSE(std::filesystem::exists(sandbox.saveDirectory() + "/../outside.png"));
}

}  // namespace
}  // namespace apptest
