/*
 * Creates, fills, deletes and rebuilds the GL objects behind a GLES2_Texture. allocate() makes the
 * texture object, defines storage for each uncompressed level and, for a render-target usage, adds
 * a framebuffer through createRenderTarget(). deallocate() undoes that and also runs first inside
 * allocate(), so allocating again deletes the old names. blt() converts incoming pixels to the
 * texture's format, records them as a shadow while the context shadows textures, and hands them to
 * upload(); restore() allocates again and replays those records through blt(). Every bind and
 * active-unit change goes through GLES2_State, and each path that touches GL leaves unit 0 active
 * with nothing bound on it.
 */
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLES2_Context.h>
#include <gr/gles2/GLES2_State.h>
#include <gr/gles2/GLES2_Texture.h>
#include <img/Image.h>
#include <lang/Debug.h>
#include <lang/throwError.h>

#include <cstring>

using lang::Array;
using lang::Format;
using lang::Ptr;

namespace gr {

namespace {

/// Usage bits that make a render target: drawn with the screen orientation (8) or without it (0x10).
constexpr int RENDER_TARGET = 8;
constexpr int RENDER_TARGET_UNROTATED = 0x10;

/// GL upload format and type of a surface format; both 0 for a format GL cannot take.
void toGLFormat(const SurfaceFormat& format, GLenum* glFormat, GLenum* glType) {
  *glFormat = 0;
  *glType = 0;
  // Compressed formats set only glFormat and leave glType 0, which upload() never reads for them;
  // an unknown format only prints a message and leaves both 0.
  switch (format.type()) {
    case SurfaceFormat::R8G8B8:
    case SurfaceFormat::B8G8R8:
      *glFormat = GL_RGB;
      *glType = GL_UNSIGNED_BYTE;
      break;
    case SurfaceFormat::A8R8G8B8:
    case SurfaceFormat::A8B8G8R8:
      *glFormat = GL_RGBA;
      *glType = GL_UNSIGNED_BYTE;
      break;
    case SurfaceFormat::R5G6B5:
      *glFormat = GL_RGB;
      *glType = GL_UNSIGNED_SHORT_5_6_5;
      break;
    case SurfaceFormat::P8:
    case SurfaceFormat::L8:
      *glFormat = GL_LUMINANCE;
      *glType = GL_UNSIGNED_BYTE;
      break;
    case SurfaceFormat::A8L8:
      *glFormat = GL_LUMINANCE_ALPHA;
      *glType = GL_UNSIGNED_BYTE;
      break;
    case SurfaceFormat::R4G4B4A4:
      *glFormat = GL_RGBA;
      *glType = GL_UNSIGNED_SHORT_4_4_4_4;
      break;
    case SurfaceFormat::R5G5B5A1:
      *glFormat = GL_RGBA;
      *glType = GL_UNSIGNED_SHORT_5_5_5_1;
      break;
    case SurfaceFormat::RGB_PVRTC_GL_2BPP:
      *glFormat = GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG;
      break;
    case SurfaceFormat::RGBA_PVRTC_GL_2BPP:
      *glFormat = GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG;
      break;
    case SurfaceFormat::RGB_PVRTC_GL_4BPP:
      *glFormat = GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG;
      break;
    case SurfaceFormat::RGBA_PVRTC_GL_4BPP:
      *glFormat = GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG;
      break;
    case SurfaceFormat::ETC1_RGB_4BPP:
      *glFormat = GL_ETC1_RGB8_OES;
      break;
    default:
      lang::Debug::printf("Trying to create texture with undefined color format: %s\n", format.toString());
      break;
  }
}

bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

// The GL names start at 0 because allocate() calls deallocate() first, and that must find nothing
// to delete.
GLES2_Texture::GLES2_Texture(GLES2_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
                             GLES2_Palette* palette, int usage)
    : m_texture(0),
      m_framebuffer(0),
      m_depthBuffer(0),
      m_width(width),
      m_height(height),
      m_format(format),
      m_rotateWithOrientation(false),
      m_context(context),
      m_mipLevels(mipLevels),
      m_usage(usage),
      m_replaying(false) {
  allocate(context, width, height, mipLevels, format, palette, usage);
}

GLES2_Texture::~GLES2_Texture() {
  // Leaving the registry first means the context never holds a pointer to a texture that is half
  // destroyed; after detachContext() the pointer is null and this step is skipped.
  if (m_context) m_context->removeTexture(this);
  deallocate();
}

void GLES2_Texture::allocate(GLES2_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
                             GLES2_Palette*, int usage) {
  deallocate();
  m_context = context;
  m_width = width;
  m_height = height;
  m_format = format;
  m_mipLevels = mipLevels;
  m_usage = usage;

  // Only a texture whose mipLevels equals the full chain gets a mipmap minification filter. For
  // example, 256x64 gives 8, so mipLevels 8 selects GL_LINEAR_MIPMAP_NEAREST, while any other
  // count selects GL_LINEAR.
  const int fullChain = img::Image::mipMapsInFullChain(width, height);

  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // The check runs before any GL object is made, so a throw here leaves no GL names behind; the
  // size fields have already been updated by then.
  if (maxSize < width || maxSize < height)
    lang::throwError(GraphicsException(
        Format("Texture is too large: {0}x{1}, maximum supported size: {2}x{3}", width, height, maxSize, maxSize)));

  bool renderTarget = (usage & (RENDER_TARGET | RENDER_TARGET_UNROTATED)) != 0;
  // Usage 8 gives a rotating target, while 0x10 or 0x18 gives a target that does not rotate.
  m_rotateWithOrientation = renderTarget && (usage & RENDER_TARGET_UNROTATED) == 0;

  glGenTextures(1, &m_texture);
  // Texture parameters and glTexImage2D act on the texture bound to the active unit, so unit 0 is
  // made active and the new name is bound there first.
  GLES2_State::setActiveTextureUnit(0);
  GLES2_State::bindTexture(m_texture);

  GLenum glFormat, glType;
  toGLFormat(format, &glFormat, &glType);

  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipLevels == fullChain ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // ES 2.0 accepts repeat wrapping only for power-of-two sizes, so a 100x64 texture is clamped on
  // both axes.
  if (!isPowerOfTwo(width) || !isPowerOfTwo(height)) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  // Block-compressed textures get their storage from their uploads.
  if (!format.compressed()) {
    // Levels run from 0 to mipLevels inclusive, each at least 1 pixel wide and high. For example,
    // at 256x64, level 7 is 2x1 because 64 >> 7 is 0, which is raised to 1.
    for (int level = 0; level <= mipLevels; ++level) {
      int w = width >> level;
      int h = height >> level;
      glTexImage2D(GL_TEXTURE_2D, level, GLint(glFormat), w > 1 ? w : 1, h > 1 ? h : 1, 0, glFormat, glType, nullptr);
    }
  }

  if (renderTarget) createRenderTarget(width, height);

  // Leaves unit 0 with nothing bound, as upload() and deallocate() also do.
  if (GLES2_State::boundTexture()) GLES2_State::bindTexture(0);
}

void GLES2_Texture::createRenderTarget(int width, int height) {
  // A target made while another one is being drawn into must not take the context's framebuffer away.
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);

  glGenFramebuffers(1, &m_framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
  glGenRenderbuffers(1, &m_depthBuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
  // The depth buffer has the same size as the colour texture; GL requires matching sizes for a
  // complete framebuffer.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // These parameters still apply to m_texture, which stays bound on unit 0 throughout.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  if (status == GL_FRAMEBUFFER_COMPLETE) {
    // The new target starts magenta with alpha 0, the whole of it whatever the clip rectangle.
    bool scissored = glIsEnabled(GL_SCISSOR_TEST);
    if (scissored) glDisable(GL_SCISSOR_TEST);
    // glClear honours the depth mask, so depth writes are turned on for the clear. Afterwards the
    // cache is left with depth writes off and a magenta clear colour; a pass's begin() sets its
    // own depth mask again wherever it differs.
    GLES2_State::setDepthWrites(true);
    GLES2_State::setClearColor(1.f, 0.f, 1.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLES2_State::setDepthWrites(false);
    if (scissored) glEnable(GL_SCISSOR_TEST);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // The previous framebuffer is bound again before any throw, so a failure leaves GL drawing where
  // it was.
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));

  if (status != GL_FRAMEBUFFER_COMPLETE) {
    // The texture name is deleted as well, so a failed target reports textureName() 0.
    deallocate();
    lang::throwError(GraphicsException(Format("Render target {0}x{1} in {2} is incomplete: framebuffer status 0x{3,x}",
                                              width, height, m_format.toString(), int(status))));
  }
}

void GLES2_Texture::deallocate() {
  if (m_texture) {
    // A texture that GL later creates under the same name must not be taken for one that is still bound.
    GLint units = 0;
    // Only units that both GL and the cache have are cleared. Every unit the cache records as
    // holding a texture is emptied, whether or not that texture is this one. Walking down from the
    // highest unit lets the final step leave unit 0 active.
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    if (units > GLES2_State::TEXTURE_UNITS) units = GLES2_State::TEXTURE_UNITS;
    for (int unit = units - 1; unit >= 0; --unit) {
      if (GLES2_State::sm_current.textures[unit]) {
        GLES2_State::setActiveTextureUnit(unit);
        GLES2_State::bindTexture(0);
      }
    }
    GLES2_State::setActiveTextureUnit(0);
    glDeleteTextures(1, &m_texture);
    m_texture = 0;
  }
  if (m_depthBuffer) {
    glDeleteRenderbuffers(1, &m_depthBuffer);
    m_depthBuffer = 0;
  }
  if (m_framebuffer) {
    glDeleteFramebuffers(1, &m_framebuffer);
    m_framebuffer = 0;
  }
}

void GLES2_Texture::restore() {
  // The shadow records already hold data in the upload format, so no palette is needed to replay
  // them.
  allocate(m_context, m_width, m_height, m_mipLevels, m_format, nullptr, m_usage);
  m_replaying = true;
  for (const Ptr<ShadowingSurfaceData>& shadow : m_shadows) {
    blt(shadow->x, shadow->y, shadow->data.data(), shadow->pitch, shadow->mipLevel, shadow->w, shadow->h,
        shadow->format, nullptr, shadow->paletteFormat);
  }
  m_replaying = false;
}

void GLES2_Texture::blt(int x, int y, const void* data, int pitch, int mipLevel, int w, int h,
                        const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat) {
  // Null data or an empty rectangle uploads nothing and records no shadow.
  if (!data || w <= 0 || h <= 0) return;

  // GL reads rows tightly packed in the texture's own format: convert or repack whatever differs. Compressed
  // data goes up as it is.
  const void* pixels = data;
  SurfaceFormat uploadFormat = format;
  Array<unsigned char> converted;
  // A source row is tight when its pitch equals the memory use of w pixels. For example, 10 R8G8B8
  // pixels need 30 bytes, so a pitch of 32 forces a repack even when the format already matches.
  bool tight = format.compressed() || pitch == format.getMemoryUsage(w, 1);
  if (!m_format.compressed() && (format != m_format || !tight)) {
    int rowBytes = m_format.getMemoryUsage(w, 1);
    converted.resize(m_format.getMemoryUsage(w, h));
    m_format.copyPixels(converted.data(), rowBytes, SurfaceFormat(), nullptr, format, data, pitch, paletteFormat,
                        palette, w, h);
    pixels = converted.data();
    uploadFormat = m_format;
  }

  // Replays from restore() set m_replaying, which keeps the record list from growing on each
  // context loss.
  if (m_context && m_context->isTextureShadowingEnabled() && !m_replaying) {
    Ptr<ShadowingSurfaceData> shadow = new ShadowingSurfaceData;
    shadow->x = x;
    shadow->y = y;
    shadow->data.resize(uploadFormat.getMemoryUsage(w, h));
    memcpy(shadow->data.data(), pixels, size_t(shadow->data.size()));
    // Uncompressed records are stored tightly packed, so their pitch is recomputed; compressed
    // records keep the caller's pitch.
    shadow->pitch = uploadFormat.compressed() ? pitch : uploadFormat.getMemoryUsage(w, 1);
    shadow->mipLevel = mipLevel;
    shadow->w = w;
    shadow->h = h;
    shadow->format = uploadFormat;
    shadow->paletteFormat = paletteFormat;
    m_shadows.add(shadow);
  }

  upload(x, y, pixels, mipLevel, w, h, uploadFormat);
}

void GLES2_Texture::upload(int x, int y, const void* data, int mipLevel, int w, int h, const SurfaceFormat& format) {
  // Unit 0 is made active because the bind below acts on the active unit.
  GLES2_State::setActiveTextureUnit(0);
  GLES2_State::bindTexture(m_texture);
  GLenum glFormat, glType;
  toGLFormat(format, &glFormat, &glType);
  if (format.compressed()) {
    glCompressedTexImage2D(GL_TEXTURE_2D, mipLevel, glFormat, w, h, 0, format.getMemoryUsage(w, h), data);
  } else {
    // Alignment 1 is set because packed rows may have any byte length, such as 30 bytes for 10 RGB
    // pixels, while GL otherwise expects each row to start on a 4-byte boundary.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, w, h, glFormat, glType, data);
  }
  GLES2_State::bindTexture(0);
}

void GLES2_Texture::getData(void**, int*) const {}

}  // namespace gr
