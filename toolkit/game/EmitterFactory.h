#pragma once

#include <lang/String.h>

namespace game {

class Emitter;

/// Makes emitters by the type name that an effect file's emitter table gives under "type". An owner with emitter
/// types of its own hands its factory to the particle system; without one, DefaultEmitterFactory is used.
class EmitterFactory {
 public:
  /// A new, unreferenced emitter of that type, or null for a type the factory does not know.
  virtual Emitter* createEmitter(const lang::String& type) = 0;

 protected:
  /// Factories are not deleted through this interface.
  ~EmitterFactory() {}
};

}  // namespace game
