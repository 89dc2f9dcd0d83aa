// The default resource manager over the headless OpenGL ES 2.0 context: texture file names and extension
// rewrite, the base-name fallback through index files and the resource pack, release of unused textures,
// cube textures, the process-wide current manager, and particle systems loaded from description files.
#include <gr/GraphicsException.h>
#include <hgr/Camera.h>
#include <hgr/DefaultResourceManager.h>
#include <hgr/Globals.h>
#include <hgr/ParticleSystem.h>
#include <hgr/ParticleSystemDescription.h>
#include <io/FileBundle.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/GlobalStorage.h>
#include <streams/FileTestSupport.h>

#include <filesystem>
#include <string>

#include "../graphics/Draw2DTestSupport.h"
#include "../graphics/ImageTestUtil.h"
#include "ParticleTestSupport.h"

using hgr::DefaultResourceManager;
using hgr::ParticleSystem;
using lang::Ptr;
using lang::String;

namespace {

/// An uncompressed 32-bit TGA of w x h pixels of one colour.
std::string tga(int w, int h) { return imagetest::tgaFile(w, h, std::vector<unsigned>(size_t(w * h), 0xff336699u)); }

class ResourceManagerTest : public draw2dtest::Draw2DTest {
 protected:
  filetest::ScratchDir dir;

  void TearDown() override {
    hgr::Globals::cleanup();
    Draw2DTest::TearDown();
  }

  /// Writes a file under the scratch directory, making its folders.
  void put(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
    filetest::writeFile(dir / name, bytes);
  }

  String path(const std::string& name) const { return String((dir / name).c_str()); }

  std::string texturePath(DefaultResourceManager& m, const char* key) { return m.getTexturePath(key).c_str(); }
};

/// A manager that counts its destruction and hands out what it is given.
class StubManager : public hgr::ResourceManager {
 public:
  explicit StubManager(int* deaths) : m_deaths(deaths) {}
  ~StubManager() override { ++*m_deaths; }
  gr::Shader* getShader(const String&, int) override { return shader; }
  gr::Texture* getTexture(const String&) override { return nullptr; }
  gr::CubeTexture* getCubeTexture(const String&) override { return nullptr; }
  ParticleSystem* getParticleSystem(const String&, const String&, const String&) override { return nullptr; }
  gr::Shader* shader = nullptr;

 private:
  int* m_deaths;
};

}  // namespace

TEST_F(ResourceManagerTest, ExtensionRewriteNamesTheFileLoaded) {
  Ptr<DefaultResourceManager> m = new DefaultResourceManager(context);
  struct {
    const char* extension;
    const char* name;
    const char* file;
  } cases[] = {
      {"", "models/wood.tga", "models/wood.tga"},
      {".pvr", "models/wood.tga", "models/wood.pvr"},
      {".pvr", "a.tg", "a.tg"},
      {".pvr", "abcde", "a.pvr"},
      {".ntx", "x.png", "x.ntx"},
  };
  for (const auto& c : cases) {
    m->replaceTextureExtension(c.extension);
    EXPECT_EQ(m->getTextureSystemFilename(c.name), c.file) << c.extension << " " << c.name;
  }

  put("models/wood.tga", tga(4, 2));
  m->replaceTextureExtension(".tga");
  Ptr<gr::Texture> t = m->getTexture(path("models/wood.png"));
  EXPECT_EQ(t->getName(), path("models/wood.tga"));
  EXPECT_EQ(t->width(), 4);
  EXPECT_EQ(m->getTexture(path("models/wood.png")), t.ptr());  // cached under the name asked for
}

TEST_F(ResourceManagerTest, MissingTextureFallsBackToTheIndexedBaseName) {
  put("data/textures/wood.tga", tga(8, 8));
  put("data/index.txt", "textures/wood.tga\r\nother/stone.tga");
  Ptr<DefaultResourceManager> m = new DefaultResourceManager(context);
  m->getTextureResources(io::PathName((dir / "data").c_str()), path("data/index.txt"));
  EXPECT_EQ(texturePath(*m, "wood"), dir / "data/textures/wood.tga");
  EXPECT_EQ(texturePath(*m, "stone"), dir / "data/other/stone.tga");

  Ptr<gr::Texture> wood = m->getTexture("C:/export/wood.tga");
  EXPECT_EQ(wood->getName(), path("data/textures/wood.tga"));
  EXPECT_TRUE(m->isTextureCached("wood"));
  EXPECT_TRUE(m->isTextureCached("C:/export/wood.tga"));  // its failed entry counts
  EXPECT_TRUE(m->isTextureCached("elsewhere/wood.png"));  // the base name has an entry
  EXPECT_EQ(m->getTexture("C:/export/wood.tga"), wood.ptr());
  EXPECT_EQ(m->getTexture("wood"), wood.ptr());

  // Neither the name nor a registered path exists: the second failure reaches the caller.
  try {
    m->getTexture(path("x.tga"));
    FAIL() << "no exception";
  } catch (const io::IOException& e) {
    EXPECT_NE(particletest::message(e).find("x.tga"), std::string::npos);
  }
  EXPECT_TRUE(m->isTextureCached(path("x.tga")));
  EXPECT_FALSE(m->isTextureCached("y.tga"));
  EXPECT_THROW(m->getTexture("stone.tga"), io::IOException);  // registered, but the file is not there
}

TEST_F(ResourceManagerTest, IndexFileLines) {
  Ptr<DefaultResourceManager> m = new DefaultResourceManager(context);
  const io::PathName base("textures");
  struct {
    const char* text;
    std::vector<std::pair<const char*, const char*>> entries;
  } cases[] = {
      {"a.tga\nsub/b.tga", {{"a", "textures/a.tga"}, {"b", "textures/sub/b.tga"}}},
      {"a.tga\nsub/b.tga\n", {{"a", "textures/a.tga"}, {"b", "textures/sub/b.tga"}}},
      {"\r\na.tga\r\n\r\n\rsub/b.tga\r\n", {{"a", "textures/a.tga"}, {"b", "textures/sub/b.tga"}}},
      {"../up/c.png", {{"c", "up/c.png"}}},
  };
  for (const auto& c : cases) {
    Ptr<DefaultResourceManager> fresh = new DefaultResourceManager(context);
    put("index.txt", c.text);
    fresh->getTextureResources(base, path("index.txt"));
    for (const auto& e : c.entries) EXPECT_EQ(texturePath(*fresh, e.first), e.second) << c.text;
    EXPECT_FALSE(fresh->isTextureCached(""));
  }

  // A later index replaces a registered path.
  put("one.txt", "a.tga\n");
  put("two.txt", "other/a.tga\n");
  m->getTextureResources(base, path("one.txt"));
  m->getTextureResources(base, path("two.txt"));
  EXPECT_EQ(texturePath(*m, "a"), "textures/other/a.tga");

  // A line longer than 255 bytes refuses the whole file, before anything is registered.
  const std::string longName = std::string(236, 'n') + ".tga";
  put("long.txt", "x.tga\n" + longName + "\n");
  m->getTextureResources(io::PathName(""), path("long.txt"));
  EXPECT_EQ(texturePath(*m, std::string(236, 'n').c_str()), longName);
  put("toolong.txt", "y.tga\n" + std::string(256, 'n') + "\nz.tga\n");
  try {
    m->getTextureResources(base, path("toolong.txt"));
    FAIL() << "no exception";
  } catch (const io::IOException& e) {
    EXPECT_EQ(particletest::message(e), "Line 2 of texture index " + dir / "toolong.txt" + " is longer than 255 bytes");
  }
  EXPECT_FALSE(m->isTextureCached("y"));
  EXPECT_THROW(m->getTextureResources(base, path("missing.txt")), io::IOException);
}

TEST_F(ResourceManagerTest, ResourcePackFilesUnderTheDirectory) {
  io::FileBundle bundle;
  const char* files[] = {"data/tex/a.tga", "data/tex/sub/b.tga", "old/data/tex/c.tga", "data/texture/d.tga",
                         "data/tex/e.tga", "data/tex/sub/e.png", "data/tex/f.tga"};
  for (const char* f : files) bundle.addFile(f, "pack.bin", 0, 1);
  Ptr<DefaultResourceManager> m = new DefaultResourceManager(context);
  put("index.txt", "kept/f.tga\n");
  m->getTextureResources(io::PathName("data"), path("index.txt"));

  m->getTextureResourcesFromBundleIndex("data/tex/scene.hgr", &bundle);
  EXPECT_EQ(texturePath(*m, "a"), "data/tex/a.tga");
  EXPECT_EQ(texturePath(*m, "b"), "data/tex/sub/b.tga");
  EXPECT_FALSE(m->isTextureCached("c"));               // contains the directory, but does not start with it
  EXPECT_FALSE(m->isTextureCached("d"));               // starts with its text, but is another directory
  EXPECT_EQ(texturePath(*m, "f"), "data/kept/f.tga");  // the first registration stays
  // Two files named e: the one the pack's table visits first wins.
  std::string first;
  for (io::FileBundle::Iterator it = bundle.begin(); it != bundle.end() && first.empty(); ++it)
    if (std::string(it.key().c_str()).find("/e.") != std::string::npos) first = it.key().c_str();
  EXPECT_EQ(texturePath(*m, "e"), first);
}

TEST_F(ResourceManagerTest, ReleaseUnusedTexturesCountsTheirBytes) {
  put("big.tga", tga(256, 256));
  put("held.tga", tga(16, 16));
  Ptr<DefaultResourceManager> m = new DefaultResourceManager(context);
  gr::Texture* big = m->getTexture(path("big.tga"));
  EXPECT_EQ(big->format().bitsPerPixel(), 32);
  Ptr<gr::Texture> held = m->getTexture(path("held.tga"));
  EXPECT_EQ(m->releaseUnusedTextures(), 256 * 256 * 4);
  EXPECT_EQ(m->releaseUnusedTextures(), 0);
  EXPECT_TRUE(m->isTextureCached(path("big.tga")));
  EXPECT_EQ(m->getTexture(path("held.tga")), held.ptr());
  EXPECT_EQ(m->getTexture(path("big.tga"))->width(), 256);  // loaded again
}

TEST_F(ResourceManagerTest, CubeTexturesAreNotSupported) {
  Ptr<DefaultResourceManager> m = new DefaultResourceManager(context);
  for (int i = 0; i < 2; ++i) {
    try {
      m->getCubeTexture("sky.dds");
      FAIL() << "no exception";
    } catch (const gr::GraphicsException& e) {
      EXPECT_EQ(particletest::message(e), "Cube textures not supported");
    }
  }
}

TEST_F(ResourceManagerTest, CurrentManagerKeepsTheContextAlive) {
  EXPECT_EQ(lang::GlobalStorage::sm_instance.sceneGlobals, nullptr);
  const int before = context->references();

  // What the shell does at start-up.
  DefaultResourceManager::set(new DefaultResourceManager(context));
  ASSERT_NE(lang::GlobalStorage::sm_instance.sceneGlobals, nullptr);
  hgr::ResourceManager* installed = DefaultResourceManager::get(nullptr);
  EXPECT_EQ(DefaultResourceManager::get(context), installed);
  EXPECT_EQ(context->references(), before + 1);

  int deaths = 0;
  StubManager* stub = new StubManager(&deaths);
  DefaultResourceManager::set(stub);  // releases the default manager and with it the context
  EXPECT_EQ(context->references(), before);
  EXPECT_EQ(DefaultResourceManager::get(context), stub);  // whatever its class

  DefaultResourceManager::set(nullptr);
  EXPECT_EQ(deaths, 1);
  try {
    DefaultResourceManager::get(nullptr);
    FAIL() << "no exception";
  } catch (const lang::Exception& e) {
    EXPECT_EQ(particletest::message(e),
              "No resource manager is installed, and there is no graphics context to create one for.");
  }
  hgr::ResourceManager* created = DefaultResourceManager::get(context);
  EXPECT_EQ(context->references(), before + 1);
  EXPECT_EQ(DefaultResourceManager::get(nullptr), created);

  hgr::Globals::cleanup();
  EXPECT_EQ(lang::GlobalStorage::sm_instance.sceneGlobals, nullptr);
  EXPECT_EQ(context->references(), before);
}

namespace {

const char* const PARTICLE_VS =
    "attribute vec4 DT_POSITION;\nattribute vec2 DT_TEX0;\nvarying vec2 v_uv;\n"
    "void main() { v_uv = DT_TEX0; gl_Position = DT_POSITION; }\n";
const char* const PARTICLE_FS =
    "precision mediump float;\nuniform sampler2D BASEMAP;\nvarying vec2 v_uv;\n"
    "void main() { gl_FragColor = texture2D(BASEMAP, v_uv); }\n";

class ParticleLoadTest : public ResourceManagerTest {
 protected:
  /// An effect "particle" with render priority 3, and a texture, in the folder.
  void effectIn(const std::string& folder) {
    put(folder + "/p.vs", PARTICLE_VS);
    put(folder + "/p.fs", PARTICLE_FS);
    put(folder + "/particle.fx",
        "priority = 3 ;\ntechnique T { pass P { VertexShader = p.vs ; PixelShader = p.fs ; } }\n");
  }
};

}  // namespace

TEST_F(ParticleLoadTest, TextureAndShaderComeFromTheFilesDirectory) {
  effectIn("effects");
  put("effects/spark.tga", tga(4, 4));
  put("effects/fire.prs", particletest::text(particletest::validKeys()));

  Ptr<ParticleSystem> s = new ParticleSystem(context, path("effects/fire.prs"), nullptr, "", "");
  EXPECT_EQ(s->name(), path("effects/fire.prs"));
  EXPECT_EQ(s->classId(), hgr::Node::PARTICLESYSTEM_CLASS);
  const ParticleSystem::Description& d = *s->description();
  ASSERT_NE(d.texture, nullptr);
  EXPECT_EQ(d.texture->getName(), path("effects/spark.tga"));
  ASSERT_NE(d.shader, nullptr);
  EXPECT_EQ(d.shader->priority(), 3);
  EXPECT_EQ(d.shader->getTexture("BASEMAP"), d.texture.ptr());
  // No manager was given: the current one was created for the context and loaded the texture.
  auto* current = static_cast<DefaultResourceManager*>(DefaultResourceManager::get(nullptr));
  EXPECT_TRUE(current->isTextureCached(path("effects/spark.tga")));
  lang::Array<gr::Shader*> shaders;
  s->getShaders(shaders);
  ASSERT_EQ(shaders.size(), 1);
  EXPECT_EQ(shaders[0], d.shader.ptr());

  // Separate texture and shader directories.
  effectIn("shaders");
  put("textures/spark.tga", tga(2, 2));
  Ptr<ParticleSystem> apart =
      new ParticleSystem(context, path("effects/fire.prs"), current, path("textures"), path("shaders"));
  EXPECT_EQ(apart->description()->texture->getName(), path("textures/spark.tga"));
}

TEST_F(ParticleLoadTest, LoadFailures) {
  put("fx/fire.prs", particletest::text(particletest::validKeys()));
  put("fx/spark.tga", tga(2, 2));
  Ptr<DefaultResourceManager> m = new DefaultResourceManager(context);
  // No effect file: the context's error reaches the caller.
  EXPECT_THROW(ParticleSystem(context, path("fx/fire.prs"), m, "", ""), lang::Exception);

  // A manager that has no shader for the name.
  int deaths = 0;
  Ptr<StubManager> stub = new StubManager(&deaths);
  try {
    ParticleSystem s(context, path("fx/fire.prs"), stub, "", "");
    FAIL() << "no exception";
  } catch (const io::IOException& e) {
    EXPECT_EQ(particletest::message(e), "Shader particle of particle system " + dir / "fx/fire.prs" + " not found");
  }

  // A failing check names the file.
  put("fx/bad.prs", particletest::text(particletest::with(particletest::validKeys(), "textureFrames", "3")));
  try {
    ParticleSystem s(context, path("fx/bad.prs"), m, "", "");
    FAIL() << "no exception";
  } catch (const io::IOException& e) {
    EXPECT_EQ(particletest::message(e),
              "Invalid value in \"" + dir / "fx/bad.prs" + "\": TextureFrames=3 (not square of integer)");
  }
  EXPECT_THROW(ParticleSystem(context, path("fx/none.prs"), m, "", ""), io::IOException);
  // A directory too long for the loader is refused, not cut.
  EXPECT_THROW(ParticleSystem(context, path("fx/fire.prs"), m, String(std::string(260, 'd').c_str()), ""),
               io::IOException);
}

TEST_F(ParticleLoadTest, ManagerHandsOutCopiesOfOnePrototype) {
  effectIn("fx");
  put("fx/spark.tga", tga(2, 2));
  put("other/spark.tga", tga(2, 2));
  put("fx/fire.prs", particletest::text(particletest::validKeys()));
  Ptr<DefaultResourceManager> m = new DefaultResourceManager(context);

  // The loading constructor fails: nothing is cached, and the next request tries again.
  EXPECT_THROW(m->getParticleSystem(path("other/fire.prs"), "", path("fx")), io::IOException);
  put("other/fire.prs", particletest::text(particletest::validKeys()));

  Ptr<ParticleSystem> a = m->getParticleSystem(path("other/fire.prs"), "", path("fx"));
  std::filesystem::remove(dir / "other/fire.prs");
  Ptr<ParticleSystem> b = m->getParticleSystem(path("fx/fire.prs"), "", "");  // same base name: fire
  EXPECT_NE(a.ptr(), b.ptr());
  EXPECT_EQ(a->description(), b->description());
  EXPECT_EQ(a->description()->texture->getName(), path("other/spark.tga"));

  // What a caller does to its system does not reach later copies.
  a->setDelay(5.f);
  a->setParentVelocity(math::float3(1, 0, 0));
  Ptr<ParticleSystem> c = m->getParticleSystem("anything/fire.prs", "", "");
  EXPECT_EQ(c->delay(), 0.f);
  EXPECT_EQ(c->parentVelocity(), math::float3());
  EXPECT_EQ(a->references(), 1);  // the caller's only
}

TEST_F(ParticleLoadTest, UndrawnSystemsFreezeUntilDrawn) {
  effectIn("fx");
  put("fx/spark.tga", tga(2, 2));
  particletest::Keys keys = particletest::validKeys();
  keys = particletest::with(keys, "particleUpdateAlways", "false");
  keys = particletest::with(keys, "particleLifeTime", "CONSTANT 0");
  keys = particletest::with(keys, "emissionLifeTime", "CONSTANT 0");
  put("fx/fire.prs", particletest::text(keys));
  Ptr<ParticleSystem> s = new ParticleSystem(context, path("fx/fire.prs"), nullptr, "", "");
  Ptr<hgr::Camera> camera = new hgr::Camera;

  s->update(0.5f);
  s->render(context, camera, 2);  // another priority: not drawn
  EXPECT_LT(s->timeSinceRender(), 0.f);
  s->render(context, camera, 3);
  EXPECT_EQ(s->timeSinceRender(), 0.f);
  for (int i = 0; i < 11; ++i) s->update(0.1f);
  const int particles = s->particles();
  const float age = s->emission(0).age;
  EXPECT_GT(s->timeSinceRender(), 1.f);
  s->update(0.1f);
  s->update(0.1f);
  EXPECT_EQ(s->particles(), particles);  // frozen
  EXPECT_EQ(s->emission(0).age, age);
  s->render(context, camera, 3);
  s->update(0.1f);
  EXPECT_NEAR(s->emission(0).age, age + 0.1f, 1e-5f);
}
