// Images drawn through the 2D batcher on a headless context and read back: placement, rotation, scale,
// clipping, alpha factor and saturation, the clip-space corners and texture coordinates of the quads, the
// choice of sprite effect, and the colour tables.
#include <gr/Rect.h>
#include <gr/gles2/GLES2_Palette.h>
#include <gr/gles2/GLES2_Primitive.h>
#include <gr/gles2/GLES2_RenderBatcher.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <lang/Math.h>
#include <math/float2.h>
#include <math/float3.h>
#include <streams/FileTestSupport.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "Draw2DTestSupport.h"
#include "ImageTestUtil.h"

using draw2dtest::expectPixel;
using draw2dtest::rgb;
using gr::GLES2_RenderBatcher;
using gr::SurfaceFormat;
using lang::Ptr;

namespace {

// Colours are packed with alpha in the top byte, then red, green and blue, so 0xFFFF0000 is opaque
// red.
const unsigned RED = 0xFFFF0000u;
const unsigned GREEN = 0xFF00FF00u;
const unsigned BLUE = 0xFF0000FFu;
const unsigned WHITE = 0xFFFFFFFFu;
// This is what a pixel outside every drawn quad reads back as, given as red, green and blue
// values.
const std::array<int, 3> BLACK = {0, 0, 0};

// The fixture adds helpers over the draw2dtest fixture's context and gles members: a test picture,
// a view of the pending quad's corners, and the effect of the last drawn batch.
class GLES2ImageTest : public draw2dtest::Draw2DTest {
 protected:
  /// 8 x 8 pixels in red, green, blue and white quadrants of 4 x 4: top left, top right, bottom left, bottom
  /// right. Blocks of several texels keep the filtered colours pure inside each quadrant.
  Ptr<gr::Image> quadrants() {
    // The pixels are row-major, with pixel (x, y) at index y * 8 + x.
    std::vector<unsigned> pixels(64);
    // For example, x = 5 and y = 2 gives index 21, which falls in the top-right quadrant and so is
    // GREEN.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) pixels[size_t(y * 8 + x)] = y < 4 ? (x < 4 ? RED : GREEN) : (x < 4 ? BLUE : WHITE);
    return image(8, 8, pixels);
  }

  // The batcher holds quads that are not yet drawn, so tests can read their vertices before
  // flush() sends them to GL.
  GLES2_RenderBatcher* batcher() { return gles->getBatcher(); }

  /// The effect of the last batch drawn: the one its pooled primitive was given.
  std::string drawnEffect() {
    // The result stays empty if no pooled primitive is a triangle list with a shader.
    std::string name;
    // Later matches overwrite earlier ones, so the result is the last such primitive in the pool's
    // order.
    for (const Ptr<gr::GLES2_Primitive>& primitive : gles->dynamicPrimitives())
      if (primitive->type() == gr::Primitive::PRIM_TRI && primitive->shader())
        name = primitive->shader()->name().c_str();
    return name;
  }

  /// Clip-space corner k (0 top left .. 3 bottom right) of the pending batch's first quad.
  math::float3 corner(int k) {
    // Each quad is two triangles of six vertices. Vertices 0, 1 and 2 are top left, top right and
    // bottom left, and vertex 5 is bottom right; vertices 3 and 4 repeat bottom left and top
    // right, as the texture coordinates below show.
    static const int vertexOf[4] = {0, 1, 2, 5};
    // Indexing from the start of the batch reaches only its first quad, and it is meaningful only
    // while vertices() is at least 6.
    return batcher()->positions()[vertexOf[k]];
  }
};

// The 8 x 8 source drawn 200 x 200 at (100, 100) covers 100..300, so each quadrant is 100 pixels
// wide. The probes sit at quadrant centres, and 95 and 305 lie 5 pixels outside the quad.
TEST_F(GLES2ImageTest, DrawsTheSourceRectangleAtItsPlace) {
  Ptr<gr::Image> img = quadrants();
  // The arguments are the screen position, then the source rectangle, then the size on the screen.
  img->draw(context, 100.f, 100.f, 0, 0, 8, 8, 200.f, 200.f);
  flush();
  expectPixel(150, 150, rgb(RED));
  expectPixel(250, 150, rgb(GREEN));
  expectPixel(150, 250, rgb(BLUE));
  expectPixel(250, 250, rgb(WHITE));
  expectPixel(95, 150, BLACK);
  expectPixel(305, 150, BLACK);
  expectPixel(150, 95, BLACK);
  expectPixel(150, 305, BLACK);

  // A part of the source: the green block, stretched over the quad.
  img->draw(context, 500.f, 100.f, 4, 0, 4, 4, 100.f, 100.f);
  flush();
  expectPixel(550, 150, rgb(GREEN));
  // The probes 15 pixels in from the quad's edges must still be pure green, so the source
  // rectangle keeps the neighbouring quadrants out.
  expectPixel(515, 115, rgb(GREEN));
  expectPixel(585, 185, rgb(GREEN));
}

TEST_F(GLES2ImageTest, TurnsAboutThePivot) {
  Ptr<gr::Image> img = quadrants();
  gr::RenderState2D& state = context->getRenderState2D();
  // A quarter turn clockwise on the screen about the quad's centre.
  const float angle = lang::Math::PI / 2.f;
  // Both the angle and the matrix are set. A nonzero angle is what takes the rotating path, as the
  // off-screen test relies on, and the matrix gives the turn.
  state.rotationAngle = angle;
  state.rotation[0] = std::cos(angle);
  state.rotation[1] = std::sin(angle);
  state.rotation[2] = -std::sin(angle);
  state.rotation[3] = std::cos(angle);
  // The pivot is measured from the quad's own position: 100, 100 in from (100, 100) is the centre
  // (200, 200) of the 200 x 200 quad, so the picture turns in place.
  state.pivot[0] = 100.f;
  state.pivot[1] = 100.f;
  img->draw(context, 100.f, 100.f, 0, 0, 8, 8, 200.f, 200.f);
  flush();
  // With y pointing down, a clockwise quarter turn carries the top-left quadrant to the top right,
  // the top right to the bottom right, and so on.
  expectPixel(250, 150, rgb(RED));
  expectPixel(250, 250, rgb(GREEN));
  expectPixel(150, 150, rgb(BLUE));
  expectPixel(150, 250, rgb(WHITE));
}

TEST_F(GLES2ImageTest, ScalesTheTranslatedPictureAboutTheScreenOrigin) {
  Ptr<gr::Image> img = quadrants();
  gr::RenderState2D& state = context->getRenderState2D();
  state.scale[0] = 2.f;
  state.scale[1] = 2.f;
  // The translation is applied before the scale: x = (0 + 10) x 2 = 20, not 0 x 2 + 10 = 10.
  state.translation[0] = 10.f;
  img->draw(context, 0.f, 0.f, 0, 0, 8, 8, 50.f, 50.f);
  flush();
  // (0, 0) lands on (20, 0) and the 50 x 50 quad covers 100 x 100 pixels.
  expectPixel(45, 25, rgb(RED));
  expectPixel(95, 25, rgb(GREEN));
  expectPixel(45, 75, rgb(BLUE));
  expectPixel(95, 75, rgb(WHITE));
  // These probes lie just outside 20..120 on each side.
  expectPixel(15, 25, BLACK);
  expectPixel(125, 25, BLACK);
}

TEST_F(GLES2ImageTest, StaysInsideTheClipRectangle) {
  Ptr<gr::Image> img = quadrants();
  // The clip starts at x = 150 and ends at y = 220, so of the quad at 100..300 it cuts off the
  // left 50 pixels and the bottom 80. The blue row at 215 lies inside the clip and 230 outside it.
  context->getRenderState2D().clipRect = gr::Rect(150, 0, 1920, 220);
  img->draw(context, 100.f, 100.f, 0, 0, 8, 8, 200.f, 200.f);
  flush();
  expectPixel(125, 150, BLACK);
  expectPixel(175, 150, rgb(RED));
  expectPixel(250, 150, rgb(GREEN));
  expectPixel(175, 215, rgb(BLUE));
  expectPixel(175, 230, BLACK);
}

TEST_F(GLES2ImageTest, BlendsByAlphaFactorAndAlphaChannel) {
  // A white background makes the blending visible: a factor of one half moves each channel halfway
  // towards 255.
  context->fillRect2D(WHITE, 0, 0, 400, 400);
  Ptr<gr::Image> opaque = quadrants();
  context->getRenderState2D().alphaFactor = 0.5f;
  opaque->draw(context, 100.f, 100.f, 0, 0, 8, 8, 200.f, 200.f);
  // The factor is reset so that the translucent picture is weighted by its own alpha only.
  context->getRenderState2D().alphaFactor = 1.f;
  // Half-transparent red in the image itself.
  Ptr<gr::Image> translucent = image(1, 1, {0x80FF0000u});
  translucent->draw(context, 300.f, 300.f, 0, 0, 1, 1, 50.f, 50.f);
  flush();
  expectPixel(150, 150, {255, 128, 128}, 3);  // red at half over white
  expectPixel(150, 250, {128, 128, 255}, 3);  // blue at half over white
  expectPixel(250, 250, {255, 255, 255}, 3);
  // The alpha 0x80 is 128 / 255, about 0.502, so the green and blue channels become 255 x (1 -
  // 0.502), which is about 127.
  expectPixel(325, 325, {255, 127, 127}, 3);
  // This point lies outside both pictures but inside the white fill.
  expectPixel(50, 50, {255, 255, 255});
}

TEST_F(GLES2ImageTest, SaturationZeroGivesGrey) {
  Ptr<gr::Image> img = quadrants();
  context->getRenderState2D().saturation = 0.f;
  img->draw(context, 100.f, 100.f, 0, 0, 8, 8, 200.f, 200.f);
  flush();
  // Grey of red: 0.299 x 255.
  expectPixel(150, 150, {76, 76, 76}, 3);
  // White must stay 255, which holds only if the grey weights of the three channels add up to one.
  expectPixel(250, 250, {255, 255, 255}, 3);
}

TEST_F(GLES2ImageTest, AtFullSaturationSpritesDrawWithTheVariantsWithoutTheMixWhereTheShaderPathHasThem) {
  // A shader path without the full-colour variants (a game's older data) keeps the mixing effects.
  filetest::ScratchDir older;
  const std::filesystem::path shaders = std::filesystem::path(draw2dtest::shaderDirectory()).lexically_normal();
  for (const auto& entry : std::filesystem::directory_iterator(shaders)) {
    const std::string name = entry.path().filename().string();
    // Every file of the shader directory is copied except those with "fullcolor" in the name.
    if (name.find("fullcolor") == std::string::npos) std::filesystem::copy_file(entry.path(), older / name);
  }
  struct Case {
    std::string shaderPath;
    const char* opaque;
    const char* translucent;
  };
  const Case cases[] = {
      {draw2dtest::shaderDirectory(), "2d-sprite-fullcolor", "2d-sprite-alpha-fullcolor"},
      {older.path(), "2d-sprite", "2d-sprite-alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shaderPath);
    // The context is dropped and SetUp runs again, so each shader path starts on a new context.
    context = nullptr;
    SetUp();
    context->setShaderPath(c.shaderPath.c_str());
    // R8G8B8 has no alpha channel, so this picture counts as opaque.
    Ptr<gr::Image> opaque = image(8, 8, std::vector<unsigned>(64, GREEN), SurfaceFormat::R8G8B8);
    // These pixels are all opaque, but the image has an alpha channel, so the effect follows the
    // format rather than the pixel values.
    Ptr<gr::Image> translucent = quadrants();
    // Drawn at full saturation, then the same at no saturation: the latter always mixes.
    for (float saturation : {1.f, 0.f}) {
      // Full saturation draws on the row at y = 0 and no saturation on the row at y = 300, so the
      // pixel checks below can tell them apart.
      const float y = saturation == 1.f ? 0.f : 300.f;
      context->getRenderState2D().saturation = saturation;
      opaque->draw(context, 0.f, y, 0, 0, 8, 8, 100.f, 100.f);
      // The flush comes before reading the effect, so the pool holds the batch that was just
      // drawn.
      flush();
      const std::string opaqueEffect = drawnEffect();
      translucent->draw(context, 100.f, y, 0, 0, 8, 8, 200.f, 200.f);
      flush();
      if (saturation == 1.f) {
        EXPECT_EQ(opaqueEffect, c.opaque);
        EXPECT_EQ(drawnEffect(), c.translucent);
      } else {
        // At no saturation, both shader paths must pick "2d-sprite-alpha".
        EXPECT_EQ(drawnEffect(), "2d-sprite-alpha");
      }
    }
    context->getRenderState2D().saturation = 1.f;
    // The top row holds the green picture at 0..100 and the quadrants at 100..300.
    expectPixel(50, 50, rgb(GREEN));
    expectPixel(150, 50, rgb(RED));
    expectPixel(250, 50, rgb(GREEN));
    expectPixel(150, 150, rgb(BLUE));
    expectPixel(250, 150, rgb(WHITE));
    // These are the desaturated copies on the row at y = 300.
    expectPixel(50, 350, {150, 150, 150}, 3);  // grey of green: 0.587 x 255
    expectPixel(150, 350, {76, 76, 76}, 3);
  }
}

TEST_F(GLES2ImageTest, FullScreenQuadCorners) {
  Ptr<gr::Image> img = image(4, 4, std::vector<unsigned>(16, RED));
  // This size exactly fills the 1920 x 1080 screen.
  img->draw(context, 0.f, 0.f, 0, 0, 4, 4, 1920.f, 1080.f);
  // Six vertices are one quad, and nothing has been flushed yet.
  ASSERT_EQ(batcher()->vertices(), 6);
  // Clip space runs from -1 to 1 with y pointing up, so the top-left screen corner is (-1, 1).
  const float expected[4][2] = {{-1.f, 1.f}, {1.f, 1.f}, {-1.f, -1.f}, {1.f, -1.f}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(corner(k).x, expected[k][0]) << k;
    EXPECT_FLOAT_EQ(corner(k).y, expected[k][1]) << k;
    EXPECT_FLOAT_EQ(corner(k).z, 0.001f) << k;
  }
  const math::float2* uv = batcher()->textureCoordinates();
  ASSERT_NE(uv, nullptr);
  // The whole source maps to 0..1, and there is one pair for each of the six vertices.
  const float expectedUV[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
  for (int v = 0; v < 6; ++v) {
    EXPECT_FLOAT_EQ(uv[v].x, expectedUV[v][0]) << v;
    EXPECT_FLOAT_EQ(uv[v].y, expectedUV[v][1]) << v;
  }
  // A plain image draw sends no colours per vertex, so the batch has no colour array.
  EXPECT_EQ(batcher()->colors(), nullptr);
}

TEST_F(GLES2ImageTest, OffScreenQuadsAreDroppedAtTheEdges) {
  Ptr<gr::Image> img = image(1, 1, {RED});
  struct Case {
    const char* what;
    float x, y, w, h;
    bool rotating;
    bool kept;
  };
  // Touching an edge is kept on the left and dropped on the right. At the top and bottom the two
  // paths differ: the axis-aligned one keeps a quad whose bottom touches y = 0 and drops one whose
  // top touches 1080, and the rotating one does the opposite.
  const Case cases[] = {
      {"right edge on the left screen edge", -100, 10, 100, 10, false, true},
      {"left edge on the right screen edge", 1920, 10, 100, 10, false, false},
      {"left of the screen", -101, 10, 100, 10, false, false},
      {"negative width ending on the left screen edge", 100, 10, -100, 10, false, true},
      {"negative width reaching into the screen", 50, 10, -100, 10, false, true},
      {"negative width left of the screen", -1, 10, -100, 10, false, false},
      {"negative height reaching into the screen", 10, 5, 10, -10, false, true},
      {"bottom on the top edge, axis-aligned", 10, -10, 10, 10, false, true},
      {"bottom on the top edge, rotating", 10, -10, 10, 10, true, false},
      {"top on the bottom edge, axis-aligned", 10, 1080, 10, 10, false, false},
      {"top on the bottom edge, rotating", 10, 1080, 10, 10, true, true},
      {"inside", 10, 10, 10, 10, true, true},
  };
  for (const Case& c : cases) {
    // The reset clears pending vertices, so each case counts only its own quad.
    gles->getBatcher()->reset();
    // The rotating path with an identity rotation: the same corners, its own rejection rule.
    context->getRenderState2D().rotationAngle = c.rotating ? 2.f * lang::Math::PI : 0.f;
    img->draw(context, c.x, c.y, 0, 0, 1, 1, c.w, c.h);
    EXPECT_EQ(batcher()->vertices(), c.kept ? 6 : 0) << c.what;
  }
  // The last case's quad is not left pending for the fixture.
  gles->getBatcher()->reset();
}

TEST_F(GLES2ImageTest, NegativeScaleMirrorsAboutTheLeftEdge) {
  Ptr<gr::Image> img = image(1, 1, {RED});
  // Scale -1 maps x to -x, so the quad at 10..20 lands at -20..-10, off the screen.
  context->getRenderState2D().scale[0] = -1.f;
  // Mirrored onto the left of the screen: dropped.
  img->draw(context, 10.f, 10.f, 0, 0, 1, 1, 10.f, 10.f);
  EXPECT_EQ(batcher()->vertices(), 0);
  // x = -20 .. -10 mirrors to 10 .. 20 on the screen.
  img->draw(context, -20.f, 10.f, 0, 0, 1, 1, 10.f, 10.f);
  ASSERT_EQ(batcher()->vertices(), 6);
  // Clip x is pixel x x 2 / 1920 - 1. The top-left corner, from x = -20, lands on 20, giving
  // -0.97917, so the left and right corners change places.
  EXPECT_FLOAT_EQ(corner(0).x, 20.f * 2.f / 1920.f - 1.f);
  EXPECT_FLOAT_EQ(corner(1).x, 10.f * 2.f / 1920.f - 1.f);
  flush();
  expectPixel(15, 15, rgb(RED));
}

TEST_F(GLES2ImageTest, SpriteEffectFollowsAlphaChannelAndAlphaFactor) {
  // The two images differ only in whether their format has an alpha channel.
  Ptr<gr::Image> opaque = image(1, 1, {RED}, SurfaceFormat::R8G8B8);
  Ptr<gr::Image> withAlpha = image(1, 1, {RED}, SurfaceFormat::A8R8G8B8);
  opaque->draw(context, 0.f, 0.f, 0, 0, 1, 1, 10.f, 10.f);
  EXPECT_STREQ(batcher()->getShader()->name().c_str(), "2d-sprite");
  context->getRenderState2D().alphaFactor = 0.5f;
  // The alpha factor alone turns the opaque image's effect into the alpha one.
  opaque->draw(context, 20.f, 0.f, 0, 0, 1, 1, 10.f, 10.f);
  EXPECT_STREQ(batcher()->getShader()->name().c_str(), "2d-sprite-alpha");
  EXPECT_EQ(context->statistics().drawCalls, 1) << "the alpha factor starts a new batch";
  context->getRenderState2D().alphaFactor = 1.f;
  // At a factor of one, the format's alpha channel alone chooses the alpha effect.
  withAlpha->draw(context, 40.f, 0.f, 0, 0, 1, 1, 10.f, 10.f);
  EXPECT_STREQ(batcher()->getShader()->name().c_str(), "2d-sprite-alpha");
  flush();
}

TEST_F(GLES2ImageTest, DestroyingTheBatchImageDrawsTheBatchFirst) {
  Ptr<gr::Image> pending = quadrants();
  Ptr<gr::Image> other = image(1, 1, {GREEN});
  pending->draw(context, 100.f, 100.f, 0, 0, 8, 8, 200.f, 200.f);
  // Dropping an image that is not in the batch leaves the pending quad alone.
  other = nullptr;
  EXPECT_EQ(context->statistics().drawCalls, 0);
  EXPECT_EQ(batcher()->vertices(), 6);
  // Dropping the test's reference to the batch's own image draws the pending quad before the image
  // goes, so its pixels show without a flush().
  pending = nullptr;
  EXPECT_EQ(context->statistics().drawCalls, 1);
  EXPECT_EQ(batcher()->vertices(), 0);
  expectPixel(150, 150, rgb(RED));
}

TEST_F(GLES2ImageTest, ObjectsThatOutliveTheirContextLeaveItAlone) {
  Ptr<gr::Image> img = quadrants();
  Ptr<gr::Shader> effect = context->createShader((draw2dtest::shaderDirectory() + "/2d-sprite").c_str(), 0);
  gr::VertexFormat format;
  format.addPosition(gr::VertexFormat::V3_32);
  Ptr<gr::Primitive> primitive = context->createPrimitive(gr::Primitive::PRIM_TRI, format, 3, 0, 0);
  img->draw(context, 0.f, 0.f, 0, 0, 8, 8, 8.f, 8.f);
  // With both references gone, the context goes while the image, effect and primitive still live.
  context = nullptr;
  gles = nullptr;

  // Drawing reaches no context, and the effect still runs its passes on GL.
  img->draw(nullptr, 0.f, 0.f, 0, 0, 8, 8, 8.f, 8.f);
  EXPECT_EQ(img->width(), 8);
  // begin() returns the number of passes, and this effect has one, which is why only pass 0 is
  // run.
  ASSERT_EQ(effect->begin(), 1);
  effect->beginPass(0);
  primitive->setShader(effect);
  primitive->render();
  effect->endPass();
  effect->end();
  // The last references are released after the context has gone.
  img = nullptr;
  primitive = nullptr;
  effect = nullptr;
}

TEST_F(GLES2ImageTest, ImageReportsItsSizeAndDeviceFormat) {
  Ptr<gr::Image> img = image(3, 5, std::vector<unsigned>(15, RED));
  EXPECT_EQ(img->width(), 3);
  EXPECT_EQ(img->height(), 5);
  // The image's own pixels are A8R8G8B8, stored in the device's A8B8G8R8 order.
  EXPECT_EQ(img->format().type(), SurfaceFormat::A8B8G8R8);
  ASSERT_NE(img->getTexture(), nullptr);
  EXPECT_EQ(img->getTexture()->width(), 3);
  // These are marked values: getData() must leave both outputs as they were.
  void* data = this;
  int pitch = 7;
  img->getData(&data, &pitch);
  EXPECT_EQ(data, this);
  EXPECT_EQ(pitch, 7);
}

TEST_F(GLES2ImageTest, ImagesAndTexturesLoadFromFiles) {
  filetest::ScratchDir dir;
  std::vector<unsigned> pixels(64);
  // The left half of each row is red and the right half is blue.
  for (int i = 0; i < 64; ++i) pixels[size_t(i)] = (i % 8) < 4 ? RED : BLUE;
  filetest::writeFile(dir / "pic.tga", imagetest::tgaFile(8, 8, pixels));

  io::FileInputStream in((dir / "pic.tga").c_str());
  Ptr<gr::Image> img = context->createImage(in, "pic.tga");
  EXPECT_EQ(img->width(), 8);
  EXPECT_EQ(img->height(), 8);
  EXPECT_STREQ(img->getTexture()->getName().c_str(), "pic.tga");
  EXPECT_EQ(context->statistics().images, 1);
  // The 8 x 8 picture at four bytes a pixel takes 256 bytes.
  EXPECT_EQ(context->statistics().imageBytes, 256);
  img->draw(context, 0.f, 0.f, 0, 0, 8, 8, 80.f, 80.f);
  flush();
  // Drawn 80 pixels wide, the colour boundary lies at x = 40.
  expectPixel(20, 40, rgb(RED));
  expectPixel(60, 40, rgb(BLUE));

  Ptr<gr::Texture> texture = context->createTexture((dir / "pic.tga").c_str());
  EXPECT_EQ(texture->width(), 8);
  EXPECT_EQ(texture->format().type(), SurfaceFormat::A8B8G8R8);
  // A texture loaded by path is named by that full path, whereas the image is named by the name it
  // was given.
  EXPECT_EQ(texture->getName().c_str(), dir / "pic.tga");

  EXPECT_THROW(context->createTexture((dir / "none.tga").c_str()), io::IOException);
  // A plain 2D picture is refused as a cube texture.
  EXPECT_THROW(context->createCubeTexture((dir / "pic.tga").c_str()), gr::GraphicsException);
}

TEST_F(GLES2ImageTest, ImagesAreStoredInDeviceFormats) {
  struct Case {
    SurfaceFormat::SurfaceFormatType requested;
    SurfaceFormat::SurfaceFormatType stored;
  };
  // Palette pictures are expanded to four bytes a pixel, R8G8B8 swaps to B8G8R8, and R5G6B5 is
  // stored as it is.
  const Case cases[] = {{SurfaceFormat::P8, SurfaceFormat::A8B8G8R8},
                        {SurfaceFormat::A8R8G8B8, SurfaceFormat::A8B8G8R8},
                        {SurfaceFormat::R8G8B8, SurfaceFormat::B8G8R8},
                        {SurfaceFormat::R5G6B5, SurfaceFormat::R5G6B5}};
  for (const Case& c : cases) {
    // The counters are reset so each case counts only its own image.
    context->statistics().reset();
    Ptr<gr::Palette> palette = context->createPalette(256);
    Ptr<gr::Image> img = context->createImage(16, 8, 0, SurfaceFormat(c.requested), palette);
    EXPECT_EQ(img->format().type(), c.stored) << SurfaceFormat(c.requested).toString();
    EXPECT_EQ(context->statistics().images, 1);
    // For example, A8B8G8R8 at 16 x 8 takes 16 x 8 x 4 = 512 bytes.
    EXPECT_EQ(context->statistics().imageBytes, SurfaceFormat(c.stored).getMemoryUsage(16, 8));
    EXPECT_EQ(context->statistics().textures, 1);
  }

  context->statistics().reset();
  Ptr<gr::Texture> texture = context->createTexture(256, 256, 0, SurfaceFormat(SurfaceFormat::A8R8G8B8), nullptr, 0);
  EXPECT_EQ(texture->format().type(), SurfaceFormat::A8B8G8R8);
  EXPECT_EQ(context->statistics().textures, 1);
  // This is 256 x 256 pixels at four bytes each.
  EXPECT_EQ(context->statistics().textureBytes, 262144);
}

TEST(GLES2Palette, EntriesAreConvertedBothWays) {
  gr::GLES2_Palette palette(8);
  EXPECT_EQ(palette.entries(), 8);
  // Three R8G8B8 colours (bytes blue, green, red) into entries 2, 3 and 4.
  const unsigned char source[9] = {0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x90, 0x80, 0x70};
  palette.setEntries(2, source, SurfaceFormat(SurfaceFormat::R8G8B8), 3);
  // Stored entries read as A8R8G8B8 words, with full alpha added to the source colours.
  const unsigned* stored = static_cast<const unsigned*>(palette.data());
  // The bytes 0x30, 0x20, 0x10 are blue, green and red, giving 0xFF102030.
  EXPECT_EQ(stored[2], 0xFF102030u);
  EXPECT_EQ(stored[3], 0xFF405060u);
  EXPECT_EQ(stored[4], 0xFF708090u);

  // Entries 0..2 read back into destination entries 2..4.
  palette.setEntries(0, stored + 2, SurfaceFormat(SurfaceFormat::A8R8G8B8), 2);
  unsigned out[5] = {1, 1, 0, 0, 0};
  // The first argument of getEntries is the destination offset, and palette entries 0, 1 and 2 are
  // read.
  palette.getEntries(2, out, SurfaceFormat(SurfaceFormat::A8R8G8B8), 3);
  // Destination entries before the offset must be left untouched.
  EXPECT_EQ(out[0], 1u);
  EXPECT_EQ(out[1], 1u);
  EXPECT_EQ(out[2], 0xFF102030u);
  EXPECT_EQ(out[3], 0xFF405060u);
  EXPECT_EQ(out[4], 0xFF102030u);
}

}  // namespace
