// The text console: where printed characters go, font pages and cells, images, the vertices written for the
// effect, and text and images read back from the headless screen.
#include <gr/Rect.h>
#include <gr/Texture.h>
#include <gtest/gtest.h>
#include <hgr/Console.h>
#include <lang/Ptr.h>

#include <string>
#include <vector>

#include "RenderTestSupport.h"

using hgr::Console;
using lang::Ptr;

namespace {

// Positions arrive already transformed and are only multiplied by PROJTM; colour and texture
// coordinate pass straight to the fragment shader.
const char* const CONSOLE_VS = R"(
uniform mat4 PROJTM;
attribute vec4 DT_POSITIONT;
attribute vec4 DT_DIFFUSE;
attribute vec2 DT_TEX0;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
  v_color = DT_DIFFUSE;
  v_uv = DT_TEX0;
  gl_Position = PROJTM * DT_POSITIONT;
}
)";

// Texel times vertex colour: a white cell shows the vertex colour, and a clear cell, under the
// state below, leaves the background.
const char* const CONSOLE_FS = R"(
precision mediump float;
uniform sampler2D BASEMAP;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
  gl_FragColor = texture2D(BASEMAP, v_uv) * v_color;
}
)";

// Alpha blending without depth test, depth writes or culling, so every quad is drawn over the
// cleared background whatever its depth or winding.
const char* const CONSOLE_STATE =
    "\t\tEnableCulling = FALSE ;\n\t\tEnableDepthTest = FALSE ;\n\t\tEnableDepthMask = FALSE ;\n"
    "\t\tEnableBlending = TRUE ;\n\t\tBlendEquation = FUNC_ADD ;\n\t\tBlendFuncSrc = SRC_ALPHA ;\n"
    "\t\tBlendFuncDst = ONE_MINUS_SRC_ALPHA ;\n";

// readVertices passes this format to getDynamicPrimitive to fetch the primitive the console wrote
// its vertices into.
gr::VertexFormat consoleFormat() {
  gr::VertexFormat format;
  format.addTransformedPosition(gr::VertexFormat::V4_32);
  format.addDiffuse(gr::VertexFormat::V4_8);
  format.addTextureCoordinate(gr::VertexFormat::V2_32);
  return format;
}

class ConsoleTest : public rendertest::SceneRenderTest {
 protected:
  filetest::ScratchDir dir;
  std::string effect;

  void SetUp() override {
    SceneRenderTest::SetUp();
    // The 3 is the priority with which the page-and-cell test later gets a draw call, where
    // priority 0 gets none.
    effect = rendertest::writeEffect(dir, "console", 3, CONSOLE_STATE, CONSOLE_VS, CONSOLE_FS);
  }

  /// A w x h texture of one A8R8G8B8 colour, or of the given pixels.
  Ptr<gr::Texture> texture(int w, int h, unsigned color, std::vector<unsigned> pixels = {}) {
    // With no pixels given, the texture is filled with one colour; the row pitch passed to blt is
    // w * 4 bytes, one 32-bit pixel each.
    if (pixels.empty()) pixels.assign(size_t(w * h), color);
    Ptr<gr::Texture> t = context->createTexture(w, h, 1, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr, 0);
    t->blt(0, 0, pixels.data(), w * 4, 0, w, h, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr,
           gr::SurfaceFormat());
    return t;
  }

  Ptr<Console> console(gr::Texture* font, int cellWidth = 8, int cellHeight = 16, int spacing = 1) {
    // With the defaults of 8 x 16 cells and spacing 1, characters advance by 9 and lines by 16, as
    // the cursor test shows.
    return new Console(context, font, cellWidth, cellHeight, spacing, effect.c_str());
  }

  /// The vertices of the console's primitive after render: positions and coordinates.
  void readVertices(int count, std::vector<math::float4>& positions, std::vector<math::float4>& coordinates) {
    Ptr<gr::Primitive> p = context->getDynamicPrimitive(gr::Primitive::PRIM_TRI, consoleFormat(), 1, 0);
    positions.resize(size_t(count));
    coordinates.resize(size_t(count));
    p->getVertexData(gr::VertexFormat::DT_POSITIONT, 0, positions.data(), count);
    p->getVertexTextureCoordinates(0, 0, coordinates.data(), count);
  }
};

// Writes "x,y:code " for each character, including the trailing space.
std::string layout(const Console& c) {
  std::string s;
  for (const Console::TextChar& ch : c.chars())
    s += std::to_string(int(ch.x)) + "," + std::to_string(int(ch.y)) + ":" + std::to_string(ch.code) + " ";
  return s;
}

}  // namespace

TEST_F(ConsoleTest, PrintedCharactersFollowTheCursor) {
  Ptr<Console> c = console(texture(128, 256, 0xffffffff));
  EXPECT_EQ(c->classId(), hgr::Node::CONSOLE_CLASS);
  c->put(10, 20, "ab\ncd");
  // a at 10, b at 19; the line end is kept as code 0 at 28, and the next line restarts at x 10, 16
  // lower at 36.
  EXPECT_EQ(layout(*c), "10,20:97 19,20:98 28,20:0 10,36:99 19,36:100 ");
  EXPECT_EQ(c->cursorX(), 28.f);
  EXPECT_EQ(c->cursorY(), 36.f);

  // Blanks advance like characters; an undecodable byte is a blank that does not move; UTF-8 decodes.
  struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"a b", "0,0:97 9,0:0 18,0:98 "},
      {"a\tb", "0,0:97 9,0:0 18,0:98 "},
      {"a\xff"
       "b",
       "0,0:97 9,0:0 9,0:98 "},
      {"\xc3\xa9!", "0,0:233 9,0:33 "},
      {"\xe2\x82", "0,0:0 0,0:0 "},  // a sequence cut short
      {"", ""},
  };
  for (const auto& k : cases) {
    c->clear();
    c->put(0, 0, k.text);
    EXPECT_EQ(layout(*c), k.expected) << k.text;
  }

  // printf continues at the cursor; the positioned form starts elsewhere.
  c->clear();
  c->printf("%d", 12);
  c->printf("%s", "x");
  c->printf(100, 50, "%c", 'y');
  // "%d" of 12 gives '1' (49) and '2' (50); the next printf goes on at x 18, while the positioned
  // form places 'y' at (100, 50).
  EXPECT_EQ(layout(*c), "0,0:49 9,0:50 18,0:120 100,50:121 ");
}

TEST_F(ConsoleTest, FormattedTextIsCutToTheBuffer) {
  Ptr<Console> c = console(texture(128, 256, 0xffffffff));
  const std::string longText(5000, 'z');
  c->printf("%s", longText.c_str());
  // The 5000 characters are cut to one less than the buffer size, leaving room for the terminating
  // zero.
  EXPECT_EQ(c->chars().size(), Console::PRINTF_BUFFER_SIZE - 1);
  c->clear();
  c->printf(3, 4, "%s%s", longText.c_str(), "tail");
  EXPECT_EQ(c->chars().size(), Console::PRINTF_BUFFER_SIZE - 1);
  EXPECT_EQ(c->chars()[0].x, 3.f);
}

TEST_F(ConsoleTest, ClearKeepsThePages) {
  Ptr<gr::Texture> font = texture(128, 256, 0xffffffff);
  Ptr<Console> c = console(font);
  // Adding page 3 grows the list to four, leaving pages 1 and 2 empty; a negative page number
  // throws.
  c->addPage(font, 3);
  ASSERT_EQ(c->pages().size(), 4);
  EXPECT_EQ(c->pages()[1].ptr(), nullptr);
  EXPECT_THROW(c->addPage(font, -1), lang::Exception);
  c->put(5, 5, "hello");
  c->drawImage(0, 0, font);
  c->clear();
  EXPECT_EQ(c->chars().size(), 0);
  EXPECT_EQ(c->images().size(), 0);
  EXPECT_EQ(c->cursorX(), 0.f);
  EXPECT_EQ(c->pages().size(), 4);
  // After clear nothing is left to draw, so no draw call is made.
  c->render(context);
  EXPECT_EQ(context->statistics().drawCalls, 0);

  // The clone shares the shader and keeps all four page slots.
  Ptr<Console> copy = static_cast<Console*>(c->clone());
  EXPECT_EQ(copy->shader(), c->shader());
  EXPECT_EQ(copy->pages().size(), 4);
  EXPECT_EQ(copy->classId(), hgr::Node::CONSOLE_CLASS);
}

TEST_F(ConsoleTest, CharactersComeFromTheirPageAndCell) {
  // Cells of 16 x 16 on 256 x 256 pages: 'A' (65) is row 4, column 1 of page 0; 300 is row 2, column 12
  // of page 1.
  Ptr<Console> c = console(texture(256, 256, 0xffffffff), 16, 16, 0);
  // 300 - 256 = 44 on page 1: with 16 cells per row, that is row 2, column 12.
  c->put(0, 0, "A\xc4\xac");  // 'A' and U+012C (300)
  c->render(context);
  EXPECT_EQ(context->statistics().drawCalls, 1);  // page 1 is missing: 300 is not drawn
  std::vector<math::float4> positions, coordinates;
  readVertices(6, positions, coordinates);
  // Character corners are shifted by half a pixel and carry z .0001 and w 1; vertex 2 is the
  // opposite corner, 16 further on.
  EXPECT_EQ(positions[0], math::float4(.5f, .5f, .0001f, 1));
  EXPECT_EQ(positions[2], math::float4(16.5f, 16.5f, .0001f, 1));
  // 'A' = 65 is row 4, column 1, so its cell begins at u = 16 / 256 and v = 64 / 256.
  EXPECT_FLOAT_EQ(coordinates[0].x, 16.f / 256);
  EXPECT_FLOAT_EQ(coordinates[0].y, 64.f / 256);
  EXPECT_FLOAT_EQ(coordinates[2].x, 32.f / 256);
  EXPECT_FLOAT_EQ(coordinates[2].y, 80.f / 256);

  c->addPage(texture(256, 256, 0xffffffff), 1);
  c->clear();
  c->put(0, 0, "\xc4\xac");
  c->render(context);
  readVertices(6, positions, coordinates);
  // Column 12 and row 2 of 16-pixel cells put the cell at 192 and 32 on page 1.
  EXPECT_FLOAT_EQ(coordinates[0].x, 192.f / 256);
  EXPECT_FLOAT_EQ(coordinates[0].y, 32.f / 256);

  // Another priority than the effect's draws nothing.
  context->statistics().reset();
  c->render(context, nullptr, 0);
  EXPECT_EQ(context->statistics().drawCalls, 0);
  c->render(context, nullptr, 3);
  EXPECT_EQ(context->statistics().drawCalls, 1);
}

TEST_F(ConsoleTest, ImagesNeedATexture) {
  Ptr<gr::Texture> image = texture(64, 32, 0xffff0000);
  Ptr<Console> c = console(texture(128, 256, 0xffffffff));
  c->drawImage(10, 20, image);
  ASSERT_EQ(c->images().size(), 1);
  const Console::Image& placed = c->images()[0];
  // A whole-texture image takes the texture's size, and the source edges are kept in pixels.
  EXPECT_EQ(placed.width, 64.f);
  EXPECT_EQ(placed.height, 32.f);
  EXPECT_EQ(placed.srcRight, 64.f);
  EXPECT_EQ(placed.srcBottom, 32.f);
  c->render(context);
  std::vector<math::float4> positions, coordinates;
  readVertices(6, positions, coordinates);
  // Image corners are not shifted by half a pixel: (10, 20) to (10 + 64, 20 + 32), with texture
  // coordinates 0 to 1.
  EXPECT_EQ(positions[0], math::float4(10, 20, .0001f, 1));
  EXPECT_EQ(positions[2], math::float4(74, 52, .0001f, 1));
  EXPECT_EQ(coordinates[0].xy(), math::float2(0, 0));
  EXPECT_EQ(coordinates[2].xy(), math::float2(1, 1));
  EXPECT_EQ(coordinates[5].xy(), math::float2(0, 1));

  c->clear();
  // The rectangle spans 16 to 48 and 8 to 24, giving 32 x 16.
  c->drawImage(0, 0, gr::Rect(16, 8, 48, 24), image);
  EXPECT_EQ(c->images()[0].width, 32.f);
  EXPECT_EQ(c->images()[0].height, 16.f);
  // Stretching keeps the whole 64-pixel source but draws it 5 wide.
  c->stretchImage(0, 0, 5, 6, image);
  EXPECT_EQ(c->images()[1].srcRight, 64.f);
  EXPECT_EQ(c->images()[1].width, 5.f);

  EXPECT_THROW(c->drawImage(0, 0, nullptr), lang::Exception);
  EXPECT_THROW(c->drawImage(0, 0, gr::Rect(0, 0, 1, 1), nullptr), lang::Exception);
  EXPECT_THROW(c->stretchImage(0, 0, 4, 4, nullptr), lang::Exception);
  EXPECT_THROW(c->stretchImage(0, 0, 4, 4, gr::Rect(0, 0, 1, 1), nullptr), lang::Exception);
  // None of the four throwing calls added an image.
  EXPECT_EQ(c->images().size(), 2);
}

TEST_F(ConsoleTest, TextAndImagesOnTheScreen) {
  // A font of 8 x 8 cells whose cell for 'A' (row 4, column 1) is opaque white; every other cell is clear.
  std::vector<unsigned> font(128 * 128, 0x00000000u);
  // 128 / 8 gives 16 cells per row, so 'A' = 65 is row 4, column 1, covering pixels x 8 to 15 and
  // y 32 to 39.
  for (int y = 32; y < 40; ++y)
    for (int x = 8; x < 16; ++x) font[size_t(y * 128 + x)] = 0xffffffffu;
  Ptr<Console> c = console(texture(128, 128, 0, font), 8, 8, 0);
  c->put(100, 200, "AB\nA");
  c->drawImage(300, 400, texture(4, 4, 0xffff0000));
  c->stretchImage(500, 400, 40, 20, texture(4, 4, 0xff00ff00));
  context->clear(0xff000040u, true, false, false);
  c->render(context);

  // 'A' covers x 100 to 107 and y 200 to 207, so (104, 204) is white; B's cell starts at 108, and
  // (112, 204) shows the cleared (0, 0, 64).
  draw2dtest::expectPixel(104, 204, {255, 255, 255});  // A
  draw2dtest::expectPixel(112, 204, {0, 0, 64});       // B: its cell is clear
  draw2dtest::expectPixel(104, 212, {255, 255, 255});  // A on the next line
  draw2dtest::expectPixel(96, 204, {0, 0, 64});
  // The 4 x 4 image covers x 300 to 303, and the stretched one x 500 to 539 and y 400 to 419, so
  // each pair samples one pixel inside and one outside.
  draw2dtest::expectPixel(302, 402, {255, 0, 0});
  draw2dtest::expectPixel(306, 402, {0, 0, 64});
  draw2dtest::expectPixel(538, 418, {0, 255, 0});
  draw2dtest::expectPixel(542, 418, {0, 0, 64});
}
