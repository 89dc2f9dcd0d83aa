// Themes: the layers a theme table gives with their defaults, the theme sprites placed on layers by depth, and
// the tiles the layer drawing places under the camera (read back from recording sprites), also for layers of
// degenerate numbers, which must draw a bounded number of tiles or none.
#include <GameLua.h>
#include <game/LuaResources.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GameTestSupport.h"
#include "SpriteRecorder.h"

namespace gametest {
namespace {

class Themes : public ::testing::Test {
 protected:
  Sandbox sandbox;
  std::unique_ptr<Harness> harness{new Harness(sandbox)};
  Harness& h = *harness;
  GameLua& game = *h.game;
  SpriteRecorder sprites{h.res->getResources()};

  Themes() {
    sprites.add("SKY", 100, 50, 10, 40);
    sprites.add("HILL", 64, 32, 0, 32);
    sprites.add("GRASS", 80, 30, 5, 10);
    sprites.add("CLOUD", 20, 10, 10, 5);
    h.runLua(R"(
      scriptPath = "scripts"
      blockTable = { themes = {
        plain = {
          color = { r = 1, g = 2, b = 3 },
          groundColor = { r = 4, b = 6 },
          bgLayers = { { "far", "SKY" }, { "near", "HILL", 0.5, 2, false, 30 } },
          fgLayers = { { "grass", "GRASS", 1.5, 0.75, false, 99 }, { "lost", "NO SUCH SPRITE" } },
        },
        gap = { color = {}, groundColor = {}, bgLayers = { { "a", "SKY" }, nil, { "c", "SKY" } }, fgLayers = {} },
        bare = { color = {}, groundColor = {} },
        single = { color = { r = 1 }, groundColor = {}, bgLayers = { { "sky", "SKY" } }, fgLayers = { { "g", "GRASS" } } },
      } }
    )");
  }

  std::string luaError(const std::string& text) {
    try {
      h.runLua(text);
    } catch (const lang::Throwable& e) {
      return testsupport::messageOf(e);
    }
    return "";
  }
  std::vector<float> tileXs(const std::string& name) const {
    std::vector<float> xs;
    for (const SpriteRecorder::Draw& d : sprites.of(name)) xs.push_back(d.x);
    return xs;
  }
  /// x0, x0 + step, ... below limit.
  static std::vector<float> row(float x0, float step, float limit) {
    std::vector<float> xs;
    for (float x = x0; x < limit; x += step) xs.push_back(x);
    return xs;
  }
};

TEST_F(Themes, LayerEntriesTakeTheirDefaultsAndTheSpritesMetrics) {
  h.runLua("setTheme('plain')");
  EXPECT_EQ(std::vector<float>(game.themeColor, game.themeColor + 3), std::vector<float>({1, 2, 3}));
  // A channel the colour table leaves out is 0.
  EXPECT_EQ(std::vector<float>(game.groundColor, game.groundColor + 3), std::vector<float>({4, 0, 6}));

  ASSERT_EQ(game.bgLayers.size(), 2);
  const GameLua::ThemeLayerData& far = game.bgLayers[0];
  EXPECT_EQ(far.name, "far");
  EXPECT_EQ(far.spriteName, "SKY");
  EXPECT_EQ(far.parallax, 1.f);
  EXPECT_EQ(far.scale, 1.f);
  EXPECT_TRUE(far.tiled);
  EXPECT_EQ(far.x, 4.f);
  EXPECT_EQ(far.width, 100.f);
  EXPECT_EQ(far.pivotX, 10.f);
  EXPECT_EQ(far.scrollOffset, 0.f);
  const GameLua::ThemeLayerData& near = game.bgLayers[1];
  EXPECT_EQ(near.parallax, 0.5f);
  EXPECT_EQ(near.scale, 2.f);
  EXPECT_FALSE(near.tiled);
  EXPECT_EQ(near.x, 30.f);
  EXPECT_EQ(near.width, 64.f);

  ASSERT_EQ(game.fgLayers.size(), 2);
  const GameLua::ThemeLayerData& grass = game.fgLayers[0];
  EXPECT_EQ(grass.parallax, 1.5f);
  EXPECT_EQ(grass.scale, 0.75f);
  EXPECT_EQ(grass.width, 80.f);
  EXPECT_EQ(grass.height, 30.f);
  EXPECT_EQ(grass.pivotX, 5.f);
  EXPECT_EQ(grass.pivotY, 10.f);
  // A sprite the registry does not know gives a layer without size.
  EXPECT_EQ(game.fgLayers[1].width, 0.f);
  EXPECT_EQ(game.fgLayers[1].height, 0.f);

  // The walk over the layer entries stops at the first hole.
  h.runLua("setTheme('gap')");
  ASSERT_EQ(game.bgLayers.size(), 1);
  EXPECT_EQ(game.bgLayers[0].name, "a");
  EXPECT_EQ(game.fgLayers.size(), 0);
}

TEST_F(Themes, AMissingThemeOrLayerTableIsAScriptError) {
  h.runLua("setTheme('plain')");
  EXPECT_NE(luaError("setTheme('none')").find("none"), std::string::npos);
  EXPECT_EQ(game.bgLayers.size(), 2);
  // The colours are taken before the missing layer tables are found; the layers are gone by then.
  EXPECT_NE(luaError("setTheme('bare')").find("bgLayers"), std::string::npos);
  EXPECT_EQ(game.themeColor[0], 0.f);
  EXPECT_EQ(game.bgLayers.size(), 0);
  EXPECT_EQ(game.fgLayers.size(), 0);
}

TEST_F(Themes, WithoutABlockTableTheThemeComesFromBlocksLua) {
  h.runLua("blockTable = nil setTheme('meadow')");
  EXPECT_EQ(game.themeColor[1], 180.f);
  ASSERT_EQ(game.fgLayers.size(), 1);
  EXPECT_EQ(game.fgLayers[0].spriteName, "GRASS");
  EXPECT_EQ(game.fgLayers[0].width, 80.f);
}

TEST_F(Themes, ThemeSpritesAreFoundByDepthAndName) {
  h.runLua("setTheme('plain')");  // two background layers, then two foreground layers
  struct Case {
    const char* depth;
    const GameLua::ThemeLayerData* layer;
  };
  const Case cases[] = {
      {"0", &game.bgLayers[0]},  {"1.5", &game.bgLayers[1]}, {"2.7", &game.fgLayers[0]},
      {"3", &game.fgLayers[1]},  {"-0.5", &game.bgLayers[0]}, {"-1", nullptr},
      {"4", nullptr},            {"0/0", nullptr},           {"1/0", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    for (GameLua::ThemeLayerData* layer : {&game.bgLayers[0], &game.bgLayers[1], &game.fgLayers[0], &game.fgLayers[1]})
      layer->sprites.clear();
    const std::string depth = c.depth;
    h.runLua("createThemeSprite('puff', 'CLOUD', 1, 2, 1, 1, 0, " + depth + ")");
    h.runLua("createThemeSprite('puff', 'CLOUD', 3, 4, 1, 1, 0, " + depth + ")");
    h.runLua("createThemeSprite('lost', 'NO SUCH SPRITE', 5, 6, 1, 1, 0, " + depth + ")");
    int placed = 0;
    for (const GameLua::ThemeLayerData* layer : {&game.bgLayers[0], &game.bgLayers[1], &game.fgLayers[0],
                                                 &game.fgLayers[1]})
      placed += layer->sprites.size();
    if (!c.layer) {
      EXPECT_EQ(placed, 0);
      h.runLua("modifyThemeSprite('puff', 0, 0, 1, 1, 0, " + depth + ") removeThemeSprite('puff', " + depth + ")");
      continue;
    }
    ASSERT_EQ(c.layer->sprites.size(), 3);
    EXPECT_EQ(placed, 3);
    EXPECT_EQ(c.layer->sprites[0].sprite.ptr(), sprites.sprite("CLOUD"));
    EXPECT_EQ(c.layer->sprites[2].sprite.ptr(), nullptr);

    // Only the first of two sprites of one name changes, and goes.
    h.runLua("modifyThemeSprite('puff', 7, 8, 2, 3, 0.5, " + depth + ")");
    EXPECT_EQ(c.layer->sprites[0].x, 7.f);
    EXPECT_EQ(c.layer->sprites[0].scaleY, 3.f);
    EXPECT_EQ(c.layer->sprites[0].angle, 0.5f);
    EXPECT_EQ(c.layer->sprites[1].x, 3.f);
    h.runLua("removeThemeSprite('puff', " + depth + ") removeThemeSprite('nothing', " + depth + ")");
    ASSERT_EQ(c.layer->sprites.size(), 2);
    EXPECT_EQ(c.layer->sprites[0].x, 3.f);
    EXPECT_EQ(c.layer->sprites[1].name, "lost");
  }

  // Setting the theme again drops what was placed.
  h.runLua("createThemeSprite('puff', 'CLOUD', 1, 2, 1, 1, 0, 0) setTheme('plain')");
  EXPECT_EQ(game.bgLayers[0].sprites.size(), 0);
}

TEST_F(Themes, BackgroundTilesFollowTheCameraByTheirParallax) {
  h.runLua("setTheme('single') setBGColor(0, 0, 0)");
  const float limit = 1920.f + 10.f;  // the screen's width plus the pivot, at scale 1

  h.runLua("setTopLeft(0, 0) drawBackgroundNative()");
  EXPECT_EQ(tileXs("SKY"), row(-100, 100, limit));
  EXPECT_EQ(sprites.draws[0].state.translation[0], 0.f);
  EXPECT_EQ(sprites.draws[0].state.scale[0], 1.f);
  // The theme's colour becomes the background colour.
  EXPECT_EQ(game.bgColor, 0x010000);

  // Half the camera's speed: at 300 the layer has moved 150, one and a half tiles.
  game.bgLayers[0].parallax = 0.5f;
  sprites.clear();
  h.runLua("setTopLeft(300, 40) drawBackgroundNative()");
  EXPECT_EQ(tileXs("SKY"), row(-150, 100, limit));
  EXPECT_EQ(sprites.draws[0].state.translation[0], 0.f);
  EXPECT_EQ(sprites.draws[0].state.translation[1], -40.f);

  // Drawn alone the layer moves with the camera and always repeats.
  game.bgLayers[0].tiled = false;
  sprites.clear();
  h.runLua("drawLayer(0)");
  EXPECT_EQ(tileXs("SKY"), row(-100, 100, limit));

  // Not repeated: one tile at its own x, moved by the parallax.
  sprites.clear();
  h.runLua("drawBackgroundNative()");
  EXPECT_EQ(tileXs("SKY"), std::vector<float>({4.f - 150.f}));
}

TEST_F(Themes, ScaledLayersAndTheWorldScaleShareOneRow) {
  h.runLua("setTheme('single') setWorldScale(0.5) setTopLeft(50, 0)");
  game.bgLayers[0].scale = 2.f;
  h.runLua("drawBackgroundNative()");
  // Scale 2 x 0.5: the period is 200 world pixels; d = 50, so the row starts at -(200 + 50) / 2 = -125.
  const std::vector<float> xs = tileXs("SKY");
  ASSERT_FALSE(xs.empty());
  EXPECT_EQ(xs.front(), -125.f);
  EXPECT_EQ(xs[1] - xs[0], 100.f);
  EXPECT_LT(xs.back(), (1920.f / 2.f) / 0.5f + 10.f);
  EXPECT_EQ(sprites.draws[0].state.scale[0], 1.f);
}

TEST_F(Themes, ForegroundLayersDrawAfterTheGroundUnderADefaultState) {
  h.runLua("setTheme('single') setTopLeft(30, 0) setAlpha(0.25) pushRenderState()");
  game.context->getRenderState2D().rotationAngle = 1.f;
  h.runLua("drawForegroundNative()");
  // Period 80: d = 30, s = -110: tiles from -110 with translation 0, under the reset state of the ground.
  EXPECT_EQ(tileXs("GRASS"), row(-110, 80, 1920.f + 5.f));
  EXPECT_EQ(sprites.draws[0].state.alphaFactor, 1.f);
  EXPECT_EQ(sprites.draws[0].state.rotationAngle, 0.f);

  // drawLayer of a foreground depth draws the same row, and the layer's theme sprites.
  sprites.clear();
  h.runLua("createThemeSprite('c', 'CLOUD', 100, 20, 2, 2, 0, 1) drawLayer(1)");
  EXPECT_EQ(tileXs("GRASS"), row(-110, 80, 1920.f + 5.f));
  ASSERT_EQ(sprites.of("CLOUD").size(), 1u);
  const SpriteRecorder::Draw cloud = sprites.of("CLOUD")[0];
  EXPECT_EQ(cloud.x, 50.f);
  EXPECT_EQ(cloud.state.translation[0], -15.f);
  EXPECT_EQ(cloud.state.scale[0], 2.f);
}

TEST_F(Themes, TheScalesOfTheGameDrawEveryTileOfTheRow) {
  // The scales the levels, the title screen and the benchmark scene set: one draw per tile, at the layer's scale.
  for (const char* scale : {"1", "0.9", "0.85", "0.75", "0.5", "0.38"}) {
    SCOPED_TRACE(scale);
    h.runLua(std::string("setTheme('single') setTopLeft(0, 0) setWorldScale(") + scale + ")");
    sprites.clear();
    h.runLua("drawBackgroundNative() drawLayer(0) drawForegroundNative() drawLayer(1)");
    const float q = std::stof(scale);
    const float W = float(game.context->width());
    std::vector<float> sky = row(-100, 100, W / q + 10);
    std::vector<float> grass = row(-80, 80, W / q + 5);
    sky.insert(sky.end(), sky.begin(), sky.end());
    grass.insert(grass.end(), grass.begin(), grass.end());
    EXPECT_EQ(tileXs("SKY"), sky);
    EXPECT_EQ(tileXs("GRASS"), grass);
    for (const SpriteRecorder::Draw& d : sprites.draws) {
      EXPECT_EQ(d.state.scale[0], q) << d.name;
      EXPECT_EQ(d.state.translation[0], 0.f) << d.name;
    }
  }
}

TEST_F(Themes, TilesNarrowerThanAPixelDrawAsWhatTheyCover) {
  // However small the camera's or the layer's scale, a row takes no more draws than the screen is pixels wide
  // (and a few at its edges), and what it draws still covers the screen from edge to edge.
  struct Case {
    const char* what;
    const char* camera;
    float layerScale;
  } const cases[] = {
      {"tiles 0.9 pixels apart", "setWorldScale(0.009)", 1},
      {"a level's scale of 0.001", "setWorldScale(0.001)", 1},
      {"a moved camera", "setWorldScale(1e-6) setTopLeft(12345, -50)", 1},
      {"a vanishing world scale", "setWorldScale(1e-30)", 1},
      {"a vanishing layer scale", "setWorldScale(1)", 1e-20f},
  };
  struct Row {
    const char* call;
    const char* sprite;
    float width;
    float pivot;
  } const rows[] = {
      {"drawBackgroundNative()", "SKY", 100, 10},
      {"drawLayer(0)", "SKY", 100, 10},
      {"drawForegroundNative()", "GRASS", 80, 5},
      {"drawLayer(1)", "GRASS", 80, 5},
  };
  const double W = game.context->width();
  for (const Case& c : cases) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(c.what) + ", " + r.call);
      h.runLua("setTheme('single') setTopLeft(0, 0)");
      game.bgLayers[0].scale = game.fgLayers[0].scale = c.layerScale;
      h.runLua(c.camera);
      sprites.clear();
      h.runLua(r.call);
      const std::vector<SpriteRecorder::Draw> draws = sprites.of(r.sprite);
      ASSERT_FALSE(draws.empty());
      EXPECT_LE(draws.size(), size_t(W) + 3);
      // Each draw's span on the screen: x = (position + translation) * scale, from the tile's left edge.
      std::vector<std::pair<double, double>> spans;
      for (const SpriteRecorder::Draw& d : draws) {
        const double left = (double(d.x) - r.pivot + d.state.translation[0]) * d.state.scale[0];
        spans.emplace_back(left, left + double(r.width) * d.state.scale[0]);
      }
      std::sort(spans.begin(), spans.end());
      EXPECT_LE(spans.front().first, 0.0);
      double reached = spans.front().second;
      for (const auto& span : spans) {
        EXPECT_LE(span.first, reached + 1e-3) << "a gap before " << span.first;
        reached = std::max(reached, span.second);
      }
      EXPECT_GE(reached, W - 1e-3);
    }
  }
}

TEST_F(Themes, DepthsThatSelectNoLayerDrawNothing) {
  h.runLua("setTheme('single') setBGColor(9, 9, 9)");  // one background layer, one foreground layer
  for (const char* depth : {"-1", "-5.5", "2", "2.5", "1e9", "0/0", "1/0", "-1/0"}) {
    SCOPED_TRACE(depth);
    sprites.clear();
    h.runLua(std::string("drawLayer(") + depth + ")");
    EXPECT_TRUE(sprites.draws.empty());
    // Not even the theme's colour is taken.
    EXPECT_EQ(game.bgColor, 0x090909);
  }
  // A foreground depth while the theme has no foreground layer: no ground, no tiles.
  h.runLua("setTheme('gap') setBGColor(9, 9, 9)");
  sprites.clear();
  h.runLua("drawLayer(1) drawLayer(1.5)");
  EXPECT_TRUE(sprites.draws.empty());

  // Theme sprites of scale 0, or whose sprite did not resolve, are passed over.
  h.runLua(R"(
    setTheme('single')
    createThemeSprite('flat', 'CLOUD', 10, 10, 0, 1, 0, 0)
    createThemeSprite('thin', 'CLOUD', 10, 10, 1, 0, 0, 0)
    createThemeSprite('lost', 'NO SUCH SPRITE', 10, 10, 1, 1, 0, 0)
    createThemeSprite('seen', 'CLOUD', 10, 10, 1, 1, 0, 0)
  )");
  sprites.clear();
  h.runLua("drawBackgroundNative() drawLayer(0)");
  ASSERT_EQ(sprites.of("CLOUD").size(), 2u);
  for (const SpriteRecorder::Draw& d : sprites.of("CLOUD")) EXPECT_EQ(d.state.scale[0], 1.f);
}

TEST_F(Themes, DegenerateLayersDrawABoundedRowOrNone) {
  using Layers = std::function<void(GameLua::ThemeLayerData&)>;
  struct Case {
    const char* what;
    Layers layers;
    const char* camera;
    size_t most;
  };
  const Case cases[] = {
      {"a scale of 0", [](GameLua::ThemeLayerData& l) { l.scale = 0; }, "", 0},
      {"a width of 0", [](GameLua::ThemeLayerData& l) { l.width = 0; }, "", 0},
      {"a negative width", [](GameLua::ThemeLayerData& l) { l.width = -80; }, "", 0},
      {"a parallax of 0", [](GameLua::ThemeLayerData& l) { l.parallax = 0; }, "", 64},
      {"a scroll offset with a parallax of 0",
       [](GameLua::ThemeLayerData& l) {
         l.parallax = 0;
         l.scrollOffset = 30;
       },
       "", 64},
      {"a world scale of 0", nullptr, "setWorldScale(0)", 0},
      {"a vanishing world scale", nullptr, "setWorldScale(1e-30)", 1920 + 3},
      {"a camera far away", nullptr, "setTopLeft(1e30, -1e30)", 64},
      {"a camera at no number", nullptr, "setTopLeft(0/0, 0/0)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.runLua("setTheme('single') setWorldScale(1) setTopLeft(0, 0)");
    if (c.layers) {
      c.layers(game.bgLayers[0]);
      c.layers(game.fgLayers[0]);
    }
    h.runLua(c.camera);
    sprites.clear();
    h.runLua("drawBackgroundNative() drawLayer(0) drawLayer(1) drawForegroundNative()");
    EXPECT_LE(sprites.of("SKY").size(), 2 * c.most);
    EXPECT_LE(sprites.of("GRASS").size(), 2 * c.most);
    for (const SpriteRecorder::Draw& d : sprites.draws) EXPECT_TRUE(std::isfinite(d.x)) << d.name;
  }
}

}  // namespace
}  // namespace gametest
