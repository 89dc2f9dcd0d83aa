#pragma once

#include <game/Emitter.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace gr {
class Context;
}

namespace game {

class EmitterFactory;
class SpriteProvider;

/// A particle effect: named emitters compiled from one effect file, updated and drawn together.
///
/// An effect file is Lua text run in an interpreter of its own with an empty table as its environment: it
/// sees no standard library and no other global, only its own table constructors, literals, arithmetic and
/// functions. It leaves in that table a field "emitters" holding one table per emitter, keyed by the
/// emitter's name, each with a field "type" for the factory (the default factory knows
/// "DomainParticleEmitter") and the fields of that emitter type:
///
///     emitters = {
///       sparks = { type = "DomainParticleEmitter", emissionRate = { "CONSTANT", 20 },
///                  emissionMaxParticles = { "CONSTANT", 50 }, sprites = { "SPARK_1", "SPARK_2" } },
///     }
///
/// The text runs within the bounds of a Lua-text read (lua::LuaTable::ReadLimits): one that loops, grows
/// without end or is precompiled fails like a malformed file. Every operation over the emitters visits them
/// in the table's iteration order.
class ParticleEffect : public lang::Object {
 public:
  /// The most emitters one effect file may describe.
  static constexpr int MAX_EMITTERS = 128;

  /// The emitters by name; the effect holds them.
  typedef lang::Hashtable<lang::String, lang::Ptr<Emitter>> EmitterTable;

  /// Compiles the effect file: each emitter is made by the factory (a DefaultEmitterFactory when null),
  /// loaded from its table with the provider and reset. Throws the file's io::IOException, lua::LuaException
  /// for a script that does not compile or fails while it runs (or runs past its bounds), for "emitters"
  /// missing or not a table, and for an emitter key that is not a string or a value that is not a table;
  /// lang::Exception "Unsupported emitter type: {0}" for a type the factory does not know, "Particle effect
  /// {0} has more than {1} emitters" past MAX_EMITTERS; and the emitters' own errors. The context is not kept.
  ParticleEffect(gr::Context* context, const lang::String& fileName, SpriteProvider* provider,
                 EmitterFactory* factory);
  /// A copy holding, under each name, a clone of the other effect's emitter in its present state.
  ParticleEffect(const ParticleEffect& other);
  ~ParticleEffect() override;

  /// A new, unreferenced copy made with the copy constructor.
  ParticleEffect* clone() const;
  /// The emitters by name.
  EmitterTable& getEmitters() { return m_emitters; }
  /// Advances every emitter by dt seconds.
  void update(float dt);
  /// Draws every emitter.
  void render(gr::Context* context);
  /// True as soon as one emitter lives; false for an effect without emitters.
  bool isAlive() const;
  /// Resets every emitter.
  void reset();

  ParticleEffect& operator=(const ParticleEffect&) = delete;

 private:
  EmitterTable m_emitters;
};

}  // namespace game
