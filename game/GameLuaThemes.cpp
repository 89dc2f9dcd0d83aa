// Themes: the scenery of a level from the "themes" of `blockTable` (a background colour, a ground colour and
// layers of one repeated sprite each, behind and in front of the world), the drawing of the layers under the
// camera with their parallax, and the single sprites the scripts place on a layer.
//
// Layers are addressed by one depth across both lists: background layers first, then foreground layers.
// A depth that selects no layer is ignored. A layer whose tiling period is 0 or not a number (a sprite the
// registry does not know, a scale of 0) draws no tiles; a theme sprite of scale 0 or without a sprite is not
// drawn.

#include <GameLua.h>
#include <game/Anchor.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>

#include <cmath>

namespace {

using Layer = GameLua::ThemeLayerData;

const game::Anchor PIVOT(game::Anchor::VPIVOT, game::Anchor::HPIVOT);

/// Most tiles one layer draws in one call. A screen takes far fewer; the bound only keeps a layer of
/// degenerate numbers (a period lost in the float precision of its position) from looping.
constexpr int MAX_TILES = 65536;

/// The layer a depth selects: background layer trunc(depth) while depth is below the number of background
/// layers, else foreground layer trunc(depth - that number); null when there is no such layer.
Layer* layerAt(GameLua& game, float depth) {
  const int backgrounds = game.bgLayers.size();
  if (float(backgrounds) > depth) {
    const float index = std::trunc(depth);
    return index >= 0.f ? &game.bgLayers[int(index)] : nullptr;
  }
  const float index = std::trunc(depth - float(backgrounds));
  return index >= 0.f && index < float(game.fgLayers.size()) ? &game.fgLayers[int(index)] : nullptr;
}

/// Whether a value is a number other than 0 and the infinities.
bool usable(double value) { return std::isfinite(value) && value != 0.0; }

/// The camera and the layer numbers every tile row needs: k the layer's scale, q the drawing scale, P the
/// tiling period in world pixels.
struct Row {
  float k;
  float q;
  float P;
  /// Whether the numbers give a row of tiles at all.
  bool drawable;

  Row(const GameLua& game, const Layer& layer)
      : k(layer.scale),
        q(layer.scale * game.worldScale),
        P(layer.width * layer.scale),
        drawable(usable(k) && usable(game.worldScale) && usable(P) && layer.width > 0.f) {}
};

/// Sets the render state's rotation to none.
void unturned(gr::RenderState2D& s) {
  s.rotation[0] = 1.f;
  s.rotation[1] = 0.f;
  s.rotation[2] = -0.0f;
  s.rotation[3] = 1.f;
  s.rotationAngle = 0.f;
}

/// Draws the layer's tile at x, x + step, ... while x is below limit, under the render state's scale.
/// Tiles that repeat less than a pixel apart on the screen are drawn m at a time, m the fewest that span a
/// pixel: one tile stretched m times as wide stands where the first of them starts and covers what they cover,
/// so a row never takes more draws than the screen is pixels wide, however small the camera's scale.
void drawTiles(GameLua& game, const Layer& layer, double x, double step, double limit) {
  if (!(step > 0.0) || !std::isfinite(x) || !std::isfinite(limit)) return;
  gr::RenderState2D& s = game.context->getRenderState2D();
  const double period = step * std::fabs(double(s.scale[0]));  // on the screen, in pixels
  if (!(period < 1.0)) {
    for (int n = 0; n < MAX_TILES && limit > x; ++n, x += step)
      game.resources->drawSprite(layer.spriteName, float(x), 0.f, PIVOT);
    return;
  }
  const double m = std::ceil(1.0 / period);
  if (!std::isfinite(m)) return;
  // Screen x = (x + translation) * scale: dividing the translation by m and multiplying the scale by m keeps
  // each tile's left edge, x - pivot, in place once it is divided by m too.
  s.scale[0] = float(double(s.scale[0]) * m);
  s.translation[0] = float(double(s.translation[0]) / m);
  const double pivot = layer.pivotX;
  for (int n = 0; n < MAX_TILES && limit > x; ++n, x += step * m)
    game.resources->drawSprite(layer.spriteName, float((x - pivot) / m + pivot), 0.f, PIVOT);
}

/// The scroll offset reduced modulo the period, stored back; an unusable period leaves it.
void reduceScrollOffset(Layer& layer, double period) {
  if (layer.scrollOffset != 0.f && usable(period))
    layer.scrollOffset = float(std::fmod(double(layer.scrollOffset), period));
}

/// The layer's theme sprites, moving horizontally by f times the camera.
void drawThemeSprites(GameLua& game, const Layer& layer, float f) {
  gr::RenderState2D& s = game.context->getRenderState2D();
  for (const GameLua::ThemeSpriteData& t : layer.sprites) {
    if (!t.sprite || t.scaleX == 0.f || t.scaleY == 0.f) continue;
    s.scale[0] = game.worldScale * t.scaleX;
    s.scale[1] = game.worldScale * t.scaleY;
    s.translation[0] = -(game.topLeft.x * f) / t.scaleX;
    s.translation[1] = -game.topLeft.y / t.scaleY;
    s.pivot[0] = float(t.sprite->getPivotX());
    s.pivot[1] = float(t.sprite->getPivotY());
    const float c = std::cos(t.angle), sn = std::sin(t.angle);
    s.rotation[0] = c;
    s.rotation[1] = sn;
    s.rotation[2] = -sn;
    s.rotation[3] = c;
    s.rotationAngle = t.angle;
    t.sprite->draw(game.context, t.x * game.physicsSimulationScale / t.scaleX,
                   game.physicsSimulationScale * t.y / t.scaleY, PIVOT);
  }
}

/// The ground: the theme's ground colour from the bottom edge of foreground layer 0 down to the screen's
/// bottom, after the render state is reset (keeping the saturation).
void drawGround(GameLua& game) {
  float edge = 0.f;
  if (game.fgLayers.size() > 0) {
    const Layer& first = game.fgLayers[0];
    edge = std::trunc(first.height - first.pivotY) * first.scale;
  }
  const float H = float(game.context->height());
  float top = std::floor(-((game.topLeft.y - edge) * game.worldScale));
  // Rows above the screen or below it show the same; the bounds keep the rectangle's integers in range.
  if (!(top >= -1.f)) top = -1.f;
  if (top > H + 1.f) top = H + 1.f;
  game.drawRect(game.groundColor[0] / 255.f, game.groundColor[1] / 255.f, game.groundColor[2] / 255.f, 1.f, 0.f, top,
                float(game.context->width()), H + 1.f, false);
}

/// One foreground layer's tiles, under the rotation, pivot and alpha that the ground's reset left.
void drawForegroundTiles(GameLua& game, Layer& layer) {
  gr::RenderState2D& s = game.context->getRenderState2D();
  const Row row(game, layer);
  s.scale[0] = s.scale[1] = row.q;
  if (!row.drawable) return;
  reduceScrollOffset(layer, double(row.P) / double(layer.parallax));
  const double d = std::fmod((double(layer.scrollOffset) + double(game.topLeft.x)) * double(layer.parallax), row.P);
  const float start = float(-((double(row.P) + d) * (1.0 / row.k)));
  if (!(std::fabs(start) < 2147483520.f)) return;
  const int i = int(std::trunc(start));
  s.translation[0] = start - float(i);
  s.translation[1] = -(game.topLeft.y * (1.f / row.k));
  const float limit = (float(game.context->width()) * (1.f / row.k)) / game.worldScale + layer.pivotX;
  drawTiles(game, layer, double(i), std::trunc(double(layer.width)), double(limit));
}

}  // namespace

// --- Themes ---

void GameLua::setTheme(const lang::String& name) {
  if (!isTable("blockTable")) {
    lang::String path = getString("scriptPath");
    path += "/blocks.lua";
    loadLuaFile(path, "blockTable");
  }
  lua::LuaTable theme = getTable("blockTable").getTable("themes").getTable(name);
  lua::LuaTable color = theme.getTable("color");
  lua::LuaTable ground = theme.getTable("groundColor");
  static const char* const CHANNELS[3] = {"r", "g", "b"};
  for (int i = 0; i < 3; ++i) {
    themeColor[i] = color.getNumber(CHANNELS[i]);
    groundColor[i] = ground.getNumber(CHANNELS[i]);
  }
  fgLayers.clear();
  bgLayers.clear();

  lua::LuaTable backgrounds = theme.getTable("bgLayers");
  for (int i = 1; backgrounds.isTable(i); ++i) {
    lua::LuaTable entry = backgrounds.getTable(i);
    Layer layer;
    layer.name = entry.getString(1);
    layer.spriteName = entry.getString(2);
    layer.parallax = entry.isNumber(3) ? entry.getNumber(3) : 1.f;
    layer.scale = entry.isNumber(4) ? entry.getNumber(4) : 1.f;
    layer.tiled = entry.isBoolean(5) ? entry.getBoolean(5) : true;
    layer.x = entry.isNumber(6) ? entry.getNumber(6) : 4.f;
    layer.width = float(resources->getSpriteWidth(layer.spriteName));
    layer.pivotX = float(resources->getSpritePivotX(layer.spriteName));
    layer.scrollOffset = 0.f;
    bgLayers.add(layer);
  }
  lua::LuaTable foregrounds = theme.getTable("fgLayers");
  for (int i = 1; foregrounds.isTable(i); ++i) {
    lua::LuaTable entry = foregrounds.getTable(i);
    Layer layer;
    layer.name = entry.getString(1);
    layer.spriteName = entry.getString(2);
    layer.parallax = entry.isNumber(3) ? entry.getNumber(3) : 1.f;
    layer.scale = entry.isNumber(4) ? entry.getNumber(4) : 1.f;
    layer.width = float(resources->getSpriteWidth(layer.spriteName));
    layer.height = float(resources->getSpriteHeight(layer.spriteName));
    layer.pivotX = float(resources->getSpritePivotX(layer.spriteName));
    layer.pivotY = float(resources->getSpritePivotY(layer.spriteName));
    layer.scrollOffset = 0.f;
    fgLayers.add(layer);
  }
}

// --- Layer drawing ---

void GameLua::drawBackground() {
  setBGColor(themeColor[0], themeColor[1], themeColor[2]);
  gr::RenderState2D& s = context->getRenderState2D();
  s.translation[0] = -topLeft.x;
  s.translation[1] = -topLeft.y;
  const float W = float(context->width());
  for (Layer& layer : bgLayers) {
    const Row row(*this, layer);
    unturned(s);
    s.scale[0] = s.scale[1] = row.q;
    if (row.drawable) {
      if (layer.scrollOffset != 0.f && usable(row.P / layer.parallax))
        layer.scrollOffset = std::fmod(layer.scrollOffset, row.P / layer.parallax);
      const double d = std::fmod((double(layer.scrollOffset) + double(topLeft.x)) * double(layer.parallax), row.P);
      s.translation[1] = -(topLeft.y / row.k);
      if (!layer.tiled) {
        s.translation[0] = layer.x - std::trunc(layer.x);
        resources->drawSprite(layer.spriteName, layer.x + (-(topLeft.x * layer.parallax)) * (1.f / row.k), 0.f,
                              PIVOT);
      } else {
        const float start = -((row.P + float(d)) * (1.f / row.k));
        const float x0 = std::trunc(start);
        s.translation[0] = start - x0;
        const float limit = (W * (1.f / row.k)) / worldScale + layer.pivotX;
        drawTiles(*this, layer, double(x0), double(layer.width), double(limit));
      }
    }
    if (layer.sprites.size() > 0) drawThemeSprites(*this, layer, layer.parallax);
  }
}

void GameLua::drawLayer(float depth) {
  Layer* layer = layerAt(*this, depth);
  if (!layer) return;
  gr::RenderState2D& s = context->getRenderState2D();
  if (float(bgLayers.size()) > depth) {
    // A background layer drawn on its own scrolls at camera speed and always repeats.
    setBGColor(themeColor[0], themeColor[1], themeColor[2]);
    const Row row(*this, *layer);
    unturned(s);
    s.scale[0] = s.scale[1] = row.q;
    if (row.drawable) {
      reduceScrollOffset(*layer, row.P);
      const double d = std::fmod(double(layer->scrollOffset) + double(topLeft.x), row.P);
      s.translation[0] = 0.f;
      s.translation[1] = -(topLeft.y * (1.f / row.k));
      const float limit = (float(context->width()) * (1.f / row.k)) / worldScale + layer->pivotX;
      const float x0 = std::floor(-((row.P + float(d)) * (1.f / row.k)));
      drawTiles(*this, *layer, double(x0), double(layer->width), double(limit));
    }
    if (layer->sprites.size() > 0) drawThemeSprites(*this, *layer, 1.f);
    return;
  }
  drawGround(*this);
  drawForegroundTiles(*this, *layer);
  if (layer->sprites.size() > 0) drawThemeSprites(*this, *layer, 1.f);
}

void GameLua::drawForegroundNative() {
  drawGround(*this);
  for (Layer& layer : fgLayers) drawForegroundTiles(*this, layer);
}

// --- Theme sprites ---

void GameLua::createThemeSprite(const lang::String& name, const lang::String& sprite, float x, float y, float scaleX,
                                float scaleY, float angle, float depth) {
  Layer* layer = layerAt(*this, depth);
  if (!layer) return;
  ThemeSpriteData placed;
  placed.sprite = resources->getSprite(sprite);
  placed.x = x;
  placed.y = y;
  placed.scaleX = scaleX;
  placed.scaleY = scaleY;
  placed.angle = angle;
  placed.name = name;
  layer->sprites.add(placed);
}

void GameLua::modifyThemeSprite(const lang::String& name, float x, float y, float scaleX, float scaleY, float angle,
                                float depth) {
  Layer* layer = layerAt(*this, depth);
  if (!layer) return;
  for (ThemeSpriteData& placed : layer->sprites) {
    if (placed.name != name) continue;
    placed.x = x;
    placed.y = y;
    placed.scaleX = scaleX;
    placed.scaleY = scaleY;
    placed.angle = angle;
    return;
  }
}

void GameLua::removeThemeSprite(const lang::String& name, float depth) {
  Layer* layer = layerAt(*this, depth);
  if (!layer) return;
  for (int i = 0; i < layer->sprites.size(); ++i) {
    if (layer->sprites[i].name != name) continue;
    layer->sprites.remove(i);
    return;
  }
}
