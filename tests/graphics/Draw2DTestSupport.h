// A headless OpenGL ES 2.0 context of 1920 x 1080 for the drawing tests, with the shader path on the
// repository's data/shaders, plus pixel read-back in the engine's top-left coordinates.
#pragma once

#include <GLES2/gl2.h>
#include <SDL_gles.h>
#include <gr/Context.h>
#include <gr/GraphicsException.h>
#include <gr/SurfaceFormat.h>
#include <gr/gles2/GLES2_Context.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <lang/Throwable.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace draw2dtest {

constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;

/// The effect files of the demo data tree.
inline std::string shaderDirectory() { return std::string(GAME_TEST_FIXTURES) + "/../../data/shaders"; }

inline std::string message(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

/// Red, green and blue of the pixel at (x, y), origin top left, y downwards.
inline std::array<int, 3> pixel(int x, int y) {
  unsigned char p[4] = {};
  glReadPixels(x, HEIGHT - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

inline std::array<int, 3> rgb(unsigned argb) {
  return {int((argb >> 16) & 255), int((argb >> 8) & 255), int(argb & 255)};
}

/// Expects the pixel within tolerance of the colour's red, green and blue.
inline void expectPixel(int x, int y, std::array<int, 3> expected, int tolerance = 2) {
  const std::array<int, 3> got = pixel(x, y);
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(got[size_t(c)], expected[size_t(c)], tolerance)
        << "channel " << c << " at (" << x << ", " << y << "): got " << got[0] << "," << got[1] << "," << got[2];
}

/// A fresh context on the headless surface, cleared to black, with the demo shaders.
class Draw2DTest : public ::testing::Test {
 protected:
  lang::Ptr<gr::Context> context;
  gr::GLES2_Context* gles = nullptr;

  void SetUp() override {
    ASSERT_EQ(SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2), 0);
    context = gr::GLES2_createContext(WIDTH, HEIGHT, gr::Context::ORIENTATION_0);
    gles = static_cast<gr::GLES2_Context*>(context.ptr());
    context->setShaderPath(shaderDirectory().c_str());
    context->clear(0xFF000000u, true, true, false);
    context->statistics().reset();
  }

  void TearDown() override {
    if (context) context->present();
  }

  /// An image of w x h pixels from A8R8G8B8 values, row by row.
  lang::Ptr<gr::Image> image(int w, int h, const std::vector<unsigned>& pixels,
                             gr::SurfaceFormat::SurfaceFormatType format = gr::SurfaceFormat::A8R8G8B8) {
    lang::Ptr<gr::Image> result = context->createImage(w, h, 0, gr::SurfaceFormat(format), nullptr);
    result->blt(0, 0, pixels.data(), w * 4, 0, w, h, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr,
                gr::SurfaceFormat());
    return result;
  }

  /// Draws what is pending.
  void flush() { gles->getBatcher()->flush(); }
};

}  // namespace draw2dtest
