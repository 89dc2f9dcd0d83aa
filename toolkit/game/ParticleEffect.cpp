/*
 * Compiles an effect file into named emitters and forwards update, render, reset and liveness
 * queries to each of them in table order. The constructor runs the file in an interpreter that
 * exists only while it runs, walks the "emitters" table, and has the factory build each emitter,
 * which then loads from its description and is reset. The copy constructor stores a clone of each
 * emitter under the same name, which is how clone makes new effects.
 */
#include <game/DefaultEmitterFactory.h>
#include <game/ParticleEffect.h>
#include <io/FileInputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

namespace game {

ParticleEffect::ParticleEffect(gr::Context*, const lang::String& fileName, SpriteProvider* provider,
                               EmitterFactory* factory) {
  // Holds the fallback factory for the whole constructor, because factory becomes a plain pointer
  // to it and each emitter's load receives it.
  lang::Ptr<DefaultEmitterFactory> defaultFactory;
  if (!factory) {
    defaultFactory = new DefaultEmitterFactory();
    factory = defaultFactory;
  }
  // The interpreter is the effect's alone and closes at the end of this scope; every handle on it is made in
  // the inner scope and gone before.
  lua::LuaState state;
  {
    lua::LuaTable env(&state);
    {
      io::FileInputStream in(fileName);
      env.read(&in);
    }
    const lua::LuaTable emitters = env.getTable("emitters");
    // Returns the stack to its height at this point when the scope ends, whether the loop finishes
    // or an error is thrown.
    lua::LuaStackRestore restore(&state);
    lua::LuaState::pushTable(state.interpreter(), &emitters);
    // An absolute index, so it stays valid while next pushes and the loop pops key and value pairs
    // above it.
    const int table = state.top();
    state.pushNil();
    int count = 0;
    while (state.next(table)) {
      // Counts before the entry is checked, so with MAX_EMITTERS at 128 the 129th entry throws
      // even when it is well formed.
      if (++count > MAX_EMITTERS) {
        lang::throwError(lang::Exception(
            lang::Format("Particle effect {0} has more than {1} emitters", fileName, MAX_EMITTERS)));
      }
      state.checkType(-2, lua::LuaState::TYPE_STRING);
      state.checkType(-1, lua::LuaState::TYPE_TABLE);
      const lang::String name = state.toString(-2);
      lua::LuaTable desc = state.toTable(-1);
      // Pops only the value; the key must stay on the stack for next to find the following entry.
      state.pop(1);
      const lang::String type = desc.getString("type");
      lang::Ptr<Emitter> emitter = factory->createEmitter(type);
      if (!emitter) lang::throwError(lang::Exception(lang::Format("Unsupported emitter type: {0}", type)));
      emitter->load(desc, provider, factory, fileName);
      emitter->reset();
      m_emitters[name] = emitter;
    }
  }
}

ParticleEffect::ParticleEffect(const ParticleEffect& other) : lang::Object(other) {
  for (auto it = other.m_emitters.begin(); it != other.m_emitters.end(); ++it) {
    m_emitters[it.key()] = it.value()->clone();
  }
}

ParticleEffect::~ParticleEffect() {}

ParticleEffect* ParticleEffect::clone() const { return new ParticleEffect(*this); }

void ParticleEffect::update(float dt) {
  for (auto it = m_emitters.begin(); it != m_emitters.end(); ++it) it.value()->update(dt);
}

void ParticleEffect::render(gr::Context* context) {
  for (auto it = m_emitters.begin(); it != m_emitters.end(); ++it) it.value()->render(context);
}

bool ParticleEffect::isAlive() const {
  for (auto it = m_emitters.begin(); it != m_emitters.end(); ++it)
    if (it.value()->isAlive()) return true;
  return false;
}

void ParticleEffect::reset() {
  for (auto it = m_emitters.begin(); it != m_emitters.end(); ++it) it.value()->reset();
}

}  // namespace game
