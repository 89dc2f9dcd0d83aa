#pragma once

#include <gr/Context.h>
#include <gr/Rect.h>
#include <gr/RenderState2D.h>
#include <gr/SortBuffer.h>
#include <gr/gles2/GLES2_ContextLink.h>
#include <gr/gles2/GLES2_Primitive.h>
#include <gr/gles2/GLES2_RenderBatcher.h>
#include <gr/gles2/GLES2_Shader.h>
#include <gr/gles2/GLES2_State.h>
#include <img/ImageReader.h>
#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float2.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/float4x4.h>

namespace gr {

class GLES2_Texture;

/// Creates the OpenGL ES 2.0 context of that size and orientation over the GL context that the platform's
/// GLES add-on made current, with a reference count of 0 (the caller takes the first reference). Never null;
/// throws gr::GraphicsException when no GL context is current.
Context* GLES2_createContext(int width, int height, Context::OrientationType orientation);

/// The one implementation of the rendering interface, over OpenGL ES 2.0. Holds the size, orientation and
/// projection model, maps viewports and clip rectangles from logical coordinates (origin top left, y
/// downwards, turned by the orientation) onto the GL surface (origin bottom left), draws into render-target
/// textures, clears and presents, and owns the 2D render batcher.
///
/// Shares the GL state cache GLES2_State::sm_current with the materials: viewport, scissor rectangle, clear
/// colour, depth writes, active texture unit and the textures bound on units 0..7 are changed through it, and
/// a GL call is made only when the cached value differs. Every operation that changes what a pending 2D
/// batch would be drawn with flushes the batch first. Used on the host's thread only.
class GLES2_Context : public Context {
 public:
  /// Forces GL into the default render state and sets the viewport to the whole surface. callback is kept
  /// for the platform and never called.
  GLES2_Context(int width, int height, OrientationType orientation, void (*callback)() = nullptr);
  /// Drops the pending 2D batch without drawing. Textures, images, materials and primitives that outlive the
  /// context stop reaching it.
  ~GLES2_Context() override;

  // Factories.

  /// The effect of the file name + ".fx" (the name's directory and base name; callers put the shader path
  /// in front). The first request for a file reads and compiles it and returns the cached effect itself;
  /// later requests for the same file return clones of it. Every effect handed out stays in the context's
  /// list, counted, as long as the context lives, so that a caller may keep a plain pointer and
  /// reloadShaders reaches it. A clone that nobody but the list holds any more is handed out again (made
  /// a fresh copy of the cached effect) in place of a new one, so that requests whose results are dropped
  /// do not pile up; keep what you use through lang::Ptr to keep it your own. Throws what reading the effect
  /// throws.
  Shader* createShader(const lang::String& name, int flags) override;
  Palette* createPalette(int entries) override;
  /// A texture loaded from an image file, every mip level of it, in the device format of the file's. Files
  /// declaring more than the device's largest texture, or more pixels than the readers' memory limit, are
  /// refused before anything of their size is allocated.
  Texture* createTexture(const lang::String& path) override;
  /// A GLES2_Texture in the device format of the requested one (toDeviceSurfaceFormat), kept in the texture
  /// registry. Adds 1 to statistics counter 8 and the texture's memory to counter 7. Throws
  /// gr::GraphicsException "Textures in {0} are not supported on this device" for a format that has no device
  /// format.
  Texture* createTexture(int width, int height, int mipLevels, const SurfaceFormat& format, Palette* palette,
                         int usage) override;
  /// Throws gr::GraphicsException "Cube textures not supported".
  CubeTexture* createCubeTexture(const lang::String& path) override;
  /// An image decoded from the stream; the name's extension gives the file format. The stream stays open.
  /// Refuses what createTexture of a path refuses.
  Image* createImage(io::InputStream& in, const lang::String& name) override;
  /// A GLES2_Image in the device format. Adds 1 to statistics counter 10 and its memory to counter 9.
  Image* createImage(int width, int height, int mipLevels, const SurfaceFormat& format, Palette* palette) override;
  /// A client-memory GLES2_Primitive, whatever the usage.
  Primitive* createPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices, int indices,
                             int usage) override;
  /// The first pooled primitive of that type and format with room for the counts, or a new one with both
  /// counts rounded up to a multiple of 32, kept in the pool for the life of the context. The next caller
  /// with the same type and format may get the same primitive: use it and let go.
  Primitive* getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
                                 int indices) override;

  // 2D drawing.

  void begin2D() override {}
  void end2D() override {}
  /// A line from (x0, y0) to (x1, y1), width pixels wide across its direction under the render state's
  /// scale (at least 1). Nothing for a line of length 0 or one wholly off the screen.
  void drawLine2D(unsigned color, int x0, int y0, int x1, int y1, int width) override;
  void drawLine2D(unsigned, int*, int, int) override {}
  void drawCircle2D(unsigned, int, int, int, int) override {}
  void fillTriangle2D(unsigned, int, int, int, int, int, int) override {}
  /// A filled rectangle with its top-left corner at (x, y); nothing when it lies wholly off the screen.
  void fillRect2D(unsigned color, int x, int y, int width, int height) override;
  /// A filled circle of 16 segments around (x, y); nothing when it lies wholly off the screen. The rotation
  /// of the render state does not turn the rim.
  void fillCircle2D(unsigned color, int x, int y, int radius) override;
  void texturizeTriangle2D(Image*, const math::float4&, int, int, int, int, int, int) override {}
  void texturizeRect2D(Image*, const math::float4&, int, int, int, int) override {}
  void texturizeCircle2D(Image*, const math::float4&, int, int, int) override {}

  // Queries.

  RenderState2D& getRenderState2D() override { return m_renderState2D; }
  const Rect& viewport() const override { return m_viewport; }
  /// R5G6B5.
  SurfaceFormat surfaceFormat() const override;
  /// The surface width, or its height for orientations 1 and 3.
  int width() const override;
  /// The surface height, or its width for orientations 1 and 3.
  int height() const override;
  int nativeWidth() const override { return m_nativeWidth; }
  int nativeHeight() const override { return m_nativeHeight; }
  float time() const override { return m_time; }
  const math::float3x4& customModelTransform() const override { return m_customModelTransform; }
  bool customModelTransformEnabled() const override { return m_customModelTransformEnabled; }
  const math::float4x4& projectionTransform() const override { return m_projection; }
  const math::float2& getFovScaleBias() const override { return m_fovScaleBias; }
  /// 5, OpenGL ES 2.0.
  PlatformType platform() const override;
  OrientationType orientation() const override { return m_orientation; }
  bool ready() const override { return true; }
  const lang::String& shaderPath() const override { return m_shaderPath; }

  // State.

  /// Copies the record whole; the pending batch is not flushed.
  void setRenderState2D(const RenderState2D& state) override { m_renderState2D = state; }
  /// Flushes, stores the rectangle and sets the GL viewport from it.
  void setViewport(const Rect& rect) override;
  /// Flushes, enables the scissor test and sets the scissor box from the rectangle (not stored).
  void setClipRect(const Rect& rect) override;
  /// Flushes, binds the texture's framebuffer (the screen's for null) and sets the viewport to the target's
  /// whole size. The texture is not counted: it leaves the context when it is destroyed.
  void setRenderTarget(Texture* texture) override;
  void setWireframeEnabled(bool) override {}
  /// When it differs: stores it and sets the viewport to the whole logical surface.
  void setOrientation(OrientationType orientation) override;
  void setFovScaleBias(const math::float2& fovScaleBias) override { m_fovScaleBias = fovScaleBias; }
  void setCustomModelTransform(const math::float3x4& transform) override { m_customModelTransform = transform; }
  void setCustomModelTransformEnabled(bool enabled) override { m_customModelTransformEnabled = enabled; }
  void setPerspectiveProjection(float fov, float front, float back, float aspect) override;
  /// The identity through setProjection.
  void setOrthographicProjection() override;
  /// The projection becomes R * projection, R the orientation's rotation, on the screen and on targets that
  /// turn with the orientation; projection unchanged on other targets.
  void setProjection(const math::float4x4& projection) override;
  void setTime(float seconds) override { m_time = seconds; }
  void setShaderPath(const lang::String& path) override { m_shaderPath = path; }
  /// When the size differs: stores it and sets the viewport to the whole logical surface.
  void reset(int width, int height) override;
  void setNativeSize(int width, int height) override;

  // Frames.

  void beginScene() override {}
  void endScene() override {}
  /// Reads the file of every effect handed out (and still held) again; the cache starts over with them.
  void reloadShaders() override;
  /// Flushes the 2D batch and swaps the buffers through the GLES add-on.
  void present() override;
  /// Flushes, clips to the 2D render state's clip rectangle and clears the chosen buffers, the colour
  /// buffer to the colour's red, green and blue with alpha 1. Leaves alpha writes and depth writes off.
  /// The screen's depth and stencil buffers are cleared only when they may hold something else than their
  /// clear value: nothing wrote them since a clear of the whole surface and no window swap discarded them.
  void clear(unsigned color, bool colorBuffer, bool depthBuffer, bool stencilBuffer) override;
  void capture(const lang::String&) override {}
  /// Flushes and exchanges clockwise and counter-clockwise front faces.
  void flipWindingOrder() override;
  /// With texture shadowing on: unbinds units 0..7 and deletes the GL objects of every texture.
  void hibernateContext() override;
  /// With texture shadowing on: rebuilds every texture and replays its recorded uploads.
  void resumeContext() override;

  // The OpenGL ES 2.0 backend's own.

  /// The 2D render batcher: images submit their quads to it, effects flush it when they begin.
  GLES2_RenderBatcher* getBatcher() { return &m_batcher; }
  /// The texture being drawn into, null for the screen.
  Texture* renderTarget() const { return m_renderTarget; }
  /// GL_CW (0x0900) or GL_CCW (0x0901).
  int frontFace() const { return m_frontFace; }
  /// Takes the texture out of the registry (every entry of it), and out of the render target when set.
  /// Called by the texture's destructor.
  void removeTexture(Texture* texture);
  /// Textures this context made that still live.
  const lang::Array<GLES2_Texture*>& textures() const { return m_textures; }

  /// The format a texture or image of the requested format is stored in, one GL takes holding every bit of
  /// the requested one: B8G8R8, A8B8G8R8, R5G6B5, L8, A8L8, R4G4B4A4 and R5G5B5A1 stay; R8G8B8, X8R8G8B8,
  /// X8B8G8R8 and R6G6B6 become B8G8R8; A8R8G8B8, P4, P8, the A8R3 formats, DXT and the floating-point
  /// formats A8B8G8R8; the 8-bit colour formats R5G6B5; R5G5B5 and the A1 formats R5G5B5A1; X4R4G4B4 and
  /// the A4 formats R4G4B4A4 (the same channel widths, opaque where the source has no alpha); A8 becomes
  /// A8L8. ETC1 becomes R5G6B5 where GL lacks ETC1; the PVRTC formats stay
  /// where GL takes them. UNKNOWN for what has no device format: the depth formats, UNKNOWN and PVRTC on a
  /// GL without it.
  static SurfaceFormat toDeviceSurfaceFormat(const SurfaceFormat& format);
  /// What the image readers of this context take: the largest texture GL makes, and the readers' memory
  /// limit.
  static img::ImageReader::Limits readerLimits();
  /// One A8R8G8B8 colour (0xAARRGGBB) as red, green, blue and alpha in 0..1.
  static void getColorF(unsigned color, float* rgba);
  /// True when the name occurs as a whole word in GL's extension string; false for an empty name or one
  /// with a blank.
  static bool isExtensionSupported(const char* name);

  /// The built-in 2D effects ("2d-vertexcolor", "2d-vertexcolor-alpha", "2d-sprite", "2d-sprite-alpha" under
  /// the shader path), loaded on first use and kept; throws what createShader throws, and tries again on
  /// the next call.
  Shader* getPlainShader();
  Shader* getPlainAlphaShader();
  Shader* getSpriteShader();
  Shader* getSpriteAlphaShader();
  /// The effect a 2D batch of the effect draws with at the saturation: at 1 the built-in sprite effects give
  /// way to their variants that take the texels' colours as they are ("2d-sprite-fullcolor",
  /// "2d-sprite-alpha-fullcolor"): the same pixels for less work per pixel. Any other effect or saturation,
  /// or a shader path without the variants (tried once), keeps the effect.
  Shader* batchEffect(Shader* effect, float saturation);

  /// Inputs of triangle sorting, deposited by materials that sort (WORLDTM, CAMERAP, BONEWORLDTM) and read
  /// by the primitives.
  lang::Array<math::float4x4>& boneMatrices() { return m_boneMatrices; }
  math::float4x4& sortWorldTransform() { return m_sortWorldTransform; }
  math::float4& sortEyePosition() { return m_sortEyePosition; }
  SortBuffer& sortBuffer() { return m_sortBuffer; }

  /// The pooled client-memory primitives, in pool order.
  const lang::Array<lang::Ptr<GLES2_Primitive>>& dynamicPrimitives() const { return m_dynamicPrimitives; }
  /// Every effect handed out, in the order of first hand-out.
  const lang::Array<lang::Ptr<GLES2_Shader>>& effects() const { return m_effects; }
  /// What images, materials and primitives of this context hold to reach it.
  GLES2_ContextLink* link() const { return m_link; }
  /// Copies the bytes into the context's stream buffer for one draw and leaves that buffer bound to
  /// GL_ARRAY_BUFFER; answers where they start in it. Each draw's data goes after the previous one's, and a
  /// full buffer is replaced by fresh storage, so the driver never waits for a draw still reading it.
  int streamVertices(const void* data, int bytes);
  /// Makes room for the uploads of one draw in the stream buffer at once (their sizes each rounded up by
  /// streamBytes), so that fresh storage never comes between two of them and takes the earlier ones along.
  void reserveStream(int bytes);
  /// What an upload of the bytes takes of the stream buffer: uploads start on 16-byte boundaries.
  static int streamBytes(int bytes) { return (bytes + 15) & ~15; }
  /// The most quads one draw of quadIndices reaches: their corners are numbered by 16-bit indices.
  static constexpr int MAX_QUADS = 16384;
  /// Binds to GL_ELEMENT_ARRAY_BUFFER the context's index buffer of quads: the corners 4q to 4q + 3 of each
  /// quad q (top-left, top-right, bottom-left, bottom-right) make the triangles 4q + 0, 1, 2 and 4q + 2, 1, 3,
  /// six 16-bit indices per quad from offset 0, for at least the given count of quads (at most MAX_QUADS).
  /// Written once and grown when more are wanted, so quads draw with four vertices each and no index upload.
  void bindQuadIndices(int quads);
  /// Called by the primitives before each draw: a draw with depth writes on leaves the depth buffer
  /// holding something else than its clear value. The backend never enables the stencil test, so only
  /// clears write the stencil buffer.
  void drawing() {
    if (GLES2_State::sm_current.depthTestEnabled && GLES2_State::sm_current.depthWritesEnabled) m_depthCleared = false;
  }

  /// Context-loss hooks of the platform; nothing to do here.
  void createBackBuffer() {}
  void releaseBackBuffer() {}

 private:
  lang::Array<math::float4x4> m_boneMatrices;
  math::float4x4 m_sortWorldTransform;
  math::float4 m_sortEyePosition;
  SortBuffer m_sortBuffer;
  /// One effect per effect file path: the first one read from it.
  lang::Hashtable<lang::String, lang::Ptr<GLES2_Shader>> m_effectCache;
  lang::Array<lang::Ptr<GLES2_Primitive>> m_dynamicPrimitives;
  GLES2_RenderBatcher m_batcher;
  RenderState2D m_renderState2D;
  math::float4x4 m_projection;
  math::float3x4 m_customModelTransform;
  Rect m_viewport;
  int m_surfaceWidth;
  int m_surfaceHeight;
  int m_nativeWidth;
  int m_nativeHeight;
  int m_frontFace;
  bool m_customModelTransformEnabled;
  OrientationType m_orientation;
  Texture* m_renderTarget;
  /// The screen's depth and stencil buffers hold their clear values everywhere.
  bool m_depthCleared;
  bool m_stencilCleared;
  /// The stream buffer of the draws' vertices: its GL name (0 until the first draw), size and the offset
  /// the next draw's data goes to.
  unsigned m_streamBuffer;
  int m_streamSize;
  int m_streamOffset;
  /// The index buffer of quads (see bindQuadIndices): its GL name (0 until the first quads) and the quads
  /// it holds.
  unsigned m_quadIndexBuffer;
  int m_quadIndexCount;
  float m_time;
  math::float2 m_fovScaleBias;
  lang::String m_shaderPath;
  lang::Ptr<Shader> m_plainShader;
  lang::Ptr<Shader> m_plainAlphaShader;
  lang::Ptr<Shader> m_spriteShader;
  lang::Ptr<Shader> m_spriteAlphaShader;
  lang::Ptr<Shader> m_spriteFullColorShader;
  lang::Ptr<Shader> m_spriteAlphaFullColorShader;
  /// The full-colour variants did not load: batches keep their effects.
  bool m_fullColorMissing;
  lang::Array<GLES2_Texture*> m_textures;
  lang::Array<lang::Ptr<GLES2_Shader>> m_effects;

  lang::Ptr<GLES2_ContextLink> m_link;

  /// The built-in effect of that name under the shader path, loaded into member when null.
  Shader* builtInShader(lang::Ptr<Shader>& member, const char* name);
  /// A clone of the effect file at path, other than the cached effect, that only the effect list holds and
  /// no pending batch uses; null when there is none.
  GLES2_Shader* idleClone(const lang::String& path, const GLES2_Shader* cached) const;
  /// The clip-space position of the point (u, v) pixels from the anchor (x, y) under the 2D render state.
  math::float3 place2D(int x, int y, float u, float v) const;
  /// The plain effect for the colour under the current alpha factor, and the colour on the 0..255 scale.
  Shader* plainShaderFor(unsigned color, math::float4* color255);

  /// (x, y, w, h) of a logical rectangle on the GL surface of the current render target or the screen.
  void toSurface(const Rect& rect, int* x, int* y, int* w, int* h) const;

  GLES2_Context(const GLES2_Context&) = delete;
  GLES2_Context& operator=(const GLES2_Context&) = delete;
};

}  // namespace gr
