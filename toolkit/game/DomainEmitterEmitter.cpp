/*
 * Gives every operation of the emitter-emitting base an empty body: load reads nothing, update and
 * render do nothing, and getNew returns null, so a subclass overrides what it uses.
 */
#include <game/DomainEmitterEmitter.h>

namespace game {

DomainEmitterEmitter::DomainEmitterEmitter() { setDefaults(); }

DomainEmitterEmitter::~DomainEmitterEmitter() {}

void DomainEmitterEmitter::setDefaults() {}

void DomainEmitterEmitter::load(lua::LuaTable&, SpriteProvider*, EmitterFactory*, const lang::String&) {}

void DomainEmitterEmitter::update(float) {}

void DomainEmitterEmitter::render(gr::Context*) {}

void DomainEmitterEmitter::updateEmissions(float) {}

void DomainEmitterEmitter::updateParticles(float) {}

void DomainEmitterEmitter::killOld() {}

Particle* DomainEmitterEmitter::getNew() { return nullptr; }

}  // namespace game
