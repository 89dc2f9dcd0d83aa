#pragma once
// A visual that simulates a cloud of textured quads from a particle description file. The simulation has two
// levels: the system launches emissions, and each emission launches particles around its own pivot. Rates,
// stop times, life times and every start value are drawn from the description's random domains. Particles
// live in world space: they are born at positions and velocities transformed by the system's world transform
// at the moment of birth and then move only by their own velocity and gravity, so moving the node moves the
// source, not the cloud. Each update stores the particles' world-space bounding box as the node's bound.
//
// The owner advances the system with update(); a scene does it for its particle systems while it applies its
// animations. The description is shared by reference count between a system and its copies: the resource
// manager keeps a loaded system as a prototype and hands out copies.

#include <hgr/Visual.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float3.h>
#include <math/float3x3.h>

#include <cstdlib>
#include <utility>

namespace gr {
class Context;
class Primitive;
}  // namespace gr

namespace hgr {

class ResourceManager;

class ParticleSystem : public Visual {
 public:
  /// What happens when a new emission or particle is due and the list is full.
  enum class KillType : int {
    /// The launch is skipped.
    NONE = 0,
    /// The oldest entry is reborn in place.
    OLDEST = 1,
    /// A random entry is reborn in place.
    RANDOM = 2,
    /// Not set or not recognised.
    UNSET = 3
  };

  /// How a particle's texture frame changes.
  enum class AnimationType : int {
    /// The next frame at the frame rate, wrapping around.
    LOOP = 0,
    /// From the first to the last frame over the particle's life.
    LIFE = 1,
    /// A random frame at the frame rate.
    RANDOM = 2,
    /// Not set or not recognised.
    UNSET = 3
  };

  /// Which way is up for a particle's quad.
  enum class ViewType : int {
    /// The camera's y axis.
    CAMERAUP = 0,
    /// The world's y axis.
    WORLDUP = 1,
    /// Not set or not recognised.
    UNSET = 2
  };

  /// The shared contents of one description file (see ParticleSystemDescription.h).
  class Description;

  /// One particle, held by value.
  struct Particle {
    /// Seconds since birth.
    float age = 0.f;
    /// Age at which the particle dies; zero or negative: never.
    float lifeTime = 0.f;
    /// Rotation of the quad in radians.
    float rotation = 0.f;
    /// Stretch of the quad along the velocity.
    float elasticity = 0.f;
    /// Edge length of the quad in world units.
    float size = 0.f;
    /// Change of size per second.
    float sizeRate = 0.f;
    /// Red, green, blue, 0 to 1.
    math::float3 color;
    /// Change of color per second.
    math::float3 colorRate;
    /// Opacity, 0 to 1.
    float alpha = 0.f;
    /// Change of alpha per second.
    float alphaRate = 0.f;
    /// Radians per second.
    float rotationSpeed = 0.f;
    /// Change of rotationSpeed per second.
    float rotationAcceleration = 0.f;
    /// Texture frame, 0 to textureFrames - 1.
    int frame = 0;
    /// World units per second, world space.
    math::float3 velocity;
    /// World space.
    math::float3 position;
    /// The system's user basis at the particle's birth.
    math::float3x3 basis;
  };

  /// One emission: a pivot from which particles are launched.
  struct Emission {
    /// Seconds since launch.
    float age = 0.f;
    /// Age after which it launches no more particles; negative: never stops.
    float stopTime = 0.f;
    /// Age at which it dies with its particles; zero or negative: never.
    float lifeTime = 0.f;
    /// Particles due but not yet launched.
    float particleAccumulator = 0.f;
    /// Pivot in the system's own space.
    math::float3 position;
    /// Storage of the particles; the first particleCount are alive.
    lang::Array<Particle> particles;
    /// Number of live particles.
    int particleCount = 0;
  };

  /// The most particles one system holds, over all its emissions: 16384 particles of 128 bytes, 2 MB, whatever
  /// limits the description sets (10922 x 10922 would be 119 million). Each emission holds at most its share,
  /// MAX_PARTICLES / systemMaxEmissions, when emissionMaxParticles is more (emissionParticleLimit()).
  static constexpr int MAX_PARTICLES = 16384;
  /// The most particles written into one vertex buffer and drawn with one call per pass. A system may allow
  /// far more (10922 x 10922): its buffer holds at most this many quads, and more live particles are drawn
  /// in several batches.
  static constexpr int MAX_BATCH_PARTICLES = 8192;

  /// Loads the description file through load(): its texture and shader come from the manager (null: the
  /// current one, created for the context when there is none). Throws what load() throws.
  ParticleSystem(gr::Context* context, const lang::String& fileName, ResourceManager* manager,
                 const lang::String& texturePath, const lang::String& shaderPath);
  /// A system over the given description (not null), shared with whoever else holds it.
  explicit ParticleSystem(Description* description);
  /// A copy that shares the source's description, delay, parent velocity and user basis, and starts empty
  /// at time 0 whatever the source's state.
  ParticleSystem(const ParticleSystem& other);
  ~ParticleSystem() override;

  /// A new copy (see the copy constructor).
  Node* clone() const override;
  /// Draws every live particle as a quad facing the camera (or stretched along its velocity when it has
  /// elasticity) with the description's shader, when that shader has the given priority and the system has an
  /// emission; marks the system as drawn, which keeps it from freezing. Chooses the variant of the context's
  /// platform ("gles2", "dx" or "n3d"); other platforms draw nothing and print a note.
  void render(gr::Context* context, Camera* camera, int priority) override;
  /// The OpenGL ES 2.0 variant: six vertices per particle in a pooled dynamic primitive of the context, with
  /// positions already projected (x and y in device units, z, and 1/w), the colour packed as A8R8G8B8 and the
  /// frame's texture coordinates; the shader's PROJTM is the identity. The pooled primitive is asked for on
  /// every draw and never kept.
  void renderGLES2(gr::Context* context, Camera* camera);
  /// The "dx" variant: six pre-transformed vertices per particle in screen pixels (y downwards), in a
  /// primitive of the system's own.
  void renderDX(gr::Context* context, Camera* camera);
  /// The "n3d" variant: four camera-space vertices per particle in 16-bit integers and six indices, in a
  /// primitive of the system's own; the only variant that lays particles in the plane of the user normal.
  void renderN3D(gr::Context* context, Camera* camera);
  /// Appends the description's shader.
  void getShaders(lang::Array<gr::Shader*>& shaders) override;
  /// Does nothing: every update stores the bound.
  void computeBound() override;

  /// Advances the simulation by dt seconds.
  void update(float dt);
  /// Starts over: time 0, no emissions, stop and life time sampled again, the description's user normal.
  void restart();
  /// Reserves emission and particle storage (emissionParticleLimit() particles per emission) and builds the
  /// description's texture frame table.
  void refreshCachedValues();
  /// refreshCachedValues(), then restart().
  void reset();
  /// Seconds after each restart before anything is simulated.
  void setDelay(float delay) { m_delay = delay; }
  /// World velocity added to every new particle.
  void setParentVelocity(const math::float3& velocity) { m_parentVelocity = velocity; }
  /// Sets the user basis to the orthonormal basis whose third column is normal; living particles keep theirs.
  void setUserNormal(const math::float3& normal);
  /// Number of live particles over all emissions.
  int particles() const;
  /// The most particles one emission holds: the description's emissionMaxParticles (0 when below), cut to
  /// MAX_PARTICLES / systemMaxEmissions, so that the system never holds more than MAX_PARTICLES.
  int emissionParticleLimit() const;

  /// Reads the description file fileName into this system's own description, checks it, resolves its
  /// texture and shader through the manager (null: the current one) and resets the system. Empty texture or
  /// shader paths mean the description file's directory. Every failure is an io::IOException (or the
  /// manager's exception); after one the system is not reset.
  void load(gr::Context* context, const lang::String& fileName, ResourceManager* manager,
            const lang::String& texturePath, const lang::String& shaderPath);

  /// The shared description.
  Description* description() const { return m_description; }
  /// Number of live emissions.
  int emissions() const { return m_emissionCount; }
  /// Live emission i (0 to emissions() - 1).
  const Emission& emission(int i) const { return m_emissions[i]; }
  /// Seconds since the last restart, delay included.
  float time() const { return m_time; }
  /// Seconds of updates since the system was last drawn; -lang::Float::MAX_VALUE when never drawn since
  /// the last restart.
  float timeSinceRender() const { return m_timeSinceRender; }
  /// Emissions due but not yet launched.
  float emissionAccumulator() const { return m_emissionAccumulator; }
  /// The system stop time sampled at the last restart; negative: never stops launching.
  float stopTime() const { return m_stopTime; }
  /// The system life time sampled at the last restart (kept for the owner; the simulation ignores it).
  float lifeTime() const { return m_lifeTime; }
  /// Seconds after each restart before anything is simulated.
  float delay() const { return m_delay; }
  /// World velocity added to every new particle.
  const math::float3& parentVelocity() const { return m_parentVelocity; }
  /// Orthonormal basis whose third column is the user normal.
  const math::float3x3& userBasis() const { return m_userBasis; }
  /// The vertex buffer of the "dx" and "n3d" variants, made on their first draw; null before (and always
  /// for the OpenGL ES 2.0 variant, which draws from the context's pool).
  gr::Primitive* primitive() const { return m_primitive; }
  /// The number of quads one vertex buffer of the system holds: systemMaxEmissions x emissionMaxParticles,
  /// at least 1 and at most MAX_BATCH_PARTICLES.
  int batchCapacity() const;

  /// The number of times n can be halved while it is above 1 (0 for 1 and below).
  static int log2i(int n);
  /// The exact word ("NONE", "OLDEST", "RANDOM") as a kill type; UNSET for any other text.
  static KillType toKillType(const char* text);
  /// The exact word ("LOOP", "LIFE", "RANDOM") as an animation type; UNSET for any other text.
  static AnimationType toAnimationType(const char* text);
  /// The exact word ("CAMERAUP", "WORLDUP") as a view type; UNSET for any other text.
  static ViewType toViewType(const char* text);
  /// The word of a kill type; "" for UNSET.
  static const char* toString(KillType type);
  /// The word of an animation type; "" for UNSET.
  static const char* toString(AnimationType type);
  /// The word of a view type; "" for UNSET.
  static const char* toString(ViewType type);

  /// Removes every entry of the first count of list whose lifeTime is positive and not above its age, by
  /// moving the last live entry into its place (the order is not kept).
  template <class T>
  static void killOld(lang::Array<T>& list, int& count);
  /// The slot for a new entry: a fresh one while fewer than max live, else the entry the kill type picks
  /// (OLDEST: the greatest age above 0, first of equals; RANDOM: rand() mod count), or null.
  template <class T>
  static T* getNew(lang::Array<T>& list, int& count, int max, KillType kill);

  ParticleSystem& operator=(const ParticleSystem&) = delete;

 private:
  lang::Ptr<Description> m_description;
  lang::Array<Emission> m_emissions;
  int m_emissionCount;
  float m_time;
  float m_timeSinceRender;
  float m_emissionAccumulator;
  float m_stopTime;
  float m_lifeTime;
  float m_delay;
  math::float3 m_parentVelocity;
  math::float3x3 m_userBasis;
  lang::Ptr<gr::Primitive> m_primitive;

  void initState();
  /// Runs over the live particles, emissions first, in batches of at most batchCapacity() quads: for each
  /// batch, prepare() under a write lock of the primitive, then write(particle, quad) for each particle
  /// (true when it wrote quad number quad), and after the lock finish(quads) when the batch holds any.
  template <class Prepare, class Write, class Finish>
  void drawInBatches(gr::Primitive* primitive, Prepare&& prepare, Write&& write, Finish&& finish);
  void launchEmission(Emission& emission);
  void launchParticle(Particle& particle, const Emission& emission, const math::float3x4& world);
};

template <class T>
void ParticleSystem::killOld(lang::Array<T>& list, int& count) {
  for (int i = 0; i < count;) {
    if (list[i].lifeTime > 0.f && list[i].lifeTime <= list[i].age) {
      --count;
      if (i != count) std::swap(list[i], list[count]);
    } else {
      ++i;
    }
  }
}

template <class T>
T* ParticleSystem::getNew(lang::Array<T>& list, int& count, int max, KillType kill) {
  if (count < max) {
    if (count == list.size()) list.add(T());
    return &list[count++];
  }
  if (kill == KillType::OLDEST) {
    T* oldest = nullptr;
    float age = 0.f;
    for (int i = 0; i < count; ++i)
      if (list[i].age > age) {
        age = list[i].age;
        oldest = &list[i];
      }
    return oldest;
  }
  if (kill == KillType::RANDOM && count > 0) return &list[rand() % count];
  return nullptr;
}

}  // namespace hgr
