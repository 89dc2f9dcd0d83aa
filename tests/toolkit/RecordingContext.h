// A graphics context without a device for the toolkit's tests and fuzz targets: images are created from any
// file (a PNG's size is taken from its header, anything else is 64 x 64), and every image draw is recorded with
// the quad it asked for and the render state it was drawn under.
#pragma once

#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/Texture.h>
#include <io/InputStream.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float2.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/float4x4.h>

#include <string>
#include <vector>

namespace toolkittest {

class RecordingContext;

/// One image draw.
struct DrawCall {
  const gr::Image* image = nullptr;
  /// The image's name (the path it was created from).
  std::string imageName;
  float x = 0, y = 0, w = 0, h = 0;
  /// Texture-coordinate form: the four corners; source-rectangle form: the rectangle.
  bool textured = false;
  math::float2 uv[4];
  int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
  /// The render state's pivot and angle when the draw came.
  float pivotX = 0, pivotY = 0, angle = 0;
};

class FakeTexture : public gr::Texture {
 public:
  FakeTexture(int w, int h) : m_w(w), m_h(h) {}
  void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&, const void*,
           const gr::SurfaceFormat&) override {}
  void clear() override {}
  gr::Rect rect() const override { return gr::Rect(m_w, m_h); }
  void getData(void** data, int* pitch) const override {
    *data = nullptr;
    *pitch = 0;
  }
  const lang::String& getName() const override { return m_name; }
  void setName(const lang::String& name) override { m_name = name; }
  int width() const override { return m_w; }
  int height() const override { return m_h; }
  gr::SurfaceFormat format() const override { return gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8); }

 private:
  int m_w, m_h;
  lang::String m_name;
};

class RecordingImage : public gr::Image {
 public:
  RecordingImage(RecordingContext* context, const std::string& name, int w, int h, bool withTexture);
  ~RecordingImage() override;

  void draw(gr::Context*, float x, float y, int sx, int sy, int sw, int sh, float w, float h) override;
  void draw(gr::Context*, float x, float y, float w, float h, const math::float2* uv) override;
  void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&, const void*,
           const gr::SurfaceFormat&) override {}
  void clear() override {}
  int width() const override { return m_w; }
  int height() const override { return m_h; }
  gr::SurfaceFormat format() const override { return gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8); }
  void getData(void** data, int* pitch) const override {
    *data = nullptr;
    *pitch = 0;
  }
  gr::Texture* getTexture() const override { return m_texture.ptr(); }
  const std::string& name() const { return m_name; }

 private:
  RecordingContext* m_context;
  std::string m_name;
  int m_w, m_h;
  lang::Ptr<gr::Texture> m_texture;

  DrawCall call(float x, float y, float w, float h) const;
};

class RecordingContext : public gr::Context {
 public:
  /// Whether created images have a texture (and so sprites compute texture coordinates).
  bool texturedImages = true;
  /// Every image draw so far.
  std::vector<DrawCall> calls;
  /// Images created so far, by name, and how many are alive.
  std::vector<std::string> created;
  int liveImages = 0;

  gr::Shader* createShader(const lang::String&, int) override { return nullptr; }
  gr::Palette* createPalette(int) override { return nullptr; }
  gr::Texture* createTexture(const lang::String&) override { return nullptr; }
  gr::Texture* createTexture(int, int, int, const gr::SurfaceFormat&, gr::Palette*, int) override { return nullptr; }
  gr::CubeTexture* createCubeTexture(const lang::String&) override { return nullptr; }
  gr::Image* createImage(io::InputStream& in, const lang::String& name) override {
    int w = 64, h = 64;
    unsigned char header[24] = {};
    if (in.read(header, 24) == 24 && header[1] == 'P' && header[2] == 'N' && header[3] == 'G') {
      w = (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19];
      h = (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23];
    }
    created.push_back(name.c_str());
    return new RecordingImage(this, name.c_str(), w, h, texturedImages);
  }
  gr::Image* createImage(int w, int h, int, const gr::SurfaceFormat&, gr::Palette*) override {
    return new RecordingImage(this, "", w, h, texturedImages);
  }
  gr::Primitive* createPrimitive(gr::Primitive::PrimType, const gr::VertexFormat&, int, int, int) override {
    return nullptr;
  }
  gr::Primitive* getDynamicPrimitive(gr::Primitive::PrimType, const gr::VertexFormat&, int, int) override {
    return nullptr;
  }
  void begin2D() override {}
  void end2D() override {}
  void drawLine2D(unsigned, int, int, int, int, int) override {}
  void drawLine2D(unsigned, int*, int, int) override {}
  void drawCircle2D(unsigned, int, int, int, int) override {}
  void fillTriangle2D(unsigned, int, int, int, int, int, int) override {}
  void fillRect2D(unsigned, int, int, int, int) override {}
  void fillCircle2D(unsigned, int, int, int) override {}
  void texturizeTriangle2D(gr::Image*, const math::float4&, int, int, int, int, int, int) override {}
  void texturizeRect2D(gr::Image*, const math::float4&, int, int, int, int) override {}
  void texturizeCircle2D(gr::Image*, const math::float4&, int, int, int) override {}
  gr::RenderState2D& getRenderState2D() override { return m_state; }
  const gr::Rect& viewport() const override { return m_viewport; }
  gr::SurfaceFormat surfaceFormat() const override { return gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8); }
  int width() const override { return 1920; }
  int height() const override { return 1080; }
  int nativeWidth() const override { return 1920; }
  int nativeHeight() const override { return 1080; }
  float time() const override { return 0.f; }
  const math::float3x4& customModelTransform() const override { return m_model; }
  bool customModelTransformEnabled() const override { return false; }
  const math::float4x4& projectionTransform() const override { return m_projection; }
  const math::float2& getFovScaleBias() const override { return m_fov; }
  PlatformType platform() const override { return PLATFORM_GLES2; }
  OrientationType orientation() const override { return ORIENTATION_0; }
  bool ready() const override { return true; }
  const lang::String& shaderPath() const override { return m_shaderPath; }
  void setRenderState2D(const gr::RenderState2D& rs) override { m_state = rs; }
  void setViewport(const gr::Rect& r) override { m_viewport = r; }
  void setClipRect(const gr::Rect&) override {}
  void setRenderTarget(gr::Texture*) override {}
  void setWireframeEnabled(bool) override {}
  void setOrientation(OrientationType) override {}
  void setFovScaleBias(const math::float2&) override {}
  void setCustomModelTransform(const math::float3x4&) override {}
  void setCustomModelTransformEnabled(bool) override {}
  void setPerspectiveProjection(float, float, float, float) override {}
  void setOrthographicProjection() override {}
  void setProjection(const math::float4x4&) override {}
  void setTime(float) override {}
  void setShaderPath(const lang::String&) override {}
  void reset(int, int) override {}
  void setNativeSize(int, int) override {}
  void beginScene() override {}
  void endScene() override {}
  void reloadShaders() override {}
  void present() override {}
  void clear(unsigned, bool, bool, bool) override {}
  void capture(const lang::String&) override {}
  void flipWindingOrder() override {}

 private:
  gr::RenderState2D m_state;
  gr::Rect m_viewport;
  math::float3x4 m_model;
  math::float4x4 m_projection{1.f};
  math::float2 m_fov;
  lang::String m_shaderPath;
};

inline RecordingImage::RecordingImage(RecordingContext* context, const std::string& name, int w, int h,
                                      bool withTexture)
    : m_context(context), m_name(name), m_w(w), m_h(h), m_texture(withTexture ? new FakeTexture(w, h) : nullptr) {
  ++m_context->liveImages;
}

inline RecordingImage::~RecordingImage() { --m_context->liveImages; }

inline DrawCall RecordingImage::call(float x, float y, float w, float h) const {
  DrawCall c;
  c.image = this;
  c.imageName = m_name;
  c.x = x;
  c.y = y;
  c.w = w;
  c.h = h;
  gr::RenderState2D& s = m_context->getRenderState2D();
  c.pivotX = s.pivot[0];
  c.pivotY = s.pivot[1];
  c.angle = s.rotationAngle;
  return c;
}

inline void RecordingImage::draw(gr::Context*, float x, float y, int sx, int sy, int sw, int sh, float w, float h) {
  DrawCall c = call(x, y, w, h);
  c.srcX = sx;
  c.srcY = sy;
  c.srcW = sw;
  c.srcH = sh;
  m_context->calls.push_back(c);
}

inline void RecordingImage::draw(gr::Context*, float x, float y, float w, float h, const math::float2* uv) {
  DrawCall c = call(x, y, w, h);
  c.textured = true;
  for (int i = 0; i < 4; ++i) c.uv[i] = uv[i];
  m_context->calls.push_back(c);
}

}  // namespace toolkittest
