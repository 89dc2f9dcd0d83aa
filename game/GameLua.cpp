// The game object's construction, teardown and activation, and the near-field events it ignores.

#include <DynamicHandler.h>
#include <GameLua.h>
#include <KeySetting.h>
#include <MaskedImage.h>
#include <Particles.h>
#include <box2d/b2_world.h>
#include <framework/App.h>
#include <framework/Log.h>
#include <game/LuaResources.h>
#include <gr/Context.h>
#include <io/AppDataRoot.h>
#include <lang/Exception.h>
#include <lang/throwError.h>
#include <lua/LuaState.h>
#include <pf/AppSettings.h>
#include <pf/DeviceID.h>
#include <pf/LocalNotifications.h>
#include <pf/VideoPlayer.h>

#include <exception>

const char* const GameLua::ASSET_KEY_SETTING = "asset.key";
const char* const GameLua::USER_KEY_SETTING = "user.key";

GameLua::GameLua(framework::App* app_, lang::Ptr<game::LuaResources> luaResources_, lua::LuaState* state,
                 gr::Context* context_)
    : lua::LuaObject(state),
      context(context_),
      app(app_),
      luaResources(luaResources_),
      resources(luaResources_->getResources()),
      particles(nullptr),
      keyPressed(state),
      keyReleased(state),
      keyHold(state),
      cursor(state),
      multitouchSweep(state),
      multitouchZoom(state),
      captureRequested(false),
      bgColor(-1),
      bufferToggle(0),
      themeColor{0, 0, 0},
      groundColor{0, 0, 0},
      rockRollingClip(-1),
      woodRollingClip(-1),
      lightRollingClip(-1),
      world(nullptr),
      renderObjects(0, nullptr),
      objects(state),
      clippedText(state),
      physicsSimulationScale(1),
      physicsEnabled(false),
      levelLoading(false),
      editing(false),
      scriptsCompiled(false),
      callbackSeconds(CallbackLimits::DEFAULT_SECONDS),
      timeAccumulator(0),
      worldScale(1),
      menuParticlesDrawn(false),
      trajectoryGroup(0),
      levelLimitLeft(0),
      levelLimitRight(0),
      webViewInterface(app_, state),
      versionNumberPending(false),
      updateCheckPending(false),
      updateIsAvailable(false) {
  maskedImage = new MaskedImage(context);

  // The keys are settings of the data tree, read before anything can use them. Their values never reach a
  // message: the errors name the setting only.
  assetKey = KeySetting::read(app->path(ASSET_KEY_SETTING), ASSET_KEY_SETTING);
  userKey = KeySetting::read(app->path(USER_KEY_SETTING), USER_KEY_SETTING);
  callbackSeconds = CallbackLimits::readSeconds(app->path(CallbackLimits::SECONDS_SETTING));

  registerFunctions();

  setString("uniqueDeviceId", lang::Ptr<pf::DeviceID>(new pf::DeviceID)->getDeviceIDHash());
  setNumber("screenWidth", float(context->width()));
  setNumber("screenHeight", float(context->height()));

  setTable("keyPressed", keyPressed);
  setTable("keyReleased", keyReleased);
  setTable("keyHold", keyHold);
  setTable("cursor", cursor);
  setTable("multitouchSweep", multitouchSweep);
  setTable("multitouchZoom", multitouchZoom);
  multitouchZoom.setNumber("zoomCoolingTime", -1);
  setTable("clippedText", clippedText);
  setTable("objects", objects);

  world = new b2World(b2Vec2(0, 20));
  try {
    world->SetAllowSleeping(true);
    world->SetContactListener(this);
    world->SetContactFilter(this);

    captureRequested = false;
    captureFileName = "";

    // nuked first: reading a damaged save file records its name there.
    setTable("nuked", lua::LuaTable(state));
    setTable("highscores", loadPersistentFile("highscores.lua"));
    setTable("settings", loadPersistentFile("settings.lua"));
    // Only once both have read (a save the system fails to read ends the start with nothing changed): what a
    // save of them that a kill cut off left behind goes.
    for (const char* save : {"highscores.lua", "settings.lua"})
      removeSaveTemporaries(save, io::AppDataRoot::current().place(save));
    setBoolean("VMIDEnabled", false);

    particles = new Particles(state, this, resources);
    particles->setSoftLimit(40, 0.5f);
    particles->setHardLimit(125);

    videoPlayer = new pf::VideoPlayer;
    appSettings = new pf::AppSettings;
    localNotifications = new pf::LocalNotifications;
    localNotifications->addListener(this);

    trajectorySprites[0].clear();
    trajectorySprites[0].add("TRAIL_WHITE_1");
    trajectorySprites[0].add("TRAIL_WHITE_2");
    trajectorySprites[0].add("TRAIL_WHITE_3");
    trajectorySprites[0].add("KESK_SPECIAL");
  } catch (...) {
    // The members go with the exception; the two the object owns through plain pointers go here.
    delete particles;
    delete world;
    throw;
  }
}

template <class Step>
void GameLua::teardownStep(const char* what, Step step) noexcept {
  try {
    step();
    return;
  } catch (const lang::Throwable& e) {
    framework::Log::printf("ERROR: Game teardown: %s failed: %s\n", what, e.getMessage().format().c_str());
  } catch (const std::exception& e) {
    framework::Log::printf("ERROR: Game teardown: %s failed: %s\n", what, e.what());
  } catch (...) {
    framework::Log::printf("ERROR: Game teardown: %s failed\n", what);
  }
  // What the failed step should have kept (the scores of the run, the settings) is lost: the run failed.
  framework::App::reportTeardownFailure();
}

GameLua::~GameLua() {
  if (localNotifications) localNotifications->removeListener(this);
  // The scripts and the save may fail; the destructor must not throw, and every member still goes.
  teardownStep("making room in the interpreter",
               [this] { CallbackLimits::makeTeardownRoom(state(), callbackSeconds); });
  // The finalizers that the collection left wait for the interpreter's close, which runs them within a
  // callback's time too: none runs inside calculatePlaytime, which is not charged for them, nor inside the
  // save, whose native code and read-back must run no other script code (a finalizer that failed there would
  // fail the save).
  state()->holdFinalizers();
  state()->setCloseSeconds(callbackSeconds);
  // Without its logic the game has no playtime to add up (and the start-up already said why).
  if (scriptsCompiled)
    teardownStep("calculatePlaytime",
                 [this] { runCallback("calculatePlaytime", [this] { call("calculatePlaytime"); }); });
  teardownStep("saving settings.lua", [this] { saveLuaFile("settings.lua", "settings", true); });

  for (auto it = renderObjects.begin(); it != renderObjects.end(); ++it) delete it.value();
  renderObjects.clear();
  delete world;
  world = nullptr;
  delete particles;
  particles = nullptr;
}

void GameLua::activate(bool active) {
  if (!scriptsCompiled) return;
  if (appSettings && appSettings->isBoolean("notifications") && !appSettings->getBoolean("notifications"))
    removeAllNotifications();
  const char* callback = active ? "gameResumed" : "gamePaused";
  runCallback(callback, [this, callback] { call(callback); });
}

void GameLua::remoteFound() {}
void GameLua::remoteLost() {}
void GameLua::tagDetected(lang::String const&) {}
void GameLua::tagLost() {}
void GameLua::dataTransferred(bool) {}
