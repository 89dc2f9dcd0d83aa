// The SDL GLES add-on of this machine: the version attribute brings up an OpenGL ES 2.0 context, headless
// on a pbuffer of the TV's screen size when SDL has no X11 window.
#include <GLES2/gl2.h>
#include <SDL.h>
#include <SDL_gles.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GLES2Platform, VersionAttributeBringsUpAHeadlessContext) {
  // From nothing, as at start-up: tests before this one may have left a context up.
  SDL_GLES_Quit();
  int version = -1;
  ASSERT_EQ(SDL_GLES_GetAttribute(SDL_GLES_VERSION, &version), 0);
  EXPECT_EQ(version, 0);  // never set
  EXPECT_EQ(glGetString(GL_VERSION), nullptr);

  ASSERT_EQ(SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2), 0) << SDL_GetError();
  ASSERT_EQ(SDL_GLES_GetAttribute(SDL_GLES_VERSION, &version), 0);
  EXPECT_EQ(version, 2);
  EXPECT_FALSE(SDL_GLES_IsWindowSurface());
  ASSERT_NE(glGetString(GL_VERSION), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))).rfind("OpenGL ES ", 0), 0u);

  // The surface is the TV's screen, and GL draws into it.
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 1920);
  EXPECT_EQ(viewport[3], 1080);
  glClearColor(0.f, 1.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GLES_SwapBuffers();
  unsigned char pixel[4] = {};
  glReadPixels(1919, 1079, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[1], 255);
  EXPECT_EQ(pixel[0], 0);

  // Asking again keeps the same context; OpenGL ES 1 callers get it as well.
  ASSERT_EQ(SDL_GLES_SetAttribute(SDL_GLES_VERSION, 1), 0);
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[1], 255);

  SDL_GLES_Quit();
  EXPECT_EQ(glGetString(GL_VERSION), nullptr);
  ASSERT_EQ(SDL_GLES_GetAttribute(SDL_GLES_VERSION, &version), 0);
  EXPECT_EQ(version, 0);
}

TEST(GLES2Platform, UnknownAttributesAndVersionsAreRefused) {
  SDL_GLES_Quit();
  EXPECT_EQ(SDL_GLES_SetAttribute(SDL_GLES_VERSION, 3), -1);
  EXPECT_NE(std::string(SDL_GetError()).find("version 3"), std::string::npos) << SDL_GetError();
  EXPECT_EQ(SDL_GLES_SetAttribute(SDL_GLES_VERSION, 0), -1);
  EXPECT_EQ(SDL_GLES_SetAttribute(13, 2), -1);
  int value = 0;
  EXPECT_EQ(SDL_GLES_GetAttribute(13, &value), -1);
  // Nothing was brought up by the refusals.
  EXPECT_EQ(glGetString(GL_VERSION), nullptr);
}

TEST(GLES2Platform, DummyVideoModeDrawsHeadless) {
  // What the shell does: SDL video with a mode, then the version. SDL's dummy driver has no X11 window.
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  char driver[32] = "";
  SDL_VideoDriverName(driver, sizeof driver);
  if (std::string(driver) != "dummy") {
    SDL_Quit();
    GTEST_SKIP() << "SDL video driver " << driver;
  }
  ASSERT_NE(SDL_SetVideoMode(1920, 1080, 32, 0), nullptr) << SDL_GetError();
  ASSERT_EQ(SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2), 0) << SDL_GetError();
  EXPECT_FALSE(SDL_GLES_IsWindowSurface());
  EXPECT_NE(glGetString(GL_RENDERER), nullptr);
  SDL_GLES_Quit();
  SDL_Quit();
}

}  // namespace
