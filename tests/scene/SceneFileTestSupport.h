// Stand-ins and an exporter for the scene file tests and the scene file fuzz target (no GoogleTest here): a
// graphics context without a device whose primitives live in CPU memory, an effect that records its
// parameters, a resource manager that records what it is asked for, and a small exporter that writes a whole
// scene file with hgr::SceneOutputStream the way a modelling tool's exporter would.
#pragma once

#include <gr/DIPrimitive.h>
#include <gr/Shader.h>
#include <hgr/Camera.h>
#include <hgr/Dummy.h>
#include <hgr/Light.h>
#include <hgr/Lines.h>
#include <hgr/Mesh.h>
#include <hgr/Node.h>
#include <hgr/ParticleSystem.h>
#include <hgr/ParticleSystemDescription.h>
#include <hgr/ResourceManager.h>
#include <hgr/SceneOutputStream.h>
#include <hgr/TransformAnimation.h>
#include <hgr/TransformAnimationSet.h>
#include <hgr/UserPropertySet.h>
#include <io/ByteArrayOutputStream.h>
#include <lang/Array.h>
#include <lang/Throwable.h>
#include <lang/Ptr.h>
#include <math/float3.h>
#include <math/float4.h>
#include <math/float4x4.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../graphics/NullContext.h"

namespace scenefiletest {

/// The text of a throwable's message.
inline std::string message(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

// Bytes as scene files hold them: typed values big-endian, raw data little-endian.

inline std::string be16(int v) { return std::string{char(v >> 8), char(v)}; }
inline std::string be32(int v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
inline std::string beFloat(float f) {
  int v;
  std::memcpy(&v, &f, 4);
  return be32(v);
}
inline std::string leFloat(float f) {
  char b[4];
  std::memcpy(b, &f, 4);
  return std::string(b, 4);
}
/// A string as the data streams write it: a 16-bit byte count, then the bytes.
inline std::string utf(const std::string& s) { return be16(int(s.size())) + s; }

/// An effect that keeps the name it was made for, its name and the parameters it is given.
class StubShader : public gr::Shader {
 public:
  explicit StubShader(const std::string& path_ = std::string(), int flags_ = 0) : path(path_), flags(flags_) {}

  std::string path;
  int flags;
  std::map<std::string, gr::BaseTexture*> textures;
  std::map<std::string, math::float4> vectors;
  std::map<std::string, float> floats;

  gr::Shader* clone() const override { return new StubShader(*this); }
  void setTechnique(const char*) override {}
  bool hasTechnique(const char*) override { return true; }
  void setTexture(ParamType, gr::BaseTexture*) override {}
  void setTexture(const char* name, gr::BaseTexture* t) override { textures[name] = t; }
  void setMatrix(ParamType, const math::float4x4&) override {}
  void setMatrix(const char*, const math::float4x4&) override {}
  void setMatrixArray(ParamType, math::float4x4**, int) override {}
  void setVector(ParamType, const math::float4&) override {}
  void setVector(const char* name, const math::float4& v) override { vectors[name] = v; }
  void setFloat(ParamType, float) override {}
  void setFloat(const char* name, float v) override { floats[name] = v; }
  gr::BaseTexture* getTexture(const char* name) override { return textures.count(name) ? textures[name] : nullptr; }
  math::float4x4 getMatrix(const char*) override { return math::float4x4(1.f); }
  math::float4 getVector(const char* name) override { return vectors[name]; }
  float getFloat(const char* name) override { return floats[name]; }
  int begin() override { return 0; }
  void beginPass(int) override {}
  void endPass() override {}
  void end() override {}
  void setName(const lang::String& name) override { m_name = name; }
  void setSort(SortType) override {}
  int priority() const override { return 0; }
  SortType sort() const override { return SORT_NONE; }
  bool enabled() const override { return true; }
  const lang::String& name() const override { return m_name; }

 private:
  lang::String m_name;
};

/// A primitive in CPU memory that remembers its perspective correction level.
class CpuPrimitive : public gr::DIPrimitive {
 public:
  CpuPrimitive(PrimType type, const gr::VertexFormat& format, int vertices, int indices) : m_type(type) {
    setFormat(format, vertices, indices);
  }
  /// The last level given; -1 before any.
  int perspectiveCorrection = -1;

  void setShader(gr::Shader* s) override { m_shader = s; }
  gr::Shader* shader() const override { return m_shader; }
  PrimType type() const override { return m_type; }
  void render() override {}
  void setPerspectiveCorrection(int level) override { perspectiveCorrection = level; }

 private:
  PrimType m_type;
  lang::Ptr<gr::Shader> m_shader;
};

/// A context without a device for a chosen platform: primitives in CPU memory, effects that record.
class CpuContext : public graphicstest::NullContext {
 public:
  explicit CpuContext(PlatformType platform = PLATFORM_GLES2) : m_platform(platform) {}

  gr::Primitive* createPrimitive(gr::Primitive::PrimType type, const gr::VertexFormat& format, int vertices,
                                 int indices, int) override {
    return new CpuPrimitive(type, format, vertices, indices);
  }
  gr::Shader* createShader(const lang::String& name, int flags) override {
    return new StubShader(name.c_str(), flags);
  }
  PlatformType platform() const override { return m_platform; }

 private:
  PlatformType m_platform;
};

/// A resource manager that records every request: effects are StubShaders, textures and cube textures
/// null, particle systems empty systems named by the description file name they were asked for.
class StubManager : public hgr::ResourceManager {
 public:
  std::vector<std::string> shaders, textures, cubeTextures, particleSystems;

  gr::Shader* getShader(const lang::String& name, int flags) override {
    shaders.push_back(name.c_str());
    return new StubShader(name.c_str(), flags);
  }
  gr::Texture* getTexture(const lang::String& name) override {
    textures.push_back(name.c_str());
    return nullptr;
  }
  gr::CubeTexture* getCubeTexture(const lang::String& name) override {
    cubeTextures.push_back(name.c_str());
    return nullptr;
  }
  hgr::ParticleSystem* getParticleSystem(const lang::String& name, const lang::String& texturePath,
                                         const lang::String& shaderPath) override {
    particleSystems.push_back(std::string(name.c_str()) + " " + texturePath.c_str() + " " + shaderPath.c_str());
    hgr::ParticleSystem* system = new hgr::ParticleSystem(new hgr::ParticleSystem::Description());
    system->setName(name);
    return system;
  }
};

/// What the exporter writes into one scene file.
struct SceneExport {
  struct Texture {
    std::string name;
    int type = 0;
  };
  struct Material {
    std::string name, effect;
    int flags = 0;
    /// The effect the material's primitives carry (the writer finds it by pointer).
    gr::Shader* shader = nullptr;
    std::vector<std::pair<std::string, int>> textures;
    std::vector<std::pair<std::string, math::float4>> vectors;
    std::vector<std::pair<std::string, float>> floats;
  };

  int platform = gr::Context::PLATFORM_GLES2;
  int fogType = 0;
  float fogStart = 0.f, fogEnd = 1000.f;
  math::float3 fogColor = math::float3(1.f, 1.f, 1.f);
  std::vector<Texture> textures;
  std::vector<Material> materials;
  std::vector<gr::Primitive*> primitives;
  /// Detached subtrees: every mesh, camera, light, dummy, line set and plain node in them is written; nodes of
  /// other classes are skipped.
  std::vector<hgr::Node*> roots;
  /// When not empty, one animation per node in file order (an empty one where the set has none).
  hgr::TransformAnimationSet* animations = nullptr;
  hgr::UserPropertySet* properties = nullptr;
};

/// The file's bytes and where its section counts (textures, materials, primitives, the six node kinds and
/// the animations) stand.
struct WrittenScene {
  std::string bytes;
  std::vector<size_t> sectionCounts;
  /// Every node written, in the file's node order.
  std::vector<hgr::Node*> nodes;
};

/// Writes a whole scene file of the newest version. Throws what hgr::SceneOutputStream throws.
inline WrittenScene exportScene(const SceneExport& scene) {
  WrittenScene written;
  const hgr::Node::NodeClassId kinds[] = {hgr::Node::MESH_CLASS,  hgr::Node::CAMERA_CLASS, hgr::Node::LIGHT_CLASS,
                                          hgr::Node::DUMMY_CLASS, hgr::Node::LINES_CLASS,  hgr::Node::NODE_CLASS};
  std::vector<std::vector<hgr::Node*>> byKind(6);
  lang::Array<hgr::Node*> nodes;
  for (int k = 0; k < 6; ++k)
    for (hgr::Node* root : scene.roots)
      for (hgr::Node* n = root; n; n = n->next(root))
        if (n->classId() == kinds[k]) {
          byKind[size_t(k)].push_back(n);
          nodes.add(n);
          written.nodes.push_back(n);
        }
  lang::Array<gr::Shader*> shaders;
  for (const SceneExport::Material& m : scene.materials) shaders.add(m.shader);
  lang::Array<gr::Primitive*> primitives;
  for (gr::Primitive* p : scene.primitives) primitives.add(p);

  io::ByteArrayOutputStream bytes;
  hgr::SceneOutputStream out(&bytes, 0, gr::Context::PlatformType(scene.platform), 0x00020903);
  int id = 0x12345600;
  auto count = [&](size_t n) {
    written.sectionCounts.push_back(size_t(bytes.size()));
    out.writeInt(int(n));
  };

  out.writeByte(scene.fogType);
  out.writeFloat(scene.fogStart);
  out.writeFloat(scene.fogEnd);
  out.writeFloat3(scene.fogColor);
  out.writeInt(id++);
  count(scene.textures.size());
  for (const SceneExport::Texture& t : scene.textures) {
    out.writeUTF(t.name.c_str());
    out.writeInt(t.type);
  }
  count(scene.materials.size());
  for (const SceneExport::Material& m : scene.materials) {
    out.writeUTF(m.name.c_str());
    out.writeUTF(m.effect.c_str());
    out.writeInt(m.flags);
    out.writeByte(int(m.textures.size()));
    for (const auto& p : m.textures) {
      out.writeUTF(p.first.c_str());
      out.writeShort(p.second);
    }
    out.writeByte(int(m.vectors.size()));
    for (const auto& p : m.vectors) {
      out.writeUTF(p.first.c_str());
      out.writeFloat4(p.second);
    }
    out.writeByte(int(m.floats.size()));
    for (const auto& p : m.floats) {
      out.writeUTF(p.first.c_str());
      out.writeFloat(p.second);
    }
  }
  out.writeInt(id++);
  count(scene.primitives.size());
  for (gr::Primitive* p : scene.primitives) out.writePrimitive(p, shaders);

  for (int k = 0; k < 6; ++k) {
    out.writeInt(id++);
    count(byKind[size_t(k)].size());
    for (hgr::Node* n : byKind[size_t(k)]) {
      switch (kinds[k]) {
        case hgr::Node::MESH_CLASS:
          out.writeMesh(static_cast<hgr::Mesh*>(n), primitives, nodes);
          break;
        case hgr::Node::CAMERA_CLASS:
          out.writeCamera(static_cast<hgr::Camera*>(n), nodes);
          break;
        case hgr::Node::LIGHT_CLASS:
          out.writeLight(static_cast<hgr::Light*>(n), nodes);
          break;
        case hgr::Node::DUMMY_CLASS:
          out.writeDummy(static_cast<hgr::Dummy*>(n), nodes);
          break;
        case hgr::Node::LINES_CLASS:
          out.writeLines(static_cast<hgr::Lines*>(n), nodes);
          break;
        default:
          out.writeNode(n, nodes);
          break;
      }
    }
  }

  out.writeInt(id++);
  if (scene.animations && scene.animations->size() > 0) {
    count(size_t(nodes.size()));
    const lang::Ptr<hgr::TransformAnimation> still = new hgr::TransformAnimation(
        hgr::TransformAnimation::REPEAT, (hgr::TransformAnimation::Float3Anim*)nullptr, nullptr, nullptr, 0, 0, 0, 0.f);
    for (hgr::Node* n : nodes) {
      out.writeUTF(n->name());
      const lang::Ptr<hgr::TransformAnimation>& animation = scene.animations->get(n->name());
      out.writeTransformAnimation(animation ? animation.ptr() : still.ptr());
    }
  } else {
    count(0);
  }
  out.writeInt(id++);
  out.writeUserPropertySet(scene.properties);

  written.bytes.assign(reinterpret_cast<const char*>(bytes.array().data()), size_t(bytes.size()));
  return written;
}

}  // namespace scenefiletest
