#pragma once

#include <game/ParticleEffect.h>
#include <lang/Array.h>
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

/// Keeps compiled particle effects as templates under names its owner chooses, starts live effects by copying
/// templates, and updates and draws the live effects each frame.
///
/// Compiling an effect file happens once per template; starting an effect copies the template's emitters and
/// runs no script, so every effect made from one template starts with the same emitter state (drawn once when
/// the template was compiled) and only the particles' own samples differ. The sprites of a template are held
/// by its emitters and every copy of them.
class ParticleSystem : public lang::Object {
 public:
  /// One template: the file it was compiled from and the compiled effect.
  struct EffectEntry {
    /// The effect file.
    lang::String fileName;
    /// The compiled template.
    lang::Ptr<ParticleEffect> effect;
  };

  /// Keeps the three pointers (none owned): the context handed to every compile, the provider that resolves
  /// sprite names while effects compile, and the emitter factory (null: the default one per compile).
  ParticleSystem(gr::Context* context, SpriteProvider* spriteProvider, EmitterFactory* emitterFactory);
  /// Releases the live effects from the last to the first, then the templates.
  ~ParticleSystem() override;

  /// Compiles the file and, only when that succeeds, stores it as the template of that name (replacing one
  /// stored there). The compile's exceptions (see ParticleEffect) leave the templates unchanged.
  void loadEffectTemplate(const lang::String& name, const lang::String& fileName);
  /// Removes the template of that name, if any; live effects copied from it keep running.
  void removeEffectTemplate(const lang::String& name);
  /// Compiles every template's file again, in table order, and replaces the template with the result; live
  /// effects are not touched. A failing compile stops there: the templates before it are recompiled, the rest
  /// unchanged.
  void reloadEffectTemplates();
  /// A new live effect copied from the template of that name, appended to the live effects (the system holds
  /// it; a caller keeping it takes its own lang::Ptr); null, changing nothing, when there is no such template.
  ParticleEffect* createEffect(const lang::String& name);
  /// Removes the first live entry of that effect, keeping the order of the rest; nothing when absent.
  void removeEffect(ParticleEffect* effect);
  /// Removes every live effect.
  void removeEffects();
  /// From the last live effect to the first: removes a dead effect, advances any other by dt seconds.
  void update(float dt);
  /// Draws the live effects from the first to the last.
  void render(gr::Context* context);

  /// The templates by name.
  const lang::Hashtable<lang::String, EffectEntry>& getTemplates() const { return m_templates; }
  /// The live effects in creation order.
  const lang::Array<lang::Ptr<ParticleEffect>>& getEffects() const { return m_effects; }

  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;

 private:
  gr::Context* m_context;
  SpriteProvider* m_spriteProvider;
  EmitterFactory* m_emitterFactory;
  lang::Hashtable<lang::String, EffectEntry> m_templates;
  lang::Array<lang::Ptr<ParticleEffect>> m_effects;

  lang::Ptr<ParticleEffect> compile(const lang::String& fileName) const;
};

}  // namespace game
