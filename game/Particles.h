#pragma once

#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <lua/LuaObject.h>

class GameLua;

namespace game {
class Resources;
class Sprite;
}  // namespace game
namespace gr {
class Context;
}
namespace lua {
class LuaState;
}

/// The game's script-driven 2D particles: bursts of short-lived sprites in three lists (in-game, menu and
/// level particles), emitted by the scripts through the global "particles" from the definitions of the game
/// table's `particleTable`, advanced every frame and drawn on request. The game object owns one.
class Particles : public lua::LuaObject {
 public:
  /// One cached particle system definition (ranges read once from its definition table).
  struct ParticleSystemData {
    lang::String name;
    lang::Array<lang::String> sprites;
    lang::String sheet;
    bool animated = false;
    bool randomizeBirthPosition = true;
    bool hasEmitterAngles = false;
    float minVel = 0, maxVel = 0;
    float minAngleVel = 0, maxAngleVel = 0;
    float minScaleBegin = 0, maxScaleBegin = 0;
    float minScaleEnd = 0, maxScaleEnd = 0;
    float lifeTime = 0;
    float gravityX = 0, gravityY = 0;
    float minAngleEmitter = 0, maxAngleEmitter = 360;
  };

  /// One live particle.
  struct ParticleData {
    lang::String systemName;
    lang::String spriteName;
    float x = 0, y = 0;
    float vx = 0, vy = 0;
    int type = 0;
    float angle = 0;
    float angularVelocity = 0;
    float scaleBegin = 0, scaleEnd = 0;
    float scale = 0;
    lang::Ptr<game::Sprite> sprite;
    float age = 0;
    float lifeTime = 0;
    int frame = 1;
    bool animated = false;
  };

  /// Creates the empty lists with the limits 40, 0.5 and 125, registers the script functions and publishes
  /// the object as the global "particles".
  Particles(lua::LuaState* state, GameLua* game, game::Resources* resources);
  ~Particles() override;

  /// Script addParticles(name, amount, x, y, width, height, angle, unlimited, menu).
  void addParticles(const lang::String& name, float amount, float x, float y, float width, float height, float angle,
                    bool unlimited, bool menu);
  /// Script addLevelParticles(name, amount, x, y, width, height, angle, unlimited).
  void addLevelParticles(const lang::String& name, float amount, float x, float y, float width, float height,
                         float angle, bool unlimited);
  /// A burst that would take a list above count particles is multiplied by factor.
  void setSoftLimit(float count, float factor);
  /// No list grows above limit particles (unless a burst is unlimited).
  void setHardLimit(float limit);
  /// Empties the list "ingame", "menu" or "level"; any other name does nothing.
  void clear(const lang::String& list);
  /// Advances the menu list (menu true) or the in-game list by dt seconds.
  void update(float dt, bool menu);
  /// Advances the level list by dt seconds.
  void updateLevelParticles(float dt);
  /// Draws the menu list in screen pixels (menu true) or the in-game list under the camera.
  void draw(gr::Context* context, bool menu);
  /// Draws the level particles of the layer (0 for all) under the camera.
  void drawLevelParticles(gr::Context* context, int type);
  /// Empties all three lists.
  void clearAll();

  /// The game object (not owned).
  GameLua* game;
  /// Resolves sprite names (not owned).
  game::Resources* resources;
  lang::Array<ParticleData> inGameParticles;
  lang::Array<ParticleData> menuParticles;
  lang::Array<ParticleData> levelParticles;
  /// Definitions by name, read on first use.
  lang::Hashtable<lang::String, ParticleSystemData> systems;
  float softLimitFactor;
  int softLimitCount;
  int hardLimit;
};
