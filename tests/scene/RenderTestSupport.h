// Stand-ins for the scene drawing tests: an effect that records what it is given and hands out a chosen
// number of passes, a primitive in CPU memory that counts its draws, a visual that logs the priorities it
// is drawn with, and the headless context with the scene graph's globals cleaned up after each test; a
// context that answers for another platform, texel read-back of render targets and a square primitive.
#pragma once

#include <gr/DIPrimitive.h>
#include <gr/Shader.h>
#include <hgr/Camera.h>
#include <hgr/Globals.h>
#include <hgr/Visual.h>
#include <lang/Exception.h>
#include <lang/throwError.h>
#include <math/float3.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <streams/FileTestSupport.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "../graphics/Draw2DTestSupport.h"

namespace rendertest {

/// An effect that records every call. begin() returns `passes`. Primitives take counted references to their
/// effect, so hold it in a lang::Ptr.
class RecordingShader : public gr::Shader {
 public:
  explicit RecordingShader(int priority_ = 0, int passes_ = 1) : passes(passes_), m_priority(priority_) {}

  int passes;
  int begins = 0, ends = 0, beginPasses = 0, endPasses = 0;
  /// Every call in order: "begin", "beginPass", "endPass", "end", "set NAME".
  std::vector<std::string> log;
  std::map<std::string, math::float4> vectors;
  std::map<std::string, math::float4x4> matrices;
  std::map<std::string, std::vector<math::float4x4>> matrixArrays;
  std::map<std::string, float> floats;
  std::map<std::string, gr::BaseTexture*> textures;
  std::string technique = "Default";

  /// Forgets what was recorded.
  void reset() {
    begins = ends = beginPasses = endPasses = 0;
    log.clear();
    vectors.clear();
    matrices.clear();
    matrixArrays.clear();
    floats.clear();
  }
  /// True when the parameter was set since the last reset.
  bool has(const std::string& name) const {
    return vectors.count(name) || matrices.count(name) || matrixArrays.count(name) || floats.count(name);
  }

  gr::Shader* clone() const override { return new RecordingShader(*this); }
  void setTechnique(const char* name) override { technique = name; }
  bool hasTechnique(const char*) override { return true; }
  void setTexture(ParamType param, gr::BaseTexture* t) override { setTexture(toString(param), t); }
  void setTexture(const char* name, gr::BaseTexture* t) override {
    log.push_back(std::string("set ") + name);
    textures[name] = t;
  }
  void setMatrix(ParamType param, const math::float4x4& m) override { setMatrix(toString(param), m); }
  void setMatrix(const char* name, const math::float4x4& m) override {
    log.push_back(std::string("set ") + name);
    matrices[name] = m;
  }
  void setMatrixArray(ParamType param, math::float4x4** m, int count) override {
    log.push_back(std::string("set ") + toString(param));
    std::vector<math::float4x4>& list = matrixArrays[toString(param)];
    list.clear();
    for (int i = 0; i < count; ++i) list.push_back(*m[i]);
  }
  void setVector(ParamType param, const math::float4& v) override { setVector(toString(param), v); }
  void setVector(const char* name, const math::float4& v) override {
    log.push_back(std::string("set ") + name);
    vectors[name] = v;
  }
  void setFloat(ParamType param, float v) override { setFloat(toString(param), v); }
  void setFloat(const char* name, float v) override {
    log.push_back(std::string("set ") + name);
    floats[name] = v;
  }
  gr::BaseTexture* getTexture(const char* name) override { return textures.count(name) ? textures[name] : nullptr; }
  math::float4x4 getMatrix(const char* name) override { return matrices[name]; }
  math::float4 getVector(const char* name) override { return vectors[name]; }
  float getFloat(const char* name) override { return floats[name]; }
  int begin() override {
    ++begins;
    log.push_back("begin");
    return passes;
  }
  void beginPass(int) override {
    ++beginPasses;
    log.push_back("beginPass");
  }
  void endPass() override {
    ++endPasses;
    log.push_back("endPass");
  }
  void end() override {
    ++ends;
    log.push_back("end");
  }
  void setName(const lang::String& name) override { m_name = name; }
  void setSort(SortType) override {}
  int priority() const override { return m_priority; }
  SortType sort() const override { return SORT_NONE; }
  bool enabled() const override { return true; }
  const lang::String& name() const override { return m_name; }

 private:
  int m_priority;
  lang::String m_name;
};

/// A primitive in CPU memory whose render() counts, and throws when asked to.
class FakePrimitive : public gr::DIPrimitive {
 public:
  explicit FakePrimitive(gr::Shader* shader_ = nullptr, bool skinned = false) {
    gr::VertexFormat format;
    format.addPosition(gr::VertexFormat::V3_32);
    if (skinned) format.setDataFormat(gr::VertexFormat::DT_BONEWEIGHTS, gr::VertexFormat::V4_32);
    setFormat(format, 3, 0);
    m_shader = shader_;
  }
  int renders = 0;
  bool throwOnRender = false;

  void setShader(gr::Shader* s) override { m_shader = s; }
  gr::Shader* shader() const override { return m_shader; }
  PrimType type() const override { return PRIM_TRI; }
  void render() override {
    ++renders;
    if (throwOnRender) lang::throwError(lang::Exception("draw failed"));
  }

 private:
  lang::Ptr<gr::Shader> m_shader;
};

/// A visual that logs "<name>@<priority>" when drawn and reports the shader it is given.
class ProbeVisual : public hgr::Visual {
 public:
  ProbeVisual(const char* name_, std::vector<std::string>* log_, gr::Shader* shader_ = nullptr)
      : log(log_), shader(shader_) {
    setName(name_);
  }
  std::vector<std::string>* log;
  gr::Shader* shader;
  /// What getLightsSortedByDistance answered at the visual's position during the last draw.
  std::vector<hgr::Light*> lightsSeen;

  void render(gr::Context*, hgr::Camera* camera, int priority) override {
    if (log) log->push_back(std::string(name().c_str()) + "@" + std::to_string(priority));
    const lang::Array<hgr::Light*>& lights = camera->getLightsSortedByDistance(worldTransform().translation());
    lightsSeen.assign(lights.begin(), lights.end());
  }
  void getShaders(lang::Array<gr::Shader*>& shaders) override {
    if (shader) shaders.add(shader);
  }
  void computeBound() override {}
};

/// The headless context; the scene graph's globals go after each test.
class SceneRenderTest : public draw2dtest::Draw2DTest {
 protected:
  void TearDown() override {
    hgr::Globals::cleanup();
    Draw2DTest::TearDown();
  }
};

/// The OpenGL ES 2.0 context of the test surface answering for another platform, for the code paths that
/// depend on the platform. It shares the GL context with the fixture's.
class PlatformContext : public gr::GLES2_Context {
 public:
  explicit PlatformContext(gr::Context::PlatformType platform)
      : gr::GLES2_Context(draw2dtest::WIDTH, draw2dtest::HEIGHT, ORIENTATION_0), m_platform(platform) {
    setShaderPath(draw2dtest::shaderDirectory().c_str());
  }
  PlatformType platform() const override { return m_platform; }

 private:
  PlatformType m_platform;
};

/// Red, green and blue of texel (x, y) of a render target, origin bottom left as GL stores it. Leaves the
/// screen as the context's target.
inline std::array<int, 3> texel(gr::Context* context, gr::Texture* target, int x, int y) {
  context->setRenderTarget(target);
  unsigned char p[4] = {};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  context->setRenderTarget(nullptr);
  return {p[0], p[1], p[2]};
}

/// A square of side 2 in the xy plane, centred on the origin, as a static triangle list with the effect.
inline lang::Ptr<gr::Primitive> square(gr::Context* context, gr::Shader* effect) {
  gr::VertexFormat format;
  format.addPosition(gr::VertexFormat::V3_32);
  lang::Ptr<gr::Primitive> p =
      context->createPrimitive(gr::Primitive::PRIM_TRI, format, 6, 0, gr::Context::USAGE_STATIC);
  {
    gr::ContextObject::Lock lock(p, gr::ContextObject::LOCK_WRITE);
    const math::float4 corners[6] = {math::float4(-1, 1, 0, 1), math::float4(1, 1, 0, 1),  math::float4(1, -1, 0, 1),
                                     math::float4(-1, 1, 0, 1), math::float4(1, -1, 0, 1), math::float4(-1, -1, 0, 1)};
    p->setVertexPositions(0, corners, 6);
  }
  p->setBound(math::float3(-1, -1, 0), math::float3(1, 1, 0), 1.5f);
  p->setShader(effect);
  return p;
}

/// Writes an effect of one pass, "<name>.fx" with "<name>.vs" and "<name>.fs", into the directory and
/// returns the path to give createShader. The pass state lines stand between the sources and the closing brace.
inline std::string writeEffect(const filetest::ScratchDir& dir, const std::string& name, int priority,
                               const std::string& passState, const std::string& vertexSource,
                               const std::string& pixelSource) {
  filetest::writeFile(dir / (name + ".fx"), "#version 100\npriority = " + std::to_string(priority) +
                                                " ;\ntechnique Default\n{\n\tpass P0\n\t{\n\t\tVertexShader = " + name +
                                                ".vs ;\n\t\tPixelShader = " + name + ".fs ;\n" + passState +
                                                "\t}\n}\n");
  filetest::writeFile(dir / (name + ".vs"), vertexSource);
  filetest::writeFile(dir / (name + ".fs"), pixelSource);
  return dir / name;
}

/// The items joined by single spaces.
inline std::string joined(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& item : items) s += (s.empty() ? "" : " ") + item;
  return s;
}

inline math::float3x4 translation(float x, float y, float z) {
  return math::float3x4(math::float3x3(1.f), math::float3(x, y, z));
}

}  // namespace rendertest
