// Particle systems drawn on the headless context: the quads of a seeded system at the corners computed here
// from a perspective camera and read back from the screen, the view angle of WORLDUP for a table of camera
// poses, stretched quads, texture frames, the priority gate, buffers of bounded size drawn in batches,
// the half viewport under a turned screen, and the "dx" and "n3d" variants.
#include <gtest/gtest.h>
#include <hgr/Camera.h>
#include <hgr/DefaultPipe.h>
#include <hgr/ParticleSystem.h>
#include <hgr/ParticleSystemDescription.h>
#include <hgr/PipeSetup.h>
#include <hgr/Scene.h>
#include <lang/Float.h>
#include <lang/Math.h>
#include <lang/Ptr.h>
#include <math/float2.h>
#include <math/float3x3.h>
#include <math/float3x4.h>
#include <math/float4.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ParticleTestSupport.h"
#include "RenderTestSupport.h"

using hgr::Camera;
using hgr::ParticleSystem;
using hgr::PipeSetup;
using hgr::Scene;
using lang::Ptr;
using math::float2;
using math::float3;
using math::float3x3;
using math::float3x4;
using math::float4;
using particletest::Keys;
using particletest::with;

namespace {

constexpr float ASPECT = 1920.f / 1080.f;
constexpr float FRONT = 1.f;
constexpr float BACK = 100.f;

/// One still particle of constant size and colour, launched at the system's origin on the first update.
Keys single() {
  Keys k = particletest::validKeys();
  k = with(k, "systemMaxEmissions", "1");
  k = with(k, "systemRate", "CONSTANT 1000");
  k = with(k, "systemStopTime", "CONSTANT -1");
  k = with(k, "emissionMaxParticles", "1");
  k = with(k, "emissionRate", "CONSTANT 1000");
  k = with(k, "emissionStopTime", "CONSTANT -1");
  k = with(k, "emissionLifeTime", "CONSTANT 0");
  k = with(k, "emissionPosition", "POINT 0 0 0");
  k = with(k, "particleLifeTime", "CONSTANT 0");
  k = with(k, "particleStartVelocity", "POINT 0 0 0");
  k = with(k, "particleStartPosition", "POINT 0 0 0");
  k = with(k, "particleStartSize", "CONSTANT 2");
  k = with(k, "particleEndSize", "CONSTANT 2");
  k = with(k, "particleStartColor", "POINT 1 0.5 0.25");
  k = with(k, "particleEndColor", "POINT 1 0.5 0.25");
  k = with(k, "particleStartAlpha", "CONSTANT 1");
  k = with(k, "particleEndAlpha", "CONSTANT 1");
  k = with(k, "particleSpriteRotation", "CONSTANT 0");
  k = with(k, "particleSpriteStartRotationSpeed", "CONSTANT 0");
  k = with(k, "particleSpriteEndRotationSpeed", "CONSTANT 0");
  k = with(k, "gravity", "0");
  k = with(k, "wind", "0 0 0");
  k = with(k, "textureFrameRate", "0");
  k = with(k, "textureFrames", "1");
  k = with(k, "textureView", "CAMERAUP");
  k = with(k, "emissionLimitKill", "NONE");
  return k;
}

/// What one vertex of the particle buffer holds.
struct Vertex {
  float4 position;
  float2 uv;
  unsigned char bgra[4];
};

/// The device position of a camera-space point seen by the test camera (horizontal field of view 90 degrees).
float2 ndc(const float3& p) { return float2(p.x / p.z, p.y * ASPECT / p.z); }

void expectNear(const float2& got, const float2& want, const std::string& what, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
}

class ParticleRenderTest : public rendertest::SceneRenderTest {
 protected:
  Ptr<Scene> scene = new Scene;
  Camera* camera = nullptr;
  Ptr<gr::Texture> white;
  Ptr<gr::Shader> effect;

  void SetUp() override {
    SceneRenderTest::SetUp();
    camera = new Camera;
    camera->setHorizontalFov(1.5707964f);
    camera->setFront(FRONT);
    camera->setBack(BACK);
    camera->linkTo(scene);
    white = context->createTexture(2, 2, 0, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr, 0);
    const unsigned pixels[4] = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu};
    white->blt(0, 0, pixels, 8, 0, 2, 2, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr, gr::SurfaceFormat());
    effect = context->createShader((draw2dtest::shaderDirectory() + "/particle-alpha").c_str(), 0);
  }

  /// A system over the keys drawn with the demo's alpha-blended particle effect, linked under the scene.
  ParticleSystem* system(const Keys& keys, const float3& at = float3(0, 0, 10)) {
    Ptr<ParticleSystem::Description> d = particletest::read(keys);
    d->check("drawn.prs");
    d->shader = effect;
    d->texture = white;
    effect->setTexture("BASEMAP", white);
    ParticleSystem* s = new ParticleSystem(d);
    s->setTransform(rendertest::translation(at.x, at.y, at.z));
    s->linkTo(scene);
    return s;
  }

  /// One frame through the default pipe on the context (the fixture's when null).
  void draw(gr::Context* on = nullptr) {
    gr::Context* c = on ? on : context.ptr();
    Ptr<PipeSetup> setup = new PipeSetup(c);
    setup->setup(camera);
    Ptr<hgr::DefaultPipe> pipe = new hgr::DefaultPipe(setup, "Default", -100, 100);
    pipe->render(nullptr, c, scene, camera);
  }

  /// The vertices the last draw of the system left in the context's pooled buffer of particle vertices.
  std::vector<Vertex> drawn(const ParticleSystem& s) {
    gr::VertexFormat format;
    format.addPosition(gr::VertexFormat::V4_32);
    format.addDiffuse(gr::VertexFormat::V4_8);
    format.addTextureCoordinate(gr::VertexFormat::V2_32);
    Ptr<gr::Primitive> p = context->getDynamicPrimitive(gr::Primitive::PRIM_TRI, format, s.batchCapacity() * 6, 0);
    const int n = p->vertexRangeEnd();
    std::vector<Vertex> out(size_t(n > 0 ? n : 0));
    if (n <= 0) return out;
    std::vector<float4> positions(out.size()), uvs(out.size());
    p->getVertexPositions(0, positions.data(), n);
    p->getVertexTextureCoordinates(0, 0, uvs.data(), n);
    gr::ContextObject::Lock lock(p, gr::ContextObject::LOCK_READ);
    unsigned char* colors = nullptr;
    int pitch = 0;
    p->getVertexDataPtr(gr::VertexFormat::DT_DIFFUSE, &colors, &pitch);
    for (size_t i = 0; i < out.size(); ++i) {
      out[i].position = positions[i];
      out[i].uv = float2(uvs[i].x, uvs[i].y);
      std::memcpy(out[i].bgra, colors + i * size_t(pitch), 4);
    }
    return out;
  }
};

}  // namespace

// A seeded system of twelve particles in six emissions scattered in front of and behind the camera: every particle in
// front becomes six vertices at the corners its projection gives, in the order emissions then particles; those behind
// give none; each quad's centre pixel shows the particle's colour blended by its opacity.
TEST_F(ParticleRenderTest, SeededParticlesLieWhereTheProjectionPutsThem) {
  Keys k = single();
  k = with(k, "systemMaxEmissions", "6");
  k = with(k, "emissionMaxParticles", "2");
  k = with(k, "emissionPosition", "BOX -3 -1.5 -13 3 1.5 8");
  k = with(k, "particleStartPosition", "BOX -0.5 -0.5 -0.5 0.5 0.5 0.5");
  k = with(k, "particleStartSize", "RANGE 0.5 1.5");
  k = with(k, "particleEndSize", "RANGE 0.5 1.5");
  k = with(k, "particleStartColor", "BOX 0.2 0.2 0.2 1 1 1");
  k = with(k, "particleStartAlpha", "RANGE 0.5 1");
  ParticleSystem* s = system(k);
  srand(4711);
  s->update(.01f);
  ASSERT_EQ(s->particles(), 12);

  draw();
  const std::vector<Vertex> vertices = drawn(*s);

  struct Quad {
    float2 centre;
    float half;
    std::array<int, 3> color;
  };
  std::vector<Quad> quads;
  size_t v = 0;
  int behind = 0;
  for (int e = 0; e < s->emissions(); ++e) {
    for (int i = 0; i < s->emission(e).particleCount; ++i) {
      const ParticleSystem::Particle& p = s->emission(e).particles[i];
      if (p.position.z < FRONT + 1e-5f) {
        ++behind;
        continue;
      }
      ASSERT_LT(v + 5, vertices.size());
      const std::string what = "particle " + std::to_string(e) + "." + std::to_string(i);
      // The quad's half edge in device units: h / z across, the same number of pixels upwards.
      const float2 c = ndc(p.position);
      const float a = p.size * .5f / p.position.z;
      const float b = a * 960.f / 540.f;
      const float2 corners[6] = {float2(c.x - a, c.y + b), float2(c.x + a, c.y + b), float2(c.x + a, c.y - b),
                                 float2(c.x - a, c.y + b), float2(c.x + a, c.y - b), float2(c.x - a, c.y - b)};
      const float2 uv[6] = {float2(0, 0), float2(1, 0), float2(1, 1), float2(0, 0), float2(1, 1), float2(0, 1)};
      const float depth = (p.position.z - FRONT) * BACK / (BACK - FRONT) / p.position.z;
      const unsigned char bgra[4] = {
          static_cast<unsigned char>(int(p.color.z * 255.f)), static_cast<unsigned char>(int(p.color.y * 255.f)),
          static_cast<unsigned char>(int(p.color.x * 255.f)), static_cast<unsigned char>(int(p.alpha * 255.f))};
      for (int corner = 0; corner < 6; ++corner, ++v) {
        const Vertex& got = vertices[v];
        expectNear(float2(got.position.x, got.position.y), corners[corner], what);
        EXPECT_NEAR(got.position.z, depth, 1e-5f) << what;
        EXPECT_NEAR(got.position.w, 1.f / p.position.z, 1e-6f) << what;
        expectNear(got.uv, uv[corner], what);
        EXPECT_EQ(std::memcmp(got.bgra, bgra, 4), 0) << what;
      }
      const float alpha = float(bgra[3]) / 255.f;
      quads.push_back(
          {float2(960.f + 960.f * c.x, 540.f - 540.f * c.y),
           a * 960.f,
           {int(std::lround(bgra[2] * alpha)), int(std::lround(bgra[1] * alpha)), int(std::lround(bgra[0] * alpha))}});
    }
  }
  EXPECT_EQ(v, vertices.size());
  ASSERT_GT(behind, 0) << "the seed puts some particles behind the camera";

  // Centres covered by no other quad show the particle alone over the black screen.
  int checked = 0;
  for (size_t i = 0; i < quads.size(); ++i) {
    const Quad& q = quads[i];
    if (q.centre.x < 0 || q.centre.x >= 1920 || q.centre.y < 0 || q.centre.y >= 1080) continue;
    bool covered = false;
    for (size_t j = 0; j < quads.size(); ++j)
      covered |= j != i && std::fabs(quads[j].centre.x - q.centre.x) < quads[j].half + 1 &&
                 std::fabs(quads[j].centre.y - q.centre.y) < quads[j].half + 1;
    if (covered) continue;
    draw2dtest::expectPixel(int(q.centre.x), int(q.centre.y), q.color, 3);
    ++checked;
  }
  EXPECT_GE(checked, 2);
}

// With WORLDUP the quads turn by the angle between the camera's up and the world's up as seen by the camera.
TEST_F(ParticleRenderTest, WorldUpTurnsTheQuadsAgainstTheCamera) {
  struct Case {
    const char* what;
    const char* view;
    float3x3 pose;
    float angle;
  };
  const float quarter = lang::Math::PI / 2;
  const Case cases[] = {
      {"upright", "WORLDUP", float3x3(1.f), 0.f},
      {"x axis up", "WORLDUP", float3x3(float3(0, 0, 1), quarter), quarter},
      {"x axis down", "WORLDUP", float3x3(float3(0, 0, 1), -quarter), -quarter},
      {"looking up", "WORLDUP", float3x3(float3(1, 0, 0), -quarter), 0.f},
      {"camera up", "CAMERAUP", float3x3(float3(0, 0, 1), quarter), 0.f},
  };
  for (const Case& c : cases) {
    for (hgr::Node* n = scene->firstChild(); n;) {
      hgr::Node* following = n->nextSibling();
      if (n != camera) n->unlink();
      n = following;
    }
    camera->setTransform(float3x4(c.pose, float3(0, 0, 0)));
    ParticleSystem* s = system(with(single(), "textureView", c.view), c.pose * float3(0, 0, 10));
    s->update(.01f);
    draw();
    const std::vector<Vertex> vertices = drawn(*s);
    ASSERT_EQ(vertices.size(), 6u) << c.what;
    // The particle sits 10 ahead of the camera, 2 wide: r = 96 pixels.
    const float r = 96.f;
    const float2 a(r * std::cos(c.angle) / 960.f, r * std::sin(c.angle) / 540.f);
    const float2 b(-r * std::sin(c.angle) / 960.f, r * std::cos(c.angle) / 540.f);
    expectNear(float2(vertices[0].position.x, vertices[0].position.y), float2() - (a - b), c.what, 1e-4f);
    expectNear(float2(vertices[1].position.x, vertices[1].position.y), a + b, c.what, 1e-4f);
  }
}

// A particle with elasticity is drawn from position - D to position + D, D its velocity in camera space times
// the elasticity, 2h wide across the motion, with the frame's top edge at the leading end.
TEST_F(ParticleRenderTest, StretchedQuadRunsAlongTheVelocity) {
  Keys k = single();
  k = with(k, "particleSpriteElasticity", "CONSTANT 0.5");
  k = with(k, "particleStartVelocity", "POINT 4 0 0");
  k = with(k, "particleStartSize", "CONSTANT 1");
  k = with(k, "particleEndSize", "CONSTANT 1");
  ParticleSystem* s = system(k);
  s->update(.001f);
  draw();
  const std::vector<Vertex> vertices = drawn(*s);
  ASSERT_EQ(vertices.size(), 6u);
  const float x = s->emission(0).particles[0].position.x;
  const float2 trailingTop = ndc(float3(x - 2, .5f, 10)), leadingTop = ndc(float3(x + 2, .5f, 10));
  const float2 leadingBottom = ndc(float3(x + 2, -.5f, 10)), trailingBottom = ndc(float3(x - 2, -.5f, 10));
  const float2 corners[6] = {leadingTop, leadingBottom, trailingBottom, leadingTop, trailingBottom, trailingTop};
  for (int i = 0; i < 6; ++i)
    expectNear(float2(vertices[size_t(i)].position.x, vertices[size_t(i)].position.y), corners[i],
               "corner " + std::to_string(i));
  expectNear(vertices[0].uv, float2(0, 0), "leading corner");

  // On the screen: a bar 384 pixels long and 96 high around the centre.
  draw2dtest::expectPixel(960, 540, {255, 127, 63}, 3);
  draw2dtest::expectPixel(1130, 540, {255, 127, 63}, 3);
  draw2dtest::expectPixel(960, 600, {0, 0, 0});
  draw2dtest::expectPixel(1200, 540, {0, 0, 0});
}

TEST_F(ParticleRenderTest, QuadsShowTheirTextureFrame) {
  Keys k = single();
  k = with(k, "textureFrames", "9");
  k = with(k, "textureAnimation", "LOOP");
  k = with(k, "textureFrameRate", "10");
  ParticleSystem* s = system(k);
  // Each step of 0.15 s crosses a boundary of 0.1 s: the particle reaches frame 5 of the 3 x 3 grid.
  for (int i = 0; i < 5; ++i) s->update(.15f);
  ASSERT_EQ(s->emission(0).particles[0].frame, 5);
  draw();
  const std::vector<Vertex> vertices = drawn(*s);
  ASSERT_EQ(vertices.size(), 6u);
  const float third = 1.f / 3;
  expectNear(vertices[0].uv, float2(2 * third, third), "top left");
  expectNear(vertices[2].uv, float2(1, 2 * third), "bottom right");
  expectNear(vertices[5].uv, float2(2 * third, 2 * third), "bottom left");
}

TEST_F(ParticleRenderTest, OnlyTheShadersPriorityWithEmissionsDraws) {
  ParticleSystem* s = system(single());
  s->render(context, camera, 1);  // nothing launched yet
  EXPECT_EQ(s->timeSinceRender(), -lang::Float::MAX_VALUE);
  s->update(.01f);
  const int calls = context->statistics().drawCalls;
  s->render(context, camera, 2);
  EXPECT_EQ(context->statistics().drawCalls, calls);
  EXPECT_EQ(s->timeSinceRender(), -lang::Float::MAX_VALUE);
  draw();
  EXPECT_EQ(context->statistics().drawCalls, calls + 1);
  EXPECT_EQ(s->timeSinceRender(), 0.f);
}

// A description may allow 10922 x 10922 particles; the buffer holds at most MAX_BATCH_PARTICLES quads and
// is not kept by the system, and more live particles are drawn in several batches.
TEST_F(ParticleRenderTest, BuffersAreBoundedAndDrawnInBatches) {
  Keys huge = single();
  huge = with(huge, "systemMaxEmissions", "10922");
  huge = with(huge, "emissionMaxParticles", "10922");
  EXPECT_EQ(system(huge, float3(0, 0, -50))->batchCapacity(), ParticleSystem::MAX_BATCH_PARTICLES);

  Keys k = single();
  k = with(k, "systemMaxEmissions", "2");
  k = with(k, "emissionMaxParticles", "5000");
  k = with(k, "emissionRate", "CONSTANT 1000000");
  k = with(k, "particleStartSize", "CONSTANT 0.01");
  ParticleSystem* s = system(k);
  s->update(.01f);
  ASSERT_EQ(s->particles(), 10000);
  const int calls = context->statistics().drawCalls;
  const int vertices = context->statistics().vertices;
  draw();
  EXPECT_EQ(context->statistics().drawCalls - calls, 2);
  EXPECT_EQ(context->statistics().vertices - vertices, 60000);
  EXPECT_EQ(s->primitive(), nullptr);
  EXPECT_EQ(int(drawn(*s).size()), (10000 - ParticleSystem::MAX_BATCH_PARTICLES) * 6);
}

// Under a quarter-turned screen the half viewport's sides are swapped: on a 400 x 200 target that does not
// turn, a quad is 2 (not turned) or 0.5 (turned) times as high as wide in device units.
TEST_F(ParticleRenderTest, TurnedScreenSwapsTheHalfViewport) {
  ParticleSystem* s = system(single());
  s->update(.01f);
  Ptr<gr::Texture> target =
      context->createTexture(400, 200, 0, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr,
                             gr::Context::USAGE_RENDERTARGET | gr::Context::USAGE_RENDERTARGET_UNROTATED);
  for (gr::Context::OrientationType orientation : {gr::Context::ORIENTATION_0, gr::Context::ORIENTATION_90}) {
    context->setOrientation(orientation);
    context->setRenderTarget(target);
    Ptr<PipeSetup> setup = new PipeSetup(context);
    setup->setup(camera);
    s->render(context, camera, 1);
    const std::vector<Vertex> v = drawn(*s);
    ASSERT_EQ(v.size(), 6u);
    const float across = v[1].position.x - v[0].position.x;
    const float up = v[0].position.y - v[2].position.y;
    EXPECT_NEAR(up / across, orientation == gr::Context::ORIENTATION_0 ? 2.f : .5f, 1e-4f);
  }
  context->setRenderTarget(nullptr);
  context->setOrientation(gr::Context::ORIENTATION_0);
}

// The "dx" variant writes screen pixels with y downwards into a buffer of the system's own.
TEST_F(ParticleRenderTest, DxVariantWritesScreenPixels) {
  ParticleSystem* s = system(single());
  s->update(.01f);
  Ptr<gr::Context> dx = new rendertest::PlatformContext(gr::Context::PLATFORM_DX);
  draw(dx);
  gr::Primitive* p = s->primitive();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->vertexFormat().getDataFormat(gr::VertexFormat::DT_POSITIONT), gr::VertexFormat::V4_32);
  EXPECT_EQ(p->vertexFormat().getDataFormat(gr::VertexFormat::DT_POSITION), gr::VertexFormat::NONE);
  ASSERT_EQ(p->vertexRangeEnd(), 6);
  float4 got[6];
  p->getVertexData(gr::VertexFormat::DT_POSITIONT, 0, got, 6);
  // 2 wide at 10 ahead: 96 pixels either side of the screen's centre.
  const float2 corners[6] = {float2(864, 444), float2(1056, 444), float2(1056, 636),
                             float2(864, 444), float2(1056, 636), float2(864, 636)};
  for (int i = 0; i < 6; ++i) {
    expectNear(float2(got[i].x, got[i].y), corners[i], "corner " + std::to_string(i), 1e-3f);
    EXPECT_NEAR(got[i].w, .1f, 1e-6f);
  }
}

// The "n3d" variant writes camera-space corners as 16-bit integers with six indices per quad, and lays
// particles in the plane of the user normal when the description asks for it.
TEST_F(ParticleRenderTest, N3dVariantWritesCameraSpaceCorners) {
  Keys k = single();
  k = with(k, "particleStartSize", "CONSTANT 8");
  k = with(k, "particleEndSize", "CONSTANT 8");
  ParticleSystem* facing = system(k);
  ParticleSystem* aligned =
      system(with(with(k, "particleAlignedToUserNormal", "true"), "particleUserNormal", "1 0 0"), float3(0, 0, 20));
  facing->update(.01f);
  aligned->update(.01f);
  Ptr<gr::Context> n3d = new rendertest::PlatformContext(gr::Context::PLATFORM_N3D);
  draw(n3d);

  gr::Primitive* p = facing->primitive();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->vertexRangeEnd(), 4);
  ASSERT_EQ(p->indexRangeEnd(), 6);
  EXPECT_EQ(p->vertexTextureCoordinateScaleBias(), float4(1.f / 4096, 0, 0, 0));
  float4 positions[4], uvs[4];
  p->getVertexData(gr::VertexFormat::DT_POSITION, 0, positions, 4);
  p->getVertexData(gr::VertexFormat::DT_TEX0, 0, uvs, 4);
  const float3 corners[4] = {float3(-4, 4, 10), float3(4, 4, 10), float3(4, -4, 10), float3(-4, -4, 10)};
  const float2 texture[4] = {float2(0, 0), float2(4096, 0), float2(4096, 4096), float2(0, 4096)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(float3(positions[i].x, positions[i].y, positions[i].z), corners[i]) << i;
    EXPECT_EQ(float2(uvs[i].x, uvs[i].y), texture[i]) << i;
  }
  int indices[6];
  p->getIndices(0, indices, 6);
  EXPECT_EQ(std::vector<int>(indices, indices + 6), std::vector<int>({0, 2, 1, 0, 3, 2}));
  EXPECT_EQ(effect->getMatrix("WORLDTM"), math::float4x4(1.f));

  // Aligned to the normal (1, 0, 0), the quad lies in the plane x = 0 around its centre.
  p = aligned->primitive();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->vertexRangeEnd(), 4);
  p->getVertexData(gr::VertexFormat::DT_POSITION, 0, positions, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(positions[i].x, 0.f) << i;
    EXPECT_EQ(std::fabs(positions[i].y) + std::fabs(positions[i].z - 20), 8.f) << i;
  }
}

TEST_F(ParticleRenderTest, OtherPlatformsDrawNothing) {
  ParticleSystem* s = system(single());
  s->update(.01f);
  Ptr<gr::Context> software = new rendertest::PlatformContext(gr::Context::PLATFORM_SW);
  const int calls = software->statistics().drawCalls + context->statistics().drawCalls;
  draw(software);
  EXPECT_EQ(software->statistics().drawCalls + context->statistics().drawCalls, calls);
  EXPECT_EQ(s->timeSinceRender(), 0.f);
  EXPECT_EQ(s->primitive(), nullptr);
}
