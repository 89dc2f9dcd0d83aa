#pragma once

// The smart TV's OS interface and the shell's input translation: remote-control keys, the motion-sensing
// pointer (SDL relative mouse motion and buttons) and the gesture recogniser's states become App calls.

#include <framework/App.h>
#include <framework/OSInterface.h>

#include <cstdint>
#include <memory>

namespace QvaneEventManager {
class IQVEventManager;
}
namespace QvaneGestureRecognition {
class IQVGestureRecognition;
}

namespace framework {

/// The smart TV's OSInterface. Most platform operations do nothing here; the pointer is a virtual one that the
/// relative motion moves within [0, width] x [0, height]. Once per main-loop pass, updateGestureStatus and
/// handleEvents turn the recogniser's status and the queued SDL events into calls of the App set with
/// setApp. The gesture state is process-wide (shared by all instances). Used on the host's thread only.
class SmartTVOSInterface : public OSInterface {
 public:
  using EventManagerOwner = std::shared_ptr<QvaneEventManager::IQVEventManager>;
  using RecogniserOwner = std::shared_ptr<QvaneGestureRecognition::IQVGestureRecognition>;

  /// Remote-control key symbols that the TV's SDL reports (above SDL's own key range).
  enum RemoteKey { SDLK_REMOTE_POWER = 333, SDLK_REMOTE_RETURN = 344, SDLK_REMOTE_EXIT = 345, SDLK_REMOTE_ENTER = 354 };
  /// Pointer event kinds of mouseEvent: SDL's event types.
  enum PointerEvent : unsigned char { POINTER_MOTION = 4, POINTER_BUTTON_DOWN = 5, POINTER_BUTTON_UP = 6 };
  /// Gesture state before the recogniser reported anything.
  static constexpr int NO_GESTURE_STATUS = 5;
  /// Relative motions beyond this in either direction are dropped as glitches.
  static constexpr int MAX_RAW_MOTION = 1000;

  /// argv[1] (null: "") becomes the default data path; the other arguments are not used. width and height
  /// bound the virtual pointer. The owners are kept (the recogniser's may be empty).
  SmartTVOSInterface(int argc, char** argv, int width, int height, EventManagerOwner eventManager,
                     RecogniserOwner recogniser);
  /// Logs "~SmartTVOSInterface()", then lets go of the recogniser, the event manager and the App, in this
  /// order; the App is destroyed here when this held its last owner.
  ~SmartTVOSInterface() override;

  /// Nothing on the TV (effects load when first used).
  void loadShaders(const lang::String& directory, bool reload) override;
  /// The host's data directory.
  lang::String getDefaultDataPath() override;
  /// New bounds of the virtual pointer.
  void setResolution(int width, int height) override;
  /// Nothing: the TV does not turn.
  void setOrientation(gr::Context::OrientationType orientation) override;
  /// Nothing: the TV does not sleep while a game runs.
  void allowSleep(bool allow) override;
  /// False: the TV has no silent profile.
  bool isSilentProfile() override;
  /// Nothing: the main loop never stops.
  void startUpdate() override;
  void stopUpdate() override;
  /// Nothing: the game always fills the screen.
  void setFullscreen(bool fullscreen) override;
  /// True: the game always fills the screen.
  bool isFullscreen() const override;
  /// Stores the flag; answers true.
  bool captureMouse(bool capture) override;
  bool isMouseCaptured() const override;
  /// Puts the virtual pointer at (x, y); answers true.
  bool setMousePosition(int x, int y) override;
  /// Nothing: the runtime's cursor stays blank.
  void setCursor(const lang::String& name) override;

  /// The App that receives the input; set before the first pass. The operations below need it.
  void setApp(std::shared_ptr<App> app);
  /// Drains the SDL event queue into App calls; without a motion event, reports a pointer that did not move.
  void handleEvents();
  /// Polls the recogniser's status and applies a change (or retries one the App refused).
  void updateGestureStatus();
  /// One pointer event: a relative motion (dx, dy) or a button change, of the kind given by PointerEvent.
  void mouseEvent(int dx, int dy, unsigned char type);
  /// Calls the App's keyDown or keyUp when its held state changes, then stores the state.
  void setKeyState(App::KeyType key, bool held);
  /// Centres the virtual pointer, drops the next nonzero motion and tells the App where the pointer is.
  void controlsFound();
  /// v times the pointer sensitivity.
  double sensitivityScale(double v) const;

  /// Microseconds since the last input event or gesture-status change.
  int64_t idleTime() const { return m_idleTime; }
  /// The main loop adds each pass's elapsed time.
  void addIdleTime(int64_t micros) { m_idleTime += micros; }
  /// Bounds of the virtual pointer (the screen size unless setResolution changed them).
  int width() const { return m_width; }
  int height() const { return m_height; }
  /// The virtual pointer in screen pixels.
  double pointerX() const { return m_pointerX; }
  double pointerY() const { return m_pointerY; }
  /// The recogniser, null when the device has none.
  QvaneGestureRecognition::IQVGestureRecognition* recogniser() const { return m_recogniser.get(); }
  /// The event manager.
  QvaneEventManager::IQVEventManager* eventManager() const { return m_eventManager.get(); }

  /// Frames since the pointer button went up; -1 when not counting.
  static int framesSinceMouseUp() { return s_framesSinceMouseUp; }
  /// The main loop's count after each frame: one more while counting.
  static void countFrame();
  /// The last status the recogniser reported (NO_GESTURE_STATUS before the first).
  static int gestureStatus() { return s_gestureStatus; }
  /// Whether the recogniser reported RECOG_GESTURE_STOP during this run of the process.
  static bool motionControlDisabled() { return s_motionControlDisabled; }
  /// Puts the process-wide gesture state back to its start, as at process start.
  static void resetInputState();
  /// The name of a recogniser status ("RECOG_GESTURE_IDLE"); "UNKNOWN STATUS" outside 0..4.
  static const char* gestureStatusName(int status);
  /// Gives the runtime's cursor a blank one-pixel picture; answers the runtime's answer.
  static bool setBlankCursor(QvaneEventManager::IQVEventManager& eventManager);

 private:
  int64_t m_idleTime;
  lang::String m_defaultDataPath;
  std::shared_ptr<App> m_app;
  EventManagerOwner m_eventManager;
  RecogniserOwner m_recogniser;
  int m_width;
  int m_height;
  bool m_mouseCaptured;
  double m_pointerX;
  double m_pointerY;
  double m_sensitivity;
  double m_motionScale;

  static int s_gestureStatus;
  static int s_appliedGestureStatus;
  static int s_framesSinceMouseUp;
  static bool s_motionControlDisabled;
  static bool s_ignoreFirstMotion;

  void offerGestureStatus(int status);
  void handleKeyDown(int symbol);
  void handleKeyUp(int symbol);
};

}  // namespace framework
