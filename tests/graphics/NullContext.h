// A graphics context without a device for tests: every factory answers null, every drawing and setting
// operation does nothing, and the queries answer a 1920 x 1080 OpenGL ES 2.0 context that is always ready.
// The 2D render state and the viewport are kept, so code that reads them back sees what it wrote. Tests derive
// from it and override what they observe.
#pragma once

#include <gr/Context.h>
#include <math/float2.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/float4x4.h>

namespace graphicstest {

class NullContext : public gr::Context {
 public:
  /// The loading forms of the base stay visible beside the overrides below.
  using gr::Context::createImage;

  // Each factory returns nullptr, so a test whose code under test needs a real shader, texture,
  // image or primitive must override that factory in its derived context.
  gr::Shader* createShader(const lang::String&, int) override { return nullptr; }
  gr::Palette* createPalette(int) override { return nullptr; }
  gr::Texture* createTexture(const lang::String&) override { return nullptr; }
  gr::Texture* createTexture(int, int, int, const gr::SurfaceFormat&, gr::Palette*, int) override { return nullptr; }
  gr::CubeTexture* createCubeTexture(const lang::String&) override { return nullptr; }
  gr::Image* createImage(io::InputStream&, const lang::String&) override { return nullptr; }
  gr::Image* createImage(int, int, int, const gr::SurfaceFormat&, gr::Palette*) override { return nullptr; }
  gr::Primitive* createPrimitive(gr::Primitive::PrimType, const gr::VertexFormat&, int, int, int) override {
    return nullptr;
  }
  gr::Primitive* getDynamicPrimitive(gr::Primitive::PrimType, const gr::VertexFormat&, int, int) override {
    return nullptr;
  }
  // begin2D and end2D keep no state, so nothing checks that they are paired or ordered around the
  // drawing calls.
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
  // This returns a reference to the stored state rather than a copy, so changes made through it
  // persist and are seen by later calls.
  gr::RenderState2D& getRenderState2D() override { return m_renderState; }
  // This returns what setViewport last stored, or a default-constructed rect if setViewport was
  // never called.
  const gr::Rect& viewport() const override { return m_viewport; }
  gr::SurfaceFormat surfaceFormat() const override { return gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8); }
  // width and height give the same fixed numbers as nativeWidth and nativeHeight, and reset and
  // setNativeSize leave all four unchanged.
  int width() const override { return 1920; }
  int height() const override { return 1080; }
  int nativeWidth() const override { return 1920; }
  int nativeHeight() const override { return 1080; }
  float time() const override { return 0.f; }
  // setCustomModelTransform does not store its argument, so this always returns the
  // default-constructed m_model, and the enabled flag always reads false.
  const math::float3x4& customModelTransform() const override { return m_model; }
  bool customModelTransformEnabled() const override { return false; }
  // setProjection, setPerspectiveProjection and setOrthographicProjection store nothing, so this
  // always returns the matrix built in m_projection's initializer.
  const math::float4x4& projectionTransform() const override { return m_projection; }
  const math::float2& getFovScaleBias() const override { return m_fov; }
  PlatformType platform() const override { return PLATFORM_GLES2; }
  OrientationType orientation() const override { return ORIENTATION_0; }
  bool ready() const override { return true; }
  // setShaderPath ignores its argument, so this keeps returning the default-constructed
  // m_shaderPath.
  const lang::String& shaderPath() const override { return m_shaderPath; }
  // This copies the whole state, so a reference taken earlier from getRenderState2D then reads the
  // new values.
  void setRenderState2D(const gr::RenderState2D& state) override { m_renderState = state; }
  void setViewport(const gr::Rect& rect) override { m_viewport = rect; }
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
  // Only the state returned by getRenderState2D and viewport survives a reset, because reset keeps
  // nothing and clears neither field.
  void reset(int, int) override {}
  void setNativeSize(int, int) override {}
  void beginScene() override {}
  void endScene() override {}
  void reloadShaders() override {}
  void present() override {}
  void clear(unsigned, bool, bool, bool) override {}
  void capture(const lang::String&) override {}
  void flipWindingOrder() override {}

 protected:
  // The fields are protected so a derived test context can preset them or inspect them after the
  // code under test has run.
  gr::RenderState2D m_renderState;
  gr::Rect m_viewport;
  math::float3x4 m_model;
  // This is built from 1.f, the same form the primitive tests use for their identity matrix.
  math::float4x4 m_projection{1.f};
  math::float2 m_fov;
  lang::String m_shaderPath;
};

}  // namespace graphicstest
