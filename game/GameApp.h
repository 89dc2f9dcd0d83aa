#pragma once

// The game's application object: the one framework::App of the game. Its constructor loads the whole game
// (interpreter, asset binding "res", resource pack, game object, packaged tables and game logic, 2D effects,
// start-up assets, locale, volume); every frame it turns the input since the last frame into the scripts'
// tables (`cursor`, `keyPressed`, `keyReleased`, `keyHold`), runs the zoom, clears the screen and runs the
// game object's frame. The shell creates it through framework::init (GameHooks.cpp).

#include <framework/App.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float3.h>
#include <math/float3x4.h>

class GameLua;

namespace framework {
class OSInterface;
}
namespace game {
class LuaResources;
}
namespace gr {
class Context;
}
namespace io {
class FileBundle;
}
namespace lua {
class LuaState;
}

/// The game's directory names, set by framework::configure ("data", "images", "fonts", "audio",
/// "localization", "levels", "scripts") and the device model ("smarttv"). The application publishes them to
/// the scripts and sets them back to "" once the game logic is compiled; from then on only the game table and
/// the application's data path carry them.
extern lang::String gDataPath;
extern lang::String gImagePath;
extern lang::String gFontPath;
extern lang::String gAudioPath;
extern lang::String gLocalizationPath;
extern lang::String gLevelPath;
extern lang::String gScriptPath;
extern lang::String gDeviceModel;

/// Cubic ease-out: b at t = 0, b + c at t = d, decelerating. t and d in seconds; d <= 0 (a tween that is
/// already over) gives the end value b + c.
float tweenEaseCubicOut(float t, float b, float c, float d);
/// Cubic ease-in-out: b at t = 0, b + c at t = d, accelerating to the middle and decelerating after it;
/// d <= 0 gives b + c.
float tweenEaseCubicInOut(float t, float b, float c, float d);
/// The transform that maps the segment from a to b onto the segment from c to d: turned and scaled in the
/// xy plane so that a lands on c and b on d.
math::float3x4 spaceConversionMatrix(const math::float3& a, const math::float3& b, const math::float3& c,
                                     const math::float3& d);

/// The game's application (see the file comment). One per run, made by framework::init and destroyed by the
/// shell at teardown; everything runs on the host's thread.
class GameApp : public framework::App {
 public:
  /// Lowest and highest zoom of a tween and of the wheel.
  static constexpr float MIN_ZOOM = 0.01f;
  static constexpr float MAX_ZOOM = 100.f;
  /// Seconds of a zoom tween started by the scripts (setZoom, toggleZoom) and by the wheel.
  static constexpr float SCRIPT_TWEEN_SECONDS = 1.f;
  static constexpr float WHEEL_TWEEN_SECONDS = 0.5f;
  /// One volume key press changes the master volume by this, within [0, 1].
  static constexpr float VOLUME_STEP = 0.1f;
  /// Frames whose horizontal pointer motion adds up to the cursor's `xtrail`.
  static constexpr int TRAIL_FRAMES = 5;
  /// The keys whose press, release and held state reach the scripts every frame, in the order written.
  static const KeyType MIRRORED_KEYS[12];

  /// Loads the game over the graphics context: see the file comment. Throws when a data table, the game logic
  /// or the start-up assets cannot be loaded (the message names the file); the App is then unregistered again.
  GameApp(gr::Context* context, framework::OSInterface* os);
  /// Lets the game object save and close (its destructor runs the scripts' `calculatePlaytime` and saves
  /// "settings.lua"), closes the interpreter and unregisters the resource pack.
  ~GameApp() override;

  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  /// The frame: pointer trail, pinch and tween zoom, the key tables, the volume keys, then the game object's
  /// frame between a clear to its background colour and the present; a requested screen capture is written
  /// before the present. The int is not used.
  void update(float dt, gr::Context* context, int flags) override;
  /// Records a press of the key for the next frame's `keyPressed`.
  void keyDown(KeyType key) override;
  /// Records a release of the key for the next frame's `keyReleased`.
  void keyUp(KeyType key) override;
  /// Nothing: the game draws at one size.
  void resolutionChanged() override;
  /// The pointer in screen pixels: cursor `xwin`, `ywin`, and `x`, `y` unless the pointer is captured.
  void mouseMove(int x, int y) override;
  /// Relative motion: cursor `xmotion`, `ymotion` (and `x`, `y` while captured); feeds the trail.
  void motion(double dx, double dy) override;
  /// Tells the scripts' `setControlsPresent`; false (ask again) while there is no game object.
  bool setControlsPresent(bool present) override;
  /// Wheel zoom (unless CONTROL is held), then cursor `wheel` and `wheelTriggered`.
  void mouseWheel(int delta) override;
  /// Releases keys and touches, then tells the game object (`gameResumed` or `gamePaused`).
  void activate(bool active) override;
  /// Starts or stops the sound output and input of the asset manager; records the flag for the frame.
  bool activateAudio(bool on) override;
  /// Calls the scripts' `softQuit`.
  void softQuit() override;

  /// A one-second tween to min + (max - min) * fraction, the fraction clamped to [0, 1].
  void setZoom(float min, float max, float fraction);
  /// A one-second tween to max when the zoom is below the middle of min and max, else to min.
  void toggleZoom(float min, float max);
  /// Whether the zoom is at least the middle of min and max.
  bool isZoomedIn(float min, float max) const;

  /// The game object; null only while the constructor has not made it yet.
  GameLua* getGameLua() const { return m_gameLua.ptr(); }
  /// The current zoom of the game view.
  float getZoom() const { return m_zoom; }
  /// The zoom before the last wheel step; the game object moves its `zoomLevel` while it differs from the zoom.
  float getPreviousZoom() const { return m_previousZoom; }
  /// Sets the zoom and the previous zoom to the value (the game object's setWorldScale).
  void setZoomLevels(float zoom);
  /// The last value given to activateAudio.
  bool isAudioActive() const { return m_audioActive; }
  /// The master volume the application set last: the stored setting at start, then each volume key's result
  /// (stepped from `volume` in `settings` when that is a number, else from this).
  float getVolume() const { return m_volume; }
  /// Whether a zoom tween runs.
  bool isZoomTweening() const { return m_tweenTime > -1.f; }

 private:
  float m_zoom;
  float m_zoomUpperBound;
  float m_tweenStart;
  float m_tweenTarget;
  float m_tweenTime;
  float m_tweenDuration;
  float m_previousZoom;
  bool m_audioActive;
  float m_motionRing[TRAIL_FRAMES];
  float m_currentMotion;
  int m_ringIndex;
  float m_volume;
  bool m_pinching;
  float m_pinchDistance;
  float m_pinchZoom;
  lang::Ptr<io::FileBundle> m_bundle;
  lang::Ptr<lua::LuaState> m_lua;
  lang::Ptr<GameLua> m_gameLua;
  lang::Ptr<game::LuaResources> m_luaResources;
  unsigned char m_keyPressed[KEY_COUNT];
  unsigned char m_keyReleased[KEY_COUNT];

  void load(gr::Context* context);
  void openResourcePack();
  void preloadEffects(gr::Context* context);
  void fillKeyTables();
  void applyStoredVolume();
  void updateTrail();
  void updatePinch();
  void updateTween(float dt);
  void mirrorKeys();
  void applyVolumeKeys();
  void changeVolume(float step);
  void applyResolutionRequest(gr::Context* context);
  void captureIfRequested(gr::Context* context);
  void startTween(float target, float duration);
  void release() noexcept;
};
