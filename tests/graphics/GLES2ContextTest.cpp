// The OpenGL ES 2.0 context: size, orientation and projection, the mapping of viewports and clip rectangles
// onto the GL surface, render targets, clear and winding order, rendered headless and read back.
#include <GLES2/gl2.h>
#include <SDL_gles.h>
#include <gr/GraphicsException.h>
#include <gr/Rect.h>
#include <gr/SurfaceFormat.h>
#include <gr/gles2/GLES2_Context.h>
#include <gr/gles2/GLES2_State.h>
#include <gr/gles2/GLES2_Texture.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <math/float4x4.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "GLES2Recorder.h"

using gltest::Recorder;
using gr::Context;
using gr::GLES2_Context;
using gr::GLES2_Texture;
using gr::Rect;
using gr::SurfaceFormat;
using lang::Ptr;
using math::float4x4;

namespace {

std::string message(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

// The viewport is read from GL, not from the context, so tests see what actually reached GL.
std::array<int, 4> glViewportNow() {
  std::array<int, 4> v{};
  glGetIntegerv(GL_VIEWPORT, v.data());
  return v;
}

// The pixel comes from the framebuffer bound now, in GL coordinates with row 0 at the bottom.
std::array<int, 4> pixelAt(int x, int y) {
  unsigned char p[4] = {};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2], p[3]};
}

/// Expects m to be the matrix given row by row, within rounding.
void expectMatrix(const float4x4& m, const std::vector<float>& rows) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], rows[size_t(r * 4 + c)], 1e-6f) << "row " << r << " col " << c;
}

const std::vector<float> IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
/// The quarter turn of orientation 1 (-pi/2 about z): x goes to -y, y to x.
const std::vector<float> QUARTER_TURN = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class GLES2ContextTest : public ::testing::Test {
 protected:
  Ptr<Context> context;

  void SetUp() override {
    // GLES version 2 is requested before each context is made. Assigning a new context to the Ptr
    // releases the old one.
    ASSERT_EQ(SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2), 0);
    context = gr::GLES2_createContext(1920, 1080, Context::ORIENTATION_0);
  }
  // The cast reaches GLES2-only members; context always comes from GLES2_createContext here.
  GLES2_Context* gles() { return static_cast<GLES2_Context*>(context.ptr()); }
  // Render target textures use the A8B8G8R8 format. The usage value picks whether the target turns
  // with the screen, as RenderTargetsAreDrawnUnrotated shows for 8 and 0x10.
  Ptr<GLES2_Texture> target(int w, int h, int usage) {
    return static_cast<GLES2_Texture*>(
        context->createTexture(w, h, 0, SurfaceFormat(SurfaceFormat::A8B8G8R8), nullptr, usage));
  }
};

TEST_F(GLES2ContextTest, StartsCoveringTheWholeSurface) {
  EXPECT_EQ(context->width(), 1920);
  EXPECT_EQ(context->height(), 1080);
  EXPECT_EQ(context->nativeWidth(), 1920);
  EXPECT_EQ(context->nativeHeight(), 1080);
  EXPECT_EQ(context->viewport(), Rect(0, 0, 1920, 1080));
  EXPECT_EQ(glViewportNow(), (std::array<int, 4>{0, 0, 1920, 1080}));
  expectMatrix(context->projectionTransform(), IDENTITY);
  EXPECT_EQ(context->platform(), Context::PLATFORM_GLES2);
  EXPECT_STREQ(context->platformString(), "gles2");
  EXPECT_TRUE(context->ready());
  EXPECT_EQ(context->surfaceFormat().type(), SurfaceFormat::R5G6B5);
  EXPECT_EQ(context->time(), 0.f);
  // The default clip rectangle reaches far beyond the surface on every side.
  EXPECT_EQ(context->getRenderState2D().clipRect, Rect(-32000, -32000, 32000, 32000));
  GLint frontFace = 0;
  glGetIntegerv(GL_FRONT_FACE, &frontFace);
  EXPECT_EQ(frontFace, GL_CW);
  // GL holds the default render state.
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(GLES2ContextTest, QuarterTurnExchangesTheSidesAndRotatesTheProjection) {
  context->setOrientation(Context::ORIENTATION_90);
  EXPECT_EQ(context->width(), 1080);
  EXPECT_EQ(context->height(), 1920);
  EXPECT_EQ(context->viewport(), Rect(0, 0, 1080, 1920));
  // GL keeps the native 1920x1080 viewport; only the logical size and viewport are exchanged.
  EXPECT_EQ(glViewportNow(), (std::array<int, 4>{0, 0, 1920, 1080}));
  expectMatrix(context->projectionTransform(), IDENTITY);  // not recomputed by the orientation
  context->setOrthographicProjection();
  expectMatrix(context->projectionTransform(), QUARTER_TURN);

  int x = 100, y = 200;
  // With the quarter turn, (x, y) maps to (y, 1920 - x): here (100, 200) becomes (200, 1820).
  context->transformPointToScreen(x, y);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 1820);
}

TEST_F(GLES2ContextTest, UnchangedOrientationAndSizeMakeNoCall) {
  // Recorder counts the GL calls made while it exists, so a zero total means both calls matched
  // the current state and did nothing.
  Recorder gl;
  context->setOrientation(Context::ORIENTATION_0);
  context->reset(1920, 1080);
  EXPECT_EQ(gl.total(), 0);

  context->setViewport(Rect(10, 10, 100, 100));
  context->setViewport(Rect(10, 10, 100, 100));
  ASSERT_EQ(gl.count("glViewport"), 1);
  // Rect holds left, top, right, bottom. Rect(10, 10, 100, 100) gives width 90 and height 90, and
  // GL's bottom-left origin puts y at 1080 - 100 = 980.
  EXPECT_EQ(gl.of("glViewport")[0].args, (std::vector<double>{10, 980, 90, 90}));

  gl.clear();
  context->reset(1280, 720);
  // A new size also resets the viewport to the whole new surface with one glViewport call.
  ASSERT_EQ(gl.count("glViewport"), 1);
  EXPECT_EQ(context->viewport(), Rect(0, 0, 1280, 720));
  EXPECT_EQ(gl.of("glViewport")[0].args, (std::vector<double>{0, 0, 1280, 720}));
}

TEST_F(GLES2ContextTest, ClipRectanglesMapOntoTheSurfaceForEachOrientation) {
  struct Case {
    Context::OrientationType orientation;
    Rect clip;
    std::vector<double> scissor;  // x, y, w, h on the GL surface, origin bottom left
  } cases[] = {
      {Context::ORIENTATION_0, Rect(10, 20, 110, 220), {10, 860, 100, 200}},
      {Context::ORIENTATION_0, Rect(110, 20, 10, 220), {110, 860, 0, 200}},  // right left of left: width 0
      {Context::ORIENTATION_0, Rect(0, 0, 1920, 1080), {0, 0, 1920, 1080}},
      {Context::ORIENTATION_90, Rect(10, 20, 110, 220), {1700, 970, 200, 100}},
      {Context::ORIENTATION_180, Rect(10, 20, 110, 220), {1810, 20, 100, 200}},
      {Context::ORIENTATION_270, Rect(10, 20, 110, 220), {20, 10, 200, 100}},
      {Context::ORIENTATION_90, Rect(0, 0, 1080, 1920), {0, 0, 1920, 1080}},
  };
  for (const Case& c : cases) {
    context->setOrientation(c.orientation);
    Recorder gl;
    context->setClipRect(c.clip);
    ASSERT_EQ(gl.count("glScissor"), 1) << c.orientation;
    EXPECT_EQ(gl.of("glScissor")[0].args, c.scissor) << c.orientation;
    EXPECT_EQ(gl.count("glEnable"), 1);
    gl.clear();
    context->setClipRect(c.clip);  // the same again: the cache holds it
    EXPECT_EQ(gl.count("glScissor"), 0) << c.orientation;
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // GL's scissor box matches the first call's arguments, so the cached rectangle and GL agree.
    EXPECT_EQ(std::vector<double>(box, box + 4), c.scissor);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  }
}

TEST_F(GLES2ContextTest, ClearPaintsTheColourInsideTheClipRectangle) {
  context->clear(0xFF000000, true, false, false);
  // The clip rectangle is set directly in the 2D render state, and clear applies it as a scissor.
  // Pixels just outside each edge keep the earlier black.
  context->getRenderState2D().clipRect = Rect(100, 100, 200, 150);
  Recorder gl;
  context->clear(0x00336699, true, false, false);  // the colour's alpha is ignored
  ASSERT_EQ(gl.count("glClearColor"), 1);
  std::vector<double> clearColour = gl.of("glClearColor")[0].args;
  // Each channel is divided by 255: 0x33 gives 0.2, 0x66 gives 0.4, 0x99 gives 0.6. Alpha is sent
  // as 1.0.
  const double expected[4] = {0.2, 0.4, 0.6, 1.0};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(clearColour[size_t(i)], expected[i], 1e-6) << i;
  EXPECT_EQ(gl.of("glClear")[0].args[0], GL_COLOR_BUFFER_BIT);
  gl.stop();

  // GL's rows count from the bottom: logical row 100..149 is GL row 930..979.
  EXPECT_EQ(pixelAt(100, 979), (std::array<int, 4>{0x33, 0x66, 0x99, 0xFF}));
  EXPECT_EQ(pixelAt(199, 930), (std::array<int, 4>{0x33, 0x66, 0x99, 0xFF}));
  EXPECT_EQ(pixelAt(99, 950), (std::array<int, 4>{0, 0, 0, 0xFF}));
  EXPECT_EQ(pixelAt(200, 950), (std::array<int, 4>{0, 0, 0, 0xFF}));
  EXPECT_EQ(pixelAt(150, 980), (std::array<int, 4>{0, 0, 0, 0xFF}));
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  // After a colour clear the alpha channel stays masked off.
  EXPECT_EQ(std::vector<int>(mask, mask + 4), (std::vector<int>{1, 1, 1, 0}));

  Recorder again;
  context->clear(0xFF336699, true, false, false);  // same colour: no glClearColor
  context->clear(0xFF336699, false, false, false);
  EXPECT_EQ(again.count("glClearColor"), 0);
  // A clear with no buffer chosen issues no glClear, so two calls give one.
  EXPECT_EQ(again.count("glClear"), 1);
}

TEST_F(GLES2ContextTest, DepthClearLeavesDepthWritesOff) {
  for (bool before : {true, false}) {
    // Depth writes end off whatever they were before, both in GL and in the cached state.
    GLES2_State::setDepthWrites(before);
    context->clear(0, false, true, false);
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_FALSE(mask) << before;
    EXPECT_FALSE(GLES2_State::sm_current.depthWritesEnabled);
  }
}

TEST_F(GLES2ContextTest, FlippingTheWindingTwiceRestoresClockwise) {
  context->flipWindingOrder();
  GLint face = 0;
  glGetIntegerv(GL_FRONT_FACE, &face);
  EXPECT_EQ(face, GL_CCW);
  context->flipWindingOrder();
  glGetIntegerv(GL_FRONT_FACE, &face);
  EXPECT_EQ(face, GL_CW);
  // frontFace reports the context's own record, which matches GL after two flips.
  EXPECT_EQ(gles()->frontFace(), GL_CW);
}

TEST_F(GLES2ContextTest, RenderTargetsAreDrawnUnrotated) {
  context->setOrientation(Context::ORIENTATION_90);
  Ptr<GLES2_Texture> plain = target(256, 256, 0x10);
  Ptr<GLES2_Texture> turning = target(256, 256, 8);
  float4x4 p(1.f);
  // p is the identity with 0.5 in row 0, column 3, so each projection result below shows whether
  // the turn was applied.
  p.m[0][3] = 0.5f;

  context->setRenderTarget(plain);
  EXPECT_EQ(context->viewport(), Rect(0, 0, 256, 256));
  context->setViewport(Rect(0, 0, 256, 256));
  EXPECT_EQ(glViewportNow(), (std::array<int, 4>{0, 0, 256, 256}));
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(unsigned(bound), plain->framebuffer());
  context->setProjection(p);
  // With usage 0x10 the target ignores the screen's quarter turn: its viewport is its own size,
  // and the projection is stored as given.
  expectMatrix(context->projectionTransform(), {1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

  // A target made with usage 8 turns with the screen, as the screen does.
  context->setRenderTarget(turning);
  context->setProjection(p);
  // The stored matrix is QUARTER_TURN times p. Row 0 is p's row 1 and row 1 is minus p's row 0,
  // which moves the 0.5 to -0.5 in row 1.
  expectMatrix(context->projectionTransform(), {0, 1, 0, 0, -1, 0, 0, -0.5f, 0, 0, 1, 0, 0, 0, 0, 1});

  // Rows of a target count from its bottom: the clip rectangle's top row is the target's row 255 - 10.
  Recorder gl;
  context->setClipRect(Rect(5, 10, 20, 30));
  // The scissor is not rotated here. y = 256 - 30 = 226 is the rectangle's bottom row; width is 20
  // - 5 = 15 and height is 30 - 10 = 20.
  EXPECT_EQ(gl.of("glScissor")[0].args, (std::vector<double>{5, 226, 15, 20}));
  gl.stop();

  context->setRenderTarget(nullptr);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
  // Returning to the screen binds framebuffer 0 and restores the rotated logical viewport, with
  // GL's viewport native again.
  EXPECT_EQ(context->viewport(), Rect(0, 0, 1080, 1920));
  EXPECT_EQ(glViewportNow(), (std::array<int, 4>{0, 0, 1920, 1080}));
}

TEST_F(GLES2ContextTest, ClearReachesTheRenderTarget) {
  Ptr<GLES2_Texture> t = target(64, 32, 8);
  context->setRenderTarget(t);
  context->getRenderState2D().clipRect = Rect(0, 0, 64, 32);
  context->clear(0xFF204060, true, true, false);
  EXPECT_EQ(pixelAt(0, 0), (std::array<int, 4>{0x20, 0x40, 0x60, 0xFF}));
  EXPECT_EQ(pixelAt(63, 31), (std::array<int, 4>{0x20, 0x40, 0x60, 0xFF}));
  context->setRenderTarget(nullptr);
}

TEST_F(GLES2ContextTest, DestroyedTargetReturnsDrawingToTheScreen) {
  Ptr<GLES2_Texture> t = target(64, 64, 8);
  context->setRenderTarget(t);
  ASSERT_EQ(gles()->renderTarget(), t.ptr());
  // Dropping the last Ptr to the bound target detaches it from the context, which draws to the
  // screen again and lists no textures.
  t = nullptr;
  EXPECT_EQ(gles()->renderTarget(), nullptr);
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
  EXPECT_EQ(context->viewport(), Rect(0, 0, 1920, 1080));
  EXPECT_EQ(glViewportNow(), (std::array<int, 4>{0, 0, 1920, 1080}));
  EXPECT_EQ(gles()->textures().size(), 0);
}

TEST_F(GLES2ContextTest, NewTargetKeepsTheBoundOneBound) {
  Ptr<GLES2_Texture> first = target(32, 32, 8);
  context->setRenderTarget(first);
  Ptr<GLES2_Texture> second = target(16, 16, 8);
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  // Creating a second target does not change the framebuffer binding.
  EXPECT_EQ(unsigned(bound), first->framebuffer());
  context->setRenderTarget(nullptr);
}

TEST_F(GLES2ContextTest, TexturesAreStoredInADeviceFormatAndCounted) {
  struct Case {
    SurfaceFormat::SurfaceFormatType requested, stored;
  } cases[] = {
      {SurfaceFormat::R8G8B8, SurfaceFormat::B8G8R8},     {SurfaceFormat::A8R8G8B8, SurfaceFormat::A8B8G8R8},
      {SurfaceFormat::P4, SurfaceFormat::A8B8G8R8},       {SurfaceFormat::P8, SurfaceFormat::A8B8G8R8},
      {SurfaceFormat::R5G6B5, SurfaceFormat::R5G6B5},     {SurfaceFormat::A8L8, SurfaceFormat::A8L8},
      {SurfaceFormat::R4G4B4A4, SurfaceFormat::R4G4B4A4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GLES2_Context::toDeviceSurfaceFormat(c.requested).type(), c.stored) << c.requested;
  // This GL has ETC1; a device without it would get R5G6B5.
  ASSERT_TRUE(GLES2_Context::isExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture"));
  EXPECT_EQ(GLES2_Context::toDeviceSurfaceFormat(SurfaceFormat::ETC1_RGB_4BPP).type(), SurfaceFormat::ETC1_RGB_4BPP);

  context->statistics().reset();
  Ptr<gr::Texture> a = context->createTexture(256, 256, 0, SurfaceFormat(SurfaceFormat::A8R8G8B8), nullptr, 0);
  EXPECT_EQ(a->format().type(), SurfaceFormat::A8B8G8R8);
  EXPECT_EQ(context->statistics().textures, 1);
  // 256 x 256 pixels at 4 bytes each in A8B8G8R8 gives 262144 bytes. The R5G6B5 texture adds 16 x
  // 16 x 2 = 512.
  EXPECT_EQ(context->statistics().textureBytes, 262144);
  Ptr<gr::Texture> b = context->createTexture(16, 16, 0, SurfaceFormat(SurfaceFormat::R5G6B5), nullptr, 0);
  EXPECT_EQ(context->statistics().textures, 2);
  EXPECT_EQ(context->statistics().textureBytes, 262144 + 512);
  EXPECT_EQ(gles()->textures().size(), 2);
  a = nullptr;
  // A released texture leaves the context's list, so only b remains.
  ASSERT_EQ(gles()->textures().size(), 1);
  EXPECT_EQ(gles()->textures()[0], b.ptr());

  try {
    context->createCubeTexture("sky.dds");
    FAIL() << "a cube texture was made";
  } catch (const gr::GraphicsException& e) {
    EXPECT_EQ(message(e), "Cube textures not supported");
  }
}

TEST_F(GLES2ContextTest, ColoursAndExtensionNames) {
  float rgba[4];
  GLES2_Context::getColorF(0x80336699, rgba);
  EXPECT_NEAR(rgba[0], 0.2f, 1e-6f);
  EXPECT_NEAR(rgba[1], 0.4f, 1e-6f);
  EXPECT_NEAR(rgba[2], 0.6f, 1e-6f);
  // The colour is read as 0xAARRGGBB, so alpha 0x80 gives 128/255.
  EXPECT_NEAR(rgba[3], 128 / 255.f, 1e-6f);

  std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  std::string first = all.substr(0, all.find(' '));
  // Trailing blanks are trimmed before taking the last name, so GL's list may end in a space.
  std::string trimmed = all.substr(0, all.find_last_not_of(' ') + 1);
  std::string last = trimmed.substr(trimmed.rfind(' ') + 1);
  struct Case {
    std::string name;
    bool supported;
  } cases[] = {
      {first, true},
      {last, true},
      {"GL_OES_compressed_ETC1_RGB8_texture", true},
      {"GL_OES_compressed_ETC1", false},                              // a prefix of a name
      {"compressed_ETC1_RGB8_texture", false},                        // a suffix of a name
      {"GL_OES_compressed_ETC1_RGB8_texture GL_OES_depth24", false},  // two names
      {"", false},
      {"GL_IMG_texture_compression_pvrtc", false},
  };
  for (const Case& c : cases) EXPECT_EQ(GLES2_Context::isExtensionSupported(c.name.c_str()), c.supported) << c.name;
}

TEST_F(GLES2ContextTest, PresentShowsTheFrame) {
  context->clear(0xFF112233, true, false, false);
  Recorder gl;
  context->present();
  EXPECT_EQ(gl.total(), 0);  // nothing pending to draw; the swap is the add-on's
  // After present the frame's clear colour is still in the framebuffer at the origin.
  EXPECT_EQ(pixelAt(0, 0), (std::array<int, 4>{0x11, 0x22, 0x33, 0xFF}));
}

TEST_F(GLES2ContextTest, NewContextStartsFromGLsDefaultsWhateverTheLastOneLeft) {
  // The first context clears (alpha writes stay off), clips, binds textures on two units and widens lines.
  context->getRenderState2D().clipRect = Rect(0, 0, 2, 2);
  context->clear(0xFF000000u, true, true, false);
  Ptr<GLES2_Texture> bound = target(4, 4, 0);
  GLES2_State::setActiveTextureUnit(3);
  GLES2_State::bindTexture(bound->textureName());
  GLES2_State::setLineWidth(3.f);
  GLES2_State::setClearColor(0.5f, 0.5f, 0.5f, 1.f);
  context = nullptr;
  bound = nullptr;

  context = gr::GLES2_createContext(1920, 1080, Context::ORIENTATION_0);
  GLboolean mask[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  // The new context restores GL's defaults that the first one changed: full colour mask, no
  // scissor, no texture bound on any unit, line width 1.
  EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  for (int unit = 0; unit < GLES2_State::TEXTURE_UNITS; ++unit) {
    // These direct glActiveTexture calls bypass GLES2_State, so GL is put back on unit 0, where
    // the cache is expected to be.
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    GLint name = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    EXPECT_EQ(name, 0) << unit;
    EXPECT_EQ(GLES2_State::sm_current.textures[unit], 0u) << unit;
  }
  glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(GLES2_State::sm_current.activeTexture, GL_TEXTURE0);
  GLfloat width = 0.f;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 1.f);

  // Drawing into a target writes alpha, and the first clip rectangle reaches GL.
  Ptr<GLES2_Texture> t = target(4, 4, 8);
  context->setRenderTarget(t);
  context->getRenderState2D().clipRect = Rect(0, 0, 4, 4);
  GLES2_State::setClearColor(0.f, 1.f, 0.f, 1.f);
  // This glClear goes to GL directly with the clear colour set through GLES2_State. The full alpha
  // in the result shows the colour mask lets alpha through in a target.
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(pixelAt(3, 3), (std::array<int, 4>{0, 255, 0, 255}));
  Recorder gl;
  context->setClipRect(Rect(0, 0, 2, 2));
  EXPECT_EQ(gl.count("glScissor"), 1);
  context->setRenderTarget(nullptr);
}

TEST_F(GLES2ContextTest, ContextWithoutGLIsRefused) {
  // Creation is refused once SDL's GLES layer is shut down. Setting the version attribute again is
  // enough to make a context after that.
  SDL_GLES_Quit();
  EXPECT_THROW(gr::GLES2_createContext(640, 480, Context::ORIENTATION_0), gr::GraphicsException);
  ASSERT_EQ(SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2), 0);
  Ptr<Context> again = gr::GLES2_createContext(640, 480, Context::ORIENTATION_0);
  EXPECT_EQ(again->width(), 640);
}

}  // namespace
