#pragma once

#include <game/Emitter.h>
#include <game/Particle.h>
#include <game/Sprite.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/Domain.h>
#include <math/float2.h>

namespace game {

/// The toolkit's particle emitter: every value it needs is drawn from a random-sampling domain of its
/// description, so a field of the effect file can be a constant, a range or a point in a shape.
///
/// The emitter moves (position, velocity, rotation, rotation speed), starts, stops emitting and dies at times
/// drawn at reset, emits at a rate sampled every update up to a particle limit, and at the limit drops new
/// particles or starts old ones over. Each particle changes size, alpha and rotation speed linearly over its
/// life time and is drawn as one sprite of the sprite list. Angles in the description are degrees, times
/// seconds, positions pixels. Random numbers come from the C library's rand().
///
/// Effect-file keys (each domain key holds a list {"TYPE", numbers...}, see Emitter::getDomain; a key that is
/// absent or not a table keeps the default of Desc):
///
///     emissionLimitKill "NONE" | "OLDEST" | "RANDOM"       emissionRate, emissionMaxParticles,
///     emissionStartTime, emissionStopTime, emissionLifeTime, emissionPosition, emissionVelocity,
///     emissionRotation, emissionRotationSpeed, emissionVelocityFactor, emissionGravity, emissionWind,
///     particleLifeTime, particleStartPosition, particleStartVelocity, particleStartSize, particleEndSize,
///     particleStartAlpha, particleEndAlpha, particleSpriteRotation, particleSpriteStartRotationSpeed,
///     particleSpriteEndRotationSpeed, particleGravity, particleWind      (domains)
///     spriteAnimation "LOOP" | "LIFE" | "RANDOM"   shaderName "..."   spriteFrameRate (domain)
///     sprites { "NAME", ... }
///
/// The emitter never divides by zero, never indexes outside its sprite list (an emitter without sprites
/// draws nothing and keeps every frame at 0) and never holds more than MAX_PARTICLES particles.
class DomainParticleEmitter : public Emitter {
 public:
  /// The most particles one emitter holds: a sampled limit above it (or one that is not a number) is taken as
  /// this, so that no effect file can make an emitter grow without end or loop for ever in one update.
  static constexpr int MAX_PARTICLES = 16384;
  /// pi / 180 in single precision.
  static constexpr float DEG2RAD = 0.017453292f;

  /// The description read by load(), with its defaults: an emitter made of the defaults emits nothing (rate 0,
  /// limit 0) and lives for ever.
  struct Desc {
    /// The emitter's start position (x, y), sampled at reset.
    math::Domain emissionPosition = constant(0);
    /// The emitter's start velocity (x, y), pixels per second, sampled at reset.
    math::Domain emissionVelocity = constant(0);
    /// The emitter's start rotation, degrees, sampled at reset.
    math::Domain emissionRotation = constant(0);
    /// The emitter's rotation speed, degrees per second, sampled at reset.
    math::Domain emissionRotationSpeed = constant(0);
    /// Factor on the emitter's own motion handed to new particles, sampled at reset.
    math::Domain emissionVelocityFactor = constant(0);
    /// The particle limit, sampled at reset.
    math::Domain emissionMaxParticles = constant(0);
    /// What a full emitter does when it must emit.
    KillType emissionLimitKill = KillType::NONE;
    /// Particles per second, sampled every update.
    math::Domain emissionRate = constant(0);
    /// Seconds after reset at which the emitter starts, sampled at reset.
    math::Domain emissionStartTime = constant(0);
    /// Seconds after reset at which emission stops (below 0 never), sampled at reset.
    math::Domain emissionStopTime = constant(-1);
    /// Seconds after reset at which the emitter dies (below 0 never), sampled at reset.
    math::Domain emissionLifeTime = constant(-1);
    /// Acceleration of the emitter (x, y), sampled every update.
    math::Domain emissionGravity = constant(0);
    /// Kept with the description; takes part in no computation.
    math::Domain emissionWind = constant(0);
    /// Seconds a particle lives (0 or less: for ever), per particle.
    math::Domain particleLifeTime = constant(-1);
    /// Particle start position (x, y) relative to the emitter, turned by the emitter's rotation, per particle.
    math::Domain particleStartPosition = constant(0);
    /// Particle start velocity (x, y), per particle.
    math::Domain particleStartVelocity = constant(0);
    /// Sprite scale at birth, per particle.
    math::Domain particleStartSize = constant(1);
    /// Sprite scale at the end of the life time, per particle.
    math::Domain particleEndSize = constant(1);
    /// Alpha factor at birth, per particle.
    math::Domain particleStartAlpha = constant(1);
    /// Alpha factor at the end of the life time, per particle.
    math::Domain particleEndAlpha = constant(1);
    /// Sprite rotation at birth, degrees, added to the emitter's rotation, per particle.
    math::Domain particleSpriteRotation = constant(0);
    /// Sprite rotation speed at birth, degrees per second, per particle.
    math::Domain particleSpriteStartRotationSpeed = constant(0);
    /// Sprite rotation speed at the end of the life time, degrees per second, per particle.
    math::Domain particleSpriteEndRotationSpeed = constant(0);
    /// Acceleration of all particles (x, y), sampled once per update.
    math::Domain particleGravity = constant(0);
    /// Added to each particle's start velocity (x, y), per particle.
    math::Domain particleWind = constant(0);
    /// The sprite list; the emitter and its clones hold the sprites.
    lang::Array<lang::Ptr<Sprite>> sprites;
    /// How the frame advances.
    AnimType spriteAnimation = AnimType::LIFE;
    /// Kept with the description; drawing does not use it.
    lang::String shaderName;
    /// Sprite frames per second, sampled at reset.
    math::Domain spriteFrameRate = constant(0);

    /// A CONSTANT domain of value v.
    static math::Domain constant(float v) {
      math::Domain d;
      d.setConstant(v);
      return d;
    }
  };

  /// An emitter of the default description, not yet reset.
  DomainParticleEmitter();
  ~DomainParticleEmitter() override;

  /// Reads the keys above from the table, in the order listed; a malformed domain throws the messages of
  /// Emitter::getDomain, a sprite name the provider lacks (or any sprite name without a provider)
  /// lang::Exception "Sprite not found: {0}". Fields read before a failure keep their new values.
  void load(lua::LuaTable& table, SpriteProvider* provider, EmitterFactory* factory,
            const lang::String& name) override;
  /// A new emitter equal in every member: particles, state and description.
  Emitter* clone() const override;
  /// Empties the particle list, sets the owed count and the time to 0, and samples position, velocity,
  /// rotation, rotation speed, velocity factor, limit, start, stop and life times and the frame rate.
  void reset() override;
  /// True while the life time is below 0 or above the time since reset.
  bool isAlive() const override;
  /// "DomainParticleEmitter".
  const char* type() const override;
  /// Advances the time; once started and while alive, removes expired particles, moves the emitter, emits
  /// and moves the particles. A dead emitter's particles stay where they are.
  void update(float dt) override;
  /// Draws every particle as its sprite (pivot on the particle's position) under the context's 2D render
  /// state: the particle's rotation is added to the state's angle, its size multiplies the state's scale and
  /// its alpha replaces the state's alpha factor. The state is put back afterwards.
  void render(gr::Context* context) override;

  /// A particle slot for a new particle (whose every field the caller sets): a new one below the limit, else
  /// the one the kill type picks, or null.
  Particle* getNew();
  /// Moves the emitter by dt and emits what the rate owes.
  void updateEmitter(float dt);
  /// Advances every particle's frame, size, alpha, rotation and position by dt.
  void updateParticles(float dt);
  /// Removes the particles whose positive life time is over (the last particle takes the removed one's slot).
  void killOld();

  /// The description.
  Desc& getDesc() { return m_desc; }
  const Desc& getDesc() const { return m_desc; }
  /// The live particles.
  const lang::Array<Particle>& getParticles() const { return m_particleList; }
  /// Particles owed by the rate, fractional.
  float getEmissionCounter() const { return m_emissionCounter; }
  /// Seconds since reset.
  float getTime() const { return m_time; }
  /// The emitter's position, pixels.
  const math::float2& getPosition() const { return m_position; }
  /// The emitter's velocity, pixels per second.
  const math::float2& getVelocity() const { return m_velocity; }
  /// The emitter's rotation, degrees.
  float getRotation() const { return m_rotation; }
  /// Degrees per second.
  float getRotationSpeed() const { return m_rotationSpeed; }
  /// Factor on the emitter's motion handed to new particles.
  float getVelocityFactor() const { return m_velocityFactor; }
  /// The particle limit (at most MAX_PARTICLES).
  float getMaxParticles() const { return m_maxParticles; }
  /// Seconds after reset at which the emitter starts.
  float getStartTime() const { return m_startTime; }
  /// Seconds after reset at which emission stops; below 0 never.
  float getStopTime() const { return m_stopTime; }
  /// Seconds after reset at which the emitter dies; below 0 never.
  float getLifeTime() const { return m_lifeTime; }
  /// Sprite frames per second.
  float getFrameRate() const { return m_frameRate; }

 private:
  lang::Array<Particle> m_particleList;
  float m_emissionCounter;
  float m_time;
  math::float2 m_position;
  math::float2 m_velocity;
  float m_rotation;
  float m_rotationSpeed;
  float m_velocityFactor;
  float m_maxParticles;
  float m_startTime;
  float m_stopTime;
  float m_lifeTime;
  float m_frameRate;
  Desc m_desc;

  DomainParticleEmitter(const DomainParticleEmitter& other) = default;
  DomainParticleEmitter& operator=(const DomainParticleEmitter&) = delete;

  void initParticle(Particle& p);
  int spriteCount() const { return m_desc.sprites.size(); }
};

}  // namespace game
