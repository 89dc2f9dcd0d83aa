/*
 * Implements both canvas modes: each public call branches on the hardware flag fixed at
 * construction. The hardware path draws with the context into a render-target texture; the
 * software path edits pixels and then re-uploads all of it. initialize must come first: it creates
 * the texture that the other paths check before doing anything, and picks the effect that
 * drawCanvas needs. Software strokes blend through bitBltA8R8G8B8toA8B8G8R8 with straight-alpha
 * factors set on the context's 2D render state.
 */
#include <CanvasPainter.h>
#include <SpriteQuad.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <gr/Context.h>
#include <gr/ContextObject.h>
#include <gr/Image.h>
#include <gr/Primitive.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>
#include <img/Image.h>
#include <io/PathName.h>
#include <math/float4x4.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

const char* const BRUSH_FILE = "brush_red.pvr";
const char* const BRUSH_NAME = "H_PAINT_BRUSH_RED";

// A colour component 0..1 as a byte, truncated; outside 0..1 clamped (also a component that is not a number).
unsigned toByte(float c) {
  if (!(c > 0.f)) return 0;
  if (c >= 1.f) return 255;
  // Truncation maps 0.5 to 127 (127.5 cut down) and 0.999 to 254, so only 1 or more reaches 255.
  return unsigned(c * 255.f);
}

}  // namespace

CanvasPainter::CanvasPainter(gr::Context* context_, game::Resources* resources_, const lang::String& path,
                             bool hardware_)
    : context(context_), resources(resources_), basePath(path), pitch(0), hardware(hardware_) {}

CanvasPainter::~CanvasPainter() {}

void CanvasPainter::chooseEffect() {
  const char* effect = nullptr;
  switch (context->platform()) {
    case gr::Context::PLATFORM_EGL:
    case gr::Context::PLATFORM_GL1:
      effect = "sprite-straightalpha";
      break;
    case gr::Context::PLATFORM_GLES2:
    case gr::Context::PLATFORM_GL2:
      effect = "2d-sprite-alpha-masked";
      break;
    default:
      break;
  }
  // Any other platform leaves shader null, and drawCanvas then draws nothing; the effect file is
  // looked up in the context's shader directory.
  shader = effect ? context->createShader(io::PathName(context->shaderPath(), lang::String(effect)).fullPath(), 0) : nullptr;
}

void CanvasPainter::initialize(const lang::String& name, unsigned width, unsigned height) {
  canvasName = name;
  const gr::SurfaceFormat format(gr::SurfaceFormat::A8B8G8R8);
  if (hardware) {
    initializeHardware(width, height, format);
  } else {
    initializeSoftware(width, height, format);
  }
}

void CanvasPainter::initializeHardware(unsigned width, unsigned height, const gr::SurfaceFormat& format) {
  chooseEffect();
  surfaceFormat = format;
  texture = context->createTexture(int(width), int(height), 0, format, nullptr, gr::Context::USAGE_RENDERTARGET);
  // Clearing to all zeros right after creation gives the new render target a defined content
  // instead of whatever the texture held.
  clearCanvasHardware(0, 0, 0, 0);
}

void CanvasPainter::initializeSoftware(unsigned width, unsigned height, const gr::SurfaceFormat& format) {
  chooseEffect();
  surfaceFormat = format;
  texture = context->createTexture(int(width), int(height), 0, format, nullptr, gr::Context::USAGE_DEFAULT);
  // pitch is in bytes: at 32 bits per pixel, a 512-pixel row gives 2048.
  pitch = int(width) * format.bitsPerPixel() / 8;
  pixels.resize(0);
  // The buffer is emptied and then refilled, so the new canvas starts as all-zero words,
  // transparent black in A8B8G8R8.
  pixels.resize(int(width * height), 0u);
  // The brush path is basePath followed directly by the canvas name, with no separator added here,
  // then the brush file.
  brushes[BRUSH_NAME] = new img::Image(io::PathName(basePath + canvasName, lang::String(BRUSH_FILE)).fullPath());
  // Makes the texture start with the same zeroed contents as pixels.
  upload();
}

void CanvasPainter::clearCanvas(float r, float g, float b, float a) {
  if (hardware) {
    clearCanvasHardware(r, g, b, a);
  } else {
    clearCanvasSoftware(r, g, b, a);
  }
}

void CanvasPainter::clearCanvasHardware(float r, float g, float b, float a) {
  if (!texture || !context) return;
  context->setRenderTarget(texture);
  context->clear(toByte(a) << 24 | toByte(r) << 16 | toByte(g) << 8 | toByte(b), true, false, false);
  context->setRenderTarget(nullptr);
}

void CanvasPainter::clearCanvasSoftware(float r, float g, float b, float a) {
  if (!texture || !context) return;
  // Packed with red in the low byte, the layout of pixels, where the hardware clear puts red in
  // bits 16 to 23: (1, 0.5, 0, 1) gives 0xFF007FFF here and 0xFFFF7F00 there.
  const unsigned colour = toByte(a) << 24 | toByte(b) << 16 | toByte(g) << 8 | toByte(r);
  for (unsigned& p : pixels) p = colour;
  upload();
}

void CanvasPainter::paint(const lang::String& name, float x, float y, float width, float height,
                          game::Anchor anchor) {
  if (hardware) {
    paintHardware(name, x, y, width, height, anchor);
  } else {
    paintSoftware(name, x, y);
  }
}

void CanvasPainter::paintHardware(const lang::String& name, float x, float y, float width, float height,
                                  game::Anchor anchor) {
  // Without the asset manager there are no brush sprites to look up, and a NaN coordinate gives no
  // position.
  if (!texture || !context || !resources || std::isnan(x) || std::isnan(y)) return;
  const float tw = float(texture->width());
  const float th = float(texture->height());
  const int sw = resources->getSpriteWidth(name);
  const int sh = resources->getSpriteHeight(name);
  // The brush is drawn in canvas pixels with its rows in texture order: the state maps a canvas pixel (u, v)
  // to the render target's clip space as (2u / tw - 1, 2v / th - 1), so that texture row v is the row that
  // the software mode writes and drawCanvas shows v rows from the top.
  const gr::RenderState2D saved = context->getRenderState2D();
  gr::RenderState2D canvasState;
  canvasState.scale[0] = float(context->width()) / tw;
  canvasState.scale[1] = -float(context->height()) / th;
  canvasState.translation[1] = -th;
  context->setRenderTarget(texture);
  context->setRenderState2D(canvasState);
  // Fractions become canvas pixels, with y flipped because fractions run up while rows run down.
  // On a 512 x 256 canvas, a 32 x 16 sprite at (0.5, 0.25) starts at (256 - 16, 192 - 8) = (240,
  // 184); an odd size rounds its half down.
  resources->drawSprite(name, tw * x - float(sw / 2), th * (1.f - y) - float(sh / 2), width, height, anchor);
  // Restores the saved state and the screen as target, so later drawing in the frame is
  // unaffected.
  context->setRenderState2D(saved);
  context->setRenderTarget(nullptr);
}

void CanvasPainter::paintSoftware(const lang::String& name, float x, float y) {
  const lang::Ptr<img::Image> brush = brushes.get(name);
  if (!brush || !texture || !context) return;
  const int tw = texture->width();
  const int th = texture->height();
  const int bw = brush->width();
  const int bh = brush->height();
  // Centre to top-left corner: on a 256 x 256 canvas, a 32 x 32 brush at (0.5, 0.5) gives px = py
  // = 112.
  float px = float(tw) * x - 0.5f * float(bw);
  float py = (1.f - y) * float(th) - 0.5f * float(bh);
  // Wholly outside (or not a number): nothing lands, and nothing out of the int range is converted below.
  if (!(px < float(tw) && py < float(th) && px + float(bw) > 0.f && py + float(bh) > 0.f)) return;

  // Clipped at the right edge before px moves. With tw 256, bw 32 and px -10.7, int(px) is -10, so
  // columns = min(266, 32) = 32, skipColumns = 10, and 22 columns are copied from canvas column 0.
  int columns = tw - int(px) < bw ? tw - int(px) : bw;
  int skipColumns = 0;
  if (px < 0) {
    skipColumns = int(-px);
    px = 0;
  }
  int rows = th - int(py) < bh ? th - int(py) : bh;
  int skipRows = 0;
  if (py < 0) {
    skipRows = int(-py);
    py = 0;
  }
  columns -= skipColumns;
  rows -= skipRows;
  // A brush 0 pixels wide or high passes the overlap test above and stops here.
  if (columns <= 0 || rows <= 0) return;

  gr::RenderState2D& state = context->getRenderState2D();
  // These factors select the straight-alpha branch of the blit; they are written into the
  // context's own 2D render state, which is held by reference.
  state.sourceBlend = gr::RenderState2D::BLEND_SRCALPHA;
  state.destinationBlend = gr::RenderState2D::BLEND_INVSRCALPHA;
  const int column = int(std::floor(px));
  const int row = int(std::floor(py));
  // src starts skipRows rows and skipColumns pixels into the brush, whose rows are bw words (bw *
  // 4 bytes) apart.
  const unsigned* src = brush->data() + skipRows * bw + skipColumns;
  unsigned* dst = pixels.data() + row * tw + column;
  bitBltA8R8G8B8toA8B8G8R8(state, dst, pitch, src, bw * 4, columns, rows);
  upload();
}

void CanvasPainter::upload() {
  texture->blt(0, 0, pixels.data(), pitch, 0, texture->width(), texture->height(), surfaceFormat, nullptr,
               gr::SurfaceFormat());
}

void CanvasPainter::bitBltA8R8G8B8toA8B8G8R8(const gr::RenderState2D& state, void* dst, int dstPitch,
                                             const void* src, int srcPitch, int width, int height) {
  const bool straight = state.sourceBlend == gr::RenderState2D::BLEND_SRCALPHA &&
                        state.destinationBlend == gr::RenderState2D::BLEND_INVSRCALPHA;
  const bool premultiplied = state.sourceBlend == gr::RenderState2D::BLEND_ONE &&
                             state.destinationBlend == gr::RenderState2D::BLEND_INVSRCALPHA;
  // The factors are compared exactly, so only the two pairs described in the header write
  // anything.
  if (!straight && !premultiplied) return;
  for (int y = 0; y < height; ++y) {
    unsigned* d = reinterpret_cast<unsigned*>(static_cast<char*>(dst) + std::ptrdiff_t(y) * dstPitch);
    const unsigned* s = reinterpret_cast<const unsigned*>(static_cast<const char*>(src) + std::ptrdiff_t(y) * srcPitch);
    for (int x = 0; x < width; ++x) {
      const unsigned c = s[x];
      const unsigned a = c >> 24;
      if (a == 0) continue;
      // Brush channels in canvas order (red, green, blue at bits 0, 8, 16).
      const unsigned cr = (c >> 16) & 255, cg = (c >> 8) & 255, cb = c & 255;
      if (a == 255) {
        // An opaque pixel is copied with red and blue swapped: brush 0xFF102030 becomes canvas
        // 0xFF302010.
        d[x] = 0xFF000000u | cb << 16 | cg << 8 | cr;
        continue;
      }
      const unsigned old = d[x];
      const unsigned dr = old & 255, dg = (old >> 8) & 255, db = (old >> 16) & 255;
      const unsigned keep = 255 - a;
      unsigned r, g, b, alpha;
      if (straight) {
        // Dividing by 256 rather than 255 can land one below the exact mix: a = 128 with canvas
        // red 200 and brush red 0 gives (200 * 127) >> 8 = 99.
        r = (dr * keep + cr * a) >> 8;
        g = (dg * keep + cg * a) >> 8;
        b = (db * keep + cb * a) >> 8;
        alpha = 255;
      } else {
        // A brush that is not really premultiplied (a channel above its alpha) would carry into the next
        // channel: each sum stops at 255.
        r = cr + ((dr * keep) >> 8);
        g = cg + ((dg * keep) >> 8);
        b = cb + ((db * keep) >> 8);
        if (r > 255) r = 255;
        if (g > 255) g = 255;
        if (b > 255) b = 255;
        // The result takes the brush's alpha, not a blend with the canvas's.
        alpha = a;
      }
      d[x] = alpha << 24 | b << 16 | g << 8 | r;
    }
  }
}

void CanvasPainter::drawCanvas(float x, float y, game::Sprite* sprite) {
  if (!texture || !context || !sprite || !shader) return;
  SpriteQuad quad;
  // A false build ends the draw before any primitive or shader state is touched.
  if (!quad.build(context, x, y, sprite)) return;
  // Each corner takes the whole canvas texture, so the canvas stretches over the quad whatever the
  // sprite's size; the same corner index c picks position, canvas and sheet coordinates.
  const math::float2 canvasCoords[4] = {math::float2(0, 0), math::float2(1, 0), math::float2(0, 1),
                                        math::float2(1, 1)};
  math::float4 positions[6], canvas[6], sheet[6];
  for (int i = 0; i < 6; ++i) {
    // ORDER expands the four corners into six vertices, two triangles for PRIM_TRI.
    const int c = SpriteQuad::ORDER[i];
    positions[i] = quad.positions[c];
    canvas[i] = math::float4(canvasCoords[c].x, canvasCoords[c].y, 0, 0);
    sheet[i] = math::float4(quad.sheetCoords[c].x, quad.sheetCoords[c].y, 0, 0);
  }

  const int passes = shader->begin();
  gr::VertexFormat format;
  format.addPosition(gr::VertexFormat::V3_32);
  // The two coordinate sets must match the two setVertexTextureCoordinates calls below: set 0 for
  // the canvas, set 1 for the sprite sheet.
  format.addTextureCoordinate(gr::VertexFormat::V2_32);
  format.addTextureCoordinate(gr::VertexFormat::V2_32);
  gr::Primitive* primitive = context->getDynamicPrimitive(gr::Primitive::PRIM_TRI, format, 6, 0);
  {
    // The lock's scope ends before rendering, so the vertices are written and released first.
    gr::ContextObject::Lock lock(primitive, gr::ContextObject::LOCK_WRITE);
    primitive->setVertexPositions(0, positions, 6);
    primitive->setVertexTextureCoordinates(0, 0, canvas, 6);
    primitive->setVertexTextureCoordinates(1, 0, sheet, 6);
    primitive->setVertexRangeBegin(0);
    primitive->setVertexRangeEnd(6);
  }
  context->setOrthographicProjection();
  const gr::RenderState2D& state = context->getRenderState2D();
  gr::Image* image = sprite->getImage();
  shader->setTexture("BASEMAP", texture);
  // A sprite without an image gives the effect no second texture.
  shader->setTexture("BASEMAP1", image ? image->getTexture() : nullptr);
  shader->setFloat("COLOR_SATURATION", state.saturation);
  shader->setFloat("ALPHA_FACTOR", state.alphaFactor);
  shader->setMatrix("PROJTM", context->projectionTransform());
  primitive->setShader(shader);
  // With world and view set to identity, the projection from setOrthographicProjection alone
  // places the vertex positions.
  shader->setMatrix(gr::Shader::WORLDTM, math::float4x4(1.f));
  shader->setMatrix(gr::Shader::VIEWTM, math::float4x4(1.f));
  // Each pass reported by begin renders the same six vertices.
  for (int i = 0; i < passes; ++i) {
    shader->beginPass(i);
    primitive->render();
    shader->endPass();
  }
  shader->end();
}
