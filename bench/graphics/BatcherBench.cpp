// A frame of 10,000 sprites from one image through the 2D batcher on the headless OpenGL ES 2.0 context,
// beside the same 60,000 vertices drawn from one ready-made client array with one glDrawArrays: the
// difference is what placing, batching and converting the sprites costs. Reports frames per second, draw
// calls per frame (one for one image and state) and heap allocations per steady frame (none).
#include <GLES2/gl2.h>
#include <SDL_gles.h>
#include <benchmark/benchmark.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/SurfaceFormat.h>
#include <gr/gles2/GLES2_Context.h>
#include <gr/gles2/GLES2_Shader.h>
#include <gr/gles2/GLES2_Shader_Platform.h>
#include <lang/Ptr.h>
#include <malloc.h>
#include <math/float4x4.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"

namespace {

const int SPRITES = 10000;
const int SPRITE_SIZE = 16;

/// The headless context with the demo effects, made once for the whole run.
gr::GLES2_Context* context() {
  static lang::Ptr<gr::Context> instance;
  if (!instance) {
    // Mesa's software renderer allocates its per-draw vertex buffers afresh; with glibc's default trimming the
    // heap gives those pages back after every frame and faults them in again on the next, so that a frame's
    // time would depend on the allocation history of the run more than on the drawing. Keep freed memory.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    if (SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2) != 0) {
      std::fprintf(stderr, "no OpenGL ES context\n");
      std::exit(1);
    }
    instance = gr::GLES2_createContext(1920, 1080, gr::Context::ORIENTATION_0);
    // The effects of the demo data tree, found from this file's place in the repository.
    const std::string source = __FILE__;
    const std::string root = source.substr(0, source.rfind("/bench/graphics/"));
    instance->setShaderPath((root + "/data/shaders").c_str());
  }
  return static_cast<gr::GLES2_Context*>(instance.ptr());
}

/// Where sprite i goes: spread over the screen, all of them on it.
void place(int i, float* x, float* y) {
  *x = float((i * 37) % (1920 - SPRITE_SIZE));
  *y = float((i * 101) % (1080 - SPRITE_SIZE));
}

void BM_SpritesThroughBatcher(benchmark::State& state) {
  gr::GLES2_Context* gc = context();
  std::vector<unsigned> pixels(64 * 64, 0xFFFF8040u);
  lang::Ptr<gr::Image> image = gc->createImage(64, 64, 0, gr::SurfaceFormat(gr::SurfaceFormat::R8G8B8), nullptr);
  image->blt(0, 0, pixels.data(), 64 * 4, 0, 64, 64, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr,
             gr::SurfaceFormat());
  auto frame = [&] {
    gc->clear(0xFF000000u, true, false, false);
    for (int i = 0; i < SPRITES; ++i) {
      float x, y;
      place(i, &x, &y);
      image->draw(gc, x, y, (i % 4) * 16, 0, 16, 16, float(SPRITE_SIZE), float(SPRITE_SIZE));
    }
    gc->present();
    glFinish();
  };
  // The first frames grow the batch arrays and the primitive pool.
  frame();
  frame();
  long allocations = 0;
  long drawCalls = 0;
  for (auto _ : state) {
    gc->statistics().reset();
    const long before = benchsupport::allocations();
    frame();
    allocations += benchsupport::allocations() - before;
    drawCalls += gc->statistics().drawCalls;
  }
  const double frames = double(state.iterations());
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["drawCalls/frame"] = double(drawCalls) / frames;
  state.counters["allocations/frame"] = double(allocations) / frames;
}

// The reference: the same vertices, prepared once, drawn with the same effect in one call per frame.
void BM_PreparedVerticesOneDrawCall(benchmark::State& state) {
  gr::GLES2_Context* gc = context();
  std::vector<unsigned> pixels(64 * 64, 0xFFFF8040u);
  lang::Ptr<gr::Image> image = gc->createImage(64, 64, 0, gr::SurfaceFormat(gr::SurfaceFormat::R8G8B8), nullptr);
  image->blt(0, 0, pixels.data(), 64 * 4, 0, 64, 64, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr,
             gr::SurfaceFormat());
  std::vector<float> positions;
  std::vector<float> uv;
  for (int i = 0; i < SPRITES; ++i) {
    float x, y;
    place(i, &x, &y);
    const float l = x * 2.f / 1920.f - 1.f, r = (x + SPRITE_SIZE) * 2.f / 1920.f - 1.f;
    const float t = 1.f - y * 2.f / 1080.f, b = 1.f - (y + SPRITE_SIZE) * 2.f / 1080.f;
    const float u0 = float((i % 4) * 16) / 64.f, u1 = u0 + 0.25f;
    const float corners[4][4] = {{l, t, u0, 0.f}, {r, t, u1, 0.f}, {l, b, u0, 0.25f}, {r, b, u1, 0.25f}};
    for (int k : {0, 1, 2, 2, 1, 3}) {
      positions.insert(positions.end(), {corners[k][0], corners[k][1], 0.001f});
      uv.insert(uv.end(), {corners[k][2], corners[k][3]});
    }
  }
  gr::Shader* effect = gc->getSpriteShader();
  for (auto _ : state) {
    gc->clear(0xFF000000u, true, false, false);
    gc->setOrthographicProjection();
    effect->setTexture("BASEMAP", image->getTexture());
    effect->setFloat("ALPHA_FACTOR", 1.f);
    effect->setFloat("COLOR_SATURATION", 1.f);
    effect->begin();
    effect->setMatrix(gr::Shader::PROJTM, gc->projectionTransform());
    effect->beginPass(0);
    const gr::GLES2_Shader_Platform* program = gr::GLES2_Shader_Platform::sm_currentPlatformShader;
    const int position = program->getAttributeLocation(gr::VertexFormat::DT_POSITION);
    const int tex = program->getAttributeLocation(gr::VertexFormat::DT_TEX0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(GLuint(position));
    glEnableVertexAttribArray(GLuint(tex));
    glVertexAttribPointer(GLuint(position), 3, GL_FLOAT, GL_FALSE, 0, positions.data());
    glVertexAttribPointer(GLuint(tex), 2, GL_FLOAT, GL_FALSE, 0, uv.data());
    glDrawArrays(GL_TRIANGLES, 0, SPRITES * 6);
    glDisableVertexAttribArray(GLuint(position));
    glDisableVertexAttribArray(GLuint(tex));
    effect->endPass();
    effect->end();
    gc->present();
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_PreparedVerticesOneDrawCall)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpritesThroughBatcher)->Unit(benchmark::kMillisecond)->UseRealTime();
