// The SDL GLES add-on over EGL: one OpenGL ES 2.0 context for the process, on SDL's X11 window when there is
// one, otherwise on a headless pbuffer of Mesa's surfaceless platform. Besides the TV's interface it offers
// its host the frame hook and the test settings of SDL_gles_host.h.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <ExtensionList.h>
#include <GLES2/gl2.h>
#include <SDL.h>
#include <SDL_gles.h>
#include <SDL_gles_host.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

/// Size of the headless drawing surface: the TV's screen.
constexpr int PBUFFER_WIDTH = 1920;
constexpr int PBUFFER_HEIGHT = 1080;

/// Shortest time between two presented frames on a window: a display's 60 Hz, kept even where the swap
/// interval is not honoured (a virtual X server), so that an idle game does not spin a core.
constexpr std::chrono::microseconds WINDOW_FRAME_TIME(16667);

struct AddOn {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLSurface surface = EGL_NO_SURFACE;
  EGLContext context = EGL_NO_CONTEXT;
  bool window = false;
  int version = 0;
  /// Frames presented since the context was made.
  int frames = 0;
  std::chrono::steady_clock::time_point lastPresent;
  /// Headless: EGL's fence syncs when the display has them, and the fence of the frame presented last,
  /// which the next present waits for.
  PFNEGLCREATESYNCKHRPROC createSync = nullptr;
  PFNEGLCLIENTWAITSYNCKHRPROC clientWaitSync = nullptr;
  PFNEGLDESTROYSYNCKHRPROC destroySync = nullptr;
  EGLSyncKHR lastFrame = EGL_NO_SYNC_KHR;
};

/// What the host set through SDL_gles_host.h; kept across SDL_GLES_Quit.
struct HostSettings {
  SDL_GLES_FrameHook frameHook = nullptr;
  void* frameHookUser = nullptr;
  unsigned acceptedVersions = SDL_GLES_VERSION_1 | SDL_GLES_VERSION_2;
  bool contextless = false;
};

AddOn s_addOn;
HostSettings s_host;

EGLDisplay platformDisplay(EGLenum platform, void* nativeDisplay) {
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!extensionListHas(clientExtensions, "EGL_EXT_platform_base")) return EGL_NO_DISPLAY;
  if (platform == EGL_PLATFORM_SURFACELESS_MESA && !extensionListHas(clientExtensions, "EGL_MESA_platform_surfaceless"))
    return EGL_NO_DISPLAY;
  if (platform == EGL_PLATFORM_X11_KHR && !extensionListHas(clientExtensions, "EGL_EXT_platform_x11") &&
      !extensionListHas(clientExtensions, "EGL_KHR_platform_x11"))
    return EGL_NO_DISPLAY;
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return EGL_NO_DISPLAY;
  return getPlatformDisplay(platform, nativeDisplay, nullptr);
}

void releaseAll() {
  if (s_addOn.display != EGL_NO_DISPLAY) {
    if (s_addOn.lastFrame != EGL_NO_SYNC_KHR) s_addOn.destroySync(s_addOn.display, s_addOn.lastFrame);
    eglMakeCurrent(s_addOn.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (s_addOn.context != EGL_NO_CONTEXT) eglDestroyContext(s_addOn.display, s_addOn.context);
    if (s_addOn.surface != EGL_NO_SURFACE) eglDestroySurface(s_addOn.display, s_addOn.surface);
    eglTerminate(s_addOn.display);
  }
  s_addOn.display = EGL_NO_DISPLAY;
  s_addOn.surface = EGL_NO_SURFACE;
  s_addOn.context = EGL_NO_CONTEXT;
  s_addOn.window = false;
  s_addOn.createSync = nullptr;
  s_addOn.clientWaitSync = nullptr;
  s_addOn.destroySync = nullptr;
  s_addOn.lastFrame = EGL_NO_SYNC_KHR;
}

/// The screen's colour: 8 bits of red, green and blue each and no alpha, as on the TV.
constexpr EGLint SCREEN_CHANNEL_BITS = 8;

/// Room for the configs that EGL answers: Mesa has a few dozen per surface kind.
constexpr int MAX_CONFIGS = 64;

bool hasScreenChannels(EGLDisplay display, EGLConfig config) {
  EGLint red = 0, green = 0, blue = 0, alpha = 0;
  return eglGetConfigAttrib(display, config, EGL_RED_SIZE, &red) &&
         eglGetConfigAttrib(display, config, EGL_GREEN_SIZE, &green) &&
         eglGetConfigAttrib(display, config, EGL_BLUE_SIZE, &blue) &&
         eglGetConfigAttrib(display, config, EGL_ALPHA_SIZE, &alpha) && red == SCREEN_CHANNEL_BITS &&
         green == SCREEN_CHANNEL_BITS && blue == SCREEN_CHANNEL_BITS && alpha == 0;
}

bool hasVisual(EGLDisplay display, EGLConfig config, EGLint visual) {
  EGLint id = 0;
  return eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &id) && id == visual;
}

/// Chooses the configs that can draw OpenGL ES 2.0 into the given surface kind, best first. EGL's sizes are
/// minimums and it lists deeper colour first (10 bits a channel where the display has them), which costs every
/// frame more to draw: the configs of exactly the screen's channels come first. For a window (visual not 0),
/// the configs of its visual come before all others: Mesa draws into a window with any config, and pixels of
/// another layout show in wrong colours. Within each group EGL's order stays (smallest depth buffer first).
int chooseConfigs(EGLDisplay display, EGLint surfaceBit, EGLint visual, EGLConfig* configs, int room) {
  const EGLint attributes[] = {EGL_SURFACE_TYPE, surfaceBit,          EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                               EGL_RED_SIZE,     SCREEN_CHANNEL_BITS, EGL_GREEN_SIZE,      SCREEN_CHANNEL_BITS,
                               EGL_BLUE_SIZE,    SCREEN_CHANNEL_BITS, EGL_DEPTH_SIZE,      16,
                               EGL_NONE};
  EGLint count = 0;
  if (!eglChooseConfig(display, attributes, configs, room, &count)) return 0;
  std::stable_partition(configs, configs + count,
                        [display](EGLConfig config) { return hasScreenChannels(display, config); });
  if (visual != 0)
    std::stable_partition(configs, configs + count,
                          [display, visual](EGLConfig config) { return hasVisual(display, config, visual); });
  return count;
}

bool createContext(EGLConfig config) {
  const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  s_addOn.context = eglCreateContext(s_addOn.display, config, EGL_NO_CONTEXT, attributes);
  return s_addOn.context != EGL_NO_CONTEXT;
}

/// The context on SDL's X11 window; false (with everything released) when SDL has no X11 window or EGL
/// cannot draw into it.
bool openOnWindow() {
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_GetVideoSurface()) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.window) return false;

  s_addOn.display = platformDisplay(EGL_PLATFORM_X11_KHR, info.info.x11.display);
  if (s_addOn.display == EGL_NO_DISPLAY || !eglInitialize(s_addOn.display, nullptr, nullptr)) {
    s_addOn.display = EGL_NO_DISPLAY;
    return false;
  }
  eglBindAPI(EGL_OPENGL_ES_API);
  XWindowAttributes window;
  const EGLint visual = XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &window) && window.visual
                            ? EGLint(XVisualIDFromVisual(window.visual))
                            : 0;
  EGLConfig configs[MAX_CONFIGS];
  int count = chooseConfigs(s_addOn.display, EGL_WINDOW_BIT, visual, configs, MAX_CONFIGS);
  // Take the first config that makes a surface and a context.
  for (int i = 0; i < count && s_addOn.surface == EGL_NO_SURFACE; ++i) {
    s_addOn.surface = eglCreateWindowSurface(s_addOn.display, configs[i],
                                             static_cast<EGLNativeWindowType>(info.info.x11.window), nullptr);
    if (s_addOn.surface != EGL_NO_SURFACE && !createContext(configs[i])) {
      eglDestroySurface(s_addOn.display, s_addOn.surface);
      s_addOn.surface = EGL_NO_SURFACE;
    }
  }
  if (s_addOn.surface == EGL_NO_SURFACE) {
    fprintf(stderr, "SDL_GLES: cannot draw into the X11 window (EGL error 0x%x), drawing headless\n",
            unsigned(eglGetError()));
    releaseAll();
    return false;
  }
  s_addOn.window = true;
  return true;
}

/// The context on a headless pbuffer of the TV's screen size.
bool openHeadless() {
  s_addOn.display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
  if (s_addOn.display == EGL_NO_DISPLAY) s_addOn.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (s_addOn.display == EGL_NO_DISPLAY || !eglInitialize(s_addOn.display, nullptr, nullptr)) {
    SDL_SetError("SDL_GLES: no EGL display (EGL error 0x%x)", unsigned(eglGetError()));
    s_addOn.display = EGL_NO_DISPLAY;
    return false;
  }
  eglBindAPI(EGL_OPENGL_ES_API);
  EGLConfig configs[MAX_CONFIGS];
  if (chooseConfigs(s_addOn.display, EGL_PBUFFER_BIT, 0, configs, MAX_CONFIGS) < 1) {
    SDL_SetError("SDL_GLES: no EGL config for an OpenGL ES 2.0 pbuffer");
    releaseAll();
    return false;
  }
  const EGLint size[] = {EGL_WIDTH, PBUFFER_WIDTH, EGL_HEIGHT, PBUFFER_HEIGHT, EGL_NONE};
  s_addOn.surface = eglCreatePbufferSurface(s_addOn.display, configs[0], size);
  if (s_addOn.surface == EGL_NO_SURFACE || !createContext(configs[0])) {
    SDL_SetError("SDL_GLES: cannot create the pbuffer context (EGL error 0x%x)", unsigned(eglGetError()));
    releaseAll();
    return false;
  }
  if (extensionListHas(eglQueryString(s_addOn.display, EGL_EXTENSIONS), "EGL_KHR_fence_sync")) {
    s_addOn.createSync = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
    s_addOn.clientWaitSync = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
    s_addOn.destroySync = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
    if (!s_addOn.createSync || !s_addOn.clientWaitSync || !s_addOn.destroySync) s_addOn.createSync = nullptr;
  }
  return true;
}

/// Makes the add-on's context current, creating it first when needed.
bool makeCurrent() {
  if (s_addOn.context == EGL_NO_CONTEXT && !openOnWindow() && !openHeadless()) return false;
  if (eglGetCurrentContext() == s_addOn.context) return true;
  if (!eglMakeCurrent(s_addOn.display, s_addOn.surface, s_addOn.surface, s_addOn.context)) {
    SDL_SetError("SDL_GLES: cannot make the context current (EGL error 0x%x)", unsigned(eglGetError()));
    return false;
  }
  // A window shows one frame per refresh of the display; the game's main loop never sleeps itself.
  if (s_addOn.window) eglSwapInterval(s_addOn.display, 1);
  return true;
}

/// Headless, what a display's double buffering does: the frame just finished is sent to the driver, and the
/// caller goes on once the frame before it has been drawn. A pbuffer's swap does neither, and a game that
/// is not paced would otherwise queue frame after frame in the driver without bound.
void throttleHeadless() {
  if (s_addOn.window) return;
  if (!s_addOn.createSync) {
    glFinish();
    return;
  }
  const EGLSyncKHR previous = s_addOn.lastFrame;
  s_addOn.lastFrame = s_addOn.createSync(s_addOn.display, EGL_SYNC_FENCE_KHR, nullptr);
  glFlush();
  if (s_addOn.lastFrame == EGL_NO_SYNC_KHR) glFinish();
  if (previous != EGL_NO_SYNC_KHR) {
    s_addOn.clientWaitSync(s_addOn.display, previous, 0, EGL_FOREVER_KHR);
    s_addOn.destroySync(s_addOn.display, previous);
  }
}

/// On a window, waits until the shortest frame time has passed since the last present.
void paceWindow() {
  if (!s_addOn.window) return;
  auto now = std::chrono::steady_clock::now();
  auto due = s_addOn.lastPresent + WINDOW_FRAME_TIME;
  if (now < due) {
    std::this_thread::sleep_for(due - now);
    now = std::chrono::steady_clock::now();
  }
  s_addOn.lastPresent = now;
}

}  // namespace

extern "C" int SDL_GLES_SetAttribute(int attr, int value) {
  if (attr != SDL_GLES_VERSION) {
    SDL_SetError("SDL_GLES: unknown attribute %d", attr);
    return -1;
  }
  unsigned bit = value == 1 ? SDL_GLES_VERSION_1 : value == 2 ? SDL_GLES_VERSION_2 : 0;
  if (!(bit & s_host.acceptedVersions)) {
    SDL_SetError("SDL_GLES: OpenGL ES version %d is not available", value);
    return -1;
  }
  bool first = s_addOn.version == 0;
  if (!s_host.contextless && !makeCurrent()) return -1;
  s_addOn.version = value;
  if (first && s_host.frameHook) s_host.frameHook(0, s_host.frameHookUser);
  return 0;
}

extern "C" int SDL_GLES_GetAttribute(int attr, int* value) {
  if (attr != SDL_GLES_VERSION || !value) return -1;
  *value = s_addOn.version;
  return 0;
}

extern "C" void SDL_GLES_SwapBuffers(void) {
  if (s_addOn.context == EGL_NO_CONTEXT) return;
  ++s_addOn.frames;
  if (s_host.frameHook) s_host.frameHook(s_addOn.frames, s_host.frameHookUser);
  eglSwapBuffers(s_addOn.display, s_addOn.surface);
  throttleHeadless();
  paceWindow();
}

extern "C" int SDL_GLES_IsWindowSurface(void) { return s_addOn.context != EGL_NO_CONTEXT && s_addOn.window; }

extern "C" void SDL_GLES_Quit(void) {
  releaseAll();
  s_addOn.version = 0;
  s_addOn.frames = 0;
}

extern "C" void SDL_GLES_SetFrameHook(SDL_GLES_FrameHook hook, void* user) {
  s_host.frameHook = hook;
  s_host.frameHookUser = user;
}

extern "C" void SDL_GLES_GetSurfaceSize(int* width, int* height) {
  EGLint w = 0, h = 0;
  if (s_addOn.surface != EGL_NO_SURFACE) {
    eglQuerySurface(s_addOn.display, s_addOn.surface, EGL_WIDTH, &w);
    eglQuerySurface(s_addOn.display, s_addOn.surface, EGL_HEIGHT, &h);
  }
  if (width) *width = w;
  if (height) *height = h;
}

extern "C" void SDL_GLES_SetAcceptedVersions(unsigned versions) { s_host.acceptedVersions = versions; }

extern "C" void SDL_GLES_SetContextless(int contextless) { s_host.contextless = contextless != 0; }
