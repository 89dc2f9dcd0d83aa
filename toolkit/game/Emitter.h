#pragma once

#include <lang/Object.h>
#include <lang/String.h>

namespace gr {
class Context;
}
namespace lua {
class LuaTable;
}
namespace math {
class Domain;
}

namespace game {

class EmitterFactory;
class SpriteProvider;

/// One source of 2D particles inside a particle effect, described by one table of an effect file. Effects
/// hold their emitters through lang::Ptr; a factory makes them by type name, the effect loads and resets them.
///
/// The static readers turn the fields of an emitter table into values: a kill type, an animation type, or a
/// random-sampling domain written as a list {"TYPE", n1, n2, ...}.
class Emitter : public lang::Object {
 public:
  /// What a full emitter does when it must emit (the effect-file words "NONE", "OLDEST", "RANDOM").
  enum class KillType : int {
    /// The new particle is dropped.
    NONE = 0,
    /// The oldest particle (of an age above 0) is started over.
    OLDEST = 1,
    /// A random particle is started over.
    RANDOM = 2
  };

  /// How a particle's sprite frame advances (the effect-file words "LOOP", "LIFE", "RANDOM").
  enum class AnimType : int {
    /// One frame forward at each frame period, round the sprite list.
    LOOP = 0,
    /// The frame follows the particle's age over its life time.
    LIFE = 1,
    /// A random frame at each frame period.
    RANDOM = 2
  };

  /// Reads the description from the emitter's table. name (the effect file's name) is quoted in messages; the
  /// provider resolves sprite names; the factory is the one the effect uses.
  virtual void load(lua::LuaTable& table, SpriteProvider* provider, EmitterFactory* factory,
                    const lang::String& name) = 0;
  /// A new, unreferenced copy of the emitter in its present state (not reset).
  virtual Emitter* clone() const = 0;
  /// Clears the particles and draws the emitter's state afresh from its description.
  virtual void reset() = 0;
  /// Whether the emitter still lives.
  virtual bool isAlive() const = 0;
  /// The emitter's type name, as the factory knows it.
  virtual const char* type() const = 0;
  /// Advances by dt seconds.
  virtual void update(float dt) = 0;
  /// Draws the particles under the context's current 2D render state.
  virtual void render(gr::Context* context) = 0;

  /// The field as a kill type: "NONE", "OLDEST" or "RANDOM" (exactly); any other text gives NONE.
  static KillType getKillType(const lua::LuaTable& table, const char* key);
  /// The field as an animation type: "LOOP", "LIFE" or "RANDOM" (exactly); any other text gives LOOP.
  static AnimType getAnimType(const lua::LuaTable& table, const char* key);
  /// Reads the domain table under key into domain and answers true; answers false and leaves domain alone when
  /// the field is not a table. The table's element 1 names the type (one of math::Domain's names except
  /// "NONE"), elements 2 .. n + 1 are the type's n numbers and element n + 2 must be absent. Throws
  /// lang::Exception naming name (the effect file) and key: "Invalid value in \"{0}\": Domain {1} definition
  /// table should start with domain type name", "Invalid domain type (domain was {0} and type {1}) in \"{2}\"",
  /// "Invalid value in \"{0}\": Domain {1} type {2} expects {3} number parameters".
  static bool getDomain(const lang::String& name, const lua::LuaTable& table, const char* key,
                        math::Domain& domain);
};

}  // namespace game
