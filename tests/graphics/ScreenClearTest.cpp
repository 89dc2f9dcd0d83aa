// Clearing the screen: the depth and stencil buffers are cleared only when something may have changed them
// since a clear of the whole surface; a depth-tested draw after a clear sees a cleared depth buffer.
#include <gr/Rect.h>
#include <gr/gles2/GLES2_RenderBatcher.h>
#include <gr/gles2/GLES2_Shader.h>
#include <gr/gles2/GLES2_State.h>
#include <math/float3.h>
#include <math/float4.h>
#include <streams/FileTestSupport.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Draw2DTestSupport.h"
#include "GLES2Recorder.h"

using draw2dtest::expectPixel;
using gltest::Recorder;
using gr::GLES2_RenderBatcher;
using lang::Ptr;

namespace {

const unsigned BLACK = 0xFF000000u;
const int COLOR = GL_COLOR_BUFFER_BIT;
// The fixture's set-up cleared the colour and the depth of the whole screen, but not the stencil.
const int COLOR_STENCIL = GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;

/// The text of the file; the path's ".." are taken textually, as the engine's file names take them.
std::string fileText(const std::string& path) {
  std::ifstream in(std::filesystem::path(path).lexically_normal(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ScreenClearTest : public draw2dtest::Draw2DTest {
 protected:
  filetest::ScratchDir dir;

  /// The buffers each clear of the whole screen with colour, depth and stencil asked for has cleared.
  std::vector<int> clearsOfAll(int times) {
    context->getRenderState2D().clipRect = gr::Rect(-32000, -32000, 32000, 32000);
    std::vector<int> cleared;
    for (int i = 0; i < times; ++i) {
      Recorder gl;
      context->clear(BLACK, true, true, true);
      for (const gltest::Call& call : gl.of("glClear")) cleared.push_back(int(call.args[0]));
    }
    return cleared;
  }

  /// The 2D vertex-colour effect with the depth test (less) and depth writes on.
  Ptr<gr::Shader> depthWritingFill() {
    for (const char* file : {"2d-vertexcolor.vs", "2d-vertexcolor.fs", "2d-saturation.glsl"})
      filetest::writeFile(dir / file, fileText(draw2dtest::shaderDirectory() + "/" + file));
    filetest::writeFile(dir / "depth.fx",
                        "#version 100\ntechnique Default { pass P0 { VertexShader = 2d-vertexcolor.vs ; PixelShader = "
                        "2d-vertexcolor.fs ; EnableCulling = FALSE ; EnableDepthTest = TRUE ; DepthFunc = LESS ; "
                        "EnableDepthMask = TRUE ; EnableBlending = FALSE ; } }\n");
    try {
      return new gr::GLES2_Shader(gles, "depth", (dir / "depth.fx").c_str(), 0);
    } catch (const lang::Throwable& e) {
      ADD_FAILURE() << draw2dtest::message(e);
      return nullptr;
    }
  }

  /// A white square over the top-left 100 x 100 pixels at the 2D depth, drawn with the effect.
  void square(gr::Shader* effect) {
    const float r = 100.f * 2.f / 1920.f - 1.f, b = 1.f - 100.f * 2.f / 1080.f;
    const math::float3 corners[4] = {{-1.f, 1.f, 0.001f}, {r, 1.f, 0.001f}, {-1.f, b, 0.001f}, {r, b, 0.001f}};
    const math::float4 white(255.f, 255.f, 255.f, 255.f);
    const math::float4 colors[4] = {white, white, white, white};
    gles->getBatcher()->render(GLES2_RenderBatcher::COLORED_QUADS, effect, corners, nullptr, colors, nullptr, 1);
    flush();
  }
};

TEST_F(ScreenClearTest, DepthAndStencilAreClearedOnceWhileNothingWritesThem) {
  // The first clear of the whole screen clears the stencil too; later ones only the colour, also after 2D
  // drawing, which neither tests nor writes depth.
  EXPECT_EQ(clearsOfAll(2), (std::vector<int>{COLOR_STENCIL, COLOR}));
  context->fillRect2D(0xFFFF0000u, 0.f, 0.f, 50.f, 50.f);
  flush();
  EXPECT_EQ(clearsOfAll(1), (std::vector<int>{COLOR}));
  // Presenting headless keeps the buffers.
  context->present();
  EXPECT_EQ(clearsOfAll(1), (std::vector<int>{COLOR}));
  // Depth writes still end up off, as after any depth clear.
  EXPECT_FALSE(GLES2_State::sm_current.depthWritesEnabled);
}

TEST_F(ScreenClearTest, ClearOfPartOfTheScreenLeavesTheRestToClear) {
  context->getRenderState2D().clipRect = gr::Rect(0, 0, 100, 100);
  Recorder gl;
  context->clear(BLACK, true, true, true);
  context->clear(BLACK, true, true, true);
  ASSERT_EQ(gl.count("glClear"), 2);
  EXPECT_EQ(gl.of("glClear")[1].args[0], COLOR_STENCIL);
  gl.stop();
  EXPECT_EQ(clearsOfAll(2), (std::vector<int>{COLOR_STENCIL, COLOR}));
}

TEST_F(ScreenClearTest, DrawingWithDepthWritesMakesTheNextClearClearDepth) {
  Ptr<gr::Shader> effect = depthWritingFill();
  ASSERT_TRUE(effect);
  EXPECT_EQ(clearsOfAll(1), (std::vector<int>{COLOR_STENCIL}));
  square(effect);
  expectPixel(50, 50, {255, 255, 255});
  // The square wrote its depth: the same square again fails the test against it unless depth is cleared.
  EXPECT_EQ(clearsOfAll(1), (std::vector<int>{COLOR | GL_DEPTH_BUFFER_BIT}));
  expectPixel(50, 50, {0, 0, 0});
  square(effect);
  expectPixel(50, 50, {255, 255, 255});
  expectPixel(150, 50, {0, 0, 0});
}

}  // namespace
