// GL textures: allocation, uploads in every format the context stores, render targets and shadow copies.
#include <GLES2/gl2.h>
#include <SDL_gles.h>
#include <gr/GraphicsException.h>
#include <gr/Rect.h>
#include <gr/SurfaceFormat.h>
#include <gr/gles2/GLES2_Context.h>
#include <gr/gles2/GLES2_Shader_Platform.h>
#include <gr/gles2/GLES2_State.h>
#include <gr/gles2/GLES2_Texture.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>

#include <cstring>
#include <string>
#include <vector>

#include "GLES2Recorder.h"

using gltest::Recorder;
using gr::GLES2_Context;
using gr::GLES2_Shader_Platform;
using gr::GLES2_Texture;
using gr::SurfaceFormat;
using lang::Ptr;

namespace {

std::string message(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

/// Draws a texture over the whole of the current target, texel for pixel: pixel (i, j) of a w x h viewport
/// samples the centre of texel (i, j), and texture row 0 lands on GL's row 0.
class TextureDrawer {
 public:
  TextureDrawer() {
    program = new GLES2_Shader_Platform;
    unsigned vs = GLES2_Shader_Platform::compileVertexShader(text(R"(
      attribute vec4 DT_POSITION;
      varying vec2 uv;
      void main() { gl_Position = DT_POSITION; uv = DT_POSITION.xy * 0.5 + 0.5; })"),
                                                             "copy.vsh");
    unsigned ps = GLES2_Shader_Platform::compilePixelShader(text(R"(
      precision mediump float;
      uniform sampler2D BASETEX;
      varying vec2 uv;
      void main() { gl_FragColor = texture2D(BASETEX, uv); })"),
                                                            "copy.psh");
    program->setVertexShader(vs);
    program->setPixelShader(ps);
    program->createShaderProgram(vs, ps);
    pass.parse("EnableCulling", "FALSE");
    pass.parse("EnableDepthTest", "FALSE");
    pass.program = program->getProgramObject();
  }

  void draw(GLES2_Texture* texture) {
    pass.begin();
    program->setTexture("BASETEX", texture, 0);
    static const float quad[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
    int position = program->getAttributeLocation(0);
    glEnableVertexAttribArray(GLuint(position));
    glVertexAttribPointer(GLuint(position), 4, GL_FLOAT, GL_FALSE, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(GLuint(position));
  }

 private:
  Ptr<GLES2_Shader_Platform> program;
  GLES2_State pass;

  static lang::Array<char> text(const char* s) {
    lang::Array<char> a(int(strlen(s)) + 1);
    memcpy(a.data(), s, a.size());
    return a;
  }
};

/// RGBA bytes of the w x h area at the origin of the bound framebuffer, GL's row 0 first.
std::vector<unsigned char> readPixels(int w, int h) {
  std::vector<unsigned char> pixels(size_t(w * h * 4));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

class GLES2TextureTest : public ::testing::Test {
 protected:
  Ptr<gr::Context> context;
  GLES2_Context* gles = nullptr;

  void SetUp() override {
    ASSERT_EQ(SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2), 0);
    context = gr::GLES2_createContext(1920, 1080, gr::Context::OrientationType(0));
    gles = static_cast<GLES2_Context*>(context.ptr());
  }

  Ptr<GLES2_Texture> create(int w, int h, int mips, SurfaceFormat::SurfaceFormatType format, int usage = 0) {
    return static_cast<GLES2_Texture*>(context->createTexture(w, h, mips, SurfaceFormat(format), nullptr, usage));
  }
};

TEST_F(GLES2TextureTest, TooLargeTextureIsRefusedBeforeAnythingIsMade) {
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  ASSERT_GT(max, 0);
  EXPECT_NO_THROW(create(max, 16, 0, SurfaceFormat::L8));

  Recorder gl;
  for (int side : {0, 1}) {
    int w = side == 0 ? max + 1 : 16;
    int h = side == 0 ? 16 : max + 1;
    try {
      create(w, h, 0, SurfaceFormat::A8B8G8R8);
      ADD_FAILURE() << "created " << w << "x" << h;
    } catch (const gr::GraphicsException& e) {
      std::string m = std::to_string(max);
      EXPECT_EQ(message(e), "Texture is too large: " + std::to_string(w) + "x" + std::to_string(h) +
                                ", maximum supported size: " + m + "x" + m);
    }
  }
  EXPECT_EQ(gl.count("glBindTexture"), 0);
  EXPECT_EQ(gl.count("glTexImage2D"), 0);
  EXPECT_EQ(gles->textures().size(), 0);
}

TEST_F(GLES2TextureTest, AllocationChoosesFiltersWrapAndLevels) {
  struct Case {
    int w, h, mips;
    int minFilter;
    bool clamped;
    std::vector<int> levelSizes;  // w, h of each glTexImage2D
  } cases[] = {
      {100, 64, 0, GL_LINEAR, true, {100, 64}},
      {128, 64, 0, GL_LINEAR, false, {128, 64}},
      {256,
       256,
       8,
       GL_LINEAR_MIPMAP_NEAREST,
       false,
       {256, 256, 128, 128, 64, 64, 32, 32, 16, 16, 8, 8, 4, 4, 2, 2, 1, 1}},
      {256, 256, 0, GL_LINEAR, false, {256, 256}},
      {256, 256, -1, GL_LINEAR, false, {}},
      {1024, 512, 10, GL_LINEAR_MIPMAP_NEAREST, false, {1024, 512, 512, 256, 256, 128, 128, 64, 64, 32, 32,
                                                        16,   16,  8,   8,   4,   4,   2,   2,  1,  1,  1}},
      {1, 1, 0, GL_LINEAR_MIPMAP_NEAREST, false, {1, 1}},
  };
  for (const Case& c : cases) {
    Recorder gl;
    Ptr<GLES2_Texture> t = create(c.w, c.h, c.mips, SurfaceFormat::A8B8G8R8);
    std::string which = std::to_string(c.w) + "x" + std::to_string(c.h) + " mips " + std::to_string(c.mips);
    std::vector<int> sizes;
    for (const gltest::Call& call : gl.of("glTexImage2D")) {
      EXPECT_EQ(call.args[1], sizes.size() / 2) << which;  // levels in order
      EXPECT_EQ(call.args[2], GL_RGBA) << which;
      sizes.push_back(int(call.args[3]));
      sizes.push_back(int(call.args[4]));
    }
    EXPECT_EQ(sizes, c.levelSizes) << which;
    int minFilter = 0, wraps = 0;
    for (const gltest::Call& call : gl.of("glTexParameteri")) {
      if (call.args[1] == GL_TEXTURE_MIN_FILTER) minFilter = int(call.args[2]);
      if (call.args[1] == GL_TEXTURE_WRAP_S || call.args[1] == GL_TEXTURE_WRAP_T) {
        EXPECT_EQ(call.args[2], GL_CLAMP_TO_EDGE);
        ++wraps;
      }
    }
    EXPECT_EQ(minFilter, c.minFilter) << which;
    EXPECT_EQ(wraps, c.clamped ? 2 : 0) << which;
    // Nothing stays bound.
    EXPECT_EQ(GLES2_State::boundTexture(), 0u) << which;
  }
}

TEST_F(GLES2TextureTest, RenderTargetsByUsage) {
  struct Case {
    int usage;
    bool target;
    bool rotates;
  } cases[] = {{0, false, false}, {2, false, false}, {8, true, true}, {0x10, true, false}, {0x18, true, false}};
  for (const Case& c : cases) {
    Ptr<GLES2_Texture> t = create(8, 4, 0, SurfaceFormat::A8B8G8R8, c.usage);
    EXPECT_EQ(t->framebuffer() != 0, c.target) << c.usage;
    EXPECT_EQ(t->rotatesWithOrientation(), c.rotates) << c.usage;
    EXPECT_EQ(t->usage(), c.usage);
    if (!c.target) continue;
    // A new target is magenta with alpha 0, and the screen stays bound.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer());
    std::vector<unsigned char> pixels = readPixels(8, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (size_t i = 0; i < pixels.size(); i += 4)
      ASSERT_EQ(std::vector<int>(pixels.begin() + long(i), pixels.begin() + long(i) + 4),
                (std::vector<int>{255, 0, 255, 0}))
          << "pixel " << i / 4;
  }
}

TEST_F(GLES2TextureTest, IncompleteFramebufferIsAnError) {
  // Luminance is no colour GL can render into.
  int before = gles->textures().size();
  try {
    create(16, 16, 0, SurfaceFormat::L8, 8);
    FAIL() << "an L8 render target was made";
  } catch (const gr::GraphicsException& e) {
    EXPECT_NE(message(e).find("incomplete"), std::string::npos) << message(e);
  }
  EXPECT_EQ(gles->textures().size(), before);
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
}

TEST_F(GLES2TextureTest, GetDataLeavesTheCallersValues) {
  Ptr<GLES2_Texture> t = create(4, 4, 0, SurfaceFormat::A8B8G8R8);
  int marker = 0;
  void* data = &marker;
  int pitch = 77;
  t->getData(&data, &pitch);
  EXPECT_EQ(data, &marker);
  EXPECT_EQ(pitch, 77);
  EXPECT_EQ(t->rect(), gr::Rect(0, 0, 4, 4));
  EXPECT_EQ(t->pitch(), 16);
}

/// A format asked of the context, the one it stores, and how close the stored pixels come to 8 bits.
struct FormatCase {
  SurfaceFormat::SurfaceFormatType requested;
  SurfaceFormat::SurfaceFormatType stored;
  int tolerance;  // per channel, for the bits the format drops
  bool grey;      // luminance: grey pixels, whatever the weights of red, green and blue
  bool oneBitAlpha;
};

TEST_F(GLES2TextureTest, EveryStoredFormatReadsBackThroughARenderTarget) {
  const unsigned colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF, 0xFF000000, 0x40884422};
  const unsigned greys[6] = {0xFF000000, 0xFFFFFFFF, 0xFF808080, 0x80404040, 0x00C0C0C0, 0xFF202020};
  const FormatCase cases[] = {
      {SurfaceFormat::A8B8G8R8, SurfaceFormat::A8B8G8R8, 1, false, false},
      {SurfaceFormat::A8R8G8B8, SurfaceFormat::A8B8G8R8, 1, false, false},
      {SurfaceFormat::B8G8R8, SurfaceFormat::B8G8R8, 1, false, false},
      {SurfaceFormat::R8G8B8, SurfaceFormat::B8G8R8, 1, false, false},
      {SurfaceFormat::R5G6B5, SurfaceFormat::R5G6B5, 9, false, false},
      {SurfaceFormat::R4G4B4A4, SurfaceFormat::R4G4B4A4, 18, false, false},
      {SurfaceFormat::R5G5B5A1, SurfaceFormat::R5G5B5A1, 9, false, true},
      {SurfaceFormat::L8, SurfaceFormat::L8, 1, true, false},
      {SurfaceFormat::A8L8, SurfaceFormat::A8L8, 1, true, false},
      {SurfaceFormat::P8, SurfaceFormat::A8B8G8R8, 1, false, false},
      {SurfaceFormat::P4, SurfaceFormat::A8B8G8R8, 1, false, false},
  };
  TextureDrawer drawer;
  Ptr<GLES2_Texture> target = create(3, 2, 0, SurfaceFormat::A8B8G8R8, 8);
  context->setRenderTarget(target);
  context->setClipRect(gr::Rect(0, 0, 3, 2));

  for (const FormatCase& c : cases) {
    const unsigned* source = c.grey ? greys : colours;
    Ptr<GLES2_Texture> t = create(3, 2, 0, c.requested);
    SurfaceFormat stored = t->format();
    ASSERT_EQ(stored.type(), c.stored) << SurfaceFormat(c.requested).toString();

    // The pixels in the format the texture holds, written by the pixel converter, uploaded as they are.
    std::vector<unsigned char> data(size_t(stored.getMemoryUsage(3, 2)));
    stored.copyPixels(data.data(), stored.getMemoryUsage(3, 1), SurfaceFormat(), nullptr,
                      SurfaceFormat(SurfaceFormat::A8R8G8B8), source, 12, SurfaceFormat(), nullptr, 3, 2);
    t->blt(0, 0, data.data(), stored.getMemoryUsage(3, 1), 0, 3, 2, stored, nullptr, SurfaceFormat());

    drawer.draw(t);
    std::vector<unsigned char> pixels = readPixels(3, 2);
    bool hasAlpha = stored.hasAlpha();
    for (int i = 0; i < 6; ++i) {
      unsigned argb = source[i];
      int alpha = int(argb >> 24);
      if (!hasAlpha) alpha = 255;
      if (c.oneBitAlpha) alpha = alpha >= 128 ? 255 : 0;
      int expected[4] = {int(argb >> 16 & 255), int(argb >> 8 & 255), int(argb & 255), alpha};
      for (int ch = 0; ch < 4; ++ch)
        EXPECT_NEAR(pixels[size_t(i * 4 + ch)], expected[ch], c.tolerance)
            << stored.toString() << " pixel " << i << " channel " << ch;
    }
  }
  context->setRenderTarget(nullptr);
}

TEST_F(GLES2TextureTest, UploadsConvertAndHonourThePitch) {
  TextureDrawer drawer;
  Ptr<GLES2_Texture> target = create(3, 2, 0, SurfaceFormat::A8B8G8R8, 8);
  context->setRenderTarget(target);
  context->setClipRect(gr::Rect(0, 0, 3, 2));
  const unsigned char expected[6][3] = {{10, 20, 30},    {40, 50, 60},    {70, 80, 90},
                                        {100, 110, 120}, {130, 140, 150}, {160, 170, 180}};

  // Rows of 9 bytes kept 16 bytes apart, with junk between them, in the texture's own format (B8G8R8
  // holds red first in memory).
  unsigned char padded[2 * 16];
  memset(padded, 0xEE, sizeof padded);
  for (int i = 0; i < 6; ++i) memcpy(padded + (i / 3) * 16 + (i % 3) * 3, expected[i], 3);
  Ptr<GLES2_Texture> rgb = create(3, 2, 0, SurfaceFormat::B8G8R8);
  Recorder gl;
  rgb->blt(0, 0, padded, 16, 0, 3, 2, SurfaceFormat(SurfaceFormat::B8G8R8), nullptr, SurfaceFormat());
  ASSERT_EQ(gl.count("glTexSubImage2D"), 1);
  EXPECT_EQ(gl.of("glPixelStorei")[0].args, (std::vector<double>{GL_UNPACK_ALIGNMENT, 1}));
  gl.stop();
  drawer.draw(rgb);
  std::vector<unsigned char> pixels = readPixels(3, 2);
  for (int i = 0; i < 6; ++i)
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(pixels[size_t(i * 4 + ch)], expected[i][ch]) << i << " " << ch;

  // Indices into a palette of A8R8G8B8 entries, converted on the way into an A8B8G8R8 texture, and only a
  // 2 x 1 part of the texture replaced.
  const unsigned palette[4] = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
  const unsigned char indices[2] = {3, 1};
  Ptr<GLES2_Texture> rgba = create(3, 2, 0, SurfaceFormat::A8B8G8R8);
  rgba->blt(0, 0, padded, 16, 0, 3, 2, SurfaceFormat(SurfaceFormat::B8G8R8), nullptr, SurfaceFormat());
  rgba->blt(1, 1, indices, 2, 0, 2, 1, SurfaceFormat(SurfaceFormat::P8), palette,
            SurfaceFormat(SurfaceFormat::A8R8G8B8));
  drawer.draw(rgba);
  pixels = readPixels(3, 2);
  EXPECT_EQ(pixels[0], 10);  // untouched
  EXPECT_EQ(pixels[3 * 4 + 0], 100);
  EXPECT_EQ(std::vector<int>(pixels.begin() + 16, pixels.begin() + 19), (std::vector<int>{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(std::vector<int>(pixels.begin() + 20, pixels.begin() + 23), (std::vector<int>{0x44, 0x55, 0x66}));
  context->setRenderTarget(nullptr);
}

TEST_F(GLES2TextureTest, EtcBlocksUploadWhole) {
  ASSERT_TRUE(GLES2_Context::isExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture"));
  // One 4 x 4 block in differential mode: base colour (31, 0, 16) in five bits, no delta, code word 0, every
  // pixel at modifier +2: (255, 2, 134) everywhere.
  const unsigned char block[8] = {0xF8, 0x00, 0x80, 0x02, 0x00, 0x00, 0x00, 0x00};
  Ptr<GLES2_Texture> t = create(4, 4, 0, SurfaceFormat::ETC1_RGB_4BPP);
  ASSERT_EQ(t->format().type(), SurfaceFormat::ETC1_RGB_4BPP);
  Recorder gl;
  t->blt(0, 0, block, 8, 0, 4, 4, t->format(), nullptr, SurfaceFormat());
  ASSERT_EQ(gl.count("glCompressedTexImage2D"), 1);
  EXPECT_EQ(gl.of("glCompressedTexImage2D")[0].args[6], 8);  // the block's bytes
  gl.stop();

  TextureDrawer drawer;
  Ptr<GLES2_Texture> target = create(4, 4, 0, SurfaceFormat::A8B8G8R8, 8);
  context->setRenderTarget(target);
  context->setClipRect(gr::Rect(0, 0, 4, 4));
  drawer.draw(t);
  std::vector<unsigned char> pixels = readPixels(4, 4);
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(pixels[size_t(i * 4)], 255, 1) << i;
    EXPECT_NEAR(pixels[size_t(i * 4 + 1)], 2, 1) << i;
    EXPECT_NEAR(pixels[size_t(i * 4 + 2)], 134, 1) << i;
  }
  context->setRenderTarget(nullptr);
}

TEST_F(GLES2TextureTest, ShadowCopiesRebuildTexturesAfterHibernation) {
  context->enableTextureShadowing(true);
  Ptr<GLES2_Texture> t = create(3, 2, 0, SurfaceFormat::A8B8G8R8);
  const unsigned char red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255}, blue[4] = {0, 0, 255, 255};
  t->blt(0, 0, red, 4, 0, 1, 1, t->format(), nullptr, SurfaceFormat());
  t->blt(1, 0, green, 4, 0, 1, 1, t->format(), nullptr, SurfaceFormat());
  t->blt(2, 1, blue, 4, 0, 1, 1, t->format(), nullptr, SurfaceFormat());
  ASSERT_EQ(t->shadows().size(), 3);
  EXPECT_EQ(t->shadows()[1]->x, 1);
  EXPECT_EQ(t->shadows()[1]->data.size(), 4);

  context->hibernateContext();
  EXPECT_EQ(t->textureName(), 0u);
  for (int unit = 0; unit < 8; ++unit) EXPECT_EQ(GLES2_State::sm_current.textures[unit], 0u);

  Recorder gl;
  context->resumeContext();
  ASSERT_EQ(gl.count("glTexSubImage2D"), 3);
  std::vector<gltest::Call> uploads = gl.of("glTexSubImage2D");
  EXPECT_EQ(uploads[0].args[2], 0);
  EXPECT_EQ(uploads[1].args[2], 1);
  EXPECT_EQ(uploads[2].args[3], 1);
  EXPECT_EQ(t->shadows().size(), 3);
  gl.stop();

  TextureDrawer drawer;
  Ptr<GLES2_Texture> target = create(3, 2, 0, SurfaceFormat::A8B8G8R8, 8);
  context->setRenderTarget(target);
  context->setClipRect(gr::Rect(0, 0, 3, 2));
  drawer.draw(t);
  std::vector<unsigned char> pixels = readPixels(3, 2);
  EXPECT_EQ(std::vector<int>(pixels.begin(), pixels.begin() + 4), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(std::vector<int>(pixels.begin() + 4, pixels.begin() + 8), (std::vector<int>{0, 255, 0, 255}));
  EXPECT_EQ(std::vector<int>(pixels.begin() + 20, pixels.begin() + 24), (std::vector<int>{0, 0, 255, 255}));
  context->setRenderTarget(nullptr);
}

TEST_F(GLES2TextureTest, WithoutShadowingNothingIsKept) {
  Ptr<GLES2_Texture> t = create(2, 2, 0, SurfaceFormat::A8B8G8R8);
  const unsigned char pixel[4] = {1, 2, 3, 4};
  t->blt(0, 0, pixel, 4, 0, 1, 1, t->format(), nullptr, SurfaceFormat());
  EXPECT_EQ(t->shadows().size(), 0);
  unsigned name = t->textureName();
  context->hibernateContext();
  context->resumeContext();
  EXPECT_EQ(t->textureName(), name);
}

}  // namespace
