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

/// The game's script-driven 2D particles: bursts of short-lived sprites that fly under a constant
/// acceleration, turn, grow or shrink and may step through sprite frames until their lifetime ends. They live
/// in three lists: in-game particles (world pixels, drawn under the camera with the physics objects), menu
/// particles (screen pixels) and level particles (world pixels on depth layer 1 or 2). Each kind of burst is a
/// definition of ranges in the game table's `particleTable.particles` (or `quorrenParticleTable.particles`),
/// read on its first use and cached by name. The scripts emit through the global "particles"; the game
/// object owns one, advances the lists every frame and draws them on request. Host thread only.
class Particles : public lua::LuaObject {
 public:
  /// One cached particle system definition (ranges read once from its definition table).
  struct ParticleSystemData {
    /// The name it is cached under.
    lang::String name;
    /// Sprite names: the frames of an animated system, else the choice of each particle.
    lang::Array<lang::String> sprites;
    /// Key of the sprite sheet that holds the frames of an animated system.
    lang::String sheet;
    /// "animation" = "lifeTime": the sprite steps through `sprites` over the particle's lifetime.
    bool animated = false;
    /// Birth positions spread over the burst's rectangle (else all at its centre).
    bool randomizeBirthPosition = true;
    /// The velocity's direction comes from the emitter angles (else x and y speeds are drawn apart).
    bool hasEmitterAngles = false;
    /// Speed range, pixels per second.
    float minVel = 0, maxVel = 0;
    /// Angular velocity range, radians per second.
    float minAngleVel = 0, maxAngleVel = 0;
    /// Scale at birth.
    float minScaleBegin = 0, maxScaleBegin = 0;
    /// Scale at the end of life.
    float minScaleEnd = 0, maxScaleEnd = 0;
    /// Seconds.
    float lifeTime = 0;
    /// Constant acceleration, pixels per second squared.
    float gravityX = 0, gravityY = 0;
    /// Degrees: the initial rotation of every particle, and its direction of flight with emitter angles.
    float minAngleEmitter = 0, maxAngleEmitter = 360;
  };

  /// One live particle.
  struct ParticleData {
    /// Name of its definition.
    lang::String systemName;
    /// Name of its current sprite.
    lang::String spriteName;
    /// World pixels (y downwards) in the in-game and level lists, screen pixels in the menu list.
    float x = 0, y = 0;
    /// Pixels per second.
    float vx = 0, vy = 0;
    /// 0 in the in-game and menu lists; the depth layer 1 or 2 in the level list.
    int type = 0;
    /// Radians.
    float angle = 0;
    /// Radians per second.
    float angularVelocity = 0;
    /// Scale at birth and at the end of life.
    float scaleBegin = 0, scaleEnd = 0;
    /// Current scale.
    float scale = 0;
    /// The sprite drawn; null when the name resolved to nothing (advanced, never drawn).
    lang::Ptr<game::Sprite> sprite;
    /// Seconds since birth.
    float age = 0;
    /// Seconds, from the definition.
    float lifeTime = 0;
    /// Current frame, from 1.
    int frame = 1;
    /// From the definition.
    bool animated = false;
  };

  /// Soft count, soft factor and hard limit at construction and after every level load.
  static constexpr int DEFAULT_SOFT_LIMIT_COUNT = 40;
  static constexpr float DEFAULT_SOFT_LIMIT_FACTOR = 0.5f;
  static constexpr int DEFAULT_HARD_LIMIT = 125;
  /// The most particles one list ever holds, whatever the limits the scripts set and also for "unlimited"
  /// bursts: a script's amount must not exhaust memory or the frame.
  static constexpr int MAX_LIST_LENGTH = 2000;

  /// Creates the empty lists with the default limits, registers the script functions and publishes the
  /// object as the global "particles". The game object and the asset manager must outlive it.
  Particles(lua::LuaState* state, GameLua* game, game::Resources* resources);
  ~Particles() override;

  // Script functions of "particles" (called with a dot).

  /// addParticles(name, amount, x, y, width, height, angle, unlimited, menu): a burst into the menu list
  /// (menu true) or the in-game list.
  void addParticles(const lang::String& name, float amount, float x, float y, float width, float height, float angle,
                    bool unlimited, bool menu);
  /// addLevelParticles(name, amount, x, y, width, height, angle, unlimited): a burst into the level list, on
  /// layer 1 or 2 at random (one draw for the whole burst).
  void addLevelParticles(const lang::String& name, float amount, float x, float y, float width, float height,
                         float angle, bool unlimited);
  /// setSoftLimit(count, factor): a burst that would take a list above count particles is multiplied by factor.
  void setSoftLimit(float count, float factor);
  /// setHardLimit(limit): no list grows above limit particles through a limited burst.
  void setHardLimit(float limit);
  /// clear(list): empties the list "ingame", "menu" or "level"; any other name does nothing.
  void clear(const lang::String& list);

  // The game object's side.

  /// Emits amount particles (a fractional amount rounds up) of the named system into the list with the type,
  /// spread over the width x height rectangle centred on (x, y) and turned by angle (radians). Unless
  /// unlimited, the soft and hard limits cut the amount first; a burst cut to nothing reads no definition.
  /// A missing definition raises the script error of the table lookup and changes nothing.
  void createParticles(lang::Array<ParticleData>& list, const lang::String& name, int type, float amount, float x,
                       float y, float width, float height, float angle, bool unlimited);
  /// Advances the menu list (menu true) or the in-game list by dt seconds.
  void update(float dt, bool menu);
  /// Advances the level list by dt seconds.
  void updateLevelParticles(float dt);
  /// Ages, moves, turns, scales and animates the particles of the list; removes those past their lifetime
  /// and, in the world lists (menu false), those below the ground (y > 0).
  void updateParticles(lang::Array<ParticleData>& list, float dt, bool menu);
  /// Draws the menu list in screen pixels (menu true) or the in-game list under the camera. Leaves the
  /// context's 2D render state as the last particle set it.
  void draw(gr::Context* context, bool menu);
  /// Draws the level particles of the layer (0 for all) under the camera, layer n at n times the scale.
  void drawLevelParticles(gr::Context* context, int type);
  /// Draws the list: world (under the game object's topLeft and worldScale, only the particles of the type
  /// unless it is 0) or screen (times the game table's g_menu_particle_scale). A particle drawn at scale 0 is
  /// skipped.
  void drawParticles(const lang::Array<ParticleData>& list, gr::Context* context, bool world, int type);
  /// Empties all three lists.
  void clearAll();
  /// The cached definition of the name, read from the game table on first use.
  const ParticleSystemData& getSystem(const lang::String& name);
  /// Gives every list room for hardLimit particles (at most MAX_LIST_LENGTH) ahead of time, so that a list that
  /// fills up to its limit during the frames allocates nothing.
  void makeRoomForHardLimit();

  /// The game object (not owned): its table holds the definitions, its camera places the world particles.
  GameLua* game;
  /// Resolves sprite names (not owned).
  game::Resources* resources;
  /// The in-game list.
  lang::Array<ParticleData> inGameParticles;
  /// The menu list.
  lang::Array<ParticleData> menuParticles;
  /// The level list.
  lang::Array<ParticleData> levelParticles;
  /// Definitions by name, read on first use; never emptied.
  lang::Hashtable<lang::String, ParticleSystemData> systems;
  /// Factor applied to a burst that would take a list above softLimitCount.
  float softLimitFactor;
  /// Soft count.
  int softLimitCount;
  /// Hard cap on a list's length for limited bursts.
  int hardLimit;
};
