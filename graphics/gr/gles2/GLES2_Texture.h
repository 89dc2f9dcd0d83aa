#pragma once

#include <gr/Texture.h>
#include <gr/gles2/ShadowingSurfaceData.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace gr {

class GLES2_Context;
class GLES2_Palette;

/// The OpenGL ES 2.0 texture: one GL texture object with every mip level allocated and, for a render
/// target, a framebuffer with a 16-bit depth renderbuffer. Made only by the context, which chooses a format
/// GL can take and keeps a plain pointer to every texture alive. While the context's texture shadowing is
/// on, every upload is also kept in CPU memory so that the texture can be rebuilt after a context loss.
///
/// Every bind and active-unit change goes through the GL state cache GLES2_State::sm_current.
class GLES2_Texture : public Texture {
 public:
  /// Stores the size, format and creation parameters and allocates the GL objects. Usage 8 or 0x10 makes a
  /// render target. The palette plays no part in GL textures. Throws gr::GraphicsException "Texture is too
  /// large: {0}x{1}, maximum supported size: {2}x{3}" when GL's size limit is exceeded, and for a render
  /// target whose framebuffer GL reports incomplete.
  GLES2_Texture(GLES2_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
                GLES2_Palette* palette, int usage);
  /// Leaves the context's texture registry (and its render target, when set) and deletes the GL objects.
  ~GLES2_Texture() override;

  /// (Re)creates the GL objects for the given size, levels 0..mipLevels, format and usage; see the
  /// constructor for the failures. Deletes the old objects first.
  void allocate(GLES2_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
                GLES2_Palette* palette, int usage);
  /// Deletes the GL objects and zeroes their names; the CPU side stays.
  void deallocate();
  /// Allocates again with the creation parameters and replays the shadow records in order (without
  /// recording them again).
  void restore();

  void lock(LockType) override {}
  void unlock() override {}
  int width() const override { return m_width; }
  int height() const override { return m_height; }
  SurfaceFormat format() const override { return m_format; }
  /// Converts the w x h rectangle of data (rows pitch bytes apart, in format) into the texture's format and
  /// uploads it to (x, y) of the mip level. Block-compressed data of the texture's own format (re)defines
  /// the whole level; x and y play no part then.
  void blt(int x, int y, const void* data, int pitch, int mipLevel, int w, int h, const SurfaceFormat& format,
           const void* palette, const SurfaceFormat& paletteFormat) override;
  /// Does nothing.
  void clear() override {}
  Rect rect() const override { return Rect(0, 0, m_width, m_height); }
  /// Does nothing: texture memory cannot be read back; both outputs stay as the caller set them.
  void getData(void** data, int* pitch) const override;
  const lang::String& getName() const override { return m_name; }
  void setName(const lang::String& name) override { m_name = name; }

  /// Bytes of one row of level 0.
  int pitch() const { return m_format.getMemoryUsage(m_width, 1); }
  /// The GL texture object, 0 while deallocated.
  unsigned textureName() const { return m_texture; }
  /// The framebuffer of a render target, 0 otherwise.
  unsigned framebuffer() const { return m_framebuffer; }
  /// True for a render target made with usage 8 and without 0x10: the context turns the projection with
  /// the screen orientation while it is bound.
  bool rotatesWithOrientation() const { return m_rotateWithOrientation; }
  /// The creation usage.
  int usage() const { return m_usage; }
  /// The uploads recorded while shadowing was on, in upload order.
  const lang::Array<lang::Ptr<ShadowingSurfaceData>>& shadows() const { return m_shadows; }
  /// Forgets the context, which is going away; the texture no longer reports to it.
  void detachContext() { m_context = nullptr; }

 private:
  unsigned m_texture;
  unsigned m_framebuffer;
  unsigned m_depthBuffer;
  int m_width;
  int m_height;
  SurfaceFormat m_format;
  lang::String m_name;
  bool m_rotateWithOrientation;
  GLES2_Context* m_context;
  int m_mipLevels;
  int m_usage;
  lang::Array<lang::Ptr<ShadowingSurfaceData>> m_shadows;
  bool m_replaying;

  void createRenderTarget(int width, int height);
  void upload(int x, int y, const void* data, int mipLevel, int w, int h, const SurfaceFormat& format);

  GLES2_Texture(const GLES2_Texture&) = delete;
  GLES2_Texture& operator=(const GLES2_Texture&) = delete;
};

}  // namespace gr
