// The render-state stack, the camera, the background colour, the 2D primitives, the zoom functions and the
// screen-capture request.
//
// The scripts draw through the context's one shared 2D render state: each drawing function sets only what
// it needs and leaves the rest as the drawing before it left it; the scripts bracket their own changes with
// pushRenderState and popRenderState, and the stack is emptied at the end of every frame.

#include <GameApp.h>
#include <GameLua.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <gr/Texture.h>
#include <lang/Exception.h>
#include <lang/throwError.h>
#include <lua/LuaState.h>
#include <math/float4.h>

#include <cmath>

namespace {

/// A colour channel as a byte: below 0 (or not a number) gives 0, above 255 gives 255, the rest is truncated
/// toward zero.
unsigned channel(float value) {
  if (!(value > 0.f)) return 0;
  if (value > 255.f) return 255;
  return unsigned(value);
}

/// 0xAARRGGBB from channels 0 to 255, each clamped, so that no channel spills into its neighbour.
unsigned argb(float r, float g, float b, float a) {
  return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

/// A script's coordinate or length in whole screen pixels, truncated toward zero: not a number gives 0 and
/// values beyond a million pixels either way stop there, so that no conversion, sum or difference of two
/// leaves an int.
int pixels(float value) {
  constexpr float LIMIT = 1048576.f;
  if (!(value > -LIMIT)) return value < 0.f ? -int(LIMIT) : 0;
  if (value > LIMIT) return int(LIMIT);
  return int(value);
}

/// The application's zoom operations; null when the game object runs under another App (tests).
GameApp* gameApp(framework::App* app) { return dynamic_cast<GameApp*>(app); }

}  // namespace

// --- Render-state stack ---

void GameLua::pushRenderState() { renderStateStack.add(context->getRenderState2D()); }

void GameLua::popRenderState() {
  const int n = renderStateStack.size();
  if (n == 0)
    lang::throwError(lang::Exception(lang::Format("popRenderState: no render state was pushed in this frame")));
  context->getRenderState2D() = renderStateStack[n - 1];
  renderStateStack.remove(n - 1);
}

int GameLua::setRenderState(lua::LuaState* state) {
  const int n = state->top();
  if (n <= 1) return 0;
  gr::RenderState2D& rs = context->getRenderState2D();
  rs.translation[0] = state->toNumber(1);
  rs.translation[1] = state->toNumber(2);
  if (n <= 3) return 0;
  rs.scale[0] = state->toNumber(3);
  rs.scale[1] = state->toNumber(4);
  if (n == 4) return 0;
  const float angle = state->toNumber(5);
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  rs.rotationAngle = angle;
  rs.rotation[0] = c;
  rs.rotation[1] = s;
  rs.rotation[2] = -s;
  rs.rotation[3] = c;
  // A pivot needs both coordinates: a sixth argument alone is ignored.
  if (n <= 6) return 0;
  rs.pivot[0] = state->toNumber(6);
  rs.pivot[1] = state->toNumber(7);
  if (n == 7) return 0;
  rs.alphaFactor = state->toNumber(8);
  if (n == 8) return 0;
  rs.saturation = state->toNumber(9);
  return 0;
}

void GameLua::setAlpha(float alpha) { context->getRenderState2D().alphaFactor = alpha; }

void GameLua::setSaturation(float saturation) { context->getRenderState2D().saturation = saturation; }

namespace {

/// The default render state with the current saturation kept: what drawing in screen pixels starts from.
void resetRenderState(gr::Context* context) {
  gr::RenderState2D& rs = context->getRenderState2D();
  const float saturation = rs.saturation;
  rs = gr::RenderState2D();
  rs.saturation = saturation;
}

}  // namespace

// --- Background colour and camera ---

void GameLua::setBGColor(float r, float g, float b) { bgColor = int(channel(r) << 16 | channel(g) << 8 | channel(b)); }

int GameLua::getBGColor() const {
  const float r = float((unsigned(bgColor) >> 16) & 255);
  const float g = float((unsigned(bgColor) >> 8) & 255);
  const float b = float(unsigned(bgColor) & 255);
  const float s = context->getRenderState2D().saturation;
  const float grey = 0.3f * r + 0.59f * g + 0.11f * b;
  auto saturate = [grey, s](float c) { return channel((1.f - s) * grey + s * c); };
  return int(saturate(r) << 16 | saturate(g) << 8 | saturate(b));
}

void GameLua::setTopLeft(float x, float y) {
  topLeft.x = x;
  topLeft.y = y;
}

void GameLua::setWorldScale(float scale) {
  worldScale = scale;
  // Both zoom values follow, so the frame adds no zoom change of its own to `zoomLevel`.
  if (GameApp* application = gameApp(app)) application->setZoomLevels(scale);
}

// --- 2D primitives ---

void GameLua::drawRect(float r, float g, float b, float a, float x0, float y0, float x1, float y1,
                       bool keepRenderState) {
  if (!keepRenderState) resetRenderState(context);
  const unsigned colour = argb(r * 255.f, g * 255.f, b * 255.f, a * 255.f);
  // The corners are truncated to whole pixels, as the context's integer rectangle takes them.
  const int left = pixels(x0), top = pixels(y0);
  context->fillRect2D(colour, left, top, pixels(x1) - left, pixels(y1) - top);
}

void GameLua::drawLine2D(float x0, float y0, float x1, float y1, float width, float r, float g, float b, float a) {
  context->drawLine2D(argb(r, g, b, a), pixels(x0), pixels(y0), pixels(x1), pixels(y1), pixels(width));
}

void GameLua::drawRectLines(float x0, float y0, float x1, float y1, float width, float r, float g, float b, float a) {
  const unsigned colour = argb(r, g, b, a);
  const int left = pixels(x0), top = pixels(y0), right = pixels(x1), bottom = pixels(y1), w = pixels(width);
  context->drawLine2D(colour, left, top, right, top, w);
  context->drawLine2D(colour, left, top, left, bottom, w);
  context->drawLine2D(colour, left, bottom, right, bottom, w);
  context->drawLine2D(colour, right, top, right, bottom, w);
}

void GameLua::drawTexturedRect(const lang::String& spriteName, float x0, float y0, float x1, float y1,
                               bool keepRenderState) {
  if (!keepRenderState) resetRenderState(context);
  game::Sprite* sprite = resources->getSprite(spriteName);
  if (!sprite) return;
  gr::Image* image = sprite->getImage();
  gr::Texture* texture = image ? image->getTexture() : nullptr;
  if (!texture) return;
  const math::float4 textureRect(float(texture->width()), float(texture->height()),
                                 topLeft.x - float(sprite->getPositionInSheetX()),
                                 topLeft.y - float(sprite->getPositionInSheetY()));
  const int left = pixels(x0), top = pixels(y0);
  context->texturizeRect2D(image, textureRect, left, top, pixels(x1) - left, pixels(y1) - top);
}

// --- Zoom ---

void GameLua::toggleZoom(float min, float max) {
  if (GameApp* application = gameApp(app)) application->toggleZoom(min, max);
}

bool GameLua::isZoomedIn(float min, float max) {
  GameApp* application = gameApp(app);
  return application && application->isZoomedIn(min, max);
}

void GameLua::setZoom(float min, float max, float fraction) {
  if (GameApp* application = gameApp(app)) application->setZoom(min, max, fraction);
}

// --- Screen capture ---

void GameLua::captureScreen(const lang::String& fileName) {
  captureRequested = true;
  captureFileName = fileName;
}
