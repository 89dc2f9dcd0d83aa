// Start-up, main loop and teardown of one run. Teardown follows from the order of the run's locals (play):
// they are destroyed in reverse order of creation, after a quit and after a failure alike.
#include <QvaneEventManager.h>
#include <QvaneGestureRecognition.h>
#include <QvanePlatform.h>
#include <SDL.h>
#include <SDL_gles.h>
#include <cxxabi.h>
#include <framework/App.h>
#include <framework/GameHooks.h>
#include <framework/GameMain.h>
#include <framework/Log.h>
#include <framework/MainLoop.h>
#include <framework/SaveDirectoryLock.h>
#include <framework/SmartTVOSInterface.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLES2_Context.h>
#include <hgr/DefaultResourceManager.h>
#include <io/AppDataRoot.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <typeinfo>

using QvaneEventManager::IQVEventManager;
using QvaneGestureRecognition::IQVGestureRecognition;

namespace framework {

namespace {

/// The runtime interface version this shell is written against.
constexpr unsigned RUNTIME_INTERFACE_VERSION = 1001;
/// The TV's screen.
constexpr int SCREEN_WIDTH = 1920;
constexpr int SCREEN_HEIGHT = 1080;
constexpr int SCREEN_BITS = 32;
/// A plain video mode of this machine's SDL (the TV's SDL has its own value for it).
constexpr Uint32 VIDEO_MODE_FLAGS = SDL_SWSURFACE;

/// SDL video from a successful SDL_Init to the end of the run.
class SdlVideo {
 public:
  SdlVideo() = default;
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  ~SdlVideo() {
    Log::printf("INFO: SDL_Quit()\n");
    SDL_Quit();
  }
};

const char* text(const char* path) { return path ? path : ""; }

/// The event manager with its pointer device started, the pointer range set and the cursor blanked.
SmartTVOSInterface::EventManagerOwner startEventManager() {
  IQVEventManager* eventManager = IQVEventManager::QV_GetInstance();
  if (!eventManager) {
    Log::printf("ERROR: Qvane input init failure\n");
    throw "Qvane init failure";
  }
  if (!eventManager->IsDeviceAvailable(IQVEventManager::DEVICE_POINTER)) {
    Log::printf("ERROR: Mouse device not available\n");
    throw "Mouse not available";
  }
  eventManager->InitDevice(IQVEventManager::DEVICE_POINTER);
  eventManager->StartEvents();
  eventManager->SetCursorRange(SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
  SmartTVOSInterface::setBlankCursor(*eventManager);
  Log::printf("INFO: Changed cursor to single empty pixel\n");
  return SmartTVOSInterface::EventManagerOwner(eventManager, uninit_qvane);
}

/// The run-time class name of a recogniser, readable.
std::string className(IQVGestureRecognition& recogniser) {
  const char* mangled = typeid(recogniser).name();
  int status = 0;
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && readable ? readable : mangled;
  free(readable);
  return name;
}

/// The gesture recogniser (an empty owner when the device has none), with its first status logged.
SmartTVOSInterface::RecogniserOwner startRecogniser() {
  IQVGestureRecognition* recogniser = IQVGestureRecognition::GetInstance();
  SmartTVOSInterface::RecogniserOwner owner(recogniser, release_gesture_recognition);
  if (!recogniser) {
    Log::printf("INFO: IQVGestureRecognition::GetInstance() -> [0]\n");
    return owner;
  }
  Log::printf("INFO: IQVGestureRecognition::GetInstance() -> %s[%p]\n", className(*recogniser).c_str(),
              static_cast<void*>(recogniser));
  int status = 0;
  if (recogniser->GetRecognitionStatus(&status))
    Log::printf("INFO: Gesture recognition status: %s\n", SmartTVOSInterface::gestureStatusName(status));
  else
    Log::printf("WARN: Unable to update gesture recognition status\n");
  return owner;
}

/// The save directory of one run (io::AppDataRoot): set once the game is configured, and reset however the
/// run ends, before the lock of the directory is given back.
class SaveRoot {
 public:
  SaveRoot() = default;
  SaveRoot(const SaveRoot&) = delete;
  SaveRoot& operator=(const SaveRoot&) = delete;
  ~SaveRoot() { io::AppDataRoot::reset(); }
};

/// Asks the GLES add-on for OpenGL ES 2, falling back to 1; either leads to the same OpenGL ES 2.0 context.
void selectGlesVersion() {
  if (SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2) != -1) {
    Log::printf("INFO: GLES version 2 in use\n");
    return;
  }
  Log::printf("INFO: Can't set SDL GLES version to 2, trying 1...!\n");
  if (SDL_GLES_SetAttribute(SDL_GLES_VERSION, 1) == -1) {
    Log::printf("ERROR: Can't set SDL GLES version to 1!\n");
    throw "Can't use GLES 2 or 1";
  }
  Log::printf("INFO: GLES version 1 in use\n");
}

/// The message of the exception being handled, whatever its type, cut to the room of a log line. It is told in
/// the handlers of a run that failed, where memory may have run out, so it takes none.
class ExceptionText {
 public:
  ExceptionText() noexcept {
    try {
      throw;
    } catch (const std::exception& e) {
      copy(e.what());
    } catch (const lang::Throwable& e) {
      try {
        e.getMessage().format(m_text, int(sizeof m_text));
      } catch (...) {
        // A placeholder that does not fit its arguments, or a number too long to format without memory: the
        // message as it was written.
        copy(e.getMessage().pattern().c_str());
      }
    } catch (const char* message) {
      copy(message ? message : "");
    } catch (int value) {
      snprintf(m_text, sizeof m_text, "int %d", value);
    } catch (...) {
      copy("unrecognized exception");
    }
  }
  const char* c_str() const { return m_text; }

 private:
  char m_text[Log::LINE_CAPACITY];

  void copy(const char* text) { snprintf(m_text, sizeof m_text, "%s", text); }
};

/// Start-up, main loop and teardown; the result of the main loop, or 1 when the video mode fails.
int play(char* dataDirectory, char* saveDirectory) {
  // Taken before anything starts and given back after the last of the teardown: a second game on the same
  // saves stops here, having touched nothing.
  SaveDirectoryLock saveLock{lang::String(saveDirectory)};
  SaveRoot saveRoot;

  Log::printf("Qvane platform version number: %u\n", Get_Qvane_Platform_Version());
  Set_USE_QV_Pfm_VER(RUNTIME_INTERFACE_VERSION);
  SmartTVOSInterface::EventManagerOwner eventManager = startEventManager();
  SmartTVOSInterface::RecogniserOwner recogniser = startRecogniser();

  if (SDL_Init(SDL_INIT_VIDEO) == -1) {
    Log::printf("ERROR: SDL_Init: %s\n", SDL_GetError());
    throw "Can't initialize SDL";
  }
  SdlVideo sdlVideo;

  char programName[] = "";
  char* argv[] = {programName, dataDirectory, saveDirectory, nullptr};
  App::Configuration settings;
  settings.width = SCREEN_WIDTH;
  settings.height = SCREEN_HEIGHT;
  settings.bitsPerPixel = SCREEN_BITS;
  SmartTVOSInterface os(3, argv, SCREEN_WIDTH, SCREEN_HEIGHT, eventManager, recogniser);
  Log::printf("INFO: save data path: %s, %s\n", text(dataDirectory), text(saveDirectory));

  // Dropped before the OS interface, which holds the last owner of the App.
  lang::Ptr<gr::Context> context;
  std::shared_ptr<App> app;

  Log::printf("INFO: Getting SDL surface from SDL_SetVideoMode\n");
  SDL_Surface* surface = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_BITS, VIDEO_MODE_FLAGS);
  Log::printf("INFO: SDL_SetVideoMode returned %p\n", static_cast<void*>(surface));
  if (!surface) {
    Log::printf("ERROR: SDL_SetVideoMode: %s\n", SDL_GetError());
    return 1;
  }
  Log::printf("INFO: Got surface, bpp=%d\n", int(surface->format->BitsPerPixel));

  selectGlesVersion();
  configure(settings, os);
  // The saves go by the directory that is locked, wherever its path leads later.
  io::AppDataRoot::set(lang::String(saveDirectory), saveLock.descriptor());

  Log::printf("INFO: Creating GLES2 context\n");
  try {
    context = gr::GLES2_createContext(settings.width, settings.height, gr::Context::ORIENTATION_0);
  } catch (const gr::GraphicsException& e) {
    Log::printf("ERROR: GLES2_createContext: %s\n", e.getMessage().format().c_str());
    throw;
  }
  // The scene graph's resource manager holds the context from here until the process ends.
  hgr::DefaultResourceManager::set(new hgr::DefaultResourceManager(context.ptr()));

  App* created = init(&os, context.ptr());
  if (!created) {
    Log::printf("ERROR: The game created no App\n");
    throw "No App";
  }
  app = std::shared_ptr<App>(created, delete_app);
  os.setApp(app);
  app->activate(true);

  return MainLoop(os, *app, *context).run();
}

}  // namespace

int Game_Main2(char* dataDirectory, char* saveDirectory) {
  const unsigned teardownFailures = App::teardownFailures();
  int result = play(dataDirectory, saveDirectory);
  // A script callback or a save that failed on the way out lost some of the player's progress.
  if (App::teardownFailures() != teardownFailures) result = 1;
  return result;
}

void uninit_qvane(IQVEventManager* eventManager) {
  Log::printf("INFO: uninit_qvane()\n");
  eventManager->StopEvents();
  eventManager->UninitDevice(IQVEventManager::DEVICE_POINTER);
}

void release_gesture_recognition(IQVGestureRecognition* recogniser) {
  IQVGestureRecognition::ReleaseInstance(recogniser);
}

void delete_app(App*) {
  Log::printf("INFO: App::deleteApp()\n");
  if (!App::initialized()) return;
  try {
    App::deleteApp();
  } catch (...) {
    Log::printf("ERROR: The App's destruction failed: %s\n", ExceptionText().c_str());
    App::reportTeardownFailure();
  }
}

}  // namespace framework

extern "C" int Game_Main(char* dataDirectory, char* saveDirectory) {
  try {
    int result = framework::Game_Main2(dataDirectory, saveDirectory);
    framework::Log::printf("INFO: Game_Main2() -> %d\n", result);
    return result;
  } catch (...) {
    // A start-up failure: its text is the reason the player shows.
    framework::Log::printf("ERROR: Start-up failed: %s\n", framework::ExceptionText().c_str());
    framework::Log::printf("INFO: Game_Main2() -> exception\n");
    return 1;
  }
}
