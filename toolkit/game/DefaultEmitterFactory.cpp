/*
 * Maps an emitter type name to a new emitter, or null for unknown names.
 */
#include <game/DefaultEmitterFactory.h>
#include <game/DomainParticleEmitter.h>

namespace game {

Emitter* DefaultEmitterFactory::createEmitter(const lang::String& type) {
  if (type == "DomainParticleEmitter") return new DomainParticleEmitter();
  return nullptr;
}

}  // namespace game
