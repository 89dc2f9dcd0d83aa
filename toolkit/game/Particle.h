#pragma once

#include <math/float2.h>

namespace game {

/// One particle of an emitter: a plain record kept by value in the emitter's particle array. Size, alpha and
/// rotation speed change linearly over the particle's life time.
struct Particle {
  /// Pixels, in the emitter's drawing space.
  math::float2 position;
  /// Pixels per second.
  math::float2 velocity;
  /// Scale factor of the sprite.
  float size = 0;
  /// Change of size per second.
  float sizeSpeed = 0;
  /// Alpha factor.
  float alpha = 0;
  /// Change of alpha per second.
  float alphaSpeed = 0;
  /// Radians per second.
  float rotationSpeed = 0;
  /// Change of rotationSpeed per second, radians.
  float rotationAcceleration = 0;
  /// Radians.
  float rotation = 0;
  /// Seconds since birth.
  float age = 0;
  /// Seconds; a particle whose life time is 0 or less never expires.
  float lifeTime = 0;
  /// Index into the emitter's sprite list.
  int frame = 0;
};

}  // namespace game
