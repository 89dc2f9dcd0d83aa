/*
 * Implements the rendering context on OpenGL ES 2.0. It maps logical rectangles through the screen
 * orientation onto the bottom-left-origin GL surface, and it mirrors the viewport and scissor in
 * the shared GLES2_State cache so that unchanged values skip their GL calls. Drawing is queued in
 * m_batcher, so every call that changes state the queued draws depend on flushes it first. The
 * context creates and tracks textures, images, primitives and effects; m_textures lets
 * hibernateContext and resumeContext release and restore GL objects, and effects are cached by
 * file path. 2D shapes are placed on the CPU in clip space by place2D and appended to the batch.
 */
#include <ExtensionList.h>
#include <GLES2/gl2.h>
#include <SDL.h>
#include <SDL_gles.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLES2_Context.h>
#include <gr/gles2/GLES2_Image.h>
#include <gr/gles2/GLES2_Palette.h>
#include <gr/gles2/GLES2_Shader_Platform.h>
#include <gr/gles2/GLES2_State.h>
#include <gr/gles2/GLES2_Texture.h>
#include <img/ImageReader.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <io/PathName.h>
#include <lang/Debug.h>
#include <lang/Math.h>
#include <lang/Throwable.h>
#include <lang/throwError.h>
#include <math/float3.h>
#include <math/float3x3.h>

#include <algorithm>
#include <cmath>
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
  // Being static, the three rotations are built on the first call and shared from then on.
  static const float4x4 matrices[3] = {
      float4x4(float3x3(float3(0.f, 0.f, 1.f), -lang::Math::PI / 2.f), float3(0.f, 0.f, 0.f)),
      float4x4(float3x3(float3(0.f, 0.f, 1.f), lang::Math::PI), float3(0.f, 0.f, 0.f)),
      float4x4(float3x3(float3(0.f, 0.f, 1.f), lang::Math::PI / 2.f), float3(0.f, 0.f, 0.f)),
  };
  // With orientation 0 the result is null, and setProjection uses the projection unrotated.
  return orientation >= 1 && orientation <= 3 ? &matrices[orientation - 1] : nullptr;
}

// A quarter turn swaps the logical width and height against the surface.
bool exchangesSides(int orientation) { return orientation == 1 || orientation == 3; }

}  // namespace

Context* GLES2_createContext(int width, int height, Context::OrientationType orientation) {
  // GL answers nothing without a current context; the platform's GLES add-on must have made one.
  if (!glGetString(GL_VERSION))
    lang::throwError(GraphicsException(Format("No OpenGL ES context is current: {0}", SDL_GetError())));
  return new GLES2_Context(width, height, orientation, nullptr);
}

// The surface size starts at 0 so that reset below stores the real size (unless both are 0).
// m_orientation starts at ORIENTATION_0, so setOrientation acts only for other orientations.
GLES2_Context::GLES2_Context(int width, int height, OrientationType orientation, void (*)())
    : m_sortWorldTransform(1.f),
      m_sortEyePosition(0.f, 0.f, 0.f, 1.f),
      m_batcher(this),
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
      m_depthCleared(false),
      m_stencilCleared(false),
      m_streamBuffer(0),
      m_streamSize(0),
      m_streamOffset(0),
      m_quadIndexBuffer(0),
      m_quadIndexCount(0),
      m_time(0.f),
      m_fovScaleBias(1.f, 0.f),
      m_fullColorMissing(false),
      m_link(new GLES2_ContextLink(this)) {
  // Matches the initial m_frontFace; flipWindingOrder changes both together.
  glFrontFace(GL_CW);
  // The GL context may have served an earlier engine context: start from a known state on both sides.
  GLES2_State::forceDefaults();
  // Forgets which platform shader GL was using, so the next effect is bound rather than taken as
  // already current.
  GLES2_Shader_Platform::sm_currentPlatformShader = nullptr;
  // The size is stored before the orientation is applied, because the viewport set by
  // setOrientation reads it through width() and height().
  reset(width, height);
  setOrientation(orientation);
}

GLES2_Context::~GLES2_Context() {
  // From here on nothing that outlives the context reaches it.
  m_link->clear();
  // The batcher is dropped before the effects it may still hold are released.
  m_batcher.reset();
  m_plainShader = nullptr;
  m_plainAlphaShader = nullptr;
  m_spriteShader = nullptr;
  m_spriteAlphaShader = nullptr;
  m_spriteFullColorShader = nullptr;
  m_spriteAlphaFullColorShader = nullptr;
  m_dynamicPrimitives.clear();
  m_effectCache.clear();
  m_effects.clear();
  // Textures still alive are detached rather than deleted, so they no longer reach this context.
  for (GLES2_Texture* texture : m_textures) texture->detachContext();
  if (m_streamBuffer) glDeleteBuffers(1, &m_streamBuffer);
  if (m_quadIndexBuffer) glDeleteBuffers(1, &m_quadIndexBuffer);
}

Texture* GLES2_Context::createTexture(int width, int height, int mipLevels, const SurfaceFormat& format, Palette*,
                                      int usage) {
  // The requested format is replaced by the one this device stores; UNKNOWN means none can hold
  // it, and an exception is thrown.
  const SurfaceFormat stored = toDeviceSurfaceFormat(format);
  if (stored.type() == SurfaceFormat::UNKNOWN)
    lang::throwError(GraphicsException(Format("Textures in {0} are not supported on this device", format.toString())));
  // The palette plays no part in GL textures.
  GLES2_Texture* texture = new GLES2_Texture(this, width, height, mipLevels, stored, nullptr, usage);
  Statistics& stats = statistics();
  stats.textures += 1;
  // Only level 0 is counted here; readLevels adds the upper mip levels when a texture is loaded
  // from a file.
  stats.textureBytes += texture->format().getMemoryUsage(width, height);
  // Kept so that hibernation, resume and the destructor reach every live texture.
  m_textures.add(texture);
  return texture;
}

CubeTexture* GLES2_Context::createCubeTexture(const String&) {
  // Always throws; no cube texture is ever returned.
  lang::throwError(GraphicsException(Format("Cube textures not supported")));
}

SurfaceFormat GLES2_Context::toDeviceSurfaceFormat(const SurfaceFormat& format) {
  using SF = SurfaceFormat;
  switch (format.type()) {
    // What GL takes as it is.
    case SF::B8G8R8:
    case SF::A8B8G8R8:
    case SF::R5G6B5:
    case SF::L8:
    case SF::A8L8:
    case SF::R4G4B4A4:
    case SF::R5G5B5A1:
      return format;
    // The rest becomes the GL format that holds all of its bits.
    case SF::R8G8B8:
    case SF::X8R8G8B8:
    case SF::X8B8G8R8:
    case SF::R6G6B6:
      return SF::B8G8R8;
    case SF::A8R8G8B8:
    case SF::P4:
    case SF::P8:
    case SF::A8R3G3B2:
    case SF::A8R3G2B3:
    case SF::DXT1:
    case SF::DXT3:
    case SF::DXT5:
    case SF::R16F:
    case SF::G16R16F:
    case SF::A16B16G16R16F:
    case SF::R32F:
    case SF::G32R32F:
    case SF::A32B32G32R32F:
      return SF::A8B8G8R8;
    case SF::R3G3B2:
    case SF::R3G2B3:
      return SF::R5G6B5;
    // The same channel widths, so that GL widens them to full intensity; the alpha bits of the opaque ones
    // are set.
    case SF::R5G5B5:
    case SF::A1R5G5B5:
    case SF::A1B5G5R5:
      return SF::R5G5B5A1;
    case SF::X4R4G4B4:
    case SF::A4R4G4B4:
    case SF::A4B4G4R4:
      return SF::R4G4B4A4;
    case SF::A8:
      return SF::A8L8;
    case SF::ETC1_RGB_4BPP:
      // Without the ETC1 extension the texture is stored as R5G6B5, which holds the same opaque
      // RGB.
      return isExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture") ? format : SF(SF::R5G6B5);
    case SF::RGB_PVRTC_GL_2BPP:
    case SF::RGBA_PVRTC_GL_2BPP:
    case SF::RGB_PVRTC_GL_4BPP:
    case SF::RGBA_PVRTC_GL_4BPP:
      // Not decoded in software: only a GL that takes them stores them.
      return isExtensionSupported("GL_IMG_texture_compression_pvrtc") ? format : SF();
    default:
      // No colour to store (UNKNOWN and the depth formats).
      return SF();
  }
}

// The screen is always reported as R5G6B5.
SurfaceFormat GLES2_Context::surfaceFormat() const { return SurfaceFormat(SurfaceFormat::R5G6B5); }

// Width and height are logical: for orientations 1 and 3 they are the surface's height and width.
int GLES2_Context::width() const { return exchangesSides(m_orientation) ? m_surfaceHeight : m_surfaceWidth; }

int GLES2_Context::height() const { return exchangesSides(m_orientation) ? m_surfaceWidth : m_surfaceHeight; }

Context::PlatformType GLES2_Context::platform() const { return PLATFORM_GLES2; }

// Converts a logical rect to GL x, y, w and h. Example, orientation 1, surface 320 x 480 (so W =
// 480, H = 320), rect (0, 0, 10, 20): l = 300, t = 0, r = 320, b = 10, giving x = 300, y = 470, w
// = 20, h = 10.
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
  // Queued draws must still use the old viewport.
  m_batcher.flush();
  m_viewport = rect;
  int x, y, w, h;
  toSurface(rect, &x, &y, &w, &h);
  Rect wanted(x, y, x + w, y + h);
  // sm_current is shared with the rest of the GLES2 code, so the GL call is skipped only when GL
  // already has this viewport.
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
  // GL rejects negative sizes, so an inverted clip rect clips everything instead.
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
  // A target gets a viewport of its own size, and the screen gets one of its logical size.
  int w = texture ? texture->width() : width();
  int h = texture ? texture->height() : height();
  // Framebuffer 0 is the screen.
  glBindFramebuffer(GL_FRAMEBUFFER, texture ? static_cast<GLES2_Texture*>(texture)->framebuffer() : 0);
  // This comes after m_renderTarget is set, so toSurface takes its render-target branch.
  setViewport(Rect(0, 0, w, h));
}

void GLES2_Context::setOrientation(OrientationType orientation) {
  if (orientation == m_orientation) return;
  m_orientation = orientation;
  // The viewport is rebuilt because the logical width and height may have swapped.
  setViewport(Rect(0, 0, width(), height()));
}

void GLES2_Context::setPerspectiveProjection(float fov, float front, float back, float aspect) {
  float4x4 projection;
  projection.setPerspectiveProjection(fov, front, back, aspect);
  setProjection(projection);
}

// The identity matrix, so positions are taken as clip space directly.
void GLES2_Context::setOrthographicProjection() { setProjection(float4x4(1.f)); }

void GLES2_Context::setProjection(const float4x4& projection) {
  auto* target = static_cast<GLES2_Texture*>(m_renderTarget);
  const float4x4* rotation = orientationMatrix(m_orientation);
  // The rotation is applied on the screen and on targets that rotate with the orientation.
  // Multiplying on the left rotates the projected result.
  if ((!target || target->rotatesWithOrientation()) && rotation)
    m_projection = *rotation * projection;
  else
    m_projection = projection;
}

void GLES2_Context::reset(int width, int height) {
  // An unchanged size leaves the viewport alone.
  if (width == m_surfaceWidth && height == m_surfaceHeight) return;
  m_surfaceWidth = width;
  m_surfaceHeight = height;
  setViewport(Rect(0, 0, this->width(), this->height()));
}

void GLES2_Context::setNativeSize(int width, int height) {
  m_nativeWidth = width;
  // The native size is only stored here.
  m_nativeHeight = height;
}

void GLES2_Context::present() {
  m_batcher.flush();
  SDL_GLES_SwapBuffers();
  // A window's swap leaves the depth and stencil buffers undefined; a headless surface keeps them.
  if (SDL_GLES_IsWindowSurface()) m_depthCleared = m_stencilCleared = false;
}

void GLES2_Context::clear(unsigned color, bool colorBuffer, bool depthBuffer, bool stencilBuffer) {
  m_batcher.flush();
  // The scissor follows the 2D clip rect, so the clear is limited to it.
  setClipRect(m_renderState2D.clipRect);

  GLbitfield bits = 0;
  if (colorBuffer) {
    float rgba[4];
    getColorF(color, rgba);
    // The clear colour is always opaque, whatever the alpha of color.
    GLES2_State::setClearColor(rgba[0], rgba[1], rgba[2], 1.f);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  // On the screen, a buffer that holds its clear value everywhere needs no clearing: clearing it costs a
  // pass over the whole surface.
  const bool screen = !m_renderTarget;
  if (depthBuffer) {
    // Depth writes must be on for glClear to reach the depth buffer; they are turned off again
    // below.
    GLES2_State::setDepthWrites(true);
    if (!(screen && m_depthCleared)) bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (stencilBuffer && !(screen && m_stencilCleared)) bits |= GL_STENCIL_BUFFER_BIT;
  if (bits) {
    // The clear writes alpha as well; afterwards the mask returns to writing no alpha.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(bits);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  }
  if (depthBuffer) GLES2_State::setDepthWrites(false);
  const Rect& scissor = GLES2_State::sm_current.scissor;
  // The flags are set only when the scissor covers the whole surface, because a partial clear
  // leaves the rest of the buffer as it was.
  if (screen && scissor.left() <= 0 && scissor.top() <= 0 && scissor.right() >= m_surfaceWidth &&
      scissor.bottom() >= m_surfaceHeight) {
    m_depthCleared = m_depthCleared || (bits & GL_DEPTH_BUFFER_BIT);
    m_stencilCleared = m_stencilCleared || (bits & GL_STENCIL_BUFFER_BIT);
  }
}

// Binds the stream buffer on every call, so the upload that follows targets it. When the bytes do
// not fit after the current offset, the whole store is reallocated. Example: with 4 MiB and the
// offset 100 bytes short of the end, a 200-byte request gets a fresh 4 MiB store at offset 0.
void GLES2_Context::reserveStream(int bytes) {
  // Room for the vertices of a few thousand sprites; a larger draw gets storage of its size.
  constexpr int STREAM_SIZE = 4 << 20;
  // The buffer is created on first use, and again after hibernateContext has deleted it.
  if (!m_streamBuffer) glGenBuffers(1, &m_streamBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, m_streamBuffer);
  if (m_streamOffset + bytes <= m_streamSize) return;
  m_streamSize = std::max(STREAM_SIZE, bytes);
  glBufferData(GL_ARRAY_BUFFER, m_streamSize, nullptr, GL_STREAM_DRAW);
  m_streamOffset = 0;
}

int GLES2_Context::streamVertices(const void* data, int bytes) {
  // Room is reserved, and the offset advanced, by streamBytes(bytes), while only bytes are
  // uploaded. The returned offset is where this data starts.
  reserveStream(streamBytes(bytes));
  const int offset = m_streamOffset;
  glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, data);
  m_streamOffset += streamBytes(bytes);
  return offset;
}

void GLES2_Context::bindQuadIndices(int quads) {
  if (!m_quadIndexBuffer) glGenBuffers(1, &m_quadIndexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_quadIndexBuffer);
  // The buffer is rebuilt only when more quads are asked for than it already holds.
  if (quads <= m_quadIndexCount) return;
  // Grown in steps of powers of two from a thousand quads, so that a scene's index buffer settles at once.
  int count = 1024;
  while (count < quads && count < MAX_QUADS) count *= 2;
  static constexpr unsigned short CORNERS[6] = {0, 1, 2, 2, 1, 3};
  lang::Array<unsigned short> indices(6 * count);
  for (int q = 0; q < count; ++q)
    for (int i = 0; i < 6; ++i) indices[6 * q + i] = static_cast<unsigned short>(4 * q + CORNERS[i]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(unsigned short)), indices.data(),
               GL_STATIC_DRAW);
  m_quadIndexCount = count;
}

void GLES2_Context::flipWindingOrder() {
  m_batcher.flush();
  // The flush keeps queued draws on the old winding before the front face flips.
  m_frontFace = m_frontFace == GL_CCW ? GL_CW : GL_CCW;
  glFrontFace(GLenum(m_frontFace));
}

void GLES2_Context::removeTexture(Texture* texture) {
  // Walking backwards lets removal continue without skipping an entry, and every copy of the
  // pointer is removed.
  for (int i = m_textures.size() - 1; i >= 0; --i)
    if (m_textures[i] == texture) m_textures.remove(i);
  // A target that goes away must not stay set: drawing returns to the screen.
  if (m_renderTarget == texture) setRenderTarget(nullptr);
}

void GLES2_Context::hibernateContext() {
  lang::Debug::printf("Before release:\n");
  // The stream buffer goes with the GL context's objects; the next draw makes a new one.
  if (m_streamBuffer) glDeleteBuffers(1, &m_streamBuffer);
  m_streamBuffer = 0;
  m_streamSize = m_streamOffset = 0;
  if (m_quadIndexBuffer) glDeleteBuffers(1, &m_quadIndexBuffer);
  m_quadIndexBuffer = 0;
  m_quadIndexCount = 0;
  // Textures and the back buffer are released only with texture shadowing on; resumeContext
  // restores them under the same condition.
  if (isTextureShadowingEnabled()) {
    // Every unit is unbound first, so no unit still refers to a texture being deallocated.
    for (int unit = 0; unit < GLES2_State::TEXTURE_UNITS; ++unit) {
      GLES2_State::setActiveTextureUnit(unit);
      GLES2_State::bindTexture(0);
    }
    GLES2_State::setActiveTextureUnit(0);
    for (GLES2_Texture* texture : m_textures) texture->deallocate();
    releaseBackBuffer();
    // Waits until GL has carried out the releases.
    glFinish();
  }
  lang::Debug::printf("After release:\n");
}

void GLES2_Context::resumeContext() {
  lang::Debug::printf("resumeContext\n");
  // After a resume the buffers' contents are unknown, so the next clear must really clear them.
  m_depthCleared = m_stencilCleared = false;
  if (isTextureShadowingEnabled()) {
    createBackBuffer();
    for (GLES2_Texture* texture : m_textures) texture->restore();
    glFinish();
  }
}

// The colour is A8R8G8B8. Example: 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128 / 255.
void GLES2_Context::getColorF(unsigned color, float* rgba) {
  // Directly, not through a pixel converter, which would allocate: clears and plain fills ask for it every
  // frame.
  rgba[0] = float((color >> 16) & 0xFFu) / 255.f;
  rgba[1] = float((color >> 8) & 0xFFu) / 255.f;
  rgba[2] = float(color & 0xFFu) / 255.f;
  rgba[3] = float((color >> 24) & 0xFFu) / 255.f;
}

bool GLES2_Context::isExtensionSupported(const char* name) {
  // GL's extension list is separated by spaces, so an empty name or one containing a space can
  // never be a single entry.
  if (!name || !*name || strchr(name, ' ')) return false;
  return extensionListHas(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

// Factories.

Shader* GLES2_Context::createShader(const String& name, int flags) {
  const io::PathName given(name);
  const String key(given.basename());
  String directory(given.prefix());
  directory += given.directory();
  // The cache is keyed by the effect file's path, so that same-named effects of two folders stay apart.
  const String path(io::PathName(directory, key + ".fx").fullPath());

  // On a miss, or a null entry, the new effect becomes the cached original for its path and is
  // tracked in m_effects.
  if (!m_effectCache.containsKey(path) || !m_effectCache.get(path)) {
    lang::Ptr<GLES2_Shader> effect = new GLES2_Shader(this, key, path, flags);
    m_effectCache[path] = effect;
    m_effects.add(effect);
    return effect;
  }
  const GLES2_Shader* cached = m_effectCache.get(path);
  // On a hit, an idle clone of the same path is reused with the original's state copied in;
  // otherwise a new clone is made and tracked.
  if (GLES2_Shader* idle = idleClone(path, cached)) {
    idle->copyFrom(*cached);
    return idle;
  }
  lang::Ptr<GLES2_Shader> effect = static_cast<GLES2_Shader*>(cached->clone());
  m_effects.add(effect);
  return effect;
}

GLES2_Shader* GLES2_Context::idleClone(const String& path, const GLES2_Shader* cached) const {
  for (const lang::Ptr<GLES2_Shader>& effect : m_effects) {
    // The clone must not be the original, must have a single reference, and must not be the
    // batcher's current shader, which may still have draws queued.
    if (effect != cached && effect->references() == 1 && effect != m_batcher.getShader() && effect->filePath() == path)
      return effect;
  }
  return nullptr;
}

void GLES2_Context::reloadShaders() {
  m_effectCache.clear();
  for (const lang::Ptr<GLES2_Shader>& effect : m_effects) {
    // The cache is rebuilt from m_effects, with the first effect of each path in list order
    // becoming the cached one.
    if (!m_effectCache.containsKey(effect->filePath())) m_effectCache[effect->filePath()] = effect;
    effect->reset();
  }
  // Every effect has been reset before the first one reloads.
  for (const lang::Ptr<GLES2_Shader>& effect : m_effects) effect->reload(this);
}

Palette* GLES2_Context::createPalette(int entries) { return new GLES2_Palette(entries); }

img::ImageReader::Limits GLES2_Context::readerLimits() {
  img::ImageReader::Limits limits;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // The reader's limit is only ever lowered to what GL can take.
  if (maxSize > 0 && maxSize < limits.maxSide) limits.maxSide = maxSize;
  return limits;
}

namespace {

/// Reads every mip level of the reader into the texture or image (both have the same blt), converted to
/// format; counts the bytes of the levels above 0 into counter.
template <class Target>
void readLevels(img::ImageReader& reader, Target* target, const SurfaceFormat& format, int& counter) {
  const int levels = reader.mipLevels();
  lang::Array<unsigned char> buffer;
  for (int level = 0; level < levels; ++level) {
    // The reader reports the size of the level being read.
    const int w = reader.surfaceWidth();
    const int h = reader.surfaceHeight();
    const int size = format.getMemoryUsage(w, h);
    buffer.clear();
    // The buffer is never smaller than 32 bytes, even for the smallest levels.
    buffer.resize(size > 32 ? size : 32, 0);
    // The pitch is the memory of one row of w pixels in the target format.
    const int pitch = format.getMemoryUsage(w, 1);
    reader.readSurface(buffer.data(), pitch, w, h, format, nullptr, SurfaceFormat());
    target->blt(0, 0, buffer.data(), pitch, level, w, h, format, nullptr, SurfaceFormat());
    // Level 0 was already counted when the texture or image was created.
    if (level > 0) counter += size;
  }
}

}  // namespace

Texture* GLES2_Context::createTexture(const String& path) {
  io::FileInputStream in(path);
  const lang::Ptr<img::ImageReader> reader = new img::ImageReader(&in, io::guessFileFormat(path), readerLimits());
  // The reader's level count less one is passed as mipLevels, while readLevels reads all of the
  // reader's levels.
  Texture* texture = createTexture(reader->surfaceWidth(), reader->surfaceHeight(), reader->mipLevels() - 1,
                                   reader->format(), nullptr, USAGE_STATIC);
  try {
    texture->setName(path);
    const SurfaceFormat format = texture->format();
    lang::Debug::printf("Loading texture %s: %dx%d %s (as %s) mips: %d\n", path.c_str(), reader->surfaceWidth(),
                        reader->surfaceHeight(), reader->format().toString(), format.toString(),
                        reader->mipLevels() - 1);
    readLevels(*reader, texture, format, statistics().textureBytes);
  } catch (...) {
    delete texture;
    throw;
  }
  return texture;
}

Image* GLES2_Context::createImage(io::InputStream& in, const String& name) {
  const lang::Ptr<img::ImageReader> reader = new img::ImageReader(&in, io::guessFileFormat(name), readerLimits());
  Image* image =
      createImage(reader->surfaceWidth(), reader->surfaceHeight(), reader->mipLevels() - 1, reader->format(), nullptr);
  try {
    Texture* texture = image->getTexture();
    texture->setName(name);
    const SurfaceFormat format = image->format();
    lang::Debug::printf("Loading image %s: %dx%d %s (as %dx%d %s) mips: %d\n", name.c_str(), reader->surfaceWidth(),
                        reader->surfaceHeight(), reader->format().toString(), texture->width(), texture->height(),
                        format.toString(), reader->mipLevels() - 1);
    readLevels(*reader, image, format, statistics().imageBytes);
  } catch (...) {
    delete image;
    throw;
  }
  return image;
}

Image* GLES2_Context::createImage(int width, int height, int mipLevels, const SurfaceFormat& format, Palette* palette) {
  // The image's texture is made in the device format of the requested one.
  Image* image = new GLES2_Image(this, width, height, mipLevels, format, palette);
  statistics().images += 1;
  statistics().imageBytes += image->format().getMemoryUsage(width, height);
  return image;
}

Primitive* GLES2_Context::createPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
                                          int indices, int usage) {
  // No caching: each call makes a new primitive.
  return new GLES2_Primitive(this, type, format, vertices, indices, usage);
}

Primitive* GLES2_Context::getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
                                              int indices) {
  // The first dynamic primitive with the same format and type and enough room is reused, so the
  // caller may get more room than it asked for.
  for (const lang::Ptr<GLES2_Primitive>& primitive : m_dynamicPrimitives) {
    if (primitive->vertexFormat() == format && primitive->type() == type && primitive->vertices() >= vertices &&
        primitive->indices() >= indices)
      return primitive;
  }
  // Example: 33 rounds to 64, 32 stays 32, and 0 stays 0.
  const int roundedVertices = (vertices + 31) / 32 * 32;
  const int roundedIndices = (indices + 31) / 32 * 32;
  GLES2_Primitive* primitive = new GLES2_Primitive(this, type, format, roundedVertices, roundedIndices, USAGE_DYNAMIC);
  m_dynamicPrimitives.add(primitive);
  return primitive;
}

// Built-in effects.

Shader* GLES2_Context::builtInShader(lang::Ptr<Shader>& member, const char* name) {
  // The effect is loaded on first use. If createShader throws, the member stays null and the next
  // call tries again.
  if (!member) member = createShader(String(io::PathName(m_shaderPath, String(name)).fullPath()), 0);
  return member;
}

Shader* GLES2_Context::getPlainShader() { return builtInShader(m_plainShader, "2d-vertexcolor"); }
Shader* GLES2_Context::getPlainAlphaShader() { return builtInShader(m_plainAlphaShader, "2d-vertexcolor-alpha"); }
Shader* GLES2_Context::getSpriteShader() { return builtInShader(m_spriteShader, "2d-sprite"); }
Shader* GLES2_Context::getSpriteAlphaShader() { return builtInShader(m_spriteAlphaShader, "2d-sprite-alpha"); }

Shader* GLES2_Context::batchEffect(Shader* effect, float saturation) {
  // Only a saturation of exactly 1 switches effects, and after one failed load no further attempt
  // is made.
  if (saturation != 1.f || m_fullColorMissing || !effect) return effect;
  const bool sprite = effect == m_spriteShader.ptr();
  // Only the effects held by the sprite members qualify; any other effect, even a copy of the same
  // file, is returned as it is.
  if (!sprite && effect != m_spriteAlphaShader.ptr()) return effect;
  try {
    return sprite ? builtInShader(m_spriteFullColorShader, "2d-sprite-fullcolor")
                  : builtInShader(m_spriteAlphaFullColorShader, "2d-sprite-alpha-fullcolor");
  } catch (const lang::Throwable& error) {
    char message[512];
    // The message is formatted into a fixed buffer of 512 characters.
    error.getMessage().format(message, int(sizeof message));
    lang::Debug::printf("WARN: 2D images are drawn with the saturation mix throughout: %s\n", message);
    m_fullColorMissing = true;
    return effect;
  }
}

// 2D shapes: vertices placed on the CPU in clip space, appended to the batch with a plain effect.

namespace {

// Every 2D shape is placed at this one depth.
const float DEPTH_2D = 0.001f;

/// True unless all the points lie beyond one edge of the screen.
bool onScreen(const math::float3* points, int count) {
  // Needs at least one point.
  float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
  for (int i = 1; i < count; ++i) {
    if (points[i].x < minX) minX = points[i].x;
    if (points[i].x > maxX) maxX = points[i].x;
    if (points[i].y < minY) minY = points[i].y;
    if (points[i].y > maxY) maxY = points[i].y;
  }
  // Clip space runs from -1 to 1. Example: if every x is 1 or more, minX < 1 fails and the shape
  // is skipped.
  return maxX >= -1.f && maxY >= -1.f && minX < 1.f && minY < 1.f;
}

}  // namespace

math::float3 GLES2_Context::place2D(int x, int y, float u, float v) const {
  const RenderState2D& s = m_renderState2D;
  const float px = s.pivot[0];
  const float py = s.pivot[1];
  // The offset (u, v) is turned by the 2x2 rotation about the pivot, then moved by the position
  // and the translation.
  const float X = float(x) + s.translation[0] + px + s.rotation[0] * (u - px) + s.rotation[2] * (v - py);
  const float Y = float(y) + s.translation[1] + py + s.rotation[1] * (u - px) + s.rotation[3] * (v - py);
  // Pixels map to clip space with y flipped. Example: width() 320, scale 1, X = 160 gives 0.
  return math::float3(X * 2.f * s.scale[0] / float(width()) - 1.f, 1.f - Y * 2.f * s.scale[1] / float(height()),
                      DEPTH_2D);
}

Shader* GLES2_Context::plainShaderFor(unsigned color, math::float4* color255) {
  float rgba[4];
  getColorF(color, rgba);
  *color255 = math::float4(rgba[0] * 255.f, rgba[1] * 255.f, rgba[2] * 255.f, rgba[3] * 255.f);
  // The opaque effect is used only when the alpha byte is 255 and alphaFactor is 1.
  const bool opaque = rgba[3] == 1.f && m_renderState2D.alphaFactor == 1.f;
  return opaque ? getPlainShader() : getPlainAlphaShader();
}

void GLES2_Context::drawLine2D(unsigned color, int x0, int y0, int x1, int y1, int width) {
  const float dx = float(x1 - x0);
  const float dy = float(y1 - y0);
  // A zero-length line returns before the division by its length.
  if (dx == 0.f && dy == 0.f) return;
  // The end point passes through place2D as an offset from the start, so the rotation and pivot
  // turn the whole line.
  const math::float3 positions[2] = {place2D(x0, y0, 0.f, 0.f), place2D(x0, y0, dx, dy)};
  if (!onScreen(positions, 2)) return;
  math::float4 c;
  Shader* shader = plainShaderFor(color, &c);
  const math::float4 colors[2] = {c, c};
  // The width runs across the line: a horizontal line takes the vertical scale, a vertical one the
  // horizontal scale.
  const float length = std::sqrt(dx * dx + dy * dy);
  const float nx = dx / length;
  const float ny = dy / length;
  const RenderState2D& s = m_renderState2D;
  // Example: a horizontal line (nx = 1, ny = 0) of width 3 with scale[1] = 2 is 6 pixels wide; the
  // width is never below 1.
  int pixels = int(float(width) * (s.scale[0] * ny * ny + s.scale[1] * nx * nx));
  if (pixels < 1) pixels = 1;
  m_batcher.render(GLES2_RenderBatcher::LINES, shader, positions, nullptr, colors, nullptr, pixels);
}

void GLES2_Context::fillRect2D(unsigned color, int x, int y, int width, int height) {
  const float w = float(width);
  const float h = float(height);
  const math::float3 positions[4] = {place2D(x, y, 0.f, 0.f), place2D(x, y, w, 0.f), place2D(x, y, 0.f, h),
                                     place2D(x, y, w, h)};
  if (!onScreen(positions, 4)) return;
  math::float4 c;
  Shader* shader = plainShaderFor(color, &c);
  const math::float4 colors[4] = {c, c, c, c};
  m_batcher.render(GLES2_RenderBatcher::COLORED_QUADS, shader, positions, nullptr, colors, nullptr, 1);
}

void GLES2_Context::fillCircle2D(unsigned color, int x, int y, int radius) {
  // STEP is 2 pi / 16, so the 16 segments go once around the circle.
  static const float STEP = (lang::Math::PI + lang::Math::PI) * 0.03125f * 2.f;
  const int SEGMENTS = 16;
  const RenderState2D& s = m_renderState2D;
  const math::float3 centre = place2D(x, y, 0.f, 0.f);
  // The radius is converted to clip units per axis. Example: radius 10, scale 1, width 320 gives
  // 0.0625.
  const float rx = float(radius) * 2.f * s.scale[0] / float(this->width());
  const float ry = float(radius) * 2.f * s.scale[1] / float(this->height());
  auto rim = [&](float angle) {
    // The sine is subtracted because clip-space y points up.
    return math::float3(centre.x + std::cos(angle) * rx, centre.y - std::sin(angle) * ry, DEPTH_2D);
  };
  math::float3 quads[SEGMENTS][4];
  float a0 = 0.f, a1 = STEP * 0.5f, a2 = STEP;
  for (int k = 0; k < SEGMENTS; ++k) {
    // Each segment's quad runs from the centre through its start, midpoint and end rim points, so
    // the rim has 32 points.
    quads[k][0] = rim(a0);
    quads[k][1] = centre;
    quads[k][2] = rim(a1);
    quads[k][3] = rim(a2);
    a0 += STEP;
    a1 += STEP;
    a2 += STEP;
  }
  // The whole circle is skipped when all its points lie beyond one edge.
  if (!onScreen(&quads[0][0], SEGMENTS * 4)) return;
  math::float4 c;
  Shader* shader = plainShaderFor(color, &c);
  const math::float4 colors[4] = {c, c, c, c};
  // Each segment is appended as a quad of its own, all with the same effect and colour.
  for (int k = 0; k < SEGMENTS; ++k)
    m_batcher.render(GLES2_RenderBatcher::COLORED_QUADS, shader, quads[k], nullptr, colors, nullptr, 1);
}

}  // namespace gr
