#pragma once

#include <game/Emitter.h>

namespace game {

struct Particle;

/// Base of emitters that emit emitters instead of particles. It has no working form: its operations do nothing
/// and no factory creates it; a subclass supplies clone, reset, isAlive and type and whatever it emits.
class DomainEmitterEmitter : public Emitter {
 public:
  /// Calls setDefaults.
  DomainEmitterEmitter();
  ~DomainEmitterEmitter() override;

  /// Sets the description's defaults; nothing here.
  virtual void setDefaults();
  /// Reads nothing.
  void load(lua::LuaTable& table, SpriteProvider* provider, EmitterFactory* factory,
            const lang::String& name) override;
  /// Does nothing.
  void update(float dt) override;
  /// Draws nothing.
  void render(gr::Context* context) override;
  /// Emits nothing.
  virtual void updateEmissions(float dt);
  /// Moves nothing.
  virtual void updateParticles(float dt);
  /// Removes nothing.
  virtual void killOld();
  /// No slot: null.
  virtual Particle* getNew();
};

}  // namespace game
