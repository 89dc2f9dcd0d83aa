/*
 * Computes, for a sprite drawn at (x, y), its four corners in pixels, their clip-space positions
 * and their sheet texture coordinates. The context's 2D render state (pivot, rotation,
 * translation, scale) is applied as the batcher applies it. The corners run top-left, top-right,
 * bottom-left, bottom-right. build answers false when the quad lies wholly outside the screen.
 */
#include <SpriteQuad.h>
#include <game/Sprite.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <gr/Texture.h>

// Corners 0, 1, 2 and 2, 1, 3 form two triangles that share the edge from corner 1 to corner 2.
const int SpriteQuad::ORDER[6] = {0, 1, 2, 2, 1, 3};

bool SpriteQuad::build(gr::Context* context, float x, float y, const game::Sprite* sprite) {
  const gr::RenderState2D& s = context->getRenderState2D();
  const float w = float(sprite->getWidth());
  const float h = float(sprite->getHeight());
  const float W = float(context->width());
  const float H = float(context->height());
  // The turn is the batcher's: (cos, sin, -sin, cos) applied as x' = r0 u + r2 v, y' = r1 u + r3 v.
  const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
  // The bounds start at the float extremes, so the first corner sets all four.
  float minX = 3.4028235e38f, minY = 3.4028235e38f, maxX = -3.4028235e38f, maxY = -3.4028235e38f;
  for (int i = 0; i < 4; ++i) {
    const float u = corners[i][0] - s.pivot[0];
    const float v = corners[i][1] - s.pivot[1];
    const float rx = s.rotation[0] * u + s.rotation[2] * v;
    const float ry = s.rotation[1] * u + s.rotation[3] * v;
    // Each corner turns about the render state's pivot, then is placed at x less the sprite's own
    // pivot.
    const float px = x - float(sprite->getPivotX()) + s.pivot[0] + rx;
    const float py = y - float(sprite->getPivotY()) + s.pivot[1] + ry;
    points[i] = math::float2(px, py);
    // For example, with W = 1280, scale 1 and a pixel x plus translation of 640, X = 0. Y is
    // flipped because pixel y grows downward.
    const float X = (px + s.translation[0]) * s.scale[0] * 2.f / W - 1.f;
    const float Y = 1.f - (py + s.translation[1]) * s.scale[1] * 2.f / H;
    positions[i] = math::float4(X, Y, 0.001f, 1.f);
    if (X < minX) minX = X;
    if (X > maxX) maxX = X;
    if (Y < minY) minY = Y;
    if (Y > maxY) maxY = Y;
  }
  // The quad is culled only when it lies entirely past one edge of the screen.
  if (maxX < -1.f || maxY < -1.f || minX >= 1.f || minY >= 1.f) return false;

  const gr::Image* image = sprite->getImage();
  const gr::Texture* texture = image ? image->getTexture() : nullptr;
  // Without a texture the divisor is 1, which leaves the sheet coordinates in pixels.
  const float tw = texture ? float(texture->width()) : 1.f;
  const float th = texture ? float(texture->height()) : 1.f;
  const float uLeft = float(sprite->getPositionInSheetX()) / tw;
  const float uRight = float(sprite->getPositionInSheetX() + sprite->getWidth()) / tw;
  const float vTop = float(sprite->getPositionInSheetY()) / th;
  const float vBottom = float(sprite->getPositionInSheetY() + sprite->getHeight()) / th;
  sheetCoords[0] = math::float2(uLeft, vTop);
  sheetCoords[1] = math::float2(uRight, vTop);
  sheetCoords[2] = math::float2(uLeft, vBottom);
  sheetCoords[3] = math::float2(uRight, vBottom);
  return true;
}
