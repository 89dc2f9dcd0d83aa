/*
 * Draws an image's texture as 2D quads: it works out clip-space corners on the CPU and hands them
 * to the context's batcher. Every operation reaches the context through the shared link, so once
 * the context has cleared it, placing, submitting and the destructor's flush all return early.
 * Both draw overloads use placeQuad for the corners and submit for the batch. The first works out
 * texture coordinates from a texel rectangle; the second takes them as given.
 */
#include <gr/gles2/GLES2_Context.h>
#include <gr/gles2/GLES2_Image.h>
#include <gr/gles2/GLES2_RenderBatcher.h>
#include <math/float2.h>
#include <math/float3.h>

namespace gr {

namespace {

// The z written into every corner by placeQuad.
const float DEPTH = 0.001f;

}  // namespace

GLES2_Image::GLES2_Image(GLES2_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
                         Palette* palette)
    : m_link(context->link()), m_width(width), m_height(height) {
  m_texture = context->createTexture(width, height, mipLevels, format, palette, 0);
}

GLES2_Image::~GLES2_Image() {
  GLES2_Context* context = m_link->context();
  if (!context) return;
  GLES2_RenderBatcher* batcher = context->getBatcher();
  // Flushing now draws the pending quads while this image and its texture still exist.
  if (batcher->getImage() == this) batcher->flush();
}

bool GLES2_Image::placeQuad(float x, float y, float width, float height, math::float3* corners) const {
  GLES2_Context* context = m_link->context();
  if (!context) return false;
  const RenderState2D& s = context->getRenderState2D();
  // A pixel maps to clip space as X * kx - 1 and Y * ky + 1. Example: an 800 x 600 screen at scale
  // 1 gives kx 0.0025 and ky -1/300, so x 400 maps to 0 and y 600 maps to -1, the bottom edge.
  const float kx = 2.f * s.scale[0] / float(context->width());
  const float ky = -2.f * s.scale[1] / float(context->height());

  if (s.rotationAngle == 0.f) {
    // Axis-aligned: translation and scale only.
    const float x0 = x + s.translation[0];
    const float y0 = y + s.translation[1];
    const float left = kx * x0 - 1.f;
    const float right = (x0 + width) * kx - 1.f;
    const float top = ky * y0 + 1.f;
    const float bottom = (y0 + height) * ky + 1.f;
    // Off the screen when the quad ends before its left or top edge or starts at or past its right or bottom
    // edge. Taking the smaller and larger side keeps mirrored quads (negative scale, width or height) that
    // reach into the screen.
    const float minX = left < right ? left : right;
    const float maxX = left < right ? right : left;
    const float minY = top < bottom ? top : bottom;
    const float maxY = top < bottom ? bottom : top;
    if (maxX < -1.f || minX >= 1.f || minY > 1.f || maxY <= -1.f) return false;
    corners[0] = math::float3(left, top, DEPTH);
    corners[1] = math::float3(right, top, DEPTH);
    corners[2] = math::float3(left, bottom, DEPTH);
    corners[3] = math::float3(right, bottom, DEPTH);
    return true;
  }

  // Turned about the pivot, measured from the quad's top-left corner.
  const float px = s.pivot[0];
  const float py = s.pivot[1];
  const float x0 = x + px + s.translation[0];
  const float y0 = y + py + s.translation[1];
  // Offsets of the corners within the quad, in the order top left, top right, bottom left, bottom
  // right.
  const float offsets[4][2] = {{0.f, 0.f}, {width, 0.f}, {0.f, height}, {width, height}};
  float minX = 0.f, maxX = 0.f, minY = 0.f, maxY = 0.f;
  for (int i = 0; i < 4; ++i) {
    const float u = offsets[i][0] - px;
    const float v = offsets[i][1] - py;
    // The rotation acts as a 2x2 matrix with columns (rotation[0], rotation[1]) and (rotation[2],
    // rotation[3]) on each corner's offset from the pivot. Since x0 and y0 already include the
    // pivot, the pivot point itself stays in place; with the identity matrix the corners match the
    // axis-aligned case.
    const float X = x0 + s.rotation[0] * u + s.rotation[2] * v;
    const float Y = y0 + s.rotation[1] * u + s.rotation[3] * v;
    corners[i] = math::float3(X * kx - 1.f, Y * ky + 1.f, DEPTH);
    // Setting the bounds at i == 0 starts them at the first corner.
    if (i == 0 || corners[i].x < minX) minX = corners[i].x;
    if (i == 0 || corners[i].x > maxX) maxX = corners[i].x;
    if (i == 0 || corners[i].y < minY) minY = corners[i].y;
    if (i == 0 || corners[i].y > maxY) maxY = corners[i].y;
  }
  return !(maxX < -1.f || maxY < -1.f || minX >= 1.f || minY >= 1.f);
}

void GLES2_Image::draw(Context*, float x, float y, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                       float width, float height) {
  math::float3 corners[4];
  if (!placeQuad(x, y, width, height, corners)) return;
  // Texel sizes come from the texture, not from the image. Example: a 256-texel-wide texture with
  // sourceX 64 and sourceWidth 32 gives u from 0.25 to 0.375.
  const float tu = 1.f / float(m_texture->width());
  const float tv = 1.f / float(m_texture->height());
  const float uL = float(sourceX) * tu;
  const float uR = float(sourceX + sourceWidth) * tu;
  const float vT = float(sourceY) * tv;
  const float vB = float(sourceY + sourceHeight) * tv;
  const math::float2 uv[4] = {math::float2(uL, vT), math::float2(uR, vT), math::float2(uL, vB), math::float2(uR, vB)};
  submit(corners, uv);
}

void GLES2_Image::draw(Context*, float x, float y, float width, float height, const math::float2* textureCoordinates) {
  math::float3 corners[4];
  if (!placeQuad(x, y, width, height, corners)) return;
  submit(corners, textureCoordinates);
}

void GLES2_Image::submit(const math::float3* corners, const math::float2* textureCoordinates) {
  GLES2_Context* context = m_link->context();
  if (!context) return;
  // The alpha material is chosen when the texture has alpha or the 2D state fades the image below
  // full opacity.
  const bool alpha = m_texture->format().hasAlpha() || context->getRenderState2D().alphaFactor < 1.f;
  Shader* shader = alpha ? context->getSpriteAlphaShader() : context->getSpriteShader();
  // Submits one quad, tagged with this image; the destructor compares the batcher's image with it
  // to decide whether to flush.
  context->getBatcher()->render(GLES2_RenderBatcher::TEXTURED_QUADS, shader, corners, textureCoordinates, nullptr,
                                  this, 1);
}

void GLES2_Image::blt(int x, int y, const void* data, int pitch, int mipLevel, int width, int height,
                      const SurfaceFormat& dataFormat, const void* palette, const SurfaceFormat& paletteFormat) {
  m_texture->blt(x, y, data, pitch, mipLevel, width, height, dataFormat, palette, paletteFormat);
}

SurfaceFormat GLES2_Image::format() const { return m_texture->format(); }

void GLES2_Image::getData(void**, int*) const {}

}  // namespace gr
