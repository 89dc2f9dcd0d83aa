#include <MaskedImage.h>
#include <game/Sprite.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/Primitive.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>
#include <io/PathName.h>
#include <math/float4x4.h>

#include <cfloat>

namespace {

/// Depth of every masked vertex, as the 2D batcher places its quads.
constexpr float DEPTH = 0.001f;

/// The effect of the platform's masked sprites; null for a platform without one.
const char* effectName(gr::Context::PlatformType platform) {
  switch (platform) {
    case gr::Context::PLATFORM_EGL:
    case gr::Context::PLATFORM_GL1:
      return "sprite-straightalpha";
    case gr::Context::PLATFORM_GLES2:
    case gr::Context::PLATFORM_GL2:
      return "2d-sprite-alpha-masked";
    default:
      return nullptr;
  }
}

}  // namespace

MaskedImage::MaskedImage(gr::Context* context_) : context(context_), draws(0) {
  if (const char* name = effectName(context->platform()))
    shader = context->createShader(io::PathName(context->shaderPath(), lang::String(name)).fullPath(), 0);
}

MaskedImage::~MaskedImage() {}

void MaskedImage::add(float x, float y, gr::Image* mask, game::Sprite* sprite) {
  if (!mask || !sprite) return;
  gr::Image* sheet = sprite->getImage();
  gr::Texture* sheetTexture = sheet ? sheet->getTexture() : nullptr;
  gr::Texture* maskTexture = mask->getTexture();
  if (!sheetTexture || !maskTexture) return;
  const float TW = float(sheetTexture->width()), TH = float(sheetTexture->height());
  const float MW = float(mask->width()), MH = float(mask->height());
  const float MTW = float(maskTexture->width()), MTH = float(maskTexture->height());
  if (!(TW > 0 && TH > 0 && MW > 0 && MH > 0 && MTW > 0 && MTH > 0)) return;

  const gr::RenderState2D& s = context->getRenderState2D();
  // Row by row the render state holds cos, sin, -sin, cos: an offset (dx, dy) turns into
  // (m00 dx + m01 dy, m10 dx + m11 dy) with m00 = [0], m01 = [2], m10 = [1], m11 = [3], as the sprites turn.
  const float m00 = s.rotation[0], m01 = s.rotation[2], m10 = s.rotation[1], m11 = s.rotation[3];
  const float px = s.pivot[0], py = s.pivot[1];
  const float w = float(sprite->getWidth()), h = float(sprite->getHeight());
  const float spx = float(sprite->getPivotX()), spy = float(sprite->getPivotY());
  const float W = float(context->width()), H = float(context->height());

  const float corners[4][2] = {{0.f, 0.f}, {w, 0.f}, {0.f, h}, {w, h}};
  math::float4 position[4];
  float turnedX[4], turnedY[4];
  float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
  for (int i = 0; i < 4; ++i) {
    const float dx = corners[i][0] - px, dy = corners[i][1] - py;
    turnedX[i] = m00 * dx + m01 * dy;
    turnedY[i] = m10 * dx + m11 * dy;
    // Scaled, doubled and divided in this order, so that the screen's edges come out as exactly -1 and 1.
    const float X = (x - spx + px + s.translation[0] + turnedX[i]) * s.scale[0] * 2.f / W - 1.f;
    const float Y = 1.f - (y - spy + py + s.translation[1] + turnedY[i]) * s.scale[1] * 2.f / H;
    position[i] = math::float4(X, Y, DEPTH, 1.f);
    if (X < minX) minX = X;
    if (X > maxX) maxX = X;
    if (Y < minY) minY = Y;
    if (Y > maxY) maxY = Y;
  }
  if (maxX < -1.f || maxY < -1.f || minX >= 1.f || minY >= 1.f) return;

  // One draw serves one mask and one sheet: quads of other images first draw what is queued.
  if (positions.size() > 0 && (mask != maskImage.ptr() || sheet != sheetImage.ptr())) render();
  maskImage = mask;
  sheetImage = sheet;

  const float sx0 = float(sprite->getPositionInSheetX()), sy0 = float(sprite->getPositionInSheetY());
  const float uLeft = sx0 / TW, uRight = (sx0 + w) / TW, vTop = sy0 / TH, vBottom = (sy0 + h) / TH;
  const math::float4 sheetUV[4] = {math::float4(uLeft, vTop, 0.f, 0.f), math::float4(uRight, vTop, 0.f, 0.f),
                                   math::float4(uLeft, vBottom, 0.f, 0.f), math::float4(uRight, vBottom, 0.f, 0.f)};
  // The mask lies over the world from world pixel (0, 0), one texel per world pixel when the texture has the
  // image's size.
  const float maskScaleX = MW * (MW / MTW), maskScaleY = MH * (MH / MTH);
  math::float4 maskUV[4];
  for (int i = 0; i < 4; ++i)
    maskUV[i] = math::float4((x + turnedX[i]) / maskScaleX, (y + turnedY[i]) / maskScaleY, 0.f, 0.f);

  static const int ORDER[VERTICES_PER_QUAD] = {0, 1, 2, 2, 1, 3};
  for (int corner : ORDER) {
    positions.add(position[corner]);
    maskCoords.add(maskUV[corner]);
    sheetCoords.add(sheetUV[corner]);
  }
}

void MaskedImage::render() {
  const int count = positions.size();
  if (count == 0) return;
  // Whatever happens below, the batch is empty afterwards: a failed draw must not be drawn again next frame.
  struct Empty {
    MaskedImage& batch;
    ~Empty() {
      batch.positions.resize(0);
      batch.maskCoords.resize(0);
      batch.sheetCoords.resize(0);
      batch.maskImage = nullptr;
      batch.sheetImage = nullptr;
    }
  } empty{*this};
  ++draws;
  if (!shader) return;

  const int passes = shader->begin();
  gr::VertexFormat format;
  format.addPosition(gr::VertexFormat::V3_32);
  format.addTextureCoordinate(gr::VertexFormat::V2_32);
  format.addTextureCoordinate(gr::VertexFormat::V2_32);
  gr::Primitive* primitive = context->getDynamicPrimitive(gr::Primitive::PRIM_TRI, format, count, 0);
  if (primitive) {
    {
      gr::ContextObject::Lock lock(primitive, gr::ContextObject::LOCK_WRITE);
      primitive->setVertexPositions(0, positions.data(), count);
      primitive->setVertexTextureCoordinates(0, 0, maskCoords.data(), count);
      primitive->setVertexTextureCoordinates(1, 0, sheetCoords.data(), count);
      primitive->setVertexRangeBegin(0);
      primitive->setVertexRangeEnd(count);
    }
    context->setOrthographicProjection();
    const gr::RenderState2D& s = context->getRenderState2D();
    shader->setTexture("BASEMAP", maskImage->getTexture());
    shader->setTexture("BASEMAP1", sheetImage->getTexture());
    shader->setFloat("COLOR_SATURATION", s.saturation);
    shader->setFloat("ALPHA_FACTOR", s.alphaFactor);
    shader->setMatrix("PROJTM", context->projectionTransform());
    primitive->setShader(shader);
    const math::float4x4 identity(1.f);
    shader->setMatrix(gr::Shader::WORLDTM, identity);
    shader->setMatrix(gr::Shader::VIEWTM, identity);
    for (int i = 0; i < passes; ++i) {
      shader->beginPass(i);
      primitive->render();
      shader->endPass();
    }
  }
  shader->end();
  // The effect keeps plain texture pointers: it must not keep ones whose images may go before its next draw.
  shader->setTexture("BASEMAP", nullptr);
  shader->setTexture("BASEMAP1", nullptr);
}
