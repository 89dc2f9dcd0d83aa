// The SDL GLES add-on of this machine: the version attribute brings up an OpenGL ES 2.0 context, headless
// on a pbuffer of the TV's screen size when SDL has no X11 window, and on SDL's window of a virtual X server
// (Xvfb) when it has one.
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <SDL.h>
#include <SDL_gles.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <unistd.h>

#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Draw2DTestSupport.h"
#include "X11TestSupport.h"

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

TEST(GLES2Platform, TheHeadlessScreenHasTheTVsEightBitsAChannel) {
  // EGL offers deeper colour first where it has it (Mesa: 10 bits a channel), which costs every frame more to
  // draw than the TV's screen does. Both EGL's config and what GL reports must be the TV's.
  SDL_GLES_Quit();
  ASSERT_EQ(SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2), 0) << SDL_GetError();
  ASSERT_FALSE(SDL_GLES_IsWindowSurface());
  EGLDisplay display = eglGetCurrentDisplay();
  EGLint id = -1;
  ASSERT_TRUE(eglQueryContext(display, eglGetCurrentContext(), EGL_CONFIG_ID, &id));
  const EGLint byId[] = {EGL_CONFIG_ID, id, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  ASSERT_TRUE(eglChooseConfig(display, byId, &config, 1, &count));
  ASSERT_EQ(count, 1);

  struct Channel {
    const char* name;
    EGLint eglAttribute;
    GLenum glParameter;
    int bits;
  };
  const Channel channels[] = {{"red", EGL_RED_SIZE, GL_RED_BITS, 8},
                              {"green", EGL_GREEN_SIZE, GL_GREEN_BITS, 8},
                              {"blue", EGL_BLUE_SIZE, GL_BLUE_BITS, 8},
                              {"alpha", EGL_ALPHA_SIZE, GL_ALPHA_BITS, 0}};
  for (const Channel& channel : channels) {
    EGLint configBits = -1;
    GLint glBits = -1;
    ASSERT_TRUE(eglGetConfigAttrib(display, config, channel.eglAttribute, &configBits)) << channel.name;
    glGetIntegerv(channel.glParameter, &glBits);
    EXPECT_EQ(configBits, channel.bits) << channel.name;
    EXPECT_EQ(glBits, channel.bits) << channel.name;
  }
  // The depth buffer that the 3D scenes need stays.
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  EXPECT_GE(depthBits, 16);
  SDL_GLES_Quit();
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

/// Sets an environment variable for the scope and puts back what it was.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : m_name(name) {
    const char* old = getenv(name);
    m_had = old != nullptr;
    if (old) m_old = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (m_had)
      setenv(m_name, m_old.c_str(), 1);
    else
      unsetenv(m_name);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* m_name;
  bool m_had = false;
  std::string m_old;
};

/// The value of one attribute of the config of the current context.
EGLint currentConfigAttribute(EGLint attribute) {
  EGLDisplay display = eglGetCurrentDisplay();
  EGLint id = -1;
  eglQueryContext(display, eglGetCurrentContext(), EGL_CONFIG_ID, &id);
  const EGLint byId[] = {EGL_CONFIG_ID, id, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  EGLint value = -1;
  if (eglChooseConfig(display, byId, &config, 1, &count) && count == 1)
    eglGetConfigAttrib(display, config, attribute, &value);
  return value;
}

TEST(GLES2Platform, AWindowDrawsWithAConfigOfItsOwnVisual) {
  // The window is SDL's, made as the game makes it. Mesa draws into it with the config of another visual as
  // well, and lays the pixels out as that config has them; so the config must be one of the window's own
  // visual. On Xvfb's screens:
  // - 24 bits: SDL takes the DirectColor visual of the screen's depth, while EGL lists the configs of the
  //   TrueColor visual, of the same 8 bits a channel, first.
  // - 30 bits: the window has 10 bits a channel; the composite extension's 32-bit visual has configs of the
  //   TV's 8 bits, which would otherwise come first, and show in wrong colours there.
  const struct {
    int depth;
    int bits;  // of red, green and blue each
  } screens[] = {{24, 8}, {30, 10}};
  SDL_GLES_Quit();
  for (const auto& row : screens) {
    SCOPED_TRACE("a screen of depth " + std::to_string(row.depth));
    x11test::VirtualScreen screen(row.depth);
    if (!screen.spawned()) GTEST_SKIP() << "no Xvfb";
    ASSERT_FALSE(screen.display().empty()) << "Xvfb did not come up";
    ScopedVariable display("DISPLAY", screen.display());
    ScopedVariable driver("SDL_VIDEODRIVER", "x11");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Down again before the server goes, however the case ends.
    struct Video {
      ~Video() {
        SDL_GLES_Quit();
        SDL_Quit();
      }
    } video;
    ASSERT_NE(SDL_SetVideoMode(64, 64, 32, SDL_SWSURFACE), nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2), 0) << SDL_GetError();
    ASSERT_TRUE(SDL_GLES_IsWindowSurface());

    const x11test::WindowVisual visual = x11test::sdlWindowVisual();
    EXPECT_EQ(currentConfigAttribute(EGL_NATIVE_VISUAL_ID), EGLint(visual.id));
    EXPECT_EQ(int(std::bitset<32>(visual.redMask).count()), row.bits);
    EXPECT_EQ(currentConfigAttribute(EGL_RED_SIZE), row.bits);
    EXPECT_EQ(currentConfigAttribute(EGL_GREEN_SIZE), row.bits);
    EXPECT_EQ(currentConfigAttribute(EGL_BLUE_SIZE), row.bits);
    EXPECT_EQ(currentConfigAttribute(EGL_ALPHA_SIZE), 0);

    // Yellow: red and green full, blue none, whatever the bits of a channel.
    glClearColor(1.f, 1.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GLES_SwapBuffers();
    unsigned long pixel = 0;
    ASSERT_TRUE(x11test::sdlWindowPixel(32, 32, &pixel));
    EXPECT_EQ(pixel, visual.redMask | visual.greenMask) << std::hex << pixel;
  }
}

}  // namespace

namespace {

/// Under AddressSanitizer: frees the memory its quarantine of freed blocks holds back, which would otherwise
/// count as resident.
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));

/// Resident memory of this process in bytes.
long residentBytes() {
  if (__sanitizer_purge_allocator) __sanitizer_purge_allocator();
  long pages = 0, resident = 0;
  if (FILE* statm = fopen("/proc/self/statm", "r")) {
    if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(statm);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

TEST(GLES2Platform, UnpacedHeadlessFramesKeepMemoryBounded) {
  // A headless surface has no display to wait for: the game runs as fast as it can, and each frame must
  // still be taken off the driver's queue, as a display's swap would, rather than pile up there.
  ASSERT_EQ(SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2), 0) << SDL_GetError();
  ASSERT_FALSE(SDL_GLES_IsWindowSurface());
  {
    // Each frame is cleared and two hundred small rectangles are drawn, as the game's frames are.
    lang::Ptr<gr::Context> context = gr::GLES2_createContext(1920, 1080, gr::Context::ORIENTATION_0);
    context->setShaderPath(draw2dtest::shaderDirectory().c_str());
    auto frame = [&](int n) {
      context->clear(n % 2 ? 0xFFFF00FFu : 0xFF0000FFu, true, true, true);
      for (int i = 0; i < 200; ++i) context->fillRect2D(0xFF00FF00u, float(i % 40 * 40), float(i / 40 * 40), 20, 20);
      context->present();
    };
    for (int n = 0; n < 200; ++n) frame(n);
    const long before = residentBytes();
    ASSERT_GT(before, 0);
    for (int n = 0; n < 2000; ++n) frame(n);
    const long grown = residentBytes() - before;
    // One frame of the surface is 8 MB of colour; a queue of frames grows by that much per frame.
    EXPECT_LT(grown, 48l << 20) << "grew by " << (grown >> 20) << " MB";
    // The last frame is the one shown: cleared to magenta, with the rectangles drawn.
    draw2dtest::expectPixel(1919, 1079, {255, 0, 255});
    draw2dtest::expectPixel(5, 5, {0, 255, 0});
  }
}

}  // namespace
