#include <GameLua.h>
#include <Particles.h>
#include <game/Sprite.h>
#include <lang/Exception.h>
#include <lang/throwError.h>
#include <lua/LuaState.h>

// Emission, advancing and drawing come with the particle work; until then emitting refuses with a clear
// error, and the lists, which therefore stay empty, have nothing to advance or draw.

namespace {

[[noreturn]] void notBuiltYet(const char* name) {
  lang::throwError(lang::Exception(lang::Format("{0}: not built yet", name)));
}

}  // namespace

Particles::Particles(lua::LuaState* state, GameLua* game_, game::Resources* resources_)
    : lua::LuaObject(state),
      game(game_),
      resources(resources_),
      systems(100),
      softLimitFactor(0.5f),
      softLimitCount(40),
      hardLimit(125) {
  static lua::LuaMethod<Particles> const methods[] = {
      {"addParticles", &Particles::addParticles},
      {"addLevelParticles", &Particles::addLevelParticles},
      {"setSoftLimit", &Particles::setSoftLimit},
      {"setHardLimit", &Particles::setHardLimit},
      {"clear", &Particles::clear},
  };
  registerMethods(this, methods);
  state->globals().setTable("particles", *this);
}

Particles::~Particles() {}

void Particles::addParticles(const lang::String&, float, float, float, float, float, float, bool, bool) {
  notBuiltYet("addParticles");
}

void Particles::addLevelParticles(const lang::String&, float, float, float, float, float, float, bool) {
  notBuiltYet("addLevelParticles");
}

void Particles::setSoftLimit(float count, float factor) {
  softLimitCount = int(count);
  softLimitFactor = factor;
}

void Particles::setHardLimit(float limit) { hardLimit = int(limit); }

void Particles::clear(const lang::String& list) {
  if (list == "ingame")
    inGameParticles.clear();
  else if (list == "menu")
    menuParticles.clear();
  else if (list == "level")
    levelParticles.clear();
}

void Particles::update(float, bool menu) {
  if ((menu ? menuParticles : inGameParticles).size() > 0) notBuiltYet("Particles::update");
}

void Particles::updateLevelParticles(float) {
  if (levelParticles.size() > 0) notBuiltYet("Particles::updateLevelParticles");
}

void Particles::draw(gr::Context*, bool menu) {
  if ((menu ? menuParticles : inGameParticles).size() > 0) notBuiltYet("Particles::draw");
}

void Particles::drawLevelParticles(gr::Context*, int) {
  if (levelParticles.size() > 0) notBuiltYet("Particles::drawLevelParticles");
}

void Particles::clearAll() {
  inGameParticles.clear();
  menuParticles.clear();
  levelParticles.clear();
}
