#pragma once

// The game object: the Box2D world and the records of its physics objects, the drawing state of the world
// (camera, themes, trajectories, masked sprites, render-state stack), the script-driven particles, the save
// files and the two file keys, and the 143 native functions through which the game scripts reach all of it.
// Its own Lua table is the game table: the environment in which the game scripts run.
//
// The state lives here; the behaviour is split by concern, one source each:
//   GameLua.cpp              construction, teardown, activation
//   GameLuaFunctions.cpp     the table of the script functions
//   GameLuaFiles.cpp         packaged scripts, start-up assets, data tables, save files, key settings
//   GameLuaPlatform.cpp      platform, time and stub bindings
//   GameLuaFrame.cpp         the frame update
//   GameLuaObjects.cpp       physics objects
//   GameLuaContacts.cpp      contact damage and the collision filter
//   GameLuaJoints.cpp        joints
//   GameLuaPhysics.cpp       physics bindings (vertices, joint tuning, switches, limits)
//   GameLuaRenderState.cpp   render-state stack, camera, background colour, 2D primitives, zoom, capture
//   GameLuaWorld.cpp         world drawing, compo objects, particle drawing
//   GameLuaThemes.cpp        themes, theme layers and theme sprites
//   GameLuaLevels.cpp        level loading, saving and object removal
//   GameLuaTrajectories.cpp  shot trajectories
//   GameLuaText.cpp          UI text
//   GameLuaBoxes.cpp         UI boxes and compo objects drawn from scripts
//   GameLuaServerTime.cpp    the server time request

#include <CallbackLimits.h>
#include <box2d/b2_world_callbacks.h>
#include <game/Anchor.h>
#include <gr/RenderState2D.h>
#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <lua/LuaObject.h>
#include <lua/LuaTable.h>
#include <lua/WebViewLuaInterface.h>
#include <math/float2.h>
#include <net/NFCListener.h>
#include <pf/LocalNotificationsListener.h>
#include <pf/VideoPlayerObserver.h>

#include <ctime>
#include <exception>
#include <set>
#include <string>

class b2Body;
class b2Shape;
class b2Contact;
class b2Fixture;
class b2Joint;
class b2World;
struct b2Manifold;

class DynamicHandler;
class MaskedImage;
class Particles;

namespace framework {
class App;
}
namespace game {
class CompoSprite;
class LuaResources;
class Resources;
class Sprite;
}  // namespace game
namespace gr {
class Context;
class Image;
}  // namespace gr
namespace io {
struct AppDataPlace;
}
namespace lua {
class LuaState;
}
namespace pf {
class AppSettings;
class LocalNotifications;
class VideoPlayer;
}  // namespace pf

/// A leaderboard service of other platforms; never created here.
class GameCenter;
/// An advertising service of other platforms; never created here.
class Admob;

/// The game object (see the file comment). One per run: the application creates it after the interpreter and
/// the asset binding "res" exist and deletes it when it is destroyed. Everything runs on the host's thread.
class GameLua : public lua::LuaObject,
                public b2ContactListener,
                public b2ContactFilter,
                public pf::VideoPlayerObserver,
                public pf::LocalNotificationsListener,
                public net::NFCListener {
 public:
  /// One pose of a physics object: position in world units, angle in radians.
  struct Pose {
    float x = 0;
    float y = 0;
    float angle = 0;
  };

  /// One part of a compo object: a sprite or a composite sprite placed relative to the object.
  struct RenderObjectChildData {
    /// The part's sprite; null for a compo-sprite part or a part that resolved to nothing.
    lang::Ptr<game::Sprite> sprite;
    /// The part's composite sprite; null for a sprite part.
    lang::Ptr<game::CompoSprite> compoSprite;
    /// Offset from the object's position in pixels at compo scale 1.
    float x = 0;
    float y = 0;
    /// Added to the object's angle (radians).
    float angle = 0;
    /// Multiplied by the object's compo scale.
    float scale = 1;
  };

  /// The record of one physics object, kept by name in the registry `renderObjects`. Its body's one fixture
  /// carries the record as user data; its Lua table is the entry under its name in `world` of `objects`.
  struct RenderObjectData {
    /// The poses after the last two snapshotted steps; `bufferToggle` selects the newer.
    Pose snapshot[2];
    /// 0 none, 1 wood, 2 rock, 3 light: selects the rolling sound.
    int materialKind = 0;
    /// The object's Lua table.
    lua::LuaTable table;
    /// Velocity (world units per second) to give the body after the current step.
    math::float2 pendingVelocity;
    /// The object's name, its key in the registry and in `world`.
    lang::String name;
    /// The sprite name given at creation.
    lang::String spriteName;
    /// The Box2D body; owned by the world.
    b2Body* body = nullptr;
    /// The sprite the object is drawn with; null when none.
    lang::Ptr<game::Sprite> sprite;
    /// Mask image for the masked-sprite batch; null when none.
    lang::Ptr<gr::Image> maskImage;
    /// The circle's radius in world units; -1 for boxes and polygons.
    float radius = -1;
    /// Interpolated position (world units) and angle (radians) used for drawing and published to the scripts.
    float drawX = 0;
    float drawY = 0;
    float drawAngle = 0;
    /// Overall scale of the compo parts.
    float compoScale = 1;
    /// Drawing order: truncated to 4 or less draws with the world, above 4 in the top pass.
    float zOrder = 0;
    /// `pendingVelocity` waits to be applied.
    bool velocityPending = false;
    /// The body was awake at the last status pass.
    bool wasAwake = false;
    /// The object takes part in contacts.
    bool collides = true;
    /// The object is one of the player's projectiles.
    bool projectile = false;
    /// The object makes a rolling sound when it turns.
    bool rolling = false;
    /// The sprite is drawn in the compo pass after the trajectories.
    bool lateDraw = false;
    /// Never collides with objects whose Lua "material" is "immovable"; drawn its own way in the top pass.
    bool ignoreImmovable = false;
    /// The destroy timer runs.
    bool destroyTimerArmed = false;
    /// Seconds left until the object counts as destroyed.
    float destroyTimer = 0;
    /// The sprite is drawn with `customScaleX` and `customScaleY`.
    bool customScale = false;
    /// Sprite scale factors (times the world scale) when `customScale` is set.
    float customScaleX = 1;
    float customScaleY = 1;
    /// The render-state scale left in place after a custom-scale draw.
    float afterScaleX = 1;
    float afterScaleY = 1;
    /// Compo parts; empty for a plain sprite object.
    lang::Array<RenderObjectChildData> parts;
    /// The cosine and sine of `turnedAngle`, kept for the drawing of a body that has not turned.
    float turnedAngle = 0;
    float turnedCos = 1;
    float turnedSin = 0;
  };

  /// The record of one joint (in `joints`) or timer link (in `timerLinks`).
  struct jointData {
    /// The joint's name, its key in `joints` of `objects`.
    lang::String name;
    /// Name of the first object (body A).
    lang::String end1;
    /// Name of the second object (body B).
    lang::String end2;
    /// The Box2D joint, owned by the world; null for a timer link.
    b2Joint* joint = nullptr;
    /// The anchor convention; the frame update publishes the anchors unless it is 2.
    int coordType = 0;
    /// Distance joints: the spring's frequency (Hz, 0 for a rod) and damping ratio, kept to tune the spring
    /// again when setJointParameters changes one of them or a body's mass changes.
    float frequency = 4;
    float dampingRatio = 0.5f;
    /// The joint's own Lua table, into which the frame update writes. `joints` of `objects` holds it under the
    /// name while this is the joint the name means (`jointNamed`).
    lua::LuaTable table;
  };

  /// One sprite placed on a theme layer by the scripts.
  struct ThemeSpriteData {
    /// The sprite, resolved when placed; null when the name resolved to nothing.
    lang::Ptr<game::Sprite> sprite;
    /// Position on the layer, before `physicsSimulationScale`.
    float x = 0;
    float y = 0;
    /// Scale factors.
    float scaleX = 1;
    float scaleY = 1;
    /// Rotation in radians.
    float angle = 0;
    /// The name by which the scripts find it.
    lang::String name;
  };

  /// One layer of the current theme.
  struct ThemeLayerData {
    /// The layer's name.
    lang::String name;
    /// The sprite the layer repeats.
    lang::String spriteName;
    /// The sprite's height in pixels (foreground layers).
    float height = 0;
    /// The sprite's width in pixels: the tiling step.
    float width = 0;
    /// The sprite's pivot.
    float pivotX = 0;
    float pivotY = 0;
    /// Horizontal parallax factor.
    float parallax = 1;
    /// Drawing scale (times the world scale).
    float scale = 1;
    /// Extra horizontal offset, kept within one tile period by the drawing.
    float scrollOffset = 0;
    /// Background layers: the sprite repeats across the screen.
    bool tiled = true;
    /// Background layers: the x of the single copy when not tiled.
    float x = 4;
    /// The layer's theme sprites, in the order added.
    lang::Array<ThemeSpriteData> sprites;
  };

  /// A score of another platform's leaderboard; nothing reads it.
  struct ScoreData {
    lang::String player;
    lang::String category;
    float score = 0;
    int rank = 0;
  };

  /// An achievement of another platform; nothing reads it.
  struct AchievementData {
    lang::String identifier;
    lang::String title;
    float percentComplete = 0;
  };

  /// Number of trajectory slots: two groups of three.
  static constexpr int TRAJECTORY_SLOTS = 6;

  /// Builds the object over the interpreter: the game table with its fields and native functions, the keys
  /// read from the settings "asset.key" and "user.key" of the data tree, the Box2D world, the save files
  /// "highscores.lua" and "settings.lua", the particles and the platform services. Runs no game script.
  /// Throws lang::Exception naming the key setting when a key is missing or malformed.
  GameLua(framework::App* app, lang::Ptr<game::LuaResources> luaResources, lua::LuaState* state, gr::Context* context);
  /// Makes room in the interpreter (CallbackLimits::makeTeardownRoom, whose collection runs finalizers within a
  /// callback's time), holds back the finalizers still to run until the interpreter closes, within a callback's
  /// time too (lua::LuaState::holdFinalizers, setCloseSeconds), calls the scripts' `calculatePlaytime` (when the
  /// game logic loaded), saves "settings.lua" and frees the world and the records. Failures are logged as errors
  /// and reported as teardown failures (framework::App::reportTeardownFailure), never thrown.
  ~GameLua() override;

  GameLua(const GameLua&) = delete;
  GameLua& operator=(const GameLua&) = delete;

  // --- Life cycle (GameLua.cpp, GameLuaFrame.cpp) ---

  /// One frame of dt seconds: physics, the scripts' `update`, particles (GameLuaFrame.cpp).
  void update(float dt);
  /// Tells the scripts `gameResumed` (true) or `gamePaused` (false), once the game logic is compiled.
  void activate(bool active);

  // --- Listeners ---

  /// Ignored.
  void remoteFound() override;
  /// Ignored.
  void remoteLost() override;
  /// Ignored.
  void tagDetected(lang::String const& tag) override;
  /// Ignored.
  void tagLost() override;
  /// Ignored.
  void dataTransferred(bool success) override;
  /// Resumes the OS interface's updates and reactivates the application's audio.
  void videoPlayEnded() override;
  /// Calls the script function named by `setNotificationCallback` with the text, when one is set.
  void notificationReceived(lang::String const& text) override;
  /// Contact damage (GameLuaContacts.cpp).
  void BeginContact(b2Contact* contact) override;
  /// Does nothing.
  void EndContact(b2Contact* contact) override;
  /// Does nothing.
  void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
  /// The collision filter (GameLuaContacts.cpp).
  bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
  /// The ray filter of older Box2D versions: false (the game casts no rays).
  bool RayCollide(void* userData, b2Fixture* fixture);

  // --- Packaged scripts, data tables and save files (GameLuaFiles.cpp) ---

  /// Loads the packaged script at the full path, runs it with the game table as environment, calls the
  /// scripts' `updateValues` and sets `scriptsCompiled`. Throws lang::Exception "The game logic {path} did not
  /// load ({step}): {reason}" when a step fails ("reading", "running", "calling updateValues").
  void compile(const lang::String& path);
  /// Loads `scriptPath` + "/blocks.lua" into `blockTable`, calls the scripts' `createStartUpAssets` and
  /// limits tracks 1, 2 and 3 of the audio output to 4, 6 and 3 clips. Errors propagate.
  void createAssets();
  /// Picks the text locale of "TEXTS_BASIC" from the user's preferred languages ("en_EN" by default).
  void getCurrentLocale();
  /// Creates the asset-profile handler once and stores its table in the game table under the name.
  void createDynamicHandler(const lang::String& name);
  /// Reads the packaged Lua-text file (data-relative name) into a new table stored under tableName in the
  /// game table, or into the game table itself for an empty tableName. Logs and rethrows failures.
  void loadLuaFile(const lang::String& fileName, const lang::String& tableName);
  /// Script: loadLuaFileToObject(file name, target table, object name): reads a packaged file into a new
  /// object table stored in the target under the name (into the target itself for an empty name).
  int loadLuaFileToObject(lua::LuaState* state);
  /// Whether the data-relative file opens.
  bool checkForLuaFile(const lang::String& fileName);
  /// Reads a save file into a new table (SaveFile::read). A missing file gives an empty table. A file that is
  /// there but damaged (not a regular file, no bytes, more than SaveFile::MAX_FILE_BYTES, which are not read, or
  /// a text that does not run as a save within its bounds) gives an empty table, a warning and the entry true
  /// under the name in `nuked`, and is kept aside when the game next saves it (saveLuaFile,
  /// SaveFile::keepAside). A file that did not read for the system's doing (a failed lookup, open or read, a
  /// short read) may be whole: it is left as it is, and io::IOException "The save file {0} did not read, errno
  /// {1} ({2}): ..." (without the error number when the system gave none) ends the start, before anything is
  /// written over it. A file that read as missing is written without replacing anything (saveLuaFile,
  /// SaveFile::create). A name that leaves the save directory reads as empty, with a warning.
  lua::LuaTable loadPersistentFile(const lang::String& fileName);
  /// Writes the game table's field tableName as Lua text: persistent, encrypted into the save directory,
  /// replacing the old file only once the new one is whole on disk (a file that did not read is first kept
  /// aside, see loadPersistentFile, and so is a file found under the name of one that read as missing; when
  /// that fails nothing is written); otherwise plain into the data tree.
  void saveLuaFile(const lang::String& fileName, const lang::String& tableName, bool persistent);
  /// Logs the string and number keys of the game table whose values are not functions.
  void printGlobals();
  /// Runs body, the script code of the named callback, within callbackSeconds (CallbackLimits::run).
  template <class Body>
  void runCallback(const char* callback, Body body) {
    CallbackLimits::run(state(), callbackSeconds, callback, body);
  }

  // --- Platform and time (GameLuaPlatform.cpp) ---

  /// Requests the end of the game (framework::App::quit with 0).
  void requestExit();
  /// Writes the text to the diagnostic output.
  void print(const lang::String& text);
  /// A new table with `year`, `month` (1 to 12), `day`, `hour`, `minutes`, `seconds` of the local time.
  lua::LuaTable getCurrentTime();
  /// Script: getTimeDifference(a, b): a table of `days`, `hours`, `minutes`, `seconds` of |a - b|.
  int getTimeDifference(lua::LuaState* state);
  /// Script: getTimeDifferenceInSeconds(a, b): the seconds from b to a, signed.
  int getTimeDifferenceInSeconds(lua::LuaState* state);
  /// Keeps the set awake while on is true.
  void setGameOn(bool on);
  /// Schedules a local notification after the seconds; false on this platform.
  bool addNotificationAfter(const lang::String& id, float seconds, const lang::String& text);
  /// Removes a scheduled notification; false on this platform.
  bool removeNotification(const lang::String& id);
  /// Removes every scheduled notification.
  void removeAllNotifications();
  /// The script function that receives notifications; empty turns delivery off.
  void setNotificationCallback(const lang::String& functionName);
  /// Opens another program; false on this platform.
  bool openProgram(const lang::String& program);
  /// Whether another program can be opened; false on this platform.
  bool canOpenProgram(const lang::String& program);
  /// The device's operating system name ("Unknown" on this platform).
  lang::String getOSName();
  /// The device's operating system version ("Unknown" on this platform).
  lang::String getOSVersion();
  /// The device's model ("Unknown" on this platform).
  lang::String getModel();
  /// The device's manufacturer ("Unknown" on this platform).
  lang::String getManufacturer();
  /// Plays the data-relative video full screen, pausing updates and audio while it plays.
  void playVideo(const lang::String& fileName);
  /// Keeps the pointer to the game (OS interface).
  void captureMouse(bool capture);
  /// Whether the pointer is kept to the game.
  bool isMouseCaptured();
  /// Whether the game fills the screen (OS interface).
  void setFullScreenMode(bool fullscreen);
  /// Sets the pointer bounds, width and height truncated (OS interface).
  void setResolution(float width, float height);
  /// Whether the game fills the screen.
  bool isInFullScreenMode();
  /// Moves the pointer; answers whether it moved.
  bool setMousePosition(int x, int y);

  // Script functions of services this platform lacks: they do nothing and answer false or "".

  void createDirectory(const lang::String& path);
  bool checkDirectory(const lang::String& path);
  void requestCurrentTimeOnServer();
  void importJSONToLuaTable(const lang::String& json, const lang::String& tableName);
  lang::String exportLuaTableAsJSON(const lang::String& tableName);
  lang::String getJSONHash(const lang::String& json);
  lang::String GetJSONDiff(const lang::String& json1, const lang::String& json2);
  lang::String decodeBase64(const lang::String& text);
  void goToTaskSwitcherLua();
  void activateZyrelUI();
  void activateZyrelUIAtProfile();
  void deactivateZyrelUI();
  void postHighscore(const lang::String& category, float score, bool show);
  void unlockAchievement(const lang::String& identifier, const lang::String& title);
  void showZyrelSplash();
  bool isZyrelSplashShowing();
  bool isZyrelUIShowing();
  bool userEnabledZyrel();
  void avoidZyrelBackgroundActivity(bool avoid);
  void initGameCenter();
  void getLeaderboardScoresForPlayers();
  void getLeaderboardScoresForRange(const lang::String& category, float first, float last);
  void showLeaderboards();
  void showAchievements();
  void showAdvertisement();
  void hideAdvertisement();
  void showVideoAdvertisement();
  void requestVideoAd();
  void requestAndShowVideo();
  void requestAd();
  void stopAds();
  void showExpandableAd();
  void requestExpandableAd();
  void logFlurryEvent(const lang::String& event);
  void logFlurryEventWithParam(const lang::String& event, const lang::String& key, const lang::String& value);
  void logFlurryEventWithParams(const lang::String& event, const lang::String& params);
  bool hasLocationCapability();
  void requestLatestVersionNumber();
  void checkForUpdates();
  void callVersionUpdater();
  lang::String getClipboardText();
  void enableMotion(bool enable);
  bool isMotionEnabled();
  /// Logs that it is not implemented.
  void checkMainMenuAd(const lang::String& name);

  // Operations of other platforms' services that nothing registers or calls; they do nothing.

  void prepareGameCenter(GameCenter* gameCenter, lang::String first, lang::String second);
  void removeGameCenter();
  void removeSupport();
  void getFriends();
  void setFriends(lang::Hashtable<lang::String, lang::String>& friends);
  void getLeaderboardCategories();
  void setLeaderboardCategories(lang::Hashtable<lang::String, lang::String>& categories);
  void getLeaderboardScoresForFriends(lang::String category);
  void setLeaderboardScores(lang::Array<ScoreData> scores, lang::String category, int first, int count, int total);
  void getAchievements();
  void setAchievements(lang::Array<AchievementData> achievements);
  void setAchievementMetaData(lang::Array<AchievementData> achievements);
  void getLeaderboardScoreForLocalPlayer(lang::String category);
  void showAchievementPopUp(lang::String identifier);
  void highScoresPosted(lang::String category);
  void stopMainMenuAnimation(lang::String name);
  void hideLoadingInitGameCenter();
  void setAchievementsLoading(bool loading);
  void prepareAdMob(Admob* admob);
  void requestAdCallback(bool received);
  void startAdTimer();
  void setVideoReady(bool ready);
  void hidingFinished();
  void fullScreenAdDisappeared(bool clicked);
  void latestVersionProc(lang::String version);
  void updateCheckProc();
  /// Call the script function of the same name with no arguments.
  void onExpandableAdWasHidden();
  void onExpandableAdWillExpand();
  void onExpandableAdRequestFailed();
  void onExpandableAdReady();

  // --- Physics objects (GameLuaObjects.cpp) ---

  /// Script createBox(name, sprite, x, y, width, height, density, friction, restitution, collides,
  /// projectile, z_order).
  void createBoxLua(const lang::String& name, const lang::String& sprite, float x, float y, float width, float height,
                    float density, float friction, float restitution, bool collides, bool projectile, float zOrder);
  /// Script createCircle(name, sprite, x, y, radius, density, friction, restitution, projectile, z_order).
  void createCircleLua(const lang::String& name, const lang::String& sprite, float x, float y, float radius,
                       float density, float friction, float restitution, bool projectile, float zOrder);
  /// Script createPolygon: as createBox, the shape from `vertices`.
  void createPolygonLua(const lang::String& name, const lang::String& sprite, float x, float y, float width,
                        float height, float density, float friction, float restitution, bool collides, bool projectile,
                        float zOrder);
  /// A body with one box fixture whose user data is the record.
  b2Body* createBox(RenderObjectData* record, const lang::String& name, float x, float y, float width, float height,
                    float density, float friction, float restitution);
  /// A body with one circle fixture whose user data is the record.
  b2Body* createCircle(RenderObjectData* record, const lang::String& name, float x, float y, float radius,
                       float density, float friction, float restitution);
  /// A body with one polygon fixture from `vertices`; width and height are not used.
  b2Body* createPolygon(RenderObjectData* record, const lang::String& name, float x, float y, float width, float height,
                        float density, float friction, float restitution);
  /// The named object's body; null when there is none.
  b2Body* getBody(const lang::String& name);
  /// The name of the first record whose body is this one; empty when none.
  lang::String getBodyName(b2Body* body);
  /// Applies an impulse (ix, iy) at the world point (px, py).
  void applyImpulse(const lang::String& name, float ix, float iy, float px, float py);
  /// Applies a force (fx, fy) at the world point (px, py).
  void applyForce(const lang::String& name, float fx, float fy, float px, float py);
  /// Moves the object without interpolation.
  void setPosition(const lang::String& name, float x, float y);
  /// Turns the object to the angle (radians), reduced to 0..2π.
  void setRotation(const lang::String& name, float angle);
  /// Sets the linear velocity.
  void setVelocity(const lang::String& name, float vx, float vy);
  /// Sets the angular velocity.
  void setAngularVelocity(const lang::String& name, float w);
  /// Script setupCompoObject(name, parts, scale): makes the object a compo object.
  int setupCompoObject(lua::LuaState* state);
  /// Replaces the object's sprite.
  void setSprite(const lang::String& name, const lang::String& sprite);
  /// Sets the material kind from "wood", "rock" or "light".
  void setMaterial(const lang::String& name, const lang::String& material);
  /// Sets the mask image from the named sprite sheet.
  void setTexture(const lang::String& name, const lang::String& sheet);
  /// Puts the body to sleep or wakes it.
  void setSleeping(const lang::String& name, bool sleeping);
  /// Sets one drawing or body parameter by code.
  void setObjectParameter(const lang::String& name, float code, float value);
  /// The object's drawn angle (radians).
  float getAngle(const lang::String& name);
  /// Script getWorldPoint(name, x, y): two numbers, the world point of the body-local point.
  int getWorldPoint(lua::LuaState* state);
  /// Script getLocalPoint(name, x, y): two numbers, the body-local point of the world point.
  int getLocalPoint(lua::LuaState* state);
  /// The named object's record; raises a script error naming the function when there is none.
  RenderObjectData* objectNamed(const lang::String& name, const char* function);
  /// Destroys an object: its body (Box2D destroys its joints with it), the records of those joints and their
  /// entries in `joints` of `objects`, its place in `projectiles` and in the registry, and the record. Its
  /// table in `world` of `objects` is left to the scripts. Refused while the world steps.
  void destroyObject(RenderObjectData* record);

  // --- Contacts (GameLuaContacts.cpp) ---

  /// Calls the scripts' `keskCollision`(projectile, other, value, dealt), restoring the stack.
  void reportKeskCollision(const lang::String& projectile, const lang::String& other, float value, float dealt);
  /// Calls the scripts' `blockCollision`(first, second, impulse, damaged), restoring the stack.
  void reportBlockCollision(const lang::String& first, const lang::String& second, float impulse, bool damaged);
  /// One fixed step of the world; a failure raised inside a contact callback of the step is thrown here, once
  /// Box2D has finished the step.
  void stepWorld();

  // --- Joints (GameLuaJoints.cpp) ---

  /// Script createJoint(parameters [, ..., x1, y1, x2, y2]): creates a joint or timer link.
  int createJointLua(lua::LuaState* state);
  /// The joint a name means, for every function that takes a joint's name: the first record of the name in
  /// `joints`, else the first in `timerLinks`; null when there is none. Names need not be unique; the entry of
  /// the name in `joints` of `objects` holds this joint's table.
  jointData* jointNamed(const lang::String& name);
  /// Removes the joint or timer link the name means.
  void destroyJointLua(const lang::String& name);
  /// Drops the record of a Box2D joint that Box2D destroys with a body, and its entry in `joints` of `objects`.
  void dropJointRecord(b2Joint* joint);
  /// Takes the record at `index` out of `list` (`joints` or `timerLinks`). When it was the joint its name
  /// means, the name's entry in `jointTables` (`joints` of `objects`; null leaves it alone) passes to the joint
  /// the name means now, or goes when none is left.
  void removeJointRecord(lang::Array<jointData>& list, int index, lua::LuaTable* jointTables);
  /// Tunes a distance joint's spring again from its record, after a body's mass changed; other joints are left.
  void retuneDistanceJoint(b2Joint* joint);

  // --- Physics bindings (GameLuaPhysics.cpp) ---

  /// Empties `vertices`.
  void clearVertices();
  /// Appends a polygon vertex (body-local world units).
  void addVertex(float x, float y);
  /// Script setJointParameters(parameters): motor, limits or spring of the joint the name means, copied into
  /// the name's entry in `joints` of `objects`, which must be a table.
  int setJointParameters(lua::LuaState* state);
  /// Reverses the motors of the named joints that drive past a limit.
  void checkJointLimits(const lang::String& name);
  /// Sets `physicsSimulationScale`.
  void setPhysicsSimulationScale(float scale);
  /// Switches the stepping of the world.
  void setPhysicsEnabled(bool enabled);
  /// Whether the world is stepped.
  bool isPhysicsEnabled();
  /// Sets `editing`.
  void setEditing(bool editing);
  /// Sets the level limits: left and right truncated; the second and fourth numbers are not used.
  void setLevelLimits(float left, float top, float right, float bottom);
  /// Sets Box2D's maximum translation per step (world units) for the whole process; a value that is not a
  /// number above 0 raises a script error.
  void setMaxTranslation(float value);
  /// Throws lua::LuaException "<function>: <text>" followed by the scripts' call stack.
  [[noreturn]] void scriptFault(const char* function, const char* text) const;
  /// Raises a script error naming the function while the world steps: bodies and joints cannot be created,
  /// removed, moved or retyped from a collision callback.
  void refuseWhileStepping(const char* function) const;

  /// Length of every physics step in seconds.
  static constexpr float FIXED_STEP = 1.0f / 30.0f;

  // --- Render state, camera, 2D primitives, zoom, capture (GameLuaRenderState.cpp) ---

  /// Saves a copy of the context's 2D render state.
  void pushRenderState();
  /// Restores the last saved render state.
  void popRenderState();
  /// Script setRenderState(tx, ty [, sx, sy [, angle [, px, py [, alpha [, saturation]]]]]).
  int setRenderState(lua::LuaState* state);
  /// Sets the render state's alpha factor.
  void setAlpha(float alpha);
  /// Sets the render state's colour saturation.
  void setSaturation(float saturation);
  /// Sets `bgColor` from channels 0 to 255.
  void setBGColor(float r, float g, float b);
  /// `bgColor` with the render state's saturation applied, 0xRRGGBB.
  int getBGColor() const;
  /// Sets the camera's top-left corner (world pixels).
  void setTopLeft(float x, float y);
  /// Sets the camera scale and the application's zoom.
  void setWorldScale(float scale);
  /// Fills a rectangle; colour components 0 to 1.
  void drawRect(float r, float g, float b, float a, float x0, float y0, float x1, float y1, bool keepRenderState);
  /// Outlines a rectangle; colour components 0 to 255.
  void drawRectLines(float x0, float y0, float x1, float y1, float width, float r, float g, float b, float a);
  /// Draws a line; colour components 0 to 255.
  void drawLine2D(float x0, float y0, float x1, float y1, float width, float r, float g, float b, float a);
  /// Textures a rectangle with a sprite's sheet image.
  void drawTexturedRect(const lang::String& sprite, float x0, float y0, float x1, float y1, bool keepRenderState);
  /// Tweens the application's zoom to the other end of min..max.
  void toggleZoom(float min, float max);
  /// Whether the application's zoom is at least the midpoint of min and max.
  bool isZoomedIn(float min, float max);
  /// Tweens the application's zoom to min + (max - min) * fraction.
  void setZoom(float min, float max, float fraction);
  /// Requests a screen capture under the name after the next present.
  void captureScreen(const lang::String& fileName);

  // --- World drawing (GameLuaWorld.cpp) ---

  /// Draws the physics objects, the masked batch, the trajectories, compo objects and in-game particles.
  void drawGame();
  /// Draws an object's image or parts under the camera (world units).
  void drawCompoObject(float x, float y, float angle, float scale, RenderObjectData* record);
  /// Draws a record's parts in screen pixels, then resets the render state (keeping the saturation).
  void drawCompoObjectScreen(float x, float y, float angle, float scale, RenderObjectData* record);
  /// Draws the in-game particles.
  void drawParticles();
  /// Draws the level particles of the layer (0 for all).
  void drawLevelParticles(float layer);
  /// Draws the menu particles now instead of after the scripts' `update`.
  void drawMenuParticlesInAdvance();
  /// Empties every particle list.
  void clearParticles();

  // --- Themes and theme layers (GameLuaThemes.cpp) ---

  /// Makes the named theme of `blockTable` current.
  void setTheme(const lang::String& name);
  /// Draws the theme colour and the background layers.
  void drawBackground();
  /// Draws one layer (background layers first, then foreground layers).
  void drawLayer(float layer);
  /// Draws the ground rectangle and the foreground layers.
  void drawForegroundNative();
  /// Places a sprite on a layer.
  void createThemeSprite(const lang::String& name, const lang::String& sprite, float x, float y, float scaleX,
                         float scaleY, float angle, float layer);
  /// Moves, scales and turns the first theme sprite of the name on the layer.
  void modifyThemeSprite(const lang::String& name, float x, float y, float scaleX, float scaleY, float angle,
                         float layer);
  /// Removes the first theme sprite of the name from the layer.
  void removeThemeSprite(const lang::String& name, float layer);

  // --- Levels (GameLuaLevels.cpp) ---

  /// Resets the world and reads the packaged level name.lua into `loadedObjects`.
  void loadLevel(const lang::String& name);
  /// Writes the level state of `objects` as plain Lua text to name.lua.
  void saveLevel(const lang::String& name);
  /// Removes a physics object with its joints and arms the timers of its timer links.
  void removeObject(const lang::String& name);

  // --- Trajectories (GameLuaTrajectories.cpp) ---

  /// Switches to the other trajectory group and empties it.
  void startNewTrajectory();
  /// Replaces the current group's four sprite names.
  void setCustomTrajectorySprites(const lang::String& dot1, const lang::String& dot2, const lang::String& dot3,
                                  const lang::String& puff);
  /// Appends a dot to trail n (1 to 3) of the current group.
  void addToTrajectory(float n, float x, float y);
  /// Appends a puff to trail n (1 to 3) of the current group.
  void addPuffToTrajectory(float n, float x, float y);

  // --- UI text (GameLuaText.cpp) ---

  /// Script drawUITextNative(item, x, y [, scaleX, scaleY [, angle [, scale]]]).
  int drawUIText(lua::LuaState* state);
  /// Wraps a localised text into `clippedText`.`lines` no wider than width.
  void clipText(const lang::String& group, const lang::String& textId, float width);
  /// Whether a string drawn with the current font at (x, y) can be seen on the screen.
  bool isStringOnScreen(const lang::String& text, float x, float y, float scaleX, float scaleY,
                        game::Anchor anchor) const;

  // --- UI boxes and compo objects from scripts (GameLuaBoxes.cpp) ---

  /// Script drawBoxNative(description, x, y, width, height, hanchor, vanchor [, colour]).
  int drawBox(lua::LuaState* state);
  /// Script drawCompoObjectLua(x, y, angle, scale, parts).
  int drawCompoObjectLua(lua::LuaState* state);

  // --- Server time (GameLuaServerTime.cpp) ---

  /// Asks the time service at url and hands its answer to the scripts' `currentTimeOnServerReceived`, with the
  /// time-out ServerTimeRequest::DEFAULT_TIMEOUT_MS.
  void currentTimeOnServerProc(lang::String url);
  /// The same with a time-out in milliseconds: the calling frame waits at most that long for the service.
  /// Calls `currentTimeOnServerReceived` (server time, local time) only for a complete, well-formed reply in
  /// time; every failure, the scripts' included, is logged and dropped (it never throws).
  void currentTimeOnServerProc(lang::String url, int timeoutMs);

  // --- State (names as the game's other classes use them) ---

  /// The rendering context the game draws on (not owned).
  gr::Context* context;
  /// The application (not owned): zoom, audio flag, keys, data path, OS interface.
  framework::App* app;
  /// The asset binding "res", shared with the application.
  lang::Ptr<game::LuaResources> luaResources;
  /// The asset manager inside `luaResources` (not owned).
  game::Resources* resources;
  /// The script-driven particles (owned).
  Particles* particles;
  /// Game-table fields of the same names.
  lua::LuaTable keyPressed;
  lua::LuaTable keyReleased;
  lua::LuaTable keyHold;
  lua::LuaTable cursor;
  lua::LuaTable multitouchSweep;
  lua::LuaTable multitouchZoom;
  /// A screen capture is wanted after the next present.
  bool captureRequested;
  /// File name of the wanted capture.
  lang::String captureFileName;
  /// Background clear colour 0xRRGGBB.
  int bgColor;
  /// Background and foreground layers of the current theme.
  lang::Array<ThemeLayerData> bgLayers;
  lang::Array<ThemeLayerData> fgLayers;
  /// Index (0 or 1) of the newest snapshot of every object.
  int bufferToggle;
  /// The theme's "color" and "groundColor" (r, g, b; 0 to 255).
  float themeColor[3];
  float groundColor[3];
  /// Polygon vertices for the next createPolygon.
  lang::Array<math::float2> vertices;
  /// Play handles of the three rolling-sound loops; -1 for none.
  int rockRollingClip;
  int woodRollingClip;
  int lightRollingClip;
  /// The physics world (owned).
  b2World* world;
  /// The object registry by name; the records are owned.
  lang::Hashtable<lang::String, RenderObjectData*> renderObjects;
  /// The projectile objects (not owning).
  lang::Array<RenderObjectData*> projectiles;
  /// drawGame's passes over the objects, filled by one walk of the registry each frame (not owning; kept
  /// between frames for their room).
  lang::Array<RenderObjectData*> staticPass, movingPass, compoPass, topPass;
  /// The Box2D joints' records.
  lang::Array<jointData> joints;
  /// The timer links' records.
  lang::Array<jointData> timerLinks;
  /// The game-table field `objects`.
  lua::LuaTable objects;
  /// `world` of `objects`, bound by level loading.
  lua::LuaTable worldObjects;
  /// The game-table field `deadBlocks`, bound by level loading.
  lua::LuaTable deadBlocks;
  /// The game-table field `blockTable`.
  lua::LuaTable blockTable;
  /// The game-table field `clippedText`.
  lua::LuaTable clippedText;
  /// The text group and text id of the UI text being drawn, read into buffers kept between frames.
  lang::String uiTextGroup;
  lang::String uiTextId;
  /// Multiplies theme-sprite positions.
  float physicsSimulationScale;
  /// The world is stepped only while true.
  bool physicsEnabled;
  /// True while a level loads; contacts are ignored then.
  bool levelLoading;
  /// Set by setEditing; nothing reads it.
  bool editing;
  /// The game logic is compiled and its `updateValues` ran.
  bool scriptsCompiled;
  /// Seconds one script callback may run: the data tree's setting CallbackLimits::SECONDS_SETTING.
  double callbackSeconds;
  /// Camera top-left corner in world pixels.
  math::float2 topLeft;
  /// Seconds not yet stepped.
  float timeAccumulator;
  /// Camera scale.
  float worldScale;
  /// The scripts drew the menu particles this frame.
  bool menuParticlesDrawn;
  /// Dots and puffs of the six trajectory slots (world pixels).
  lang::Array<math::float2> trajectoryPoints[TRAJECTORY_SLOTS];
  lang::Array<math::float2> trajectoryPuffs[TRAJECTORY_SLOTS];
  /// First slot of the current group: 0 or 3.
  int trajectoryGroup;
  /// The four sprite names of each group: three for the dots, one for the puffs.
  lang::Array<lang::String> trajectorySprites[2];
  /// The masked-sprite batch.
  lang::Ptr<MaskedImage> maskedImage;
  /// Horizontal level limits (world units).
  int levelLimitLeft;
  int levelLimitRight;
  /// Names of the save files that are there but damaged (loadPersistentFile): each is kept aside before the
  /// game writes it anew.
  std::set<std::string> unreadableSaves;
  /// Names of the save files that read as missing (loadPersistentFile): each is written without replacing a
  /// file until it has been written once, so that a lookup that wrongly found nothing loses no save.
  std::set<std::string> missingSaves;
  /// Names of the save files whose leftover temporary files have been looked for in this run.
  std::set<std::string> tidiedSaves;
  /// AES-256 key of the save files (32 bytes); never logged or written.
  lang::Array<unsigned char> userKey;
  /// AES-256 key of the packaged files (32 bytes); never logged or written.
  lang::Array<unsigned char> assetKey;
  /// Full-screen video.
  lang::Ptr<pf::VideoPlayer> videoPlayer;
  /// Platform settings.
  lang::Ptr<pf::AppSettings> appSettings;
  /// Local notifications, polled every frame.
  lang::Ptr<pf::LocalNotifications> localNotifications;
  /// Name of the script function that receives notifications.
  lang::String notificationCallback;
  /// The web-view script module, built over the application and the interpreter.
  lua::WebViewLuaInterface webViewInterface;
  /// The asset-profile handler, made once on the scripts' request.
  lang::Ptr<DynamicHandler> dynamicHandler;
  /// Deferred version-check results.
  bool versionNumberPending;
  bool updateCheckPending;
  bool updateIsAvailable;
  /// The two strings for `latestVersionNumberReceived`.
  lang::String versionText1;
  lang::String versionText2;
  /// Render states saved by pushRenderState; emptied at the end of every frame.
  lang::Array<gr::RenderState2D> renderStateStack;

  /// The name of the key setting of the packaged files, a file of the data tree.
  static const char* const ASSET_KEY_SETTING;
  /// The name of the key setting of the save files, a file of the data tree.
  static const char* const USER_KEY_SETTING;

 private:
  /// Registers the script functions (GameLuaFunctions.cpp).
  void registerFunctions();
  /// Reads a packaged file at the full path into the table (GameLuaFiles.cpp).
  void readPackagedFile(const lang::String& path, lua::LuaTable& table);
  /// Before a save file is written: keeps the file aside when it did not read (SaveFile::keepAside).
  void keepUnreadableSave(const lang::String& fileName, const io::AppDataPlace& place);
  /// Once the game has read its saves, and the first time it writes a save file: removes the temporary files
  /// that a save of it cut off by a kill left behind (SaveFile::removeTemporaries).
  void removeSaveTemporaries(const lang::String& fileName, const io::AppDataPlace& place);
  /// Reads a date table at the stack index into a calendar time (GameLuaPlatform.cpp).
  static std::time_t readDate(lua::LuaState* state, int index);
  /// Runs the teardown step; a failure is logged and reported, not thrown.
  template <class Step>
  void teardownStep(const char* what, Step step) noexcept;

  // Physics objects (GameLuaObjects.cpp).
  void checkObjectArguments(const char* function, float x, float y, float density, float friction, float restitution,
                            float zOrder);
  // A body with the one fixture; refuses, as an error of the script function, a shape and density whose mass
  // Box2D cannot use.
  b2Body* createBody(const char* function, RenderObjectData* record, float x, float y, const b2Shape& shape,
                     float density, float friction, float restitution);
  lua::LuaTable newObjectTable(RenderObjectData* record, const char* type, const lang::String& name,
                               const lang::String& sprite, float x, float y, float density, float friction,
                               float restitution, float zOrder);
  RenderObjectData* registerObject(RenderObjectData* record, lua::LuaTable& worldTable, lua::LuaTable& table,
                                   const lang::String& name, const lang::String& sprite, float x, float y,
                                   float zOrder);
  // Contacts (GameLuaContacts.cpp).
  void handleContact(b2Contact* contact);
  void projectilesCollide(RenderObjectData* a, RenderObjectData* b);
  void projectileHitsBlock(RenderObjectData* projectile, RenderObjectData* block, b2Contact* contact);
  void blocksCollide(RenderObjectData* a, RenderObjectData* b);
  bool isDeadBlock(const RenderObjectData* record, const lua::LuaTable& table);
  // The frame update (GameLuaFrame.cpp).
  void startAudioWhenWanted();
  void followZoom();
  void publishTouches();
  void advancePhysics(float dt);
  void applyPendingVelocities();
  void takeSnapshots();
  void interpolate(RenderObjectData* record, float alpha);
  void runDestroyTimer(RenderObjectData* record, float dt);
  void publishObjectStatus(float* rolling);
  void publishJointAnchors();
  void playRollingSounds(const float* rolling);

  /// The first failure raised inside a contact callback during the running step: Box2D must finish its step
  /// before an exception may leave it (stepWorld).
  std::exception_ptr contactFailure;
};
