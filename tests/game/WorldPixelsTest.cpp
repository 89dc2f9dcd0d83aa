// The world and theme drawing on the running application over a headless OpenGL ES 2.0 context, read back from
// the surface: background layers in order with their parallax at two camera positions, the ground under the
// foreground, masked blocks seen through masks laid over the world, and trajectory dots and puffs. Also the
// masked-sprite batch on its own: which quads it keeps (the cull) and when it draws what it holds (the flush).
#include <GameLua.h>
#include <MaskedImage.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <gr/SurfaceFormat.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "AppTestSupport.h"

namespace apptest {
namespace {

using RGB = std::array<int, 3>;
const RGB BLACK = {0, 0, 0}, RED = {255, 0, 0}, GREEN = {0, 255, 0}, BLUE = {0, 0, 255}, YELLOW = {255, 255, 0},
          CYAN = {0, 255, 255}, MAGENTA = {255, 0, 255}, ORANGE = {255, 128, 0};

/// An image of the context filled pixel by pixel with 0xAARRGGBB colours.
lang::Ptr<gr::Image> imageOf(gr::Context* context, int width, int height, const std::function<unsigned(int, int)>& at) {
  const gr::SurfaceFormat format(gr::SurfaceFormat::A8R8G8B8);
  lang::Ptr<gr::Image> image = context->createImage(width, height, 1, format, nullptr);
  std::vector<unsigned> pixels(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels[size_t(y) * size_t(width) + size_t(x)] = at(x, y);
  image->blt(0, 0, pixels.data(), width * 4, 0, width, height, format, nullptr, format);
  return image;
}

class WorldPixels : public ::testing::Test {
 protected:
  AppSandbox sandbox;
  AppRun run{sandbox};

  void SetUp() override {
    run.start();
    run.lua("objects.world = {} objects.joints = {} blockTable.themes = {}");
    clear();
  }

  game::Resources* resources() { return run.game().resources; }
  void clear() {
    run.context->getRenderState2D() = gr::RenderState2D();
    run.context->clear(0xFF000000u, true, true, false);
  }
  /// Registers a sheet over an image of one colour per pixel, with one sprite covering it whole.
  void sheet(const std::string& key, const std::string& sprite, int width, int height, int pivotX, int pivotY,
             const std::function<unsigned(int, int)>& at) {
    lang::Ptr<game::SpriteSheet> made = new game::SpriteSheet(imageOf(run.context.ptr(), width, height, at));
    if (!sprite.empty()) made->createSprite(sprite.c_str(), 0, 0, width, height, pivotX, pivotY);
    resources()->addSpriteSheet(key.c_str(), made);
  }
  static std::function<unsigned(int, int)> solid(unsigned colour) {
    return [colour](int, int) { return colour; };
  }
  /// Draws the Lua text's drawing and reads the pixels back.
  void draw(const std::string& text) {
    clear();
    run.lua(text);
    run.flush();
  }
};

TEST_F(WorldPixels, BackgroundLayersDrawInOrderWithTheirParallax) {
  // The back layer: tiles of 100 x 100, red then blue; the front layer at half the camera's speed: tiles of
  // 100 x 50, green then clear.
  sheet("back", "BACK", 100, 100, 0, 0, [](int x, int) { return x < 50 ? 0xFFFF0000u : 0xFF0000FFu; });
  sheet("front", "FRONT", 100, 50, 0, 0, [](int x, int) { return x < 50 ? 0xFF00FF00u : 0u; });
  run.lua(R"(
    blockTable.themes.hills = { color = { r = 0, g = 0, b = 0 }, groundColor = {},
                                bgLayers = { { "back", "BACK" }, { "front", "FRONT", 0.5 } }, fgLayers = {} }
    setTheme("hills")
  )");

  struct Probe {
    int x, y;
    RGB colour;
  };
  const struct {
    const char* camera;
    std::vector<Probe> probes;
  } views[] = {
      {"setTopLeft(0, 0)",
       {{25, 25, GREEN}, {75, 25, BLUE}, {125, 25, GREEN}, {25, 75, RED}, {75, 75, BLUE}, {175, 75, BLUE},
        {25, 150, BLACK}}},
      // 40 pixels on: the back layer moved 40, the front layer 20.
      {"setTopLeft(40, 0)",
       {{5, 25, GREEN}, {40, 25, BLUE}, {70, 25, RED}, {100, 25, GREEN}, {5, 75, RED}, {40, 75, BLUE},
        {70, 75, RED}, {5, 85, RED}}},
      // And 20 pixels down: both layers moved up with the camera.
      {"setTopLeft(40, 20)", {{5, 15, GREEN}, {5, 40, RED}, {5, 85, BLACK}, {40, 70, BLUE}}},
  };
  for (const auto& view : views) {
    SCOPED_TRACE(view.camera);
    draw(std::string(view.camera) + " drawBackgroundNative()");
    for (const Probe& p : view.probes) EXPECT_EQ(pixel(p.x, p.y), p.colour) << p.x << ", " << p.y;
  }
}

TEST_F(WorldPixels, TheGroundFillsTheScreenBelowTheFirstForegroundLayer) {
  // A foreground tile 40 high with its pivot 30 down: the ground starts 10 pixels below the layer's line.
  sheet("grass", "GRASS", 100, 40, 0, 30, solid(0xFFFFFF00u));
  run.lua(R"(
    blockTable.themes.field = { color = {}, groundColor = { r = 0, g = 255, b = 255 }, bgLayers = {},
                                fgLayers = { { "grass", "GRASS" } } }
    setTheme("field")
  )");
  draw("setTopLeft(0, -500) drawForegroundNative()");
  EXPECT_EQ(pixel(50, 460), BLACK);
  EXPECT_EQ(pixel(50, 475), YELLOW);
  EXPECT_EQ(pixel(1900, 505), YELLOW);
  EXPECT_EQ(pixel(50, 515), CYAN);
  EXPECT_EQ(pixel(1900, 1079), CYAN);

  // The camera 100 pixels lower moves both up.
  draw("setTopLeft(0, -400) drawLayer(0)");
  EXPECT_EQ(pixel(50, 375), YELLOW);
  EXPECT_EQ(pixel(50, 415), CYAN);
  EXPECT_EQ(pixel(50, 515), CYAN);
}

TEST_F(WorldPixels, MaskedBlocksShowThroughTheirMasksLaidOverTheWorld) {
  // Two static blocks, each with its own sheet and mask: the first mask opens the world left of x = 128, the
  // second everywhere.
  sheet("blocks", "BLOCK", 56, 20, 28, 10, solid(0xFFFF00FFu));
  sheet("blocks2", "BLOCK2", 56, 20, 28, 10, solid(0xFF00FF00u));
  sheet("MASK", "", 256, 256, 0, 0, [](int x, int) { return x < 128 ? 0xFFFFFFFFu : 0x00FFFFFFu; });
  sheet("OPEN", "", 256, 256, 0, 0, solid(0xFFFFFFFFu));
  run.lua(R"(
    createBox("block", "BLOCK", 6.4, 30.5, 2.8, 1, 0, 0.5, 0, true, false, 0)
    setTexture("block", "MASK")
    createBox("block2", "BLOCK2", 16.4, 30.5, 2.8, 1, 0, 0.5, 0, true, false, 0)
    setTexture("block2", "OPEN")
  )");
  // The first block covers world x 100 to 155, the second 300 to 355, both rows 600 to 619.
  draw("setTopLeft(0, 0) drawGameNative()");
  EXPECT_EQ(pixel(110, 610), MAGENTA);
  EXPECT_EQ(pixel(145, 610), BLACK);
  EXPECT_EQ(pixel(110, 625), BLACK);
  EXPECT_EQ(pixel(310, 610), GREEN);
  EXPECT_EQ(pixel(345, 610), GREEN);

  // The mask stays with the world, not with the block on the screen.
  draw("setTopLeft(50, 0) drawGameNative()");
  EXPECT_EQ(pixel(60, 610), MAGENTA);
  EXPECT_EQ(pixel(95, 610), BLACK);
  EXPECT_EQ(pixel(260, 610), GREEN);
  EXPECT_EQ(run.game().maskedImage->positions.size(), 0);
}

TEST_F(WorldPixels, TrajectoryDotsAndPuffsSitOnTheirPoints) {
  sheet("dot", "DOT", 8, 8, 4, 4, solid(0xFFFF8000u));
  sheet("puff", "PUFF", 8, 8, 4, 4, solid(0xFF00FFFFu));
  draw(R"(
    setCustomTrajectorySprites("DOT", "DOT", "DOT", "PUFF")
    addToTrajectory(1, 300, 700)
    addToTrajectory(1, 320, 700)
    addPuffToTrajectory(1, 400, 700)
    setTopLeft(100, 0)
    drawGameNative()
  )");
  EXPECT_EQ(pixel(200, 700), ORANGE);
  EXPECT_EQ(pixel(220, 703), ORANGE);
  EXPECT_EQ(pixel(210, 700), BLACK);
  EXPECT_EQ(pixel(300, 700), CYAN);
  EXPECT_EQ(pixel(300, 710), BLACK);
}

// --- The masked-sprite batch ---

class MaskedBatch : public WorldPixels {
 protected:
  lang::Ptr<MaskedImage> batch;
  game::Sprite* block = nullptr;
  game::Sprite* other = nullptr;
  gr::Image* mask = nullptr;
  gr::Image* mask2 = nullptr;

  void SetUp() override {
    WorldPixels::SetUp();
    batch = new MaskedImage(run.context.ptr());
    // A 16 x 16 sprite at (16, 0) of a 256 x 64 sheet, another of its own sheet, and two 256 x 256 masks.
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(imageOf(run.context.ptr(), 256, 64, solid(~0u)));
    block = sheet->createSprite("B", 16, 0, 16, 16, 0, 0);
    resources()->addSpriteSheet("batch", sheet);
    this->sheet("batch2", "OTHER", 16, 16, 0, 0, solid(~0u));
    other = resources()->getSprite("OTHER");
    this->sheet("mask1", "M1", 256, 256, 0, 0, solid(~0u));
    this->sheet("mask2", "M2", 256, 256, 0, 0, solid(~0u));
    mask = resources()->getSprite("M1")->getImage();
    mask2 = resources()->getSprite("M2")->getImage();
  }
  gr::RenderState2D& state() { return run.context->getRenderState2D(); }
  /// The quad's corners in screen pixels: left, top, right, bottom.
  std::array<float, 4> pixelBounds(int quad) {
    std::array<float, 4> b = {1e9f, 1e9f, -1e9f, -1e9f};
    for (int i = quad * 6; i < quad * 6 + 6; ++i) {
      const float x = (batch->positions[i].x + 1.f) * 960.f, y = (1.f - batch->positions[i].y) * 540.f;
      b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
    }
    return b;
  }
};

TEST_F(MaskedBatch, QuadsWhollyOffTheScreenAreDropped) {
  struct Case {
    float x, y;
    float translationX, scale;
    bool kept;
  };
  const Case cases[] = {
      {0, 0, 0, 1, true},
      {1904, 1064, 0, 1, true},
      {1920, 500, 0, 1, false},        // its left edge on the right edge
      {1919.5f, 500, 0, 1, true},
      {-16, 500, 0, 1, true},          // its right edge on the left edge
      {-16.5f, 500, 0, 1, false},
      {500, -16, 0, 1, false},         // its bottom edge on the top edge
      {500, -15.5f, 0, 1, true},
      {500, 1080, 0, 1, true},         // its top edge on the bottom edge
      {500, 1080.5f, 0, 1, false},
      {2900, 500, -1000, 1, true},     // translated onto the screen
      {2920, 500, -1000, 1, false},
      {959.5f, 500, 0, 2, true},       // scaled: the translated point is scaled
      {960, 500, 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    state() = gr::RenderState2D();
    state().translation[0] = c.translationX;
    state().scale[0] = state().scale[1] = c.scale;
    batch->add(c.x, c.y, mask, block);
    EXPECT_EQ(batch->positions.size(), c.kept ? 6 : 0);
    EXPECT_EQ(batch->maskCoords.size(), batch->positions.size());
    EXPECT_EQ(batch->sheetCoords.size(), batch->positions.size());
    EXPECT_EQ(batch->maskImage.ptr(), c.kept ? mask : nullptr);
    batch->render();
  }
}

TEST_F(MaskedBatch, AQuadCarriesItsSheetAndMaskCoordinates) {
  state() = gr::RenderState2D();
  state().pivot[0] = state().pivot[1] = 8.f;
  lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(imageOf(run.context.ptr(), 256, 64, solid(~0u)));
  game::Sprite* pivoted = sheet->createSprite("P", 16, 32, 16, 16, 8, 8);
  batch->add(100, 200, mask, pivoted);
  ASSERT_EQ(batch->positions.size(), 6);
  // Corners top-left, top-right, bottom-left, bottom-left, top-right, bottom-right of the sprite placed with its
  // pivot on (100, 200).
  const float xs[6] = {92, 108, 92, 92, 108, 108}, ys[6] = {192, 192, 208, 208, 192, 208};
  const float us[6] = {16, 32, 16, 16, 32, 32}, vs[6] = {32, 32, 48, 48, 32, 48};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(batch->positions[i].x, xs[i] / 960.f - 1.f);
    EXPECT_FLOAT_EQ(batch->positions[i].y, 1.f - ys[i] / 540.f);
    EXPECT_EQ(batch->positions[i].z, 0.001f);
    EXPECT_EQ(batch->positions[i].w, 1.f);
    EXPECT_FLOAT_EQ(batch->sheetCoords[i].x, us[i] / 256.f);
    EXPECT_FLOAT_EQ(batch->sheetCoords[i].y, vs[i] / 64.f);
    EXPECT_FLOAT_EQ(batch->maskCoords[i].x, xs[i] / 256.f);
    EXPECT_FLOAT_EQ(batch->maskCoords[i].y, ys[i] / 256.f);
  }
  batch->render();
}

TEST_F(MaskedBatch, TurningAboutTheSpritesPivotKeepsThePivotAndSwapsTheExtents) {
  lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(imageOf(run.context.ptr(), 64, 16, solid(~0u)));
  game::Sprite* bar = sheet->createSprite("BAR", 0, 0, 40, 10, 20, 5);
  state() = gr::RenderState2D();
  const float a = float(M_PI / 2);
  state().rotation[0] = std::cos(a);
  state().rotation[1] = std::sin(a);
  state().rotation[2] = -std::sin(a);
  state().rotation[3] = std::cos(a);
  state().rotationAngle = a;
  state().pivot[0] = 20;
  state().pivot[1] = 5;
  batch->add(500, 300, mask, bar);
  ASSERT_EQ(batch->positions.size(), 6);
  const std::array<float, 4> b = pixelBounds(0);
  EXPECT_NEAR(b[0], 495, 1e-3);
  EXPECT_NEAR(b[1], 280, 1e-3);
  EXPECT_NEAR(b[2], 505, 1e-3);
  EXPECT_NEAR(b[3], 320, 1e-3);
  batch->render();
}

TEST_F(MaskedBatch, ADifferentMaskOrSheetDrawsWhatIsQueuedFirst) {
  struct Step {
    const char* what;
    gr::Image* mask;
    game::Sprite* sprite;
    float x;
    int queued;
    int draws;
  };
  state() = gr::RenderState2D();
  const Step steps[] = {
      {"a first quad", mask, block, 0, 6, 0},
      {"one of the same images", mask, block, 20, 12, 0},
      {"another mask", mask2, block, 40, 6, 1},
      {"another sheet", mask2, other, 60, 6, 2},
      {"other images, off the screen", mask, block, -100, 6, 2},
      {"the same images again", mask2, other, 80, 12, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    batch->add(s.x, 100, s.mask, s.sprite);
    EXPECT_EQ(batch->positions.size(), s.queued);
    EXPECT_EQ(batch->draws, s.draws);
  }
  EXPECT_EQ(batch->maskImage.ptr(), mask2);
  EXPECT_EQ(batch->sheetImage.ptr(), other->getImage());

  state().alphaFactor = 0.5f;
  state().translation[0] = 7.f;
  batch->render();
  EXPECT_EQ(batch->draws, 3);
  EXPECT_EQ(batch->positions.size(), 0);
  EXPECT_EQ(batch->maskCoords.size(), 0);
  EXPECT_EQ(batch->sheetCoords.size(), 0);
  EXPECT_EQ(batch->maskImage.ptr(), nullptr);
  EXPECT_EQ(batch->sheetImage.ptr(), nullptr);
  EXPECT_EQ(state().alphaFactor, 0.5f);
  EXPECT_EQ(state().translation[0], 7.f);
  // Nothing queued: nothing drawn.
  batch->render();
  EXPECT_EQ(batch->draws, 3);

  // A quad without a mask or whose sheet has no image is no quad.
  batch->add(0, 0, nullptr, block);
  EXPECT_EQ(batch->positions.size(), 0);
}

TEST_F(MaskedBatch, TheArraysKeepTheirStorageAcrossFrames) {
  state() = gr::RenderState2D();
  for (int i = 0; i < 40; ++i) batch->add(float(i), 0, mask, block);
  batch->render();
  const int capacity = batch->positions.capacity();
  for (int i = 0; i < 40; ++i) batch->add(float(i), 0, mask, block);
  EXPECT_EQ(batch->positions.capacity(), capacity);
  batch->render();
}

}  // namespace
}  // namespace apptest
