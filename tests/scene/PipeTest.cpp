// Render pipes on the headless context: the fog values for a table of scenes, the default pipe's priority
// window and technique, the overlay quad and its drawing, linear fog read back from the screen, and the glow
// pipe's blur, trail and add passes read back from its textures and the screen over two frames.
#include <gtest/gtest.h>
#include <hgr/Camera.h>
#include <hgr/DefaultPipe.h>
#include <hgr/GlowPipe.h>
#include <hgr/Mesh.h>
#include <hgr/Pipe.h>
#include <hgr/PipeSetup.h>
#include <hgr/Scene.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>
#include <math/float4.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RenderTestSupport.h"

using hgr::Camera;
using hgr::DefaultPipe;
using hgr::GlowPipe;
using hgr::Node;
using hgr::PipeSetup;
using hgr::Scene;
using lang::Ptr;
using math::float3;
using math::float4;
using rendertest::FakePrimitive;
using rendertest::joined;
using rendertest::ProbeVisual;
using rendertest::RecordingShader;
using rendertest::translation;

namespace {

int count(const std::vector<std::string>& log, const std::string& entry) {
  return int(std::count(log.begin(), log.end(), entry));
}

void expectVector(const float4& got, const float4& want, const std::string& what) {
  EXPECT_FLOAT_EQ(got.x, want.x) << what;
  EXPECT_FLOAT_EQ(got.y, want.y) << what;
  EXPECT_FLOAT_EQ(got.z, want.z) << what;
  EXPECT_FLOAT_EQ(got.w, want.w) << what;
}

void expectColor(std::array<int, 3> got, std::array<int, 3> want, const std::string& what, int tolerance = 2) {
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(got[size_t(c)], want[size_t(c)], tolerance)
        << what << " channel " << c << ": got " << got[0] << "," << got[1] << "," << got[2];
}

/// Positions in the node's space to clip space; the view depth goes to the fragments.
const char* const DEPTH_VS = R"(
uniform mat4 TOTALTM;
uniform mat4 WORLDTM;
uniform mat4 VIEWTM;
attribute vec3 DT_POSITION;
varying float v_depth;
void main() {
  v_depth = (VIEWTM * WORLDTM * vec4(DT_POSITION, 1.0)).z;
  gl_Position = TOTALTM * vec4(DT_POSITION, 1.0);
}
)";

/// Red faded into the fog colour linearly between the fog's start and end.
const char* const FOG_FS = R"(
precision highp float;
uniform vec4 FOG_RANGE;
uniform vec4 FOG_COLOR;
varying float v_depth;
void main() {
  float f = clamp((v_depth - FOG_RANGE.x) * FOG_RANGE.z, 0.0, 1.0);
  gl_FragColor = vec4(mix(vec3(1.0, 0.0, 0.0), FOG_COLOR.rgb, f), 1.0);
}
)";

/// A flat colour.
std::string flat(float r, float g, float b) {
  return "precision mediump float;\nvoid main() {\n  gl_FragColor = vec4(" + std::to_string(r) + ", " +
         std::to_string(g) + ", " + std::to_string(b) + ", 1.0);\n}\n";
}

const char* const OPAQUE_STATE =
    "\t\tEnableCulling = FALSE ;\n\t\tEnableDepthTest = FALSE ;\n\t\tEnableDepthMask = FALSE ;\n"
    "\t\tEnableBlending = FALSE ;\n";

class PipeTest : public rendertest::SceneRenderTest {
 protected:
  Ptr<Scene> scene = new Scene;
  Camera* camera = nullptr;
  std::vector<std::string> log;
  filetest::ScratchDir dir;

  void SetUp() override {
    SceneRenderTest::SetUp();
    camera = new Camera;
    camera->setName("camera");
    camera->setHorizontalFov(1.5707964f);
    camera->setFront(1);
    camera->setBack(100);
    camera->linkTo(scene);
  }

  ProbeVisual* visual(const char* name, float z, gr::Shader* shader) {
    ProbeVisual* v = new ProbeVisual(name, &log, shader);
    v->setTransform(translation(0, 0, z));
    v->setBoundBox(float3(-1, -1, -1), float3(1, 1, 1));
    v->setBoundRadius(2);
    v->linkTo(scene);
    return v;
  }

  /// A mesh of one square of side 2 * half (and height 2 * half * tall) at the position, drawn with the
  /// effect file.
  hgr::Mesh* square(const std::string& effect, float x, float y, float z, float half, float tall = 1) {
    hgr::Mesh* m = new hgr::Mesh;
    m->setTransform(math::float3x4(math::float3x3(half, 0, 0, 0, half * tall, 0, 0, 0, 1), float3(x, y, z)));
    m->addPrimitive(rendertest::square(context, Ptr<gr::Shader>(context->createShader(effect.c_str(), 0))));
    m->computeBound();
    m->linkTo(scene);
    return m;
  }

  /// An effect with the techniques Default and GLOW, each a flat colour.
  std::string glowingEffect(const std::string& name, const std::string& base, const std::string& glow) {
    const std::string vs =
        "uniform mat4 TOTALTM;\nattribute vec3 DT_POSITION;\nvoid main() {\n"
        "  gl_Position = TOTALTM * vec4(DT_POSITION, 1.0);\n}\n";
    filetest::writeFile(dir / (name + ".vs"), vs);
    filetest::writeFile(dir / (name + "-base.fs"), base);
    filetest::writeFile(dir / (name + "-glow.fs"), glow);
    std::string fx = "#version 100\npriority = 2 ;\n";
    for (const char* technique : {"Default", "GLOW"}) {
      fx += std::string("technique ") + technique + "\n{\n\tpass P0\n\t{\n\t\tVertexShader = " + name +
            ".vs ;\n\t\tPixelShader = " + name + (technique[0] == 'D' ? "-base" : "-glow") + ".fs ;\n" + OPAQUE_STATE +
            "\t}\n}\n";
    }
    filetest::writeFile(dir / (name + ".fx"), fx);
    return dir / name;
  }
};

}  // namespace

TEST(DefaultPipeFog, ParametersOfTheScenesFog) {
  struct Case {
    const char* what;
    int type;
    float start, end;
    float4 range, color;
  };
  const Case cases[] = {
      {"no fog", 0, 2, 10, float4(0, 0, 0, 0), float4(0, 0, 0, 0)},
      {"linear", 1, 2, 10, float4(2, 10, .125f, 0), float4(.5f, .25f, 1, 1)},
      {"unknown type", 5, 2, 10, float4(0, 0, 0, 0), float4(0, 0, 0, 0)},
      {"reversed", 1, 10, 2, float4(10, 2, -.125f, 0), float4(.5f, .25f, 1, 1)},
      // Equal distances make a step as steep as over MIN_FOG_SPAN, not a division by zero.
      {"equal", 1, 10, 10, float4(10, 10, 1000, 0), float4(.5f, .25f, 1, 1)},
      {"nearly equal", 1, 10, 10.0001f, float4(10, 10.0001f, 1000, 0), float4(.5f, .25f, 1, 1)},
  };
  for (const Case& c : cases) {
    Ptr<Scene> scene = new Scene;
    scene->setFog(Scene::FogType(c.type), c.start, c.end, float3(.5f, .25f, 1));
    float4 range(9, 9, 9, 9), color(9, 9, 9, 9);
    DefaultPipe::getFogParameters(scene, &range, &color);
    expectVector(range, c.range, c.what);
    expectVector(color, c.color, c.what);
  }
  float4 range(9, 9, 9, 9), color(9, 9, 9, 9);
  DefaultPipe::getFogParameters(nullptr, &range, &color);
  expectVector(range, float4(0, 0, 0, 0), "no scene");
}

TEST_F(PipeTest, DefaultPipeDrawsItsWindowWithItsTechnique) {
  RecordingShader seven(7), four(4), one(1);
  visual("a", 10, &four);
  visual("b", 20, &seven);
  visual("c", 30, &one);
  visual("d", 40, &four);
  scene->setFog(Scene::FOG_LINEAR, 0.f, 50.f, float3(1, 0, 0));

  Ptr<PipeSetup> setup = new PipeSetup(context);
  setup->setup(camera);
  const std::string longName(40, 'T');
  Ptr<DefaultPipe> pipe = new DefaultPipe(setup, longName.c_str(), 2, 6);
  EXPECT_EQ(pipe->setup(), setup);
  EXPECT_EQ(std::string(pipe->technique()), std::string(31, 'T'));

  pipe->render(nullptr, context, scene, camera);
  EXPECT_EQ(joined(log), "a@4 b@4 c@4 d@4");  // every visual is asked; each draws what has that priority
  // Shared by two visuals, the effect is given the technique and the fog once.
  EXPECT_EQ(four.technique, std::string(31, 'T'));
  EXPECT_EQ(count(four.log, "set FOG_RANGE"), 1);
  EXPECT_EQ(count(four.log, "set FOG_COLOR"), 1);
  expectVector(seven.vectors["FOG_RANGE"], float4(0, 50, .02f, 0), "range");
  expectVector(one.vectors["FOG_COLOR"], float4(1, 0, 0, 1), "colour");

  // A scene without fog gives every effect zeros; the window can change.
  log.clear();
  pipe->setMinPriority(0);
  pipe->setMaxPriority(1);
  EXPECT_EQ(pipe->minPriority(), 0);
  pipe->render(nullptr, context, Ptr<Scene>(new Scene), camera);
  EXPECT_EQ(joined(log), "d@1 c@1 b@1 a@1");
  expectVector(seven.vectors["FOG_RANGE"], float4(0, 0, 0, 0), "range without fog");
  expectVector(seven.vectors["FOG_COLOR"], float4(0, 0, 0, 0), "colour without fog");
}

TEST_F(PipeTest, OverlayRunsEveryPassAndEndsOnFailure) {
  Ptr<RecordingShader> shader = new RecordingShader(0, 2);
  Ptr<FakePrimitive> quad = new FakePrimitive;
  Ptr<gr::Texture> source = context->createTexture(4, 4, 0, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr, 0);

  hgr::Pipe::renderOverlay(quad, shader, source);
  EXPECT_EQ(joined(shader->log), "set BASEMAP begin beginPass endPass beginPass endPass end");
  EXPECT_EQ(shader->textures["BASEMAP"], source.ptr());
  EXPECT_EQ(quad->shader(), shader.ptr());
  EXPECT_EQ(quad->renders, 2);

  // Without a source the effect keeps its texture; without passes nothing is drawn but the effect ends.
  shader->reset();
  shader->passes = 0;
  hgr::Pipe::renderOverlay(quad, shader, nullptr);
  EXPECT_EQ(joined(shader->log), "begin end");
  EXPECT_EQ(shader->textures["BASEMAP"], source.ptr());

  shader->reset();
  shader->passes = 2;
  quad->throwOnRender = true;
  EXPECT_THROW(hgr::Pipe::renderOverlay(quad, shader, nullptr), lang::Exception);
  EXPECT_EQ(joined(shader->log), "begin beginPass endPass end");
}

TEST_F(PipeTest, OverlayQuadCoversTheTarget) {
  struct Case {
    const char* what;
    gr::Context::PlatformType platform;
    float4 coordinates[4];
  };
  const float h = 1.f / 512;
  const Case cases[] = {
      {"gles2",
       gr::Context::PLATFORM_GLES2,
       {float4(0, 1, 0, 0), float4(1, 1, 0, 0), float4(0, 0, 0, 0), float4(1, 0, 0, 0)}},
      {"dx",
       gr::Context::PLATFORM_DX,
       {float4(h, h, 0, 0), float4(1 + h, h, 0, 0), float4(h, 1 + h, 0, 0), float4(1 + h, 1 + h, 0, 0)}},
  };
  const float4 positions[4] = {float4(-1, 1, .001f, 1), float4(1, 1, .001f, 1), float4(-1, -1, .001f, 1),
                               float4(1, -1, .001f, 1)};
  for (const Case& c : cases) {
    Ptr<gr::Context> platform = new rendertest::PlatformContext(c.platform);
    Ptr<gr::Primitive> quad = hgr::Pipe::createOverlayPrimitive(platform, 256, 256);
    EXPECT_EQ(quad->type(), gr::Primitive::PRIM_TRISTRIP) << c.what;
    EXPECT_EQ(quad->vertices(), 4) << c.what;
    EXPECT_EQ(quad->indices(), 0) << c.what;
    EXPECT_EQ(quad->vertexFormat().getDataFormat(gr::VertexFormat::DT_POSITION), gr::VertexFormat::V3_32);
    EXPECT_EQ(quad->vertexFormat().getDataFormat(gr::VertexFormat::DT_TEX0), gr::VertexFormat::V2_32);
    float4 got[4];
    quad->getVertexPositions(0, got, 4);
    for (int i = 0; i < 4; ++i) expectVector(float4(got[i].x, got[i].y, got[i].z, 1), positions[i], c.what);
    quad->getVertexTextureCoordinates(0, 0, got, 4);
    for (int i = 0; i < 4; ++i)
      expectVector(float4(got[i].x, got[i].y, 0, 0), c.coordinates[i], std::string(c.what) + " coordinates");
  }
}

TEST_F(PipeTest, LinearFogOnTheScreen) {
  const std::string effect = rendertest::writeEffect(dir, "fogged", 2, OPAQUE_STATE, DEPTH_VS, FOG_FS);
  square(effect, -2.5f, 0, 5, 1);  // centre at screen x 480
  square(effect, 7.5f, 0, 15, 1);  // centre at screen x 1440
  Ptr<PipeSetup> setup = new PipeSetup(context);
  Ptr<DefaultPipe> pipe = new DefaultPipe(setup, "Default", -100, 100);

  struct Case {
    const char* what;
    Scene::FogType type;
    float start, end;
    std::array<int, 3> near, far;
  };
  const Case cases[] = {
      {"no fog", Scene::FOG_NONE, 0, 20, {255, 0, 0}, {255, 0, 0}},
      {"linear 0..20", Scene::FOG_LINEAR, 0, 20, {191, 0, 64}, {64, 0, 191}},
      {"step at 10", Scene::FOG_LINEAR, 10, 10, {255, 0, 0}, {0, 0, 255}},
  };
  for (const Case& c : cases) {
    scene->setFog(c.type, c.start, c.end, float3(0, 0, 1));
    context->clear(0xff000000u, true, true, false);
    setup->setup(camera);
    pipe->render(nullptr, context, scene, camera);
    expectColor(draw2dtest::pixel(480, 540), c.near, std::string(c.what) + " near");
    expectColor(draw2dtest::pixel(1440, 540), c.far, std::string(c.what) + " far");
    expectColor(draw2dtest::pixel(960, 100), {0, 0, 0}, std::string(c.what) + " background");
  }
}

// The mesh covers the right half of the view: in the 256 x 256 glow the texels from column 128 on. The blur
// weighs five texels 1, 4, 6, 4, 1 (sixteenths); the trail keeps the brighter of the new glow and three
// quarters of the old trail; the add pass adds the trail to the target.
TEST_F(PipeTest, GlowBlursAddsAndLeavesATrail) {
  const std::string effect = glowingEffect("glowing", flat(.25f, .25f, .25f), flat(.5f, .25f, 0));
  hgr::Mesh* mesh = square(effect, 5, 0, 5, 5, 4);
  Ptr<PipeSetup> setup = new PipeSetup(context);
  Ptr<DefaultPipe> pipe = new DefaultPipe(setup, "Default", -100, 100);
  Ptr<GlowPipe> glow = new GlowPipe(setup);
  gr::Texture* firstTrail = glow->trailTexture();

  setup->setup(camera);
  pipe->render(nullptr, context, scene, camera);
  glow->render(nullptr, context, scene, camera);

  // The glow, each blur and the trail, along row 128.
  const int columns[] = {50, 126, 127, 128, 129, 130, 200};
  const int red[] = {0, 8, 40, 88, 120, 128, 128};
  for (size_t i = 0; i < sizeof(columns) / sizeof(columns[0]); ++i) {
    const int x = columns[i];
    const std::string at = " at " + std::to_string(x);
    const int lit = x >= 128 ? 1 : 0;
    expectColor(rendertest::texel(context, glow->glowTexture(), x, 128), {128 * lit, 64 * lit, 0}, "glow" + at);
    for (gr::Texture* pass : {glow->blurHTexture(), glow->blurVTexture(), glow->previousTrailTexture()})
      expectColor(rendertest::texel(context, pass, x, 128), {red[i], red[i] / 2, 0},
                  (pass == glow->blurHTexture()   ? "blurh"
                   : pass == glow->blurVTexture() ? "blurv"
                                                  : "trail") +
                      at);
  }
  EXPECT_EQ(glow->previousTrailTexture(), firstTrail);

  // On the screen the glow lies over the mesh and bleeds left of its edge.
  expectColor(draw2dtest::pixel(1700, 540), {192, 128, 64}, "glowing mesh");
  expectColor(draw2dtest::pixel(200, 540), {0, 0, 0}, "left");
  const std::array<int, 3> bleed = draw2dtest::pixel(950, 540);
  EXPECT_GT(bleed[0], 4);
  EXPECT_LT(bleed[0], 60);

  // The next frame has nothing that glows: the glow is cleared and the trail fades.
  mesh->setEnabled(false);
  context->clear(0xff000000u, true, true, false);
  setup->setup(camera);
  pipe->render(nullptr, context, scene, camera);
  glow->render(nullptr, context, scene, camera);
  expectColor(rendertest::texel(context, glow->glowTexture(), 200, 128), {0, 0, 0}, "cleared glow");
  expectColor(rendertest::texel(context, glow->previousTrailTexture(), 200, 128), {96, 48, 0}, "faded trail");
  expectColor(draw2dtest::pixel(1700, 540), {96, 48, 0}, "faded on the screen");
  EXPECT_EQ(glow->trailShader()->getTexture("BASEMAP2"), firstTrail);
  EXPECT_EQ(glow->trailTexture(), firstTrail);
}

TEST_F(PipeTest, FirstTrailStartsBlack) {
  Ptr<PipeSetup> setup = new PipeSetup(context);
  Ptr<GlowPipe> glow = new GlowPipe(setup);
  // Whatever a new render target holds is not taken for a trail.
  context->setRenderTarget(glow->previousTrailTexture());
  context->clear(0xffffffffu, true, false, false);
  context->setRenderTarget(nullptr);

  setup->setup(camera);
  glow->render(nullptr, context, scene, camera);
  expectColor(draw2dtest::pixel(960, 540), {0, 0, 0}, "screen");
  expectColor(rendertest::texel(context, glow->previousTrailTexture(), 10, 10), {0, 0, 0}, "trail");
}

TEST_F(PipeTest, SceneEffectsOfTheDataTreeCompile) {
  struct Case {
    const char* name;
    int priority;
    bool glow;
  };
  const Case cases[] = {{"lines-alpha", 1, false}, {"particle-alpha", 1, true}, {"particle-add", 1, true},
                        {"pp-blurh", 0, false},    {"pp-blurv", 0, false},      {"pp-trail", 0, false},
                        {"pp-add", 0, false},      {"pp-mula", 0, false}};
  for (const Case& c : cases) {
    Ptr<gr::Shader> effect;
    try {
      effect = context->createShader((draw2dtest::shaderDirectory() + "/" + c.name).c_str(), 0);
    } catch (const lang::Throwable& e) {
      ADD_FAILURE() << c.name << ": " << draw2dtest::message(e);
      continue;
    }
    EXPECT_EQ(effect->priority(), c.priority) << c.name;
    EXPECT_EQ(effect->begin(), 1) << c.name;
    effect->end();
    EXPECT_EQ(effect->hasTechnique("GLOW"), c.glow) << c.name;
  }
}

TEST_F(PipeTest, GlowNeedsItsEffects) {
  context->setShaderPath(dir.path().c_str());
  Ptr<PipeSetup> setup = new PipeSetup(context);
  try {
    Ptr<GlowPipe> glow = new GlowPipe(setup);
    FAIL() << "made without effects";
  } catch (const lang::Throwable& e) {
    EXPECT_NE(draw2dtest::message(e).find("pp-add"), std::string::npos) << draw2dtest::message(e);
  }
}
