/*
 * Runs a particle emitter whose settings are random domains read from a Lua table. load fills the
 * description, and reset draws one run's emitter values from it. Each update advances the clock
 * and, once started and while alive, removes expired particles, moves the emitter, emits the
 * particles owed, then steps every particle's motion, size, alpha, spin and frame. Particles live
 * in one array whose slots getNew adds or reuses at the limit; render draws each with its own
 * rotation, scale and alpha and restores the caller's render state.
 */
#include <game/Anchor.h>
#include <game/DomainParticleEmitter.h>
#include <game/SpriteProvider.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lang/Exception.h>
#include <lang/Float.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <lua/LuaTable.h>

#include <cmath>
#include <cstdlib>

namespace game {

namespace {

// Pointer to a math::Domain member of Desc, so one loop in load fills every domain field by key.
typedef math::Domain DomainParticleEmitter::Desc::*DomainField;

// The domain keys of an emitter table in the order they are read.
const struct {
  const char* key;
  DomainField field;
} DOMAIN_KEYS[] = {
    {"emissionRate", &DomainParticleEmitter::Desc::emissionRate},
    {"emissionMaxParticles", &DomainParticleEmitter::Desc::emissionMaxParticles},
    {"emissionStartTime", &DomainParticleEmitter::Desc::emissionStartTime},
    {"emissionStopTime", &DomainParticleEmitter::Desc::emissionStopTime},
    {"emissionLifeTime", &DomainParticleEmitter::Desc::emissionLifeTime},
    {"emissionPosition", &DomainParticleEmitter::Desc::emissionPosition},
    {"emissionVelocity", &DomainParticleEmitter::Desc::emissionVelocity},
    {"emissionRotation", &DomainParticleEmitter::Desc::emissionRotation},
    {"emissionRotationSpeed", &DomainParticleEmitter::Desc::emissionRotationSpeed},
    {"emissionVelocityFactor", &DomainParticleEmitter::Desc::emissionVelocityFactor},
    {"emissionGravity", &DomainParticleEmitter::Desc::emissionGravity},
    {"emissionWind", &DomainParticleEmitter::Desc::emissionWind},
    {"particleLifeTime", &DomainParticleEmitter::Desc::particleLifeTime},
    {"particleStartPosition", &DomainParticleEmitter::Desc::particleStartPosition},
    {"particleStartVelocity", &DomainParticleEmitter::Desc::particleStartVelocity},
    {"particleStartSize", &DomainParticleEmitter::Desc::particleStartSize},
    {"particleEndSize", &DomainParticleEmitter::Desc::particleEndSize},
    {"particleStartAlpha", &DomainParticleEmitter::Desc::particleStartAlpha},
    {"particleEndAlpha", &DomainParticleEmitter::Desc::particleEndAlpha},
    {"particleSpriteRotation", &DomainParticleEmitter::Desc::particleSpriteRotation},
    {"particleSpriteStartRotationSpeed", &DomainParticleEmitter::Desc::particleSpriteStartRotationSpeed},
    {"particleSpriteEndRotationSpeed", &DomainParticleEmitter::Desc::particleSpriteEndRotationSpeed},
    {"particleGravity", &DomainParticleEmitter::Desc::particleGravity},
    {"particleWind", &DomainParticleEmitter::Desc::particleWind},
};

}  // namespace

DomainParticleEmitter::DomainParticleEmitter()
    : m_emissionCounter(0),
      m_time(0),
      m_rotation(0),
      m_rotationSpeed(0),
      m_velocityFactor(0),
      m_maxParticles(0),
      m_startTime(0),
      m_stopTime(0),
      m_lifeTime(0),
      m_frameRate(0) {}

DomainParticleEmitter::~DomainParticleEmitter() {}

void DomainParticleEmitter::load(lua::LuaTable& table, SpriteProvider* provider, EmitterFactory*,
                                 const lang::String& name) {
  // The kill type is read only when the key holds a string; otherwise the description keeps its
  // current value.
  if (table.isString("emissionLimitKill")) m_desc.emissionLimitKill = getKillType(table, "emissionLimitKill");
  for (const auto& entry : DOMAIN_KEYS) getDomain(name, table, entry.key, m_desc.*entry.field);
  if (table.isString("spriteAnimation")) m_desc.spriteAnimation = getAnimType(table, "spriteAnimation");
  if (table.isString("shaderName")) m_desc.shaderName = table.getString("shaderName");
  getDomain(name, table, "spriteFrameRate", m_desc.spriteFrameRate);
  if (table.isTable("sprites")) {
    const lua::LuaTable list = table.getTable("sprites");
    // Reads sprite names from index 1 up to the first entry that is not a string and appends each
    // to the description's sprites; a name the provider lacks, or a null provider, throws.
    for (int i = 1; list.isString(i); ++i) {
      const lang::String spriteName = list.getString(i);
      Sprite* sprite = provider ? provider->getSprite(spriteName) : nullptr;
      if (!sprite) lang::throwError(lang::Exception(lang::Format("Sprite not found: {0}", spriteName)));
      m_desc.sprites.add(sprite);
    }
  }
}

Emitter* DomainParticleEmitter::clone() const { return new DomainParticleEmitter(*this); }

void DomainParticleEmitter::reset() {
  m_particleList.resize(0);
  m_emissionCounter = 0;
  m_time = 0;
  m_position = m_desc.emissionPosition.getRandomFloat2();
  m_velocity = m_desc.emissionVelocity.getRandomFloat2();
  m_rotation = m_desc.emissionRotation.getRandomFloat();
  m_rotationSpeed = m_desc.emissionRotationSpeed.getRandomFloat();
  m_velocityFactor = m_desc.emissionVelocityFactor.getRandomFloat();
  m_maxParticles = m_desc.emissionMaxParticles.getRandomFloat();
  // NaN becomes 0 and the limit is capped at MAX_PARTICLES; a negative draw is kept, and then
  // getNew never adds a slot.
  if (std::isnan(m_maxParticles)) {
    m_maxParticles = 0;
  } else if (m_maxParticles > float(MAX_PARTICLES)) {
    m_maxParticles = float(MAX_PARTICLES);
  }
  m_startTime = m_desc.emissionStartTime.getRandomFloat();
  m_stopTime = m_desc.emissionStopTime.getRandomFloat();
  m_lifeTime = m_desc.emissionLifeTime.getRandomFloat();
  m_frameRate = m_desc.spriteFrameRate.getRandomFloat();
}

// A negative life time never ends; otherwise the emitter is alive while the clock is below it, so
// a life of 2 is alive at 1.5 and not at 2.
bool DomainParticleEmitter::isAlive() const { return m_lifeTime < 0 || m_lifeTime > m_time; }

const char* DomainParticleEmitter::type() const { return "DomainParticleEmitter"; }

void DomainParticleEmitter::update(float dt) {
  // The clock runs from reset even before the start time, so start, stop and life times are all
  // measured from reset.
  m_time += dt;
  if (m_time < m_startTime || !isAlive()) return;
  // Expired particles go first so their slots are free for this step's emissions; particles
  // emitted now are then aged by dt in updateParticles.
  killOld();
  updateEmitter(dt);
  updateParticles(dt);
}

void DomainParticleEmitter::killOld() {
  for (int i = 0; i < m_particleList.size();) {
    const Particle& p = m_particleList[i];
    // A life time of 0 or less never expires. Removal moves the last particle into the slot and
    // shrinks the array, so order is not kept and i stays put to test the moved particle.
    if (p.lifeTime > 0 && p.lifeTime <= p.age) {
      m_particleList[i] = m_particleList.last();
      m_particleList.resize(m_particleList.size() - 1);
    } else {
      ++i;
    }
  }
}

void DomainParticleEmitter::updateEmitter(float dt) {
  // Gravity changes the velocity before the velocity moves the position, and both go on after the
  // stop time.
  m_velocity += m_desc.emissionGravity.getRandomFloat2() * dt;
  m_rotation += m_rotationSpeed * dt;
  m_position += m_velocity * dt;
  if (m_stopTime >= 0 && m_time >= m_stopTime) return;

  // The counter carries fractions between steps: a rate of 30 per second with dt 0.05 adds 1.5, so
  // one particle is emitted and 0.5 waits for the next step.
  m_emissionCounter += m_desc.emissionRate.getRandomFloat() * dt;
  // Also a rate that is not a number owes nothing.
  if (!(m_emissionCounter >= 0)) {
    m_emissionCounter = 0;
    return;
  }
  if (m_emissionCounter > m_maxParticles) m_emissionCounter = m_maxParticles;
  // The limit is at most MAX_PARTICLES, well inside the floats that count down exactly by 1.
  while (m_emissionCounter >= 1) {
    Particle* p = getNew();
    if (p) initParticle(*p);
    m_emissionCounter -= 1;
  }
}

void DomainParticleEmitter::initParticle(Particle& p) {
  p.lifeTime = m_desc.particleLifeTime.getRandomFloat();
  p.age = 0;
  // A life time of 0 never ends: such a particle keeps its start values instead of dividing by zero.
  const float inv = p.lifeTime != 0 ? 1.f / p.lifeTime : 0.f;

  // Description angles are degrees and are stored as radians; the emitter's current rotation is
  // added to the particle's.
  p.rotation = (m_rotation + m_desc.particleSpriteRotation.getRandomFloat()) * DEG2RAD;
  p.size = m_desc.particleStartSize.getRandomFloat();
  // Speeds are per second so the end value is reached at the end of life: size 2 to 6 over 4
  // seconds gives sizeSpeed 1.
  p.sizeSpeed = inv * (m_desc.particleEndSize.getRandomFloat() - p.size);
  p.alpha = m_desc.particleStartAlpha.getRandomFloat();
  p.alphaSpeed = inv * (m_desc.particleEndAlpha.getRandomFloat() - p.alpha);
  const float startSpeed = m_desc.particleSpriteStartRotationSpeed.getRandomFloat();
  const float endSpeed = m_desc.particleSpriteEndRotationSpeed.getRandomFloat();
  p.rotationSpeed = startSpeed * DEG2RAD;
  p.rotationAcceleration = inv * (endSpeed - startSpeed) * DEG2RAD;

  p.frame = 0;
  if (m_desc.spriteAnimation == AnimType::RANDOM && spriteCount() > 0) p.frame = std::rand() % spriteCount();

  math::float2 q = m_desc.particleStartPosition.getRandomFloat2();
  if (m_rotation != 0) {
    const float c = std::cos(m_rotation * DEG2RAD);
    const float s = std::sin(m_rotation * DEG2RAD);
    q = math::float2(q.x * c - q.y * s, q.x * s + q.y * c);
  }
  math::float2 tangential;
  if (m_rotationSpeed != 0) {
    // Spin adds a velocity perpendicular to the offset whose size is angular speed times radius:
    // 90 degrees per second at 10 pixels gives about 15.7.
    const float k = m_rotationSpeed * DEG2RAD * math::length(q);
    const math::float2 u = math::normalize0(q);
    tangential = math::float2(-k * u.y, k * u.x);
  }
  p.position = q + m_position;
  const math::float2 startVelocity = m_desc.particleStartVelocity.getRandomFloat2();
  const math::float2 wind = m_desc.particleWind.getRandomFloat2();
  // Only the emitter's own motion is scaled by the velocity factor; start velocity and wind are
  // added unscaled.
  p.velocity = (tangential + m_velocity) * m_velocityFactor + startVelocity + wind;
}

Particle* DomainParticleEmitter::getNew() {
  const int count = m_particleList.size();
  // A new slot is added while the count is below the limit; the returned pointer points into the
  // array and is used before the next add.
  if (float(count) < m_maxParticles) {
    m_particleList.add(Particle());
    return &m_particleList.last();
  }
  switch (m_desc.emissionLimitKill) {
    case KillType::OLDEST: {
      Particle* oldest = nullptr;
      // Only particles with age above 0 qualify, so a slot reused earlier in this step, whose age
      // is 0, is not taken again; with none, the emission is skipped.
      for (Particle& p : m_particleList)
        if (p.age > 0 && (!oldest || p.age > oldest->age)) oldest = &p;
      return oldest;
    }
    case KillType::RANDOM:
      // RANDOM may reuse any slot, including one emitted earlier in this step.
      return count > 0 ? &m_particleList[std::rand() % count] : nullptr;
    default:
      return nullptr;
  }
}

void DomainParticleEmitter::updateParticles(float dt) {
  // Gravity is drawn once per step and shared by every particle.
  const math::float2 gdt = m_desc.particleGravity.getRandomFloat2() * dt;
  // A frame rate at or below lang::Float::MIN_VALUE gives period lang::Float::MAX_VALUE instead of
  // dividing by it.
  const float period = m_frameRate > lang::Float::MIN_VALUE ? 1.f / m_frameRate : lang::Float::MAX_VALUE;
  const int sprites = spriteCount();
  for (Particle& p : m_particleList) {
    // A frame advances when this step carries the age across a multiple of the period: period 0.1,
    // age 0.25 and dt 0.06 give 0.05 + 0.06, which reaches 0.1.
    if (sprites > 0 && std::fmod(p.age, period) + dt >= period) {
      switch (m_desc.spriteAnimation) {
        case AnimType::LOOP:
          p.frame = (p.frame + 1) % sprites;
          break;
        case AnimType::LIFE:
          // Only a life that ends has a share of it passed; the share is below 1 here (killOld removed the
          // expired particles), but rounding may bring it to 1.
          if (p.lifeTime > 0) {
            // Four sprites, age 1 and life 4 give share 1, so frame 1.
            const float share = float(sprites) * (p.age / p.lifeTime);
            p.frame = share >= 0 ? (share < float(sprites) ? int(share) : sprites - 1) : 0;
          }
          break;
        case AnimType::RANDOM:
          p.frame = std::rand() % sprites;
          break;
      }
    }
    // Rotation uses the speed from before this step's acceleration, and the position uses the
    // velocity after gravity.
    p.rotation += dt * p.rotationSpeed;
    p.size += dt * p.sizeSpeed;
    p.alpha += dt * p.alphaSpeed;
    p.rotationSpeed += dt * p.rotationAcceleration;
    p.age += dt;
    p.velocity += gdt;
    p.position += p.velocity * dt;
  }
}

void DomainParticleEmitter::render(gr::Context* context) {
  if (!isAlive()) return;
  const int sprites = spriteCount();
  if (sprites == 0) return;
  // A copy of the caller's state is kept; the loop writes the live state for each particle and
  // setRenderState2D puts the copy back at the end.
  const gr::RenderState2D saved = context->getRenderState2D();
  gr::RenderState2D& state = context->getRenderState2D();
  const Anchor pivot(Anchor::VPIVOT, Anchor::HPIVOT);
  for (const Particle& p : m_particleList) {
    if (p.frame < 0 || p.frame >= sprites) continue;
    const float scaleX = p.size * saved.scale[0];
    const float scaleY = p.size * saved.scale[1];
    // A particle of size 0 shows nothing; placing it would divide by its scale.
    if (scaleX == 0 || scaleY == 0) continue;
    const Sprite* sprite = m_desc.sprites[p.frame];
    // The particle's spin is added to the caller's rotation angle and written as a full rotation
    // matrix together with the angle.
    const float angle = p.rotation + saved.rotationAngle;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    state.rotation[0] = c;
    state.rotation[1] = s;
    state.rotation[2] = -s;
    state.rotation[3] = c;
    state.rotationAngle = angle;
    state.pivot[0] = float(sprite->getPivotX());
    state.pivot[1] = float(sprite->getPivotY());
    state.scale[0] = scaleX;
    state.scale[1] = scaleY;
    state.alphaFactor = p.alpha;
    // The position and the caller's translation are both divided by the particle's scale, the same
    // scale written into the state.
    state.translation[0] = saved.translation[0] / scaleX;
    state.translation[1] = saved.translation[1] / scaleY;
    sprite->draw(context, p.position.x / scaleX, p.position.y / scaleY, pivot);
  }
  context->setRenderState2D(saved);
}

}  // namespace game
