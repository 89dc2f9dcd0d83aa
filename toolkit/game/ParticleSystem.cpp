/*
 * Holds compiled effect templates by name and the live effects cloned from them. compile is the
 * one place a ParticleEffect is built from a file, using the three pointers given at construction.
 * createEffect appends clones to the live array, and update and the removal functions take them
 * out again.
 */
#include <game/ParticleSystem.h>

namespace game {

ParticleSystem::ParticleSystem(gr::Context* context, SpriteProvider* spriteProvider, EmitterFactory* emitterFactory)
    : m_context(context), m_spriteProvider(spriteProvider), m_emitterFactory(emitterFactory) {}

// Releases the live effects before the templates.
ParticleSystem::~ParticleSystem() {
  removeEffects();
  m_templates.destroy();
}

lang::Ptr<ParticleEffect> ParticleSystem::compile(const lang::String& fileName) const {
  return new ParticleEffect(m_context, fileName, m_spriteProvider, m_emitterFactory);
}

void ParticleSystem::loadEffectTemplate(const lang::String& name, const lang::String& fileName) {
  lang::Ptr<ParticleEffect> effect = compile(fileName);
  // The slot is reached only after compile has returned, so a throwing compile adds no empty
  // entry.
  EffectEntry& entry = m_templates[name];
  entry.fileName = fileName;
  entry.effect = effect;
}

void ParticleSystem::removeEffectTemplate(const lang::String& name) { m_templates.remove(name); }

void ParticleSystem::reloadEffectTemplates() {
  for (auto it = m_templates.begin(); it != m_templates.end(); ++it) {
    it.value().effect = compile(it.value().fileName);
  }
}

ParticleEffect* ParticleSystem::createEffect(const lang::String& name) {
  // A name that is not stored gives an entry whose effect is null, which the next line turns into
  // a null result.
  const EffectEntry& entry = m_templates.get(name);
  if (!entry.effect) return nullptr;
  lang::Ptr<ParticleEffect> effect = entry.effect->clone();
  // The array's reference keeps the clone alive after the local Ptr goes, so the raw pointer
  // returned stays valid while the effect is listed.
  m_effects.add(effect);
  return effect;
}

void ParticleSystem::removeEffect(ParticleEffect* effect) {
  for (int i = 0; i < m_effects.size(); ++i) {
    if (m_effects[i] == effect) {
      m_effects.remove(i);
      return;
    }
  }
}

void ParticleSystem::removeEffects() {
  for (int i = m_effects.size() - 1; i >= 0; --i) m_effects[i] = nullptr;
  m_effects.resize(0);
}

void ParticleSystem::update(float dt) {
  // Walks backwards, so remove(i) shifts only entries that were already visited.
  for (int i = m_effects.size() - 1; i >= 0; --i) {
    if (!m_effects[i]->isAlive()) {
      m_effects.remove(i);
    } else {
      m_effects[i]->update(dt);
    }
  }
}

void ParticleSystem::render(gr::Context* context) {
  for (int i = 0; i < m_effects.size(); ++i) m_effects[i]->render(context);
}

}  // namespace game
