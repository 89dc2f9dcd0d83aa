/*
 * Sets up the script interpreter, the resources binding and the game object, hands the start-up
 * paths to the scripts and runs their logic, then drives each frame and feeds input into the
 * script tables. Input handlers latch state (key flags, cursor motion, wheel tween targets);
 * update copies it into the keyPressed, keyReleased, keyHold and cursor tables, advances pinch and
 * tween zoom, runs the script update inside a render scene and clears the per-frame cursor fields
 * afterwards. Zoom moves by cubic ease-out tweens that the wheel and the script zoom calls start,
 * while a two-finger pinch sets it directly.
 */
#include <CallbackLimits.h>
#include <GameApp.h>
#include <GameLua.h>
#include <ScreenCapture.h>
#include <framework/Log.h>
#include <framework/OSInterface.h>
#include <game/LuaResources.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <io/FileBundle.h>
#include <io/FileInputStream.h>
#include <lang/Float.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <cmath>

// Start-up paths and device model that load publishes to the scripts and then empties.
lang::String gDataPath;
lang::String gImagePath;
lang::String gFontPath;
lang::String gAudioPath;
lang::String gLocalizationPath;
lang::String gLevelPath;
lang::String gScriptPath;
lang::String gDeviceModel;

// The keys whose latched state mirrorKeys copies into the script tables each frame.
const framework::App::KeyType GameApp::MIRRORED_KEYS[12] = {
    LBUTTON, KEY_BACK, KEY_MENU, VOLUME_UP, VOLUME_DOWN, ESCAPE, KEY_GAMING_A, RETURN, F5, F8, F10, F11};

namespace {

/// The 2D effects loaded at start-up, so that the first frame does not wait for them.
const char* const PRELOADED_EFFECTS[] = {"2d-sprite-alpha-masked", "2d-sprite", "2d-sprite-alpha",
                                         "2d-vertexcolor-alpha", "2d-vertexcolor"};

// A NaN v comes back unchanged, since both comparisons are false.
float clamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

/// The effect directory of a platform: the OpenGL ES 2.0 context reads "shaders/", the others "shaders_PC/".
const char* shaderDirectory(gr::Context* context) {
  return context->platform() == gr::Context::PLATFORM_GLES2 ? "shaders/" : "shaders_PC/";
}

}  // namespace

// Eases from b toward b + c over d: t = 0 gives b, t = d gives b + c, t = d/2 gives b + 0.875c; a
// zero, negative or NaN duration answers the end value at once.
float tweenEaseCubicOut(float t, float b, float c, float d) {
  if (!(d > 0.f)) return b + c;
  const float s = t / d - 1.f;
  return b + c * (s * s * s + 1.f);
}

// Eases in over the first half and out over the second, meeting at b + c/2 when t = d/2; same
// duration rule as above.
float tweenEaseCubicInOut(float t, float b, float c, float d) {
  if (!(d > 0.f)) return b + c;
  float s = t / (d * 0.5f);
  if (s < 1.f) return b + c * 0.5f * s * s * s;
  s -= 2.f;
  return b + c * 0.5f * (s * s * s + 2.f);
}

namespace {

/// The transform that puts the unit segment from the origin along x onto the segment from p to q (turned and
/// scaled in the xy plane); z carries the change in z.
math::float3x4 segmentTransform(const math::float3& p, const math::float3& q) {
  const math::float3x3 linear(q.x - p.x, -(q.y - p.y), 0.f,  //
                              q.y - p.y, q.x - p.x, 0.f,     //
                              q.z - p.z, q.z - p.z, 1.f);
  return math::float3x4(linear, p);
}

}  // namespace

math::float3x4 spaceConversionMatrix(const math::float3& a, const math::float3& b, const math::float3& c,
                                     const math::float3& d) {
  // The linear part's determinant is dx² + dy² of the a–b segment, so the inverse needs a and b to
  // differ in x or y.
  return segmentTransform(c, d) * segmentTransform(a, b).inverse();
}

GameApp::GameApp(gr::Context* context, framework::OSInterface* os)
    : framework::App(os),
      m_zoom(1.f),
      m_zoomUpperBound(MAX_ZOOM),
      m_tweenStart(1.f),
      m_tweenTarget(1.f),
      m_tweenTime(-1.f),
      m_tweenDuration(-1.f),
      m_previousZoom(1.f),
      m_audioActive(false),
      m_motionRing{},
      m_currentMotion(0.f),
      m_ringIndex(0),
      m_volume(1.f),
      m_pinching(false),
      m_pinchDistance(0.f),
      m_pinchZoom(1.f),
      m_keyPressed{},
      m_keyReleased{} {
  // A throw from the constructor skips the destructor, so release lets go of whatever load had
  // made before the exception moves on.
  try {
    load(context);
  } catch (...) {
    release();
    throw;
  }
}

GameApp::~GameApp() {
  gDataPath = "";
  release();
}

void GameApp::release() noexcept {
  // The binding goes first (the game object holds it too), then the game object, which saves and lets the
  // binding go, then the interpreter, which the two used, and last the resource pack.
  m_luaResources = nullptr;
  m_gameLua = nullptr;
  m_lua = nullptr;
  // The global bundle pointer is cleared only when it points to this app's pack, so file reads
  // stop using it before it is let go.
  if (io::FileInputStream::sm_fileBundle == m_bundle.ptr()) io::FileInputStream::sm_fileBundle = nullptr;
  m_bundle = nullptr;
}

void GameApp::load(gr::Context* context) {
  m_lua = new lua::LuaState();
  // A script that grows without end fails with a message instead of the system killing the game.
  m_lua->setMemoryLimit(CallbackLimits::MEMORY_BYTES);
  m_luaResources = new game::LuaResources(m_lua, context);
  setDataPath(gDataPath);
  context->setShaderPath(path(shaderDirectory(context)));
  m_luaResources->getResources()->setPath(path(""));
  // Opened before the game object is made, so the bundle pointer is already set when the script
  // files below are loaded.
  openResourcePack();

  m_gameLua = new GameLua(this, m_luaResources, m_lua, context);
  GameLua& game = *m_gameLua;
  // Published before any script file is loaded, so the scripts can read them.
  game.setString("imagePath", gImagePath);
  game.setString("fontPath", gFontPath);
  game.setString("audioPath", gAudioPath);
  game.setString("localizationPath", gLocalizationPath);
  game.setString("levelPath", gLevelPath);
  game.setString("scriptPath", gScriptPath);
  game.setString("deviceModel", gDeviceModel);
  game.setBoolean("isLiteVersion", false);
  game.setBoolean("isHDVersion", false);
  game.setBoolean("isBetaVersion", false);

  game.loadLuaFile(gScriptPath + "/starLimits.lua", "starTable");
  game.loadLuaFile(gScriptPath + "/loadlist.lua", "");
  // Without its logic the game would run as an empty screen that answers no key: its failure stops the start.
  game.compile(App::get()->path(gScriptPath + "/gamelogic.lua"));

  // The game object's Lua strings hold their own copies by now, so the globals are emptied.
  gDataPath = "";
  gImagePath = "";
  gFontPath = "";
  gAudioPath = "";
  gLocalizationPath = "";
  gLevelPath = "";
  gScriptPath = "";
  gDeviceModel = "";

  preloadEffects(context);
  fillKeyTables();
  game.createAssets();
  game.getCurrentLocale();
  // This and the silent-profile check read the settings table, which exists only if the loaded
  // scripts made it.
  applyStoredVolume();
  // Only an existing settings table is changed; activateAudio later reads audioEnabled from it.
  if (getOSInterface()->isSilentProfile() && game.isTable("settings"))
    game.getTable("settings").setBoolean("audioEnabled", false);
  m_tweenTime = -1.f;
  m_tweenDuration = -1.f;
}

void GameApp::openResourcePack() {
  try {
    m_bundle = new io::FileBundle();
    m_bundle->parseIndex(path("bundleIndex.idx"), path(""));
    // Set only after the index parses, so a missing or unreadable pack leaves all reads on plain
    // files.
    io::FileInputStream::sm_fileBundle = m_bundle.ptr();
  } catch (...) {
    framework::Log::printf("Can't find bundle, using files directly...\n");
  }
}

void GameApp::preloadEffects(gr::Context* context) {
  const gr::Context::PlatformType platform = context->platform();
  // Other platforms preload nothing; on GLES2 the first effect is read from
  // shaders/2d-sprite-alpha-masked.
  if (platform != gr::Context::PLATFORM_GLES2 && platform != gr::Context::PLATFORM_GL2) return;
  for (const char* effect : PRELOADED_EFFECTS) {
    // The context keeps every effect it loaded; this reference is only for the moment.
    lang::Ptr<gr::Shader> loaded = context->createShader(path(lang::String(shaderDirectory(context)) + effect), 0);
  }
}

void GameApp::fillKeyTables() {
  for (int k = 0; k < KEY_COUNT; ++k) {
    // Clears the latches, then writes false under every key name, so scripts read false rather
    // than nil for keys never touched.
    m_keyPressed[k] = 0;
    m_keyReleased[k] = 0;
  }
  for (int k = 0; k < KEY_COUNT; ++k) {
    const char* name = toString(KeyType(k));
    m_gameLua->keyPressed.setBoolean(name, false);
    m_gameLua->keyReleased.setBoolean(name, false);
    m_gameLua->keyHold.setBoolean(name, false);
  }
}

void GameApp::applyStoredVolume() {
  // Stays 1 when there is no settings table or no numeric volume in it.
  float volume = 1.f;
  if (m_gameLua->isTable("settings")) {
    lua::LuaTable settings = m_gameLua->getTable("settings");
    if (settings.isNumber("volume")) volume = settings.getNumber("volume");
  }
  m_volume = volume;
  m_luaResources->getResources()->setMasterVolume(volume);
}

// --- The frame ---

void GameApp::update(float dt, gr::Context* context, int) {
  // Order matters: zoom and the key tables are brought up to date before the script update reads
  // them, and the capture follows drawing but precedes the present.
  updateTrail();
  updatePinch();
  updateTween(dt);
  mirrorKeys();
  applyVolumeKeys();
  applyResolutionRequest(context);
  {
    gr::Context::RenderScene scene(context);
    context->clear(unsigned(m_gameLua->getBGColor()), true, true, true);
    m_gameLua->runCallback("update", [&] { m_gameLua->update(dt); });
  }
  captureIfRequested(context);
  context->present();
  context->statistics().reset();
  // Wheel and motion values last one frame: the handlers set them and these lines clear them after
  // the script has seen them.
  m_gameLua->cursor.setBoolean("wheelTriggered", false);
  m_gameLua->cursor.setNumber("xmotion", 0.f);
  m_gameLua->cursor.setNumber("ymotion", 0.f);
  m_currentMotion = 0.f;
}

void GameApp::updateTrail() {
  float sum = 0.f;
  // xtrail is the sum of absolute x motions over the ring's TRAIL_FRAMES slots, published before
  // this frame's motion is stored, so it lags one frame; a ring holding 3, -2 and zeros gives 5,
  // and the oldest slot is then overwritten.
  for (float motion : m_motionRing) sum += std::fabs(motion);
  if (m_gameLua) m_gameLua->cursor.setNumber("xtrail", sum);
  m_ringIndex = (m_ringIndex + 1) % TRAIL_FRAMES;
  m_motionRing[m_ringIndex] = m_currentMotion;
}

void GameApp::updatePinch() {
  const lang::Array<framework::TouchEvent>& list = touches();
  // Any count but two ends the pinch, so lifting a finger and putting it back starts a new pinch
  // from the current zoom.
  if (list.size() != 2) {
    m_pinching = false;
    return;
  }
  const float dx = float(list[1].x) - float(list[0].x);
  const float dy = float(list[1].y) - float(list[0].y);
  const float distance = std::sqrt(dx * dx + dy * dy);
  if (!m_pinching) {
    m_pinching = true;
    m_pinchDistance = distance;
    m_pinchZoom = m_zoom;
  }
  // Zoom follows the distance ratio from the pinch start: 100 px at zoom 1 growing to 150 px gives
  // 1.5; a starting distance outside the two bounds, NaN included, leaves zoom unchanged.
  if (m_pinchDistance > lang::Float::MIN_VALUE && m_pinchDistance < lang::Float::MAX_VALUE)
    m_zoom = distance / m_pinchDistance * m_pinchZoom;
}

void GameApp::updateTween(float dt) {
  // -1 marks no tween; the negated test also treats a NaN time as none.
  if (!(m_tweenTime > -1.f)) return;
  m_tweenTime += dt;
  float zoom = tweenEaseCubicOut(m_tweenTime, m_tweenStart, m_tweenTarget - m_tweenStart, m_tweenDuration);
  // Past the duration the tween ends on its exact target, since the ease-out overshoots for t > d;
  // start 1, target 2, duration 0.5 s gives 1.875 at 0.25 s.
  if (m_tweenTime > m_tweenDuration) {
    m_tweenTime = -1.f;
    zoom = m_tweenTarget;
  }
  m_zoom = clamp(zoom, MIN_ZOOM, MAX_ZOOM);
}

void GameApp::mirrorKeys() {
  for (KeyType key : MIRRORED_KEYS) {
    const char* name = toString(key);
    // keyDown and keyUp latch presses and releases, so a key pressed and let go between two frames
    // still shows both, once; the latches are cleared after the copy.
    m_gameLua->keyPressed.setBoolean(name, m_keyPressed[key] != 0);
    m_gameLua->keyReleased.setBoolean(name, m_keyReleased[key] != 0);
    m_gameLua->keyHold.setBoolean(name, isKeyDown(key));
    m_keyPressed[key] = 0;
    m_keyReleased[key] = 0;
  }
}

void GameApp::applyVolumeKeys() {
  // Reads the table mirrorKeys has just written, so it must run after it.
  const lua::LuaTable& pressed = m_gameLua->keyPressed;
  if (pressed.getBoolean("VOLUME_UP") || pressed.getBoolean("ADD")) changeVolume(VOLUME_STEP);
  if (pressed.getBoolean("VOLUME_DOWN") || pressed.getBoolean("SUBTRACT")) changeVolume(-VOLUME_STEP);
}

void GameApp::changeVolume(float step) {
  // The step starts from the stored setting (which the scripts may have changed), else from the volume set
  // last: the output's own master volume is a stub that reads 0 on this platform, and stepping from it would
  // replace the player's setting.
  const bool stored = m_gameLua->isTable("settings");
  lua::LuaTable settings = stored ? m_gameLua->getTable("settings") : lua::LuaTable();
  const float current = stored && settings.isNumber("volume") ? settings.getNumber("volume") : m_volume;
  const float volume = clamp(current + step, 0.f, 1.f);
  m_volume = volume;
  m_luaResources->getResources()->setMasterVolume(volume);
  if (stored) settings.setNumber("volume", volume);
}

void GameApp::applyResolutionRequest(gr::Context* context) {
  GameLua& game = *m_gameLua;
  // Acts only for one device model and only while the scripts have set changeResolution to true.
  if (!(game.isString("deviceModel") && game.getString("deviceModel") == "iphone4")) return;
  if (!(game.isBoolean("changeResolution") && game.getBoolean("changeResolution"))) return;
  if (game.isString("wantedResolution") && game.getString("wantedResolution") == "FULL") {
    getOSInterface()->setResolution(context->nativeWidth(), context->nativeHeight());
    framework::Log::printf("Retina resolution\n");
  } else {
    // Half the native size by integer division: 1001 wide becomes 500.
    getOSInterface()->setResolution(context->nativeWidth() / 2, context->nativeHeight() / 2);
    framework::Log::printf("Half resolution\n");
  }
  // Cleared so each request is applied once.
  game.setBoolean("changeResolution", false);
}

void GameApp::captureIfRequested(gr::Context* context) {
  if (!m_gameLua->captureRequested) return;
  // The request is taken once, and the name is copied before the capture calls.
  m_gameLua->captureRequested = false;
  const lang::String name = m_gameLua->captureFileName;
  // Read before the present: afterwards the back buffer's content is undefined on a window surface.
  ScreenCapture::writeToSaveDirectory(context, name);
  context->capture(name);
}

// --- Input ---

void GameApp::keyDown(KeyType key) {
  // Keys outside the table are ignored.
  if (int(key) >= 0 && int(key) < KEY_COUNT) m_keyPressed[key] = 1;
}

void GameApp::keyUp(KeyType key) {
  if (int(key) >= 0 && int(key) < KEY_COUNT) m_keyReleased[key] = 1;
}

void GameApp::resolutionChanged() {}

void GameApp::mouseMove(int x, int y) {
  if (!m_gameLua) return;
  lua::LuaTable& cursor = m_gameLua->cursor;
  // While the mouse is captured, motion writes relative values into x and y instead; xwin and ywin
  // always carry the window position.
  if (!getOSInterface()->isMouseCaptured()) {
    cursor.setNumber("x", float(x));
    cursor.setNumber("y", float(y));
  }
  cursor.setNumber("xwin", float(x));
  cursor.setNumber("ywin", float(y));
}

void GameApp::motion(double dx, double dy) {
  if (!m_gameLua) return;
  lua::LuaTable& cursor = m_gameLua->cursor;
  if (getOSInterface()->isMouseCaptured()) {
    cursor.setNumber("x", float(dx));
    cursor.setNumber("y", float(dy));
  }
  // Kept for updateTrail and reset to 0 at the end of each update.
  m_currentMotion = float(dx);
  cursor.setNumber("xmotion", float(dx));
  cursor.setNumber("ymotion", float(dy));
}

bool GameApp::setControlsPresent(bool present) {
  // False tells that no game object took the call.
  if (!m_gameLua) return false;
  m_gameLua->runCallback("setControlsPresent", [&] { m_gameLua->call("setControlsPresent", present); });
  return true;
}

void GameApp::mouseWheel(int delta) {
  // With Control held the wheel does not zoom, but scripts still see the wheel value.
  if (!isKeyDown(CONTROL)) {
    m_previousZoom = m_zoom;
    const bool fine = isKeyDown(SHIFT);
    // Below zoom 1 the steps are 0.1, or 0.005 with Shift; from 1 up they are 0.2, or 0.01 with
    // Shift.
    const float step = m_zoom < 1.f ? (fine ? 0.005f : 0.1f) : (fine ? 0.01f : 0.2f);
    // A turn during a running tween, at zoom between 0.6 and the upper bound, moves the target by
    // half a step and stretches the tween: with wheel length W and elapsed t it now lasts 2W − t.
    // Otherwise a fresh tween of length W goes from the zoom to zoom plus a full step, 1.2 to 1.4
    // for one notch.
    if (m_tweenTime > -1.f && m_zoom > 0.6f && m_zoom < m_zoomUpperBound) {
      m_tweenTarget = clamp(m_tweenTarget + float(delta) * step * 0.5f, MIN_ZOOM, MAX_ZOOM);
      m_tweenStart = m_zoom;
      m_tweenDuration = (WHEEL_TWEEN_SECONDS - m_tweenTime) + WHEEL_TWEEN_SECONDS;
      m_tweenTime = 0.f;
    } else {
      m_tweenTarget = clamp(m_zoom + float(delta) * step, MIN_ZOOM, MAX_ZOOM);
      m_tweenStart = m_zoom;
      m_tweenTime = 0.f;
      m_tweenDuration = WHEEL_TWEEN_SECONDS;
    }
  }
  if (m_gameLua) {
    m_gameLua->cursor.setNumber("wheel", float(delta));
    m_gameLua->cursor.setBoolean("wheelTriggered", true);
  }
}

void GameApp::activate(bool active) {
  framework::App::activate(active);
  if (m_gameLua) m_gameLua->activate(active);
}

bool GameApp::activateAudio(bool on) {
  m_audioActive = on;
  // Without the resources binding only the flag is kept and on is returned.
  if (!m_luaResources) return on;
  game::Resources& resources = *m_luaResources->getResources();
  bool enabled = true;
  if (m_gameLua && m_gameLua->isTable("settings")) {
    lua::LuaTable settings = m_gameLua->getTable("settings");
    if (settings.isBoolean("audioEnabled") && !settings.getBoolean("audioEnabled")) enabled = false;
  }
  // Turning off stops both directions whatever the settings say.
  if (!on) {
    resources.stopAudioInput();
    resources.stopAudioOutput();
    return true;
  }
  // Output starts only if settings does not turn audio off; input starts regardless.
  if (enabled && resources.getAudioOutput()) resources.startAudioOutput();
  if (resources.getAudioInput()) resources.startAudioInput();
  return true;
}

void GameApp::softQuit() {
  if (m_gameLua) m_gameLua->runCallback("softQuit", [this] { m_gameLua->call("softQuit"); });
}

// --- Zoom ---

void GameApp::startTween(float target, float duration) {
  // Every tween starts from the present zoom, so a running tween is replaced from where it stands.
  m_tweenStart = m_zoom;
  m_tweenTarget = target;
  m_tweenTime = 0.f;
  m_tweenDuration = duration;
}

void GameApp::setZoom(float min, float max, float fraction) {
  // Min 1, max 3, fraction 0.25 tweens to 1.5; the target is not clamped here, but updateTween
  // clamps the zoom it applies.
  fraction = clamp(fraction, 0.f, 1.f);
  startTween(min + (max - min) * fraction, SCRIPT_TWEEN_SECONDS);
}

void GameApp::toggleZoom(float min, float max) {
  // Below the midpoint goes to max, otherwise to min: with 1 and 3, zoom 1.8 tweens to 3.
  startTween(m_zoom < (min + max) / 2.f ? max : min, SCRIPT_TWEEN_SECONDS);
}

// The same midpoint test as toggleZoom.
bool GameApp::isZoomedIn(float min, float max) const { return m_zoom >= min * 0.5f + max * 0.5f; }

void GameApp::setZoomLevels(float zoom) {
  // Set at once, without starting a tween.
  m_zoom = zoom;
  m_previousZoom = zoom;
}
