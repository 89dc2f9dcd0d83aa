/*
 * Turns the TV runtime's remote keys, relative pointer motion and gesture-recognition status into
 * calls on the App. handleEvents drains SDL's events each frame and routes keys through
 * setKeyState, and pointer moves and buttons through mouseEvent, which keeps a pointer in screen
 * pixels. updateGestureStatus polls the recogniser and tells the App whether controls are present.
 * The gesture state lives in static members shared by all instances, so it lasts across runs in
 * one process until resetInputState is called. setApp must come before any event or status change,
 * because the handlers call the App without a check.
 */
#include <QvaneEventManager.h>
#include <QvaneGestureRecognition.h>
#include <SDL.h>
#include <framework/Log.h>
#include <framework/SmartTVOSInterface.h>

namespace framework {

using QvaneGestureRecognition::RECOG_GESTURE_IDLE;
using QvaneGestureRecognition::RECOG_GESTURE_STOP;

namespace {

/// Pointer pixels per unit of raw relative motion.
constexpr double POINTER_SENSITIVITY = 0.7;
/// Factor of the relative motion reported to the App.
constexpr double MOTION_SCALE = 0.9;

// Holds v within [0, high]: with high 1920, 1925.3 gives 1920 and -2 gives 0.
double clamp(double v, double high) { return v <= 0 ? 0 : v >= high ? high : v; }

}  // namespace

int SmartTVOSInterface::s_gestureStatus = NO_GESTURE_STATUS;
int SmartTVOSInterface::s_appliedGestureStatus = NO_GESTURE_STATUS;
// -1 while no button release is being timed; otherwise the number of frames counted since the last
// release.
int SmartTVOSInterface::s_framesSinceMouseUp = -1;
bool SmartTVOSInterface::s_motionControlDisabled = false;
// Starts true, so the first nonzero motion of a process is dropped.
bool SmartTVOSInterface::s_ignoreFirstMotion = true;

// Only argv[1] is read, as the default data path.
SmartTVOSInterface::SmartTVOSInterface(int argc, char** argv, int width, int height, EventManagerOwner eventManager,
                                       RecogniserOwner recogniser)
    : m_idleTime(0),
      m_defaultDataPath(argv && argc > 1 ? argv[1] : nullptr),
      m_eventManager(std::move(eventManager)),
      m_recogniser(std::move(recogniser)),
      m_width(width),
      m_height(height),
      m_mouseCaptured(false),
      m_pointerX(0),
      m_pointerY(0),
      m_sensitivity(POINTER_SENSITIVITY),
      m_motionScale(MOTION_SCALE) {}

SmartTVOSInterface::~SmartTVOSInterface() {
  Log::printf("INFO: ~SmartTVOSInterface()\n");
  // Input is released before the App reference, so the App is let go after the pointer device and
  // the recogniser.
  m_recogniser.reset();
  m_eventManager.reset();
  m_app.reset();
}

// The platform offers nothing for shaders, orientation, sleep, updates, fullscreen or cursor
// shape. These members do nothing or answer fixed values.
void SmartTVOSInterface::loadShaders(const lang::String&, bool) {}

lang::String SmartTVOSInterface::getDefaultDataPath() { return m_defaultDataPath; }

void SmartTVOSInterface::setResolution(int width, int height) {
  m_width = width;
  m_height = height;
}

void SmartTVOSInterface::setOrientation(gr::Context::OrientationType) {}

void SmartTVOSInterface::allowSleep(bool) {}

bool SmartTVOSInterface::isSilentProfile() { return false; }

void SmartTVOSInterface::startUpdate() {}

void SmartTVOSInterface::stopUpdate() {}

void SmartTVOSInterface::setFullscreen(bool) {}

bool SmartTVOSInterface::isFullscreen() const { return true; }

// Nothing is asked of the runtime; the flag is only recorded and reported as taken.
bool SmartTVOSInterface::captureMouse(bool capture) {
  m_mouseCaptured = capture;
  return true;
}

bool SmartTVOSInterface::isMouseCaptured() const { return m_mouseCaptured; }

// Sets the pointer that the next mouseEvent moves from; the App is not told.
bool SmartTVOSInterface::setMousePosition(int x, int y) {
  m_pointerX = x;
  m_pointerY = y;
  return true;
}

void SmartTVOSInterface::setCursor(const lang::String&) {}

void SmartTVOSInterface::setApp(std::shared_ptr<App> app) { m_app = std::move(app); }

void SmartTVOSInterface::handleEvents() {
  bool motionSeen = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // Every event, known or not, counts as activity for MainLoop's inactivity limit.
    m_idleTime = 0;
    switch (event.type) {
      case SDL_KEYDOWN:
        handleKeyDown(int(event.key.keysym.sym));
        // While motion control is disabled, each key press also holds KEY_GAMING_A.
        if (s_motionControlDisabled) setKeyState(App::KEY_GAMING_A, true);
        break;
      case SDL_KEYUP:
        handleKeyUp(int(event.key.keysym.sym));
        break;
      case SDL_MOUSEMOTION:
        mouseEvent(event.motion.xrel, event.motion.yrel, POINTER_MOTION);
        motionSeen = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        mouseEvent(0, 0, POINTER_BUTTON_DOWN);
        break;
      case SDL_MOUSEBUTTONUP:
        mouseEvent(0, 0, POINTER_BUTTON_UP);
        break;
      default:
        Log::printf("INFO: Unknown SDL event: %d\n", int(event.type));
        break;
    }
  }
  // A frame without motion still passes a zero move, so the App hears mouseMove and motion every
  // frame while the gesture is not idle.
  if (!motionSeen) mouseEvent(0, 0, POINTER_MOTION);
}

void SmartTVOSInterface::handleKeyDown(int symbol) {
  switch (symbol) {
    case SDLK_REMOTE_POWER:
      Log::printf("INFO: SDLK_REMOTE_POWER\n");
      // Power quits at once with 0, while Exit only asks the App for a soft quit.
      m_app->quit(0);
      break;
    case SDLK_REMOTE_RETURN:
      Log::printf("INFO: SDLK_REMOTE_RETURN\n");
      setKeyState(App::KEY_BACK, true);
      break;
    case SDLK_REMOTE_EXIT:
      Log::printf("INFO: SDLK_REMOTE_EXIT\n");
      m_app->softQuit();
      break;
    case SDLK_REMOTE_ENTER:
      Log::printf("INFO: SDLK_REMOTE_ENTER(down)\n");
      setKeyState(App::RETURN, true);
      break;
    default:
      Log::printf("INFO: Unknown keysym: %d\n", symbol);
      break;
  }
}

void SmartTVOSInterface::handleKeyUp(int symbol) {
  // Only Return and Enter have releases; the releases of other keys are ignored.
  if (symbol == SDLK_REMOTE_RETURN) {
    setKeyState(App::KEY_BACK, false);
  } else if (symbol == SDLK_REMOTE_ENTER) {
    Log::printf("INFO: SDLK_REMOTE_ENTER(up)\n");
    setKeyState(App::RETURN, false);
  }
}

void SmartTVOSInterface::mouseEvent(int dx, int dy, unsigned char type) {
  // Once recognition has stopped, all pointer input is dropped, buttons included.
  if (s_gestureStatus == RECOG_GESTURE_STOP) return;
  if (dx > MAX_RAW_MOTION || dx < -MAX_RAW_MOTION || dy > MAX_RAW_MOTION || dy < -MAX_RAW_MOTION) {
    Log::printf("WARN: Huge raw relative, ignoring: [%d, %d]\n", dx, dy);
    return;
  }
  // Only the first nonzero move after controlsFound or resetInputState is skipped. Zero moves and
  // button events pass without clearing the flag.
  if (s_ignoreFirstMotion && (dx != 0 || dy != 0)) {
    Log::printf("INFO: Ignoring the first nonzero motion after recognition start: [%d, %d]\n", dx, dy);
    s_ignoreFirstMotion = false;
    return;
  }
  // Raw motion is scaled by the sensitivity, 0.7 by default. From x 100, dx 10 gives 107, which is
  // then held within [0, m_width].
  m_pointerX = clamp(m_pointerX + dx * m_sensitivity, m_width);
  m_pointerY = clamp(m_pointerY + dy * m_sensitivity, m_height);
  // While the gesture is idle the pointer still moves, but the App hears nothing of it, and a
  // press does not reach it as LBUTTON.
  if (s_gestureStatus != RECOG_GESTURE_IDLE) {
    m_app->mouseMove(int(m_pointerX), int(m_pointerY));
    m_app->motion(dx * m_motionScale, dy * m_motionScale);
  }
  // A release always clears LBUTTON and starts the frame count that is logged when IDLE arrives. A
  // press stops that count.
  if (type == POINTER_BUTTON_UP) {
    s_framesSinceMouseUp = 0;
    setKeyState(App::LBUTTON, false);
  } else if (type == POINTER_BUTTON_DOWN) {
    s_framesSinceMouseUp = -1;
    if (s_gestureStatus != RECOG_GESTURE_IDLE) setKeyState(App::LBUTTON, true);
  }
}

void SmartTVOSInterface::setKeyState(App::KeyType key, bool held) {
  // keyDown and keyUp fire only when the App's held state changes, so a repeated press sends one
  // keyDown. setKeyDown records the state either way.
  if (m_app->isKeyDown(key) != held) {
    if (held)
      m_app->keyDown(key);
    else
      m_app->keyUp(key);
  }
  m_app->setKeyDown(key, held);
}

// Centres the pointer (960, 540 on a 1920 by 1080 screen) and arms the skip of the next nonzero
// motion.
void SmartTVOSInterface::controlsFound() {
  int x = m_width / 2;
  int y = m_height / 2;
  m_pointerX = x;
  m_pointerY = y;
  s_ignoreFirstMotion = true;
  m_app->mouseMove(x, y);
}

double SmartTVOSInterface::sensitivityScale(double v) const { return v * m_sensitivity; }

void SmartTVOSInterface::offerGestureStatus(int status) {
  // s_appliedGestureStatus changes only when the App accepts. A refused status is offered again at
  // the top of the next updateGestureStatus.
  if (status == RECOG_GESTURE_IDLE) {
    if (m_app->setControlsPresent(false)) s_appliedGestureStatus = status;
  } else if (m_app->setControlsPresent(true)) {
    s_appliedGestureStatus = status;
    controlsFound();
  }
}

void SmartTVOSInterface::updateGestureStatus() {
  // Retries a status the App refused earlier; a stopped recognition is never offered.
  if (s_gestureStatus != s_appliedGestureStatus && s_gestureStatus != RECOG_GESTURE_STOP)
    offerGestureStatus(s_gestureStatus);

  int status = 0;
  // Without a recogniser, or when the query fails, the status stays as it was.
  if (!m_recogniser || !m_recogniser->GetRecognitionStatus(&status)) {
    Log::printf("WARN: Unable to update gesture recognition status\n");
    return;
  }
  if (status == s_gestureStatus) return;

  // A change of status counts as activity for the idle limit, and the cursor image is set blank
  // again.
  m_idleTime = 0;
  Log::printf("INFO: New recognition status: %s\n", gestureStatusName(status));
  if (m_eventManager) setBlankCursor(*m_eventManager);
  if (status == RECOG_GESTURE_STOP) {
    Log::printf("INFO: recognition status is RECOG_GESTURE_STOP; motion control is disabled!\n");
    // A stop holds F8 and disables motion control. It is not offered to the App, and mouseEvent
    // ignores all later pointer input.
    setKeyState(App::F8, true);
    s_motionControlDisabled = true;
  } else {
    if (status == RECOG_GESTURE_IDLE) {
      if (s_framesSinceMouseUp == -1)
        Log::printf("INFO: Received on the same frame as MOUSE_UP\n");
      else
        Log::printf("INFO: Received after %d frames from MOUSE_UP\n", s_framesSinceMouseUp);
      s_framesSinceMouseUp = -1;
    }
    offerGestureStatus(status);
  }
  // The status is recorded even when the App refused it, so each change is logged once.
  s_gestureStatus = status;
}

void SmartTVOSInterface::countFrame() {
  // MainLoop calls this once per ready pass, after the App's update. It counts only while a
  // release is being timed.
  if (s_framesSinceMouseUp >= 0) ++s_framesSinceMouseUp;
}

void SmartTVOSInterface::resetInputState() {
  // Brings the shared gesture state back to its start-of-process values.
  s_gestureStatus = NO_GESTURE_STATUS;
  s_appliedGestureStatus = NO_GESTURE_STATUS;
  s_framesSinceMouseUp = -1;
  s_motionControlDisabled = false;
  s_ignoreFirstMotion = true;
}

const char* SmartTVOSInterface::gestureStatusName(int status) {
  static const char* const NAMES[] = {"RECOG_GESTURE_STOP", "RECOG_GESTURE_IDLE", "RECOG_GESTURE_MONITOR",
                                      "RECOG_GESTURE_MONITOR_MOVING", "RECOG_GESTURE_ANALYSING"};
  // Values 0 to 4 index the names in order; any other value gets the fallback name.
  return status >= 0 && status < 5 ? NAMES[status] : "UNKNOWN STATUS";
}

bool SmartTVOSInterface::setBlankCursor(QvaneEventManager::IQVEventManager& eventManager) {
  static const unsigned char BLANK_PIXEL[16] = {};
  // The image is all zero bytes. The runtime's answer is returned so that callers can warn.
  return eventManager.SetCursorImage(4, 1, sizeof BLANK_PIXEL, BLANK_PIXEL);
}

}  // namespace framework
