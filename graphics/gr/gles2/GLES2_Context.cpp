#include <GLES2/gl2.h>
#include <SDL.h>
#include <SDL_gles.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLES2_Context.h>
#include <gr/gles2/GLES2_State.h>
#include <gr/gles2/GLES2_Texture.h>
#include <lang/Debug.h>
#include <lang/Math.h>
#include <lang/throwError.h>
#include <math/float3.h>
#include <math/float3x3.h>

#include <cstring>

using lang::Format;
using lang::String;
using math::float3;
using math::float3x3;
using math::float4x4;

namespace gr {

namespace {

/// The rotation of the projection for orientations 1 to 3 (a quarter turn by -pi/2, a half turn, a quarter
/// turn by +pi/2); null for orientation 0 and any other value.
const float4x4* orientationMatrix(int orientation) {
  static const float4x4 matrices[3] = {
      float4x4(float3x3(float3(0.f, 0.f, 1.f), -lang::Math::PI / 2.f), float3(0.f, 0.f, 0.f)),
      float4x4(float3x3(float3(0.f, 0.f, 1.f), lang::Math::PI), float3(0.f, 0.f, 0.f)),
      float4x4(float3x3(float3(0.f, 0.f, 1.f), lang::Math::PI / 2.f), float3(0.f, 0.f, 0.f)),
  };
  return orientation >= 1 && orientation <= 3 ? &matrices[orientation - 1] : nullptr;
}

bool exchangesSides(int orientation) { return orientation == 1 || orientation == 3; }

}  // namespace

Context* GLES2_createContext(int width, int height, Context::OrientationType orientation) {
  // GL answers nothing without a current context; the platform's GLES add-on must have made one.
  if (!glGetString(GL_VERSION))
    lang::throwError(GraphicsException(Format("No OpenGL ES context is current: {0}", SDL_GetError())));
  return new GLES2_Context(width, height, orientation, nullptr);
}

GLES2_Context::GLES2_Context(int width, int height, OrientationType orientation, void (*)())
    : m_batcher(this),
      m_projection(1.f),
      m_customModelTransform(1.f),
      m_viewport(-32000, -32000, 32000, 32000),
      m_surfaceWidth(0),
      m_surfaceHeight(0),
      m_nativeWidth(width),
      m_nativeHeight(height),
      m_frontFace(GL_CW),
      m_customModelTransformEnabled(false),
      m_orientation(ORIENTATION_0),
      m_renderTarget(nullptr),
      m_time(0.f),
      m_fovScaleBias(1.f, 0.f) {
  glFrontFace(GL_CW);
  GLES2_State().begin(true);
  reset(width, height);
  setOrientation(orientation);
}

GLES2_Context::~GLES2_Context() {
  m_batcher.reset();
  for (GLES2_Texture* texture : m_textures) texture->detachContext();
}

Texture* GLES2_Context::createTexture(int width, int height, int mipLevels, const SurfaceFormat& format, Palette*,
                                      int usage) {
  // The palette plays no part in GL textures.
  GLES2_Texture* texture =
      new GLES2_Texture(this, width, height, mipLevels, toDeviceSurfaceFormat(format), nullptr, usage);
  Statistics& stats = statistics();
  stats.textures += 1;
  stats.textureBytes += texture->format().getMemoryUsage(width, height);
  m_textures.add(texture);
  return texture;
}

CubeTexture* GLES2_Context::createCubeTexture(const String&) {
  lang::throwError(GraphicsException(Format("Cube textures not supported")));
}

SurfaceFormat GLES2_Context::toDeviceSurfaceFormat(const SurfaceFormat& format) {
  switch (format.type()) {
    case SurfaceFormat::R8G8B8:
      return SurfaceFormat::B8G8R8;
    case SurfaceFormat::A8R8G8B8:
    case SurfaceFormat::P4:
    case SurfaceFormat::P8:
      return SurfaceFormat::A8B8G8R8;
    case SurfaceFormat::ETC1_RGB_4BPP:
      return isExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture") ? format
                                                                         : SurfaceFormat(SurfaceFormat::R5G6B5);
    default:
      return format;
  }
}

SurfaceFormat GLES2_Context::surfaceFormat() const { return SurfaceFormat(SurfaceFormat::R5G6B5); }

int GLES2_Context::width() const { return exchangesSides(m_orientation) ? m_surfaceHeight : m_surfaceWidth; }

int GLES2_Context::height() const { return exchangesSides(m_orientation) ? m_surfaceWidth : m_surfaceHeight; }

Context::PlatformType GLES2_Context::platform() const { return PLATFORM_GLES2; }

void GLES2_Context::toSurface(const Rect& rect, int* x, int* y, int* w, int* h) const {
  if (m_renderTarget) {
    // A render target is drawn as it is, with GL's origin at its bottom left.
    *x = rect.left();
    *y = m_renderTarget->height() - rect.bottom();
    *w = rect.right() - rect.left();
    *h = rect.bottom() - rect.top();
    return;
  }
  const int W = width();
  const int H = height();
  int l, t, r, b;
  switch (m_orientation) {
    case 1:
      l = H - rect.bottom();
      t = rect.left();
      r = H - rect.top();
      b = rect.right();
      break;
    case 2:
      l = W - rect.right();
      t = H - rect.bottom();
      r = W - rect.left();
      b = H - rect.top();
      break;
    case 3:
      l = rect.top();
      t = W - rect.right();
      r = rect.bottom();
      b = W - rect.left();
      break;
    default:
      l = rect.left();
      t = rect.top();
      r = rect.right();
      b = rect.bottom();
      break;
  }
  *x = l;
  *y = m_surfaceHeight - b;
  *w = r - l;
  *h = b - t;
}

void GLES2_Context::setViewport(const Rect& rect) {
  m_batcher.flush();
  m_viewport = rect;
  int x, y, w, h;
  toSurface(rect, &x, &y, &w, &h);
  Rect wanted(x, y, x + w, y + h);
  if (GLES2_State::sm_current.viewport == wanted) return;
  GLES2_State::sm_current.viewport = wanted;
  glViewport(x, y, w, h);
}

void GLES2_Context::setClipRect(const Rect& rect) {
  m_batcher.flush();
  // Nothing disables the scissor test again: every drawing is clipped from here on.
  glEnable(GL_SCISSOR_TEST);
  int x, y, w, h;
  toSurface(rect, &x, &y, &w, &h);
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  Rect wanted(x, y, x + w, y + h);
  if (GLES2_State::sm_current.scissor == wanted) return;
  GLES2_State::sm_current.scissor = wanted;
  glScissor(x, y, w, h);
}

void GLES2_Context::setRenderTarget(Texture* texture) {
  m_batcher.flush();
  m_renderTarget = texture;
  int w = texture ? texture->width() : width();
  int h = texture ? texture->height() : height();
  glBindFramebuffer(GL_FRAMEBUFFER, texture ? static_cast<GLES2_Texture*>(texture)->framebuffer() : 0);
  setViewport(Rect(0, 0, w, h));
}

void GLES2_Context::setOrientation(OrientationType orientation) {
  if (orientation == m_orientation) return;
  m_orientation = orientation;
  setViewport(Rect(0, 0, width(), height()));
}

void GLES2_Context::setPerspectiveProjection(float fov, float front, float back, float aspect) {
  float4x4 projection;
  projection.setPerspectiveProjection(fov, front, back, aspect);
  setProjection(projection);
}

void GLES2_Context::setOrthographicProjection() { setProjection(float4x4(1.f)); }

void GLES2_Context::setProjection(const float4x4& projection) {
  auto* target = static_cast<GLES2_Texture*>(m_renderTarget);
  const float4x4* rotation = orientationMatrix(m_orientation);
  if ((!target || target->rotatesWithOrientation()) && rotation)
    m_projection = *rotation * projection;
  else
    m_projection = projection;
}

void GLES2_Context::reset(int width, int height) {
  if (width == m_surfaceWidth && height == m_surfaceHeight) return;
  m_surfaceWidth = width;
  m_surfaceHeight = height;
  setViewport(Rect(0, 0, this->width(), this->height()));
}

void GLES2_Context::setNativeSize(int width, int height) {
  m_nativeWidth = width;
  m_nativeHeight = height;
}

void GLES2_Context::present() {
  m_batcher.flush();
  SDL_GLES_SwapBuffers();
}

void GLES2_Context::clear(unsigned color, bool colorBuffer, bool depthBuffer, bool stencilBuffer) {
  m_batcher.flush();
  setClipRect(m_renderState2D.clipRect);

  GLbitfield bits = 0;
  if (colorBuffer) {
    float rgba[4];
    getColorF(color, rgba);
    GLES2_State::setClearColor(rgba[0], rgba[1], rgba[2], 1.f);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (depthBuffer) {
    GLES2_State::setDepthWrites(true);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (stencilBuffer) bits |= GL_STENCIL_BUFFER_BIT;
  if (bits) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(bits);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  }
  if (depthBuffer) GLES2_State::setDepthWrites(false);
}

void GLES2_Context::flipWindingOrder() {
  m_batcher.flush();
  m_frontFace = m_frontFace == GL_CCW ? GL_CW : GL_CCW;
  glFrontFace(GLenum(m_frontFace));
}

void GLES2_Context::removeTexture(Texture* texture) {
  for (int i = m_textures.size() - 1; i >= 0; --i)
    if (m_textures[i] == texture) m_textures.remove(i);
  // A target that goes away must not stay set: drawing returns to the screen.
  if (m_renderTarget == texture) setRenderTarget(nullptr);
}

void GLES2_Context::hibernateContext() {
  lang::Debug::printf("Before release:\n");
  if (isTextureShadowingEnabled()) {
    for (int unit = 0; unit < GLES2_State::TEXTURE_UNITS; ++unit) {
      GLES2_State::setActiveTextureUnit(unit);
      GLES2_State::bindTexture(0);
    }
    GLES2_State::setActiveTextureUnit(0);
    for (GLES2_Texture* texture : m_textures) texture->deallocate();
    releaseBackBuffer();
    glFinish();
  }
  lang::Debug::printf("After release:\n");
}

void GLES2_Context::resumeContext() {
  lang::Debug::printf("resumeContext\n");
  if (isTextureShadowingEnabled()) {
    createBackBuffer();
    for (GLES2_Texture* texture : m_textures) texture->restore();
    glFinish();
  }
}

void GLES2_Context::getColorF(unsigned color, float* rgba) {
  SurfaceFormat(SurfaceFormat::A32B32G32R32F)
      .copyPixels(rgba, SurfaceFormat(), nullptr, SurfaceFormat(SurfaceFormat::A8R8G8B8), &color, SurfaceFormat(),
                  nullptr, 1);
}

bool GLES2_Context::isExtensionSupported(const char* name) {
  if (!name || !*name || strchr(name, ' ')) return false;
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!extensions) return false;
  size_t length = strlen(name);
  for (const char* p = strstr(extensions, name); p; p = strstr(p + 1, name)) {
    bool wordStart = p == extensions || p[-1] == ' ';
    bool wordEnd = p[length] == 0 || p[length] == ' ';
    if (wordStart && wordEnd) return true;
  }
  return false;
}

// Effects, images, palettes, primitives and the 2D shapes are made and drawn by the effect and batcher
// classes of the backend; until they are present here these operations have nothing to work with.

namespace {

[[noreturn]] void notAvailable(const char* what) {
  lang::throwError(GraphicsException(Format("Not available in this build: {0}", what)));
}

}  // namespace

Shader* GLES2_Context::createShader(const String&, int) { notAvailable("effects"); }
Palette* GLES2_Context::createPalette(int) { notAvailable("palettes"); }
Texture* GLES2_Context::createTexture(const String&) { notAvailable("texture files"); }
Image* GLES2_Context::createImage(io::InputStream&, const String&) { notAvailable("image files"); }
Image* GLES2_Context::createImage(int, int, int, const SurfaceFormat&, Palette*) { notAvailable("images"); }
Primitive* GLES2_Context::createPrimitive(Primitive::PrimType, const VertexFormat&, int, int, int) {
  notAvailable("primitives");
}
Primitive* GLES2_Context::getDynamicPrimitive(Primitive::PrimType, const VertexFormat&, int, int) {
  notAvailable("primitives");
}
void GLES2_Context::reloadShaders() {}
void GLES2_Context::drawLine2D(unsigned, int, int, int, int, int) {}
void GLES2_Context::fillRect2D(unsigned, int, int, int, int) {}
void GLES2_Context::fillCircle2D(unsigned, int, int, int) {}

}  // namespace gr
