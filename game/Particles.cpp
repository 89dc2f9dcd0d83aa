/*
 * Keeps the script-driven particle lists. A script burst calls createParticles, which trims the
 * amount by the limits, reads and caches the definition through getSystem, and appends the
 * particles. Each frame, updateParticles ages, moves and animates them, and removes the expired
 * ones. The draw functions set the context's 2D render state for each particle before drawing its
 * sprite. The systems cache is filled only when a particle is created and is never emptied, so
 * updateParticles can look up any live particle's definition without checking for it.
 */
#include <GameLua.h>
#include <Particles.h>
#include <game/Anchor.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lang/Math.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <math/RandomUtil.h>

#include <climits>
#include <cmath>

namespace {

/// Degrees to radians, as the emitter's direction of flight converts them.
const float DEGREES = 0.017453292f;

/// A script number as a count: truncated toward zero, NaN as 0, beyond the int range at its nearest end.
int truncateToInt(float value) {
  // NaN is the only value that compares unequal to itself.
  if (!(value == value)) return 0;
  // The literal rounds to 2^31 as a float, so every value that passes this test converts without
  // leaving the int range.
  if (value >= 2147483647.f) return INT_MAX;
  if (value <= -2147483648.f) return INT_MIN;
  return int(value);
}

// Linear interpolation: between(2, 6, 0.25) is 3.
float between(float low, float high, float u) { return low + (high - low) * u; }

float uniform() { return math::RandomUtil::random(); }

// Fills the 2x2 rotation matrix with (cos, sin, -sin, cos); angle 0 gives the identity.
void setRotation(gr::RenderState2D& state, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  state.rotationAngle = angle;
  state.rotation[0] = c;
  state.rotation[1] = s;
  state.rotation[2] = -s;
  state.rotation[3] = c;
}

}  // namespace

Particles::Particles(lua::LuaState* state, GameLua* game_, game::Resources* resources_)
    : lua::LuaObject(state),
      game(game_),
      resources(resources_),
      systems(100),
      softLimitFactor(DEFAULT_SOFT_LIMIT_FACTOR),
      softLimitCount(DEFAULT_SOFT_LIMIT_COUNT),
      hardLimit(DEFAULT_HARD_LIMIT) {
  // Static, so the table is built once for all instances; the trailing comments give each
  // function's script arguments.
  static lua::LuaMethod<Particles> const methods[] = {
      {"addParticles", &Particles::addParticles},            // (String, float x6, bool, bool)
      {"addLevelParticles", &Particles::addLevelParticles},  // (String, float x6, bool)
      {"setSoftLimit", &Particles::setSoftLimit},            // (float, float)
      {"setHardLimit", &Particles::setHardLimit},            // (float)
      {"clear", &Particles::clear},                          // (String)
  };
  registerMethods(this, methods);
  state->globals().setTable("particles", *this);
  // Reserves room for the default hard limit of 125 in each list.
  makeRoomForHardLimit();
}

Particles::~Particles() {}

// --- Script functions ---

void Particles::addParticles(const lang::String& name, float amount, float x, float y, float width, float height,
                             float angle, bool unlimited, bool menu) {
  createParticles(menu ? menuParticles : inGameParticles, name, 0, amount, x, y, width, height, angle, unlimited);
}

void Particles::addLevelParticles(const lang::String& name, float amount, float x, float y, float width, float height,
                                  float angle, bool unlimited) {
  // The layer is drawn once, so the whole burst shares layer 1 or layer 2.
  const int layer = uniform() > 0.5f ? 1 : 2;
  createParticles(levelParticles, name, layer, amount, x, y, width, height, angle, unlimited);
}

void Particles::setSoftLimit(float count, float factor) {
  // A script count of 40.7 becomes 40, and NaN becomes 0.
  softLimitCount = truncateToInt(count);
  softLimitFactor = factor;
}

void Particles::setHardLimit(float limit) {
  hardLimit = truncateToInt(limit);
  // Lowering the limit never shrinks a list's capacity, because makeRoomForHardLimit only grows
  // it.
  makeRoomForHardLimit();
}

void Particles::makeRoomForHardLimit() {
  // Clamps the limit to the range 0..MAX_LIST_LENGTH: -5 gives 0 and 5000 gives 2000.
  const int room = hardLimit < 0 ? 0 : hardLimit > MAX_LIST_LENGTH ? MAX_LIST_LENGTH : hardLimit;
  for (lang::Array<ParticleData>* list : {&inGameParticles, &menuParticles, &levelParticles}) {
    if (list->capacity() >= room) continue;
    // The capacity stays when the size goes back.
    const int size = list->size();
    list->resize(room);
    list->resize(size);
  }
}

void Particles::clear(const lang::String& list) {
  if (list == "ingame")
    inGameParticles.clear();
  else if (list == "menu")
    menuParticles.clear();
  else if (list == "level")
    levelParticles.clear();
}

void Particles::clearAll() {
  inGameParticles.clear();
  menuParticles.clear();
  levelParticles.clear();
}

// --- Definitions ---

const Particles::ParticleSystemData& Particles::getSystem(const lang::String& name) {
  if (systems.containsKey(name)) return systems.get(name);

  // The lookups raise the script error of a missing table, so nothing is cached for a broken definition.
  lua::LuaTable definition;
  // When both tables are present, the entry in particleTable wins over the one in
  // quorrenParticleTable.
  if (game->getBoolean("g_quorrenEnabled")) {
    lua::LuaTable own = game->getTable("particleTable").getTable("particles");
    if (own.isTable(name))
      definition = own.getTable(name);
    else
      definition = game->getTable("quorrenParticleTable").getTable("particles").getTable(name);
  } else {
    definition = game->getTable("particleTable").getTable("particles").getTable(name);
  }

  ParticleSystemData system;
  system.name = name;
  // The sprite names are read as a Lua array, from index 1 to the table's size.
  lua::LuaTable sprites = definition.getTable("sprites");
  const int count = sprites.size();
  for (int i = 1; i <= count; ++i) system.sprites.add(sprites.getString(i));
  system.sheet = definition.getString("sheet");
  system.animated = definition.isString("animation") && definition.getString("animation") == "lifeTime";
  system.randomizeBirthPosition =
      definition.isBoolean("randomizeBirthPosition") ? definition.getBoolean("randomizeBirthPosition") : true;
  system.hasEmitterAngles = definition.isNumber("minAngleEmitter") && definition.isNumber("maxAngleEmitter");
  system.minVel = definition.getNumber("minVel");
  system.maxVel = definition.getNumber("maxVel");
  system.minAngleVel = definition.getNumber("minAngleVel");
  system.maxAngleVel = definition.getNumber("maxAngleVel");
  system.minScaleBegin = definition.getNumber("minScaleBegin");
  system.maxScaleBegin = definition.getNumber("maxScaleBegin");
  system.minScaleEnd = definition.getNumber("minScaleEnd");
  system.maxScaleEnd = definition.getNumber("maxScaleEnd");
  system.lifeTime = definition.getNumber("lifeTime");
  system.gravityX = definition.getNumber("gravityX");
  system.gravityY = definition.getNumber("gravityY");
  // Both angles are overwritten only when both are numbers. Otherwise the 0..360 defaults stay,
  // and createParticles still uses them for the initial rotation.
  if (system.hasEmitterAngles) {
    system.minAngleEmitter = definition.getNumber("minAngleEmitter");
    system.maxAngleEmitter = definition.getNumber("maxAngleEmitter");
  }
  systems[name] = system;
  return systems.get(name);
}

// --- Emission ---

void Particles::createParticles(lang::Array<ParticleData>& list, const lang::String& name, int type, float amount,
                                float x, float y, float width, float height, float angle, bool unlimited) {
  // Example: with 30 queued, a soft count of 40, a factor of 0.5 and a hard limit of 125, an
  // amount of 20 exceeds 40 and becomes 10. With 120 queued it also becomes 10, and the hard limit
  // then cuts it to 5.
  const float n = float(list.size());
  if (!unlimited) {
    if (n + amount > float(softLimitCount)) amount *= softLimitFactor;
    if (n + amount > float(hardLimit)) amount = float(hardLimit) - n;
  }
  // This cap also holds for unlimited bursts.
  if (n + amount > float(MAX_LIST_LENGTH)) amount = float(MAX_LIST_LENGTH) - n;
  // A burst cut to nothing returns before getSystem, so it reads no definition.
  if (amount <= 0) return;

  const ParticleSystemData& system = getSystem(name);
  const int spriteCount = system.sprites.size();
  // A definition without sprites emits nothing.
  if (spriteCount == 0) return;

  // Each birth offset inside the rectangle is rotated by angle about the burst's centre.
  const float c = std::cos(angle), s = std::sin(angle);
  // Compares the float amount, so a fractional amount rounds up: 2.5 gives i = 0, 1, 2, which is
  // three particles.
  for (int i = 0; float(i) < amount; ++i) {
    ParticleData p;
    if (system.randomizeBirthPosition) {
      const float dx = (uniform() - 0.5f) * width;
      const float dy = (uniform() - 0.5f) * height;
      p.x = x + dx * c - dy * s;
      p.y = y + dx * s + dy * c;
    } else {
      p.x = x;
      p.y = y;
    }
    if (system.hasEmitterAngles) {
      const float speed = between(system.minVel, system.maxVel, uniform());
      const float direction = between(system.minAngleEmitter, system.maxAngleEmitter, uniform()) * DEGREES;
      p.vx = speed * std::cos(direction);
      p.vy = speed * std::sin(direction);
    } else {
      // Without emitter angles, vx and vy are drawn independently from the same speed range, so
      // the direction depends on that range's signs.
      p.vx = between(system.minVel, system.maxVel, uniform());
      p.vy = between(system.minVel, system.maxVel, uniform());
    }
    p.type = type;
    // The initial rotation always comes from the emitter range, converted from degrees to radians.
    p.angle = between(system.minAngleEmitter, system.maxAngleEmitter, uniform()) * lang::Math::PI / 180.f;
    p.angularVelocity = between(system.minAngleVel, system.maxAngleVel, uniform());
    p.scaleBegin = between(system.minScaleBegin, system.maxScaleBegin, uniform());
    p.scaleEnd = between(system.minScaleEnd, system.maxScaleEnd, uniform());
    p.scale = p.scaleBegin;
    p.systemName = name;
    p.age = 0;
    p.lifeTime = system.lifeTime;
    p.frame = 1;
    p.animated = system.animated;
    // An animated particle starts on the first sprite (frame 1). Otherwise one sprite is picked at
    // random, and the pick is clamped so that a draw of exactly 1 stays in range.
    int pick = 0;
    if (!system.animated) {
      pick = int(uniform() * float(spriteCount));
      if (pick > spriteCount - 1) pick = spriteCount - 1;
    }
    p.spriteName = system.sprites[pick];
    p.sprite = resources->getSprite(p.spriteName);
    list.add(p);
  }
}

// --- Advancing ---

void Particles::update(float dt, bool menu) { updateParticles(menu ? menuParticles : inGameParticles, dt, menu); }

void Particles::updateLevelParticles(float dt) { updateParticles(levelParticles, dt, false); }

void Particles::updateParticles(lang::Array<ParticleData>& list, float dt, bool menu) {
  // i advances only for a particle that is kept, so the element shifted into slot i after a
  // removal is still visited.
  for (int i = 0; i < list.size();) {
    ParticleData& p = list[i];
    p.age += dt;
    // The particle is kept while its age equals its lifetime. Only the world lists drop particles
    // below the ground (y > 0).
    if (p.age > p.lifeTime || (!menu && p.y > 0)) {
      list.remove(i);
      continue;
    }
    // The particle was created through getSystem, so its definition is in the cache.
    const ParticleSystemData& system = systems.get(p.systemName);
    // Velocity is updated before position, so this frame's acceleration already moves the
    // particle.
    p.vx += dt * system.gravityX;
    p.vy += dt * system.gravityY;
    p.x += dt * p.vx;
    p.y += dt * p.vy;
    p.angle += dt * p.angularVelocity;
    // A lifetime of 0 leaves a particle only while no time passes: it stands at the end of its life.
    const float t = p.lifeTime > 0 ? p.age / p.lifeTime : 1.f;
    p.scale = p.scaleBegin + (p.scaleEnd - p.scaleBegin) * t;
    if (p.animated) {
      const int count = system.sprites.size();
      if (count > 0) {
        // With 4 frames and t = 0.3, ceil(1.2) = 2 selects sprites[1]; t = 0 gives 0, which is
        // clamped to frame 1.
        int frame = int(std::ceil(float(count) * t));
        if (frame < 1) frame = 1;
        if (frame > count) frame = count;
        // The sheet is looked up only when the frame changes. A missing sheet leaves the sprite
        // null, and drawParticles then skips the particle.
        if (frame != p.frame) {
          p.spriteName = system.sprites[frame - 1];
          game::SpriteSheet* sheet = resources->getSpriteSheet(system.sheet);
          p.sprite = sheet ? sheet->getSprite(p.spriteName) : nullptr;
          p.frame = frame;
        }
      }
    }
    ++i;
  }
}

// --- Drawing ---

void Particles::draw(gr::Context* context, bool menu) {
  if (menu)
    drawParticles(menuParticles, context, false, 0);
  else
    drawParticles(inGameParticles, context, true, 0);
}

void Particles::drawLevelParticles(gr::Context* context, int type) {
  drawParticles(levelParticles, context, true, type);
}

void Particles::drawParticles(const lang::Array<ParticleData>& list, gr::Context* context, bool world, int type) {
  if (list.size() == 0) return;
  gr::RenderState2D& state = context->getRenderState2D();
  // The menu scale is read from the game table once per call, not once per particle.
  const float menuScale = world ? 1.f : game->getNumber("g_menu_particle_scale");
  // A particle on layer 2 is drawn at twice the world scale.
  const float layerScale = type > 0 ? float(type) : 1.f;
  const game::Anchor atPivot(game::Anchor::VPIVOT, game::Anchor::HPIVOT);
  for (const ParticleData& p : list) {
    if (!p.sprite) continue;
    float x, y;
    if (world) {
      if (type != 0 && p.type != type) continue;
      // Positions are divided by the scale: a particle at scale 0 (invisible anyway) is not drawn.
      if (p.scale == 0) continue;
      // The translation and the position are both divided by p.scale, matching the p.scale factor
      // in state.scale, so the particle's scale sizes the sprite without scaling its place.
      state.translation[0] = -game->topLeft.x / p.scale;
      state.translation[1] = -game->topLeft.y / p.scale;
      state.scale[0] = state.scale[1] = game->worldScale * p.scale * layerScale;
      x = p.x / p.scale;
      y = p.y / p.scale;
    } else {
      const float scale = menuScale * p.scale;
      if (scale == 0) continue;
      // Menu particles use screen pixels with no camera, so only the scale is set, and the
      // position is divided by it in the same way.
      state.translation[0] = state.translation[1] = 0;
      state.scale[0] = state.scale[1] = scale;
      x = p.x / scale;
      y = p.y / scale;
    }
    setRotation(state, p.angle);
    // The pivot comes from the sprite, so the rotation turns the sprite about its own pivot.
    state.pivot[0] = float(p.sprite->getPivotX());
    state.pivot[1] = float(p.sprite->getPivotY());
    p.sprite->draw(context, x, y, atPivot);
  }
}
