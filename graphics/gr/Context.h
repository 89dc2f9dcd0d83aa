#pragma once

// The device-independent rendering interface. The shell, the toolkit, the game and the scene graph hold a
// Context* and drive all drawing through it: factories for shaders, palettes, textures, images and
// primitives, a 2D drawing path, the 2D render state, size, time, projection and platform queries with
// their setters, frame brackets, clear and present. The OpenGL ES 2.0 context is its one implementation.
//
// Colours are 32-bit A8R8G8B8 values (0xAARRGGBB); coordinates of the 2D operations are integer pixels of
// the logical screen, origin top left.

#include <gr/CubeTexture.h>
#include <gr/Image.h>
#include <gr/Palette.h>
#include <gr/Primitive.h>
#include <gr/Rect.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <gr/SurfaceFormat.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace io {
class InputStream;
}

namespace math {
class float2;
class float3x4;
class float4;
class float4x4;
}  // namespace math

namespace gr {

class Context : public lang::Object {
 public:
  enum PlatformType {
    PLATFORM_DX = 0,
    PLATFORM_EGL = 1,
    PLATFORM_PSP = 2,
    PLATFORM_SW = 3,
    PLATFORM_N3D = 4,
    PLATFORM_GLES2 = 5,
    PLATFORM_GL1 = 6,
    PLATFORM_GL2 = 7,
    PLATFORM_OPENVG = 8,
    PLATFORM_COUNT
  };

  /// Rotation of the logical screen against the native surface. Orientations 1 and 3 exchange width and
  /// height.
  enum OrientationType {
    ORIENTATION_0 = 0,
    /// A quarter turn; the OpenGL ES 2.0 context rotates its output by -pi/2.
    ORIENTATION_90 = 1,
    ORIENTATION_180 = 2,
    /// A quarter turn the other way (+pi/2).
    ORIENTATION_270 = 3
  };

  /// Bits for createPrimitive and createTexture.
  enum UsageFlags {
    /// An ordinary texture.
    USAGE_DEFAULT = 0,
    /// Static data (loaded textures, scene primitives).
    USAGE_STATIC = 2,
    /// A dynamic primitive whose data stay in client memory and are sent with each draw.
    USAGE_DYNAMIC = 4,
    /// A render target.
    USAGE_RENDERTARGET = 8,
    /// A render target drawn without the orientation rotation.
    USAGE_RENDERTARGET_UNROTATED = 0x10
  };

  /// Counters of the current frame. The primitive adds to vertices, primitives and draw calls each time it
  /// is rendered, the 2D batcher to the image quads, the context to the texture and image counters when it
  /// creates one. The game resets them once per frame.
  class Statistics {
   public:
    int reserved0;
    int reserved1;
    /// Vertices sent to draw calls.
    int vertices;
    /// Primitives (triangles) drawn.
    int primitives;
    int drawCalls;
    /// Image quads added to the 2D batch.
    int imageQuads;
    /// Batches of image quads drawn.
    int imageBatches;
    int textureBytes;
    int textures;
    int imageBytes;
    int images;

    Statistics() { reset(); }
    /// Sets all eleven counters to 0.
    void reset();
  };

  /// Scope guard of one frame: beginScene in the constructor, endScene in the destructor (also when the
  /// frame's drawing throws); keeps the context alive in between.
  class RenderScene {
   public:
    explicit RenderScene(Context* context);
    ~RenderScene();

    RenderScene(const RenderScene&) = delete;
    RenderScene& operator=(const RenderScene&) = delete;

   private:
    lang::Ptr<Context> m_context;
  };

  Context();
  ~Context() override;

  // 1..9: factories. Created objects have the reference count 0; the caller takes the first reference.

  /// The effect read from the effect file of that name (".fx" appended); effects are cached by name: the
  /// first request returns the cached effect itself, later requests clones.
  virtual Shader* createShader(const lang::String& name, int flags) = 0;
  virtual Palette* createPalette(int entries) = 0;
  /// Texture loaded from an image file.
  virtual Texture* createTexture(const lang::String& path) = 0;
  /// Empty texture; usage from UsageFlags.
  virtual Texture* createTexture(int width, int height, int mipLevels, const SurfaceFormat& format, Palette* palette,
                                 int usage) = 0;
  virtual CubeTexture* createCubeTexture(const lang::String& path) = 0;
  /// Image decoded from the stream; the name gives the file format by its extension and is used in
  /// messages.
  virtual Image* createImage(io::InputStream& in, const lang::String& name) = 0;
  /// Empty image.
  virtual Image* createImage(int width, int height, int mipLevels, const SurfaceFormat& format, Palette* palette) = 0;
  virtual Primitive* createPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices, int indices,
                                     int usage) = 0;
  /// A client-memory primitive of that type and format with at least the requested capacity, owned by the
  /// context's pool.
  virtual Primitive* getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
                                         int indices) = 0;

  // 10..20: 2D drawing.

  virtual void begin2D() = 0;
  virtual void end2D() = 0;
  /// A line of the given width in the 2D batch.
  virtual void drawLine2D(unsigned colour, int x0, int y0, int x1, int y1, int width) = 0;
  /// Polyline of count points (x, y pairs) of the given width.
  virtual void drawLine2D(unsigned colour, int* points, int count, int width) = 0;
  virtual void drawCircle2D(unsigned colour, int x, int y, int radius, int width) = 0;
  virtual void fillTriangle2D(unsigned colour, int x0, int y0, int x1, int y1, int x2, int y2) = 0;
  virtual void fillRect2D(unsigned colour, int x, int y, int width, int height) = 0;
  virtual void fillCircle2D(unsigned colour, int x, int y, int radius) = 0;
  virtual void texturizeTriangle2D(Image* image, const math::float4& textureRect, int x0, int y0, int x1, int y1,
                                   int x2, int y2) = 0;
  virtual void texturizeRect2D(Image* image, const math::float4& textureRect, int x, int y, int width, int height) = 0;
  virtual void texturizeCircle2D(Image* image, const math::float4& textureRect, int x, int y, int radius) = 0;

  // 21..36: state queries.

  /// The current 2D render state, writable in place.
  virtual RenderState2D& getRenderState2D() = 0;
  virtual const Rect& viewport() const = 0;
  /// Pixel format of the back buffer.
  virtual SurfaceFormat surfaceFormat() const = 0;
  /// Logical size: the size last given to reset, exchanged for orientations 1 and 3.
  virtual int width() const = 0;
  virtual int height() const = 0;
  /// Size last given to setNativeSize.
  virtual int nativeWidth() const = 0;
  virtual int nativeHeight() const = 0;
  /// Seconds, as last given to setTime.
  virtual float time() const = 0;
  virtual const math::float3x4& customModelTransform() const = 0;
  virtual bool customModelTransformEnabled() const = 0;
  virtual const math::float4x4& projectionTransform() const = 0;
  virtual const math::float2& getFovScaleBias() const = 0;
  virtual PlatformType platform() const = 0;
  virtual OrientationType orientation() const = 0;
  /// False while the device cannot draw.
  virtual bool ready() const = 0;
  /// Directory of the effect files.
  virtual const lang::String& shaderPath() const = 0;

  // 37..52: setters.

  virtual void setRenderState2D(const RenderState2D& rs) = 0;
  virtual void setViewport(const Rect& rect) = 0;
  virtual void setClipRect(const Rect& rect) = 0;
  /// Draw into a render-target texture; null returns to the screen.
  virtual void setRenderTarget(Texture* target) = 0;
  virtual void setWireframeEnabled(bool enabled) = 0;
  virtual void setOrientation(OrientationType orientation) = 0;
  virtual void setFovScaleBias(const math::float2& fovScaleBias) = 0;
  virtual void setCustomModelTransform(const math::float3x4& transform) = 0;
  virtual void setCustomModelTransformEnabled(bool enabled) = 0;
  virtual void setPerspectiveProjection(float fov, float front, float back, float aspect) = 0;
  virtual void setOrthographicProjection() = 0;
  virtual void setProjection(const math::float4x4& projection) = 0;
  virtual void setTime(float seconds) = 0;
  virtual void setShaderPath(const lang::String& path) = 0;
  /// New size of the drawing surface.
  virtual void reset(int width, int height) = 0;
  virtual void setNativeSize(int width, int height) = 0;

  // 53..61: frames.

  virtual void beginScene() = 0;
  virtual void endScene() = 0;
  /// Reloads every cached effect from its file.
  virtual void reloadShaders() = 0;
  /// Flushes the 2D batch and shows the frame.
  virtual void present() = 0;
  /// Flushes the 2D batch and clears the chosen buffers inside the 2D clip rectangle; the colour buffer to
  /// the colour's RGB with alpha 1.
  virtual void clear(unsigned colour, bool colourBuffer, bool depthBuffer, bool stencilBuffer) = 0;
  virtual void capture(const lang::String& fileName) = 0;
  /// Exchanges which triangle winding counts as front-facing.
  virtual void flipWindingOrder() = 0;
  /// Releases device resources before the device context is lost; the base does nothing.
  virtual void hibernateContext() {}
  /// Rebuilds them afterwards; the base does nothing.
  virtual void resumeContext() {}

  /// Decodes the image file at path (a slice of a pack file where the resource pack lists it) with the stream
  /// form of createImage; the file is closed on every path. The toolkit loads sprite sheets and fonts so.
  /// Throws what opening and decoding throw.
  Image* createImage(const lang::String& path);
  /// The same for a file under the save directory.
  Image* createImageFromAppData(const lang::String& path);

  /// width() / height() as floats.
  float aspect() const;
  /// Short key of a platform ("gles2"); "" outside 0..8.
  static const char* getString(PlatformType platform);
  /// Description of a platform ("OpenGL ES 2.0"); "" outside 0..8.
  static const char* getDescription(PlatformType platform);
  /// getString(platform()).
  const char* platformString() const;
  /// Rotates a point of the native surface in place by orientation() into the logical area.
  void transformPointToScreen(int& x, int& y) const;

  /// When set, textures keep a CPU copy of their pixels to be rebuilt after a context loss.
  void enableTextureShadowing(bool enabled) { m_textureShadowing = enabled; }
  bool isTextureShadowingEnabled() const { return m_textureShadowing; }

  Statistics& statistics() { return m_statistics; }
  const Statistics& statistics() const { return m_statistics; }

 private:
  Statistics m_statistics;
  bool m_textureShadowing;

  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
};

}  // namespace gr
