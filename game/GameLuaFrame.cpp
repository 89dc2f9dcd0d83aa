// The frame update: publishes the screen, zoom and pointer to the scripts, steps the world in fixed steps of
// 1/30 s while physics is enabled, interpolates the drawn poses between the last two steps, runs the destroy
// timers, publishes the objects' state and the world's motion flags, keeps the rolling sounds going, calls the
// scripts' `update` and advances the particles.
#include <Box2DCompat.h>
#include <GameApp.h>
#include <GameLua.h>
#include <Particles.h>
#include <audio/AudioOutput.h>
#include <box2d/box2d.h>
#include <framework/App.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <lang/Debug.h>
#include <lang/Math.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <pf/LocalNotifications.h>

#include <cmath>

namespace {

// Above this much unstepped time the next step follows at once, without a snapshot: its state would be
// overwritten before it is drawn.
constexpr float CATCH_UP = 2.0f / 30.0f;
// Squared linear speeds: above the first an object counts for `hasMovingObjectsAboveTolerance`, above the
// second for `hasMovingObjects`.
constexpr double ABOVE_TOLERANCE_SPEED = 0.0005;
constexpr float MOVING_SPEED = 9.0f;
// Angular speed (radians per second, either direction) above which an object counts as moving.
constexpr float MOVING_SPIN = 0.1f;
// Below this depth (y grows downwards) a body counts as fallen out of the level.
constexpr float FROZEN_DEPTH = 20.0f;
constexpr float ROLLING_DIVISOR = 400.0f;
constexpr int ROLLING_TRACK = 2;

// The rolling-sound loop of one material.
struct RollingSound {
  char const* clip;
  int GameLua::*handle;
};

// What the frame reads of the game application: its audio switch and its zoom. Another application (a test's)
// has no audio switch and no zoom of its own.
class ApplicationView {
 public:
  explicit ApplicationView(framework::App* app) : m_app(dynamic_cast<GameApp*>(app)) {}
  bool audioActive() const { return m_app && m_app->isAudioActive(); }
  float zoom() const { return m_app ? m_app->getZoom() : 1.0f; }
  float zoomReference() const { return m_app ? m_app->getPreviousZoom() : 1.0f; }

 private:
  GameApp* m_app;
};

// Writes the fields of the objects' tables that the status pass keeps current. Every awake object gets two or
// more fields every frame, so the keys are made once per pass and each table is fetched once per object. Leaves
// the stack as it found it.
class ObjectTableWriter {
 public:
  enum Key { X, Y, FROZEN, X_VELOCITY, Y_VELOCITY, ANGLE, KEYS };

  explicit ObjectTableWriter(lua_State* lua) : m_lua(lua), m_restore(lua), m_keys(lua_gettop(lua) + 1) {
    for (char const* key : {"x", "y", "frozen", "xVel", "yVel", "angle"}) lua_pushstring(lua, key);
  }
  void open(lua::LuaTable const& table) { lua::LuaState::pushTable(m_lua, &table); }
  void set(Key key, float value) {
    lua_pushvalue(m_lua, m_keys + key);
    lua_pushnumber(m_lua, value);
    lua_rawset(m_lua, -3);
  }
  void setTrue(Key key) {
    lua_pushvalue(m_lua, m_keys + key);
    lua_pushboolean(m_lua, 1);
    lua_rawset(m_lua, -3);
  }
  void close() { lua_pop(m_lua, 1); }

 private:
  lua_State* m_lua;
  lua::LuaStackRestore m_restore;
  int m_keys;
};

}  // namespace

void GameLua::update(float dt) {
  startAudioWhenWanted();
  if (localNotifications) localNotifications->checkForNotifications();
  setNumber("screenWidth", float(context->width()));
  setNumber("screenHeight", float(context->height()));
  followZoom();
  menuParticlesDrawn = false;
  publishTouches();

  float rolling[3] = {0.0f, 0.0f, 0.0f};  // wood, rock, light
  if (physicsEnabled) advancePhysics(dt);
  if (physicsEnabled) publishObjectStatus(rolling);
  if (physicsEnabled && joints.size() > 0) publishJointAnchors();
  playRollingSounds(rolling);

  if (versionNumberPending) {
    lua::LuaStackRestore restore(state());
    pushMember("latestVersionNumberReceived");
    state()->pushString(versionText1);
    state()->pushString(versionText2);
    state()->call(2, 0);
    versionNumberPending = false;
  }
  if (updateCheckPending) {
    updateCheckPending = false;
    lua::LuaStackRestore restore(state());
    pushMember("updateAvailable");
    state()->pushBoolean(updateIsAvailable);
    state()->call(1, 0);
  }
  {
    lua::LuaStackRestore restore(state());
    pushMember("update");
    state()->pushNumber(dt);
    state()->pushNumber(dt);
    state()->call(2, 0);
  }

  if (physicsEnabled) {
    particles->update(dt, false);
    particles->updateLevelParticles(dt);
  }
  particles->update(dt, true);
  if (!menuParticlesDrawn) {
    gr::RenderState2D& renderState = context->getRenderState2D();
    renderState.translation[0] = renderState.translation[1] = 0.0f;
    renderState.scale[0] = renderState.scale[1] = 1.0f;
    particles->draw(context, true);
  }
  renderStateStack.clear();
}

// --- Before the physics ---

void GameLua::startAudioWhenWanted() {
  ApplicationView application(app);
  if (!application.audioActive()) return;
  if (!isTable("settings")) return;
  lua::LuaTable settings = getTable("settings");
  if (!settings.isBoolean("audioEnabled") || !settings.getBoolean("audioEnabled")) return;
  audio::AudioOutput* output = resources->getAudioOutput();
  if (output && !output->isStarted()) resources->startAudioOutput();
}

void GameLua::followZoom() {
  ApplicationView application(app);
  float zoom = application.zoom();
  float reference = application.zoomReference();
  if (zoom == reference) return;
  float level = isNumber("zoomLevel") ? getNumber("zoomLevel") : 0.0f;
  setNumber("zoomLevel", level + (zoom - reference) * 0.5f);
}

void GameLua::publishTouches() {
  if (app->isKeyDown(framework::App::LBUTTON)) {
    setNumber("touchcount", 1.0f);
    lua::LuaTable touches(state());
    lua::LuaTable touch(state());
    touch.setNumber("x", cursor.getNumber("x"));
    touch.setNumber("y", cursor.getNumber("y"));
    touches.setTable("1", touch);
    setTable("touches", touches);
    return;
  }
  setNumber("touchcount", 0.0f);
  // Nothing is touched: an empty `touches` table already says so, and keeping it spares a steady frame an
  // allocation. A table that a script has filled meanwhile is replaced by an empty one.
  lua_State* lua = state()->interpreter();
  {
    lua::LuaStackRestore restore(lua);
    pushMember("touches");
    if (lua_istable(lua, -1)) {
      lua_pushnil(lua);
      if (lua_next(lua, -2) == 0) return;
    }
  }
  setTable("touches", lua::LuaTable(state()));
}

// --- Physics ---

void GameLua::advancePhysics(float dt) {
  timeAccumulator += dt;
  while (timeAccumulator >= FIXED_STEP) {
    stepWorld();
    timeAccumulator -= FIXED_STEP;
    call("removeBlocks");
    applyPendingVelocities();
    if (timeAccumulator > CATCH_UP) continue;
    bufferToggle ^= 1;
    takeSnapshots();
  }
  world->ClearForces();

  float alpha = timeAccumulator / FIXED_STEP;
  for (auto it = renderObjects.begin(); it.hasNext(); ++it) {
    RenderObjectData* record = it.value();
    if (record->body->IsAwake()) interpolate(record, alpha);
    if (record->destroyTimerArmed) runDestroyTimer(record, dt);
  }
}

void GameLua::applyPendingVelocities() {
  for (RenderObjectData* record : projectiles) {
    if (!record->velocityPending) continue;
    lang::Debug::printf("Kesk %s new velocity is x: %f, y: %f", record->name.c_str(), double(record->pendingVelocity.x),
                        double(record->pendingVelocity.y));
    record->velocityPending = false;
    if (record->body->GetType() != b2_staticBody)
      Box2DCompat::setLinearVelocity(record->body, b2Vec2(record->pendingVelocity.x, record->pendingVelocity.y));
  }
}

void GameLua::takeSnapshots() {
  for (auto it = renderObjects.begin(); it.hasNext(); ++it) {
    RenderObjectData* record = it.value();
    b2Body* body = record->body;
    if (!body->IsAwake()) continue;
    Pose& pose = record->snapshot[bufferToggle];
    pose.x = body->GetPosition().x;
    pose.y = body->GetPosition().y;
    pose.angle = Box2DCompat::angleOf(body);
    if (record->projectile && body->GetMass() != 0.0f) body->SetBullet(true);
  }
}

void GameLua::interpolate(RenderObjectData* record, float alpha) {
  Pose const& previous = record->snapshot[1 - bufferToggle];
  Pose const& current = record->snapshot[bufferToggle];
  float const beta = 1.0f - alpha;
  record->drawX = beta * previous.x + alpha * current.x;
  record->drawY = beta * previous.y + alpha * current.y;
  // The short way round: an angle that jumps across the -pi/pi seam is first moved by a full turn.
  float from = previous.angle;
  if (!(std::fabs(current.angle - from) < lang::Math::PI)) {
    float const fullTurn = 2.0f * lang::Math::PI;
    from = current.angle <= from ? from - fullTurn : from + fullTurn;
  }
  record->drawAngle = beta * from + alpha * current.angle;
}

void GameLua::runDestroyTimer(RenderObjectData* record, float dt) {
  record->destroyTimer -= dt;
  if (record->destroyTimer > 0.0f) return;
  objects.getTable("world").getTable(record->name).setNumber("strength", 0.0f);
  lua::LuaTable broken = deadBlocks.isEmpty() ? getTable("deadBlocks") : deadBlocks;
  broken.setTable(record->name, record->table);
  record->destroyTimerArmed = false;
}

// --- After the physics ---

void GameLua::publishObjectStatus(float* rolling) {
  bool moving = false;
  bool awake = false;
  bool aboveTolerance = false;
  ObjectTableWriter writer(state()->interpreter());
  for (auto it = renderObjects.begin(); it.hasNext(); ++it) {
    RenderObjectData* record = it.value();
    b2Body* body = record->body;
    bool const awakeNow = body->IsAwake();
    if (!record->wasAwake && !awakeNow) continue;

    writer.open(record->table);
    writer.set(ObjectTableWriter::X, record->drawX);
    writer.set(ObjectTableWriter::Y, record->drawY);
    float const mass = body->GetMass();
    if (mass > 0.0f && (record->drawY > FROZEN_DEPTH || record->drawX < float(levelLimitLeft) ||
                        float(levelLimitRight) < record->drawX))
      writer.setTrue(ObjectTableWriter::FROZEN);

    b2Vec2 const velocity = body->GetLinearVelocity();
    float const speedSquared = velocity.LengthSquared();
    bool const jointed = body->GetJointList() != nullptr;
    if (double(speedSquared) > ABOVE_TOLERANCE_SPEED && !record->projectile && !jointed) aboveTolerance = true;
    // Either direction of spin counts.
    float const spin = std::fabs(body->GetAngularVelocity());
    if (speedSquared > MOVING_SPEED || (spin > MOVING_SPIN && !jointed)) moving = true;

    if (record->projectile) {
      writer.set(ObjectTableWriter::X_VELOCITY, velocity.x);
      writer.set(ObjectTableWriter::Y_VELOCITY, velocity.y);
      writer.set(ObjectTableWriter::ANGLE, record->drawAngle);
    } else if (record->rolling && record->materialKind >= 1 && record->materialKind <= 3) {
      float volume = std::fmin(1.0f, spin * record->radius / ROLLING_DIVISOR * mass);
      float& loudest = rolling[record->materialKind - 1];
      if (volume > loudest) loudest = volume;
    }
    writer.close();
    awake = true;
    record->wasAwake = awakeNow;
  }
  setBoolean("hasMovingObjects", moving);
  setBoolean("hasAwakeObjects", awake);
  setBoolean("hasMovingObjectsAboveTolerance", aboveTolerance);
}

void GameLua::publishJointAnchors() {
  // Each record writes its own table, whether or not `joints` of `objects` still holds it.
  for (jointData& record : joints) {
    if (record.coordType == 2) continue;
    b2Vec2 const a = record.joint->GetAnchorA();
    b2Vec2 const b = record.joint->GetAnchorB();
    lua::LuaTable& table = record.table;
    table.setNumber("x1", a.x);
    table.setNumber("y1", a.y);
    table.setNumber("x2", b.x);
    table.setNumber("y2", b.y);
  }
}

void GameLua::playRollingSounds(float const* rolling) {
  // Without an audio output there is nothing to play or stop (the asset manager would throw every frame).
  audio::AudioOutput* output = resources->getAudioOutput();
  if (!output) return;
  static RollingSound const sounds[3] = {{"wood_rolling", &GameLua::woodRollingClip},
                                         {"rock_rolling", &GameLua::rockRollingClip},
                                         {"light_rolling", &GameLua::lightRollingClip}};
  for (int i = 0; i < 3; ++i) {
    lang::String const clip(sounds[i].clip);
    int& handle = this->*sounds[i].handle;
    if (rolling[i] > 0.0f) {
      if (resources->isAudioPlaying(clip))
        output->setClipVolume(handle, rolling[i]);
      else
        handle = resources->playAudio(clip, rolling[i], true, ROLLING_TRACK);
    } else {
      resources->stopAudio(clip);
    }
  }
}
