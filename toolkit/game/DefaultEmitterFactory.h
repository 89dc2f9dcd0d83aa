#pragma once

#include <game/EmitterFactory.h>
#include <lang/Object.h>

namespace game {

/// The factory of the emitter types the toolkit has: "DomainParticleEmitter".
class DefaultEmitterFactory : public EmitterFactory, public lang::Object {
 public:
  /// A new DomainParticleEmitter for exactly "DomainParticleEmitter", null for every other text.
  Emitter* createEmitter(const lang::String& type) override;
};

}  // namespace game
