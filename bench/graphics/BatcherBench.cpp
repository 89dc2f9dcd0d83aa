// Frames of 10,000 and 50,000 sprites from one image through the 2D batcher on the headless OpenGL ES 2.0
// context, beside the same vertices drawn from one ready-made client array with one glDrawArrays: the
// difference is what placing, batching and converting the sprites costs. Each frame is finished (glFinish).
// Reports frames per second, draw calls per frame (one for one image and state) and the allocator calls per
// steady frame, the engine's (none) and the GL driver's apart. The batcher's frames run twice: with glibc's
// heap as the game gets it, and again (last, since the setting cannot be undone) with heap trimming off, so
// that a frame whose memory use depends on the allocator's trimming shows it as a difference between the two.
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

const int SPRITE_SIZE = 16;

/// The headless context with the demo effects, made once for the whole run.
gr::GLES2_Context* context() {
  static lang::Ptr<gr::Context> instance;
  if (!instance) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    if (SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2) != 0) {
      std::fprintf(stderr, "no OpenGL ES context\n");
      std::exit(1);
    }
    instance = gr::GLES2_createContext(1920, 1080, gr::Context::ORIENTATION_0);
    instance->setShaderPath(BENCH_SHADER_DIR);
  }
  return static_cast<gr::GLES2_Context*>(instance.ptr());
}

/// Where sprite i goes: spread over the screen, all of them on it.
void place(int i, float* x, float* y) {
  *x = float((i * 37) % (1920 - SPRITE_SIZE));
  *y = float((i * 101) % (1080 - SPRITE_SIZE));
}

void spritesThroughBatcher(benchmark::State& state) {
  const int sprites = int(state.range(0));
  gr::GLES2_Context* gc = context();
  std::vector<unsigned> pixels(64 * 64, 0xFFFF8040u);
  lang::Ptr<gr::Image> image = gc->createImage(64, 64, 0, gr::SurfaceFormat(gr::SurfaceFormat::R8G8B8), nullptr);
  image->blt(0, 0, pixels.data(), 64 * 4, 0, 64, 64, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr,
             gr::SurfaceFormat());
  auto frame = [&] {
    gc->clear(0xFF000000u, true, false, false);
    for (int i = 0; i < sprites; ++i) {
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
  long allocations = 0, driverAllocations = 0;
  long drawCalls = 0;
  for (auto _ : state) {
    gc->statistics().reset();
    const long before = benchsupport::allocations(), driverBefore = benchsupport::driverAllocations();
    frame();
    allocations += benchsupport::allocations() - before;
    driverAllocations += benchsupport::driverAllocations() - driverBefore;
    drawCalls += gc->statistics().drawCalls;
  }
  const double frames = double(state.iterations());
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["drawCalls/frame"] = double(drawCalls) / frames;
  state.counters["allocations/frame"] = double(allocations) / frames;
  state.counters["gl_driver_allocations/frame"] = double(driverAllocations) / frames;
}

void BM_SpritesThroughBatcher(benchmark::State& state) { spritesThroughBatcher(state); }

void BM_SpritesThroughBatcherTrimmingOff(benchmark::State& state) {
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  spritesThroughBatcher(state);
}

// The reference: the same vertices, prepared once, drawn with the same effect in one call per frame.
void BM_PreparedVerticesOneDrawCall(benchmark::State& state) {
  const int sprites = int(state.range(0));
  gr::GLES2_Context* gc = context();
  std::vector<unsigned> pixels(64 * 64, 0xFFFF8040u);
  lang::Ptr<gr::Image> image = gc->createImage(64, 64, 0, gr::SurfaceFormat(gr::SurfaceFormat::R8G8B8), nullptr);
  image->blt(0, 0, pixels.data(), 64 * 4, 0, 64, 64, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr,
             gr::SurfaceFormat());
  std::vector<float> positions;
  std::vector<float> uv;
  for (int i = 0; i < sprites; ++i) {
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
    glDrawArrays(GL_TRIANGLES, 0, sprites * 6);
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

BENCHMARK(BM_PreparedVerticesOneDrawCall)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpritesThroughBatcher)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpritesThroughBatcherTrimmingOff)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
