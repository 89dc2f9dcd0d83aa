// Scene files drawn: the loading constructor of hgr::Scene on the headless OpenGL ES 2.0 context, with the
// default resource manager over a scratch folder (the texture "a.tga" and the particle descriptions
// "smoke.prs" and "storm.prs", the latter at the largest limits and rates a description may set) and the
// effects of data/shaders. The manager then releases the textures only it holds, the scene is copied and
// released, and the copy is posed and drawn twice, the manager releasing again in between: whatever the copy
// draws must still be there. A file the loader or the manager refuses fails with io::IOException or
// gr::GraphicsException (a texture or effect it cannot make); any other exception aborts.

#include <SDL_gles.h>
#include <gr/Context.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLES2_Context.h>
#include <hgr/Camera.h>
#include <hgr/DefaultResourceManager.h>
#include <hgr/Scene.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../scene/ParticleTestSupport.h"
#include "../support/SharedTestSupport.h"

namespace {

/// The context and the scratch folder, made once for the whole run.
struct Environment {
  testsupport::TempDir dir{"scene-draw"};
  lang::Ptr<gr::Context> context;

  Environment() {
    if (!dir.valid() || SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2) != 0) {
      std::fprintf(stderr, "no scratch folder or no OpenGL ES 2.0 context\n");
      abort();
    }
    context = gr::GLES2_createContext(320, 240, gr::Context::ORIENTATION_0);
    context->setShaderPath(GAME_SHADER_DIR);

    // A 2 x 2 texture of 32-bit pixels, uncompressed TGA.
    std::vector<unsigned char> tga(18, 0);
    tga[2] = 2;
    tga[12] = tga[14] = 2;
    tga[16] = 32;
    tga[17] = 8;
    for (int i = 0; i < 4; ++i) tga.insert(tga.end(), {0x20, 0x80, 0xff, 0xff});
    testsupport::writeFile(dir.file("a.tga"), tga);

    particletest::Keys smoke = particletest::validKeys();
    smoke = particletest::with(smoke, "textureName", "a.tga");
    smoke = particletest::with(smoke, "shaderName", "particle-alpha");
    write("smoke.prs", particletest::text(smoke));
    particletest::Keys storm = smoke;
    for (const char* limit : {"systemMaxEmissions", "emissionMaxParticles"})
      storm = particletest::with(storm, limit, "10922");
    for (const char* rate : {"systemRate", "emissionRate"}) storm = particletest::with(storm, rate, "CONSTANT 1e9");
    write("storm.prs", particletest::text(storm));
  }

  void write(const std::string& name, const std::string& text) {
    testsupport::writeFile(dir.file(name), std::vector<unsigned char>(text.begin(), text.end()));
  }
};

Environment& environment() {
  static Environment* environment = new Environment();
  return *environment;
}

void draw(gr::Context* context, hgr::Scene* scene, float time) {
  scene->applyAnimations(time, 0.05f);
  context->clear(0xff000000u, true, true, false);
  try {
    scene->camera()->render(context);
  } catch (const lang::Exception&) {
    // A primitive that names bones its mesh lacks, or an effect that fails in a pass, is refused there.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  Environment& env = environment();
  lang::Ptr<hgr::DefaultResourceManager> manager = new hgr::DefaultResourceManager(env.context);
  lang::Ptr<hgr::Scene> scene;
  try {
    io::ByteArrayInputStream in(data, static_cast<int>(size));
    const std::string folder = env.dir.file("");
    scene = new hgr::Scene(env.context, in, env.dir.file("scene.hgr").c_str(), manager, folder.c_str(), GAME_SHADER_DIR,
                           folder.c_str());
  } catch (const io::IOException&) {
    return 0;
  } catch (const gr::GraphicsException&) {
    return 0;
  } catch (const lang::Throwable& e) {
    std::fprintf(stderr, "not an io::IOException: %s\n", e.getMessage().format().c_str());
    abort();
  }

  manager->releaseUnusedTextures();
  lang::Ptr<hgr::Scene> copy = new hgr::Scene(*scene);
  scene = nullptr;
  draw(env.context, copy, 0.f);
  manager->releaseUnusedTextures();
  draw(env.context, copy, 0.5f);
  return 0;
}
