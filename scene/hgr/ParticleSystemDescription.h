#pragma once
// The contents of one particle description file (conventionally ".prs"): a property text read with
// io::PropertyParser ("key = value" lines, "--" comments, keys matched in any case) that says how many
// emissions and particles may live at once and what happens at those limits, the rates and times of
// emissions and particles, the random domains every particle property is drawn from, the forces, the
// texture with its frame animation and view mode, and the shader. Value forms:
//
//   integer, number, boolean   read with the property parser's getters
//   vector                     three numbers separated by white space
//   domain                     a math::Domain type word (any case) and that type's parameters: CONSTANT 5,
//                              RANGE 1 2, SPHERE 0 0 0 1 2, ...
//   word                       one of the enumeration words, upper case
//   text                       the value as written
//
// Every key is required except particleAlignedToUserNormal (default false) and particleUserNormal (default
// 0 1 0). write() produces a commented template that names every key and that read() accepts again.

#include <gr/Shader.h>
#include <gr/Texture.h>
#include <hgr/ParticleSystem.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/Domain.h>
#include <math/float3.h>

namespace io {
class InputStream;
class OutputStream;
class PropertyParser;
}  // namespace io

namespace hgr {

class ParticleSystem::Description : public lang::Object {
 public:
  /// The largest systemMaxEmissions and emissionMaxParticles that check() accepts.
  static constexpr int MAX_COUNT = 10922;
  /// The largest textureFrames that check() accepts: a grid of 256 x 256 frames.
  static constexpr int MAX_FRAMES = 65536;
  /// The largest textureFrameRate that check() accepts.
  static constexpr float MAX_FRAME_RATE = 100.f;

  // The values of the keys, each named after its key. Times in seconds, angles in degrees.

  /// Most emissions alive at once; 1 to MAX_COUNT.
  int systemMaxEmissions;
  /// New emissions per second, sampled every update.
  math::Domain systemRate;
  /// Time after which no emission is launched; negative: never.
  math::Domain systemStopTime;
  /// Life time of the whole system, sampled at each restart.
  math::Domain systemLifeTime;
  /// Most particles alive at once in one emission; 1 to MAX_COUNT.
  int emissionMaxParticles;
  /// New particles per second in one emission, sampled every update.
  math::Domain emissionRate;
  /// Age of an emission after which it launches no particle; negative: never.
  math::Domain emissionStopTime;
  /// Age at which an emission dies with its particles; zero or negative: never.
  math::Domain emissionLifeTime;
  /// Pivot of a new emission, in the system's own space.
  math::Domain emissionPosition;
  /// Particles lie in the plane of the user normal instead of facing the camera.
  bool particleAlignedToUserNormal;
  /// The user normal used until the application sets one.
  math::float3 particleUserNormal;
  /// Age at which a particle dies; zero or negative: never.
  math::Domain particleLifeTime;
  /// Start velocity, in the system's own space.
  math::Domain particleStartVelocity;
  /// Start position relative to the emission's pivot.
  math::Domain particleStartPosition;
  /// Size at birth.
  math::Domain particleStartSize;
  /// Size at the end of life.
  math::Domain particleEndSize;
  /// Opacity at birth, 0 to 1.
  math::Domain particleStartAlpha;
  /// Opacity at the end of life, 0 to 1.
  math::Domain particleEndAlpha;
  /// Red, green, blue at birth, 0 to 1.
  math::Domain particleStartColor;
  /// Red, green, blue at the end of life, 0 to 1.
  math::Domain particleEndColor;
  /// Stretch of the quad along the velocity; CONSTANT 0 disables it.
  math::Domain particleSpriteElasticity;
  /// Initial rotation of the quad, degrees.
  math::Domain particleSpriteRotation;
  /// Rotation speed at birth, degrees per second.
  math::Domain particleSpriteStartRotationSpeed;
  /// Rotation speed at the end of life, degrees per second.
  math::Domain particleSpriteEndRotationSpeed;
  /// Acceleration along the world's y axis (a falling particle has a negative value).
  float gravity;
  /// Velocity added to every start velocity, in the system's own space.
  math::float3 wind;
  /// Frames per second of the texture animation; 0 to MAX_FRAME_RATE.
  float textureFrameRate;
  /// Frames in the texture, laid out in a square grid: 1, 4, 9, 16, ... up to MAX_FRAMES.
  int textureFrames;
  /// How a particle's frame changes.
  AnimationType textureAnimation;
  /// Which way is up for a particle's quad.
  ViewType textureView;
  /// What a full emission does with a new particle.
  KillType emissionLimitKill;
  /// What a full system does with a new emission.
  KillType systemLimitKill;
  /// Keep simulating while the system is not being drawn.
  bool particleUpdateAlways;
  /// Texture file name, relative to the texture directory.
  lang::String textureName;
  /// Effect name, relative to the shader directory.
  lang::String shaderName;

  // What loading and the simulation derive from the keys.

  /// The resolved texture; null when none.
  lang::Ptr<gr::Texture> texture;
  /// The resolved effect; null when none.
  lang::Ptr<gr::Shader> shader;
  /// Edge of one frame in texture coordinates (1 / the grid's side).
  float frameSize;
  /// u and v of each frame's corner, frame after frame, row by row from (0, 0).
  lang::Array<float> frameCoordinates;

  /// Zeros, empty names, kill types NONE, animation and view UNSET, no texture or shader.
  Description();

  /// Reads the whole stream as a description text and parses every key into this description. Throws
  /// io::IOException naming the stream for a short read and for the first key that is missing or malformed.
  void read(io::InputStream* in);
  /// Throws io::IOException naming fileName for the first value out of its range or combination.
  void check(const lang::String& fileName) const;
  /// Writes the commented template with the current values.
  void write(io::OutputStream* out) const;

  // Typed readers: each looks the lower-case key up in the parser and stores its value, or throws.

  /// A text key.
  void read(const io::PropertyParser& parser, lang::String& value, const char* key);
  /// A number key.
  void read(const io::PropertyParser& parser, float& value, const char* key);
  /// A boolean key.
  void read(const io::PropertyParser& parser, bool& value, const char* key);
  /// An integer key.
  void read(const io::PropertyParser& parser, int& value, const char* key);
  /// A vector key.
  void read(const io::PropertyParser& parser, math::float3& value, const char* key);
  /// A word key of an animation type.
  void read(const io::PropertyParser& parser, AnimationType& value, const char* key);
  /// A word key of a kill type.
  void read(const io::PropertyParser& parser, KillType& value, const char* key);
  /// A word key of a view type.
  void read(const io::PropertyParser& parser, ViewType& value, const char* key);
  /// A domain key.
  void read(const io::PropertyParser& parser, math::Domain& value, const char* key);
  /// An optional boolean key: defaultValue when absent.
  void readOpt(const io::PropertyParser& parser, bool& value, const char* key, bool defaultValue);
  /// An optional vector key: defaultValue when absent.
  void readOpt(const io::PropertyParser& parser, math::float3& value, const char* key,
               const math::float3& defaultValue);

  // Pieces of the template writer.

  /// Writes the text unchanged.
  static void write(io::OutputStream* out, const char* text);
  /// Writes an empty line and the help comment "-- " + help.
  static void writeDescription(io::OutputStream* out, const lang::String& help);
  /// Help comment, then "key = x y z".
  static void write(io::OutputStream* out, const math::float3& value, const char* key, const char* help);
  /// Help comment, then "key = text"; an empty text as "key = ;".
  static void write(io::OutputStream* out, const char* value, const char* key, const char* help);
  /// Help comment, then "key = %g".
  static void write(io::OutputStream* out, float value, const char* key, const char* help);
  /// Help comment, then "key = true" or "key = false".
  static void write(io::OutputStream* out, bool value, const char* key, const char* help);
  /// Help comment, then "key = %d".
  static void write(io::OutputStream* out, int value, const char* key, const char* help);
  /// Help comment, then "key = TYPE p0 p1 ... " with the type's parameters.
  static void write(io::OutputStream* out, const math::Domain& value, const char* key, const char* help);
};

}  // namespace hgr
