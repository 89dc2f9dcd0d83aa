// Particle description texts for the scene tests: a valid description as an ordered list of keys, with single
// keys replaced or removed, and descriptions built in memory for the simulation tests.
#pragma once

#include <hgr/ParticleSystem.h>
#include <hgr/ParticleSystemDescription.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace particletest {

inline std::string message(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

using Keys = std::vector<std::pair<std::string, std::string>>;

/// A description that passes every check, keys in the order the reader reads them.
inline Keys validKeys() {
  return {
      {"systemMaxEmissions", "3"},
      {"systemRate", "CONSTANT 2"},
      {"systemStopTime", "CONSTANT -1"},
      {"systemLifeTime", "RANGE 4 5"},
      {"emissionMaxParticles", "20"},
      {"emissionRate", "Range 10 12"},
      {"emissionStopTime", "CONSTANT 1.5"},
      {"emissionLifeTime", "CONSTANT 3"},
      {"emissionPosition", "BOX -1 -2 -3 1 2 3"},
      {"particleAlignedToUserNormal", "false"},
      {"particleUserNormal", "0 0 1"},
      {"particleLifeTime", "RANGE 0.5 0.75"},
      {"particleStartVelocity", "SPHERE 0 5 0 1 2"},
      {"particleStartPosition", "POINT 0.125 0 -0.25"},
      {"particleStartSize", "CONSTANT 0.3"},
      {"particleEndSize", "CONSTANT 0.9"},
      {"particleStartAlpha", "CONSTANT 1"},
      {"particleEndAlpha", "CONSTANT 0"},
      {"particleStartColor", "POINT 1 0.5 0.25"},
      {"particleEndColor", "LINE 0 0 0 1 1 1"},
      {"particleSpriteElasticity", "CONSTANT 0"},
      {"particleSpriteRotation", "RANGE 0 360"},
      {"particleSpriteStartRotationSpeed", "CONSTANT 90"},
      {"particleSpriteEndRotationSpeed", "CONSTANT -90"},
      {"gravity", "-9.8"},
      {"wind", "0.5 0 0.25"},
      {"textureFrameRate", "12.5"},
      {"textureFrames", "4"},
      {"textureAnimation", "LOOP"},
      {"textureView", "WORLDUP"},
      {"emissionLimitKill", "OLDEST"},
      {"systemLimitKill", "NONE"},
      {"particleUpdateAlways", "true"},
      {"textureName", "spark.tga"},
      {"shaderName", "particle"},
  };
}

/// The keys with one replaced (a new key is appended) or, for a null value, removed.
inline Keys with(Keys keys, const std::string& key, const char* value) {
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    if (it->first != key) continue;
    if (value)
      it->second = value;
    else
      keys.erase(it);
    return keys;
  }
  if (value) keys.emplace_back(key, value);
  return keys;
}

/// "key = value" lines.
inline std::string text(const Keys& keys) {
  std::string s = "-- a particle description\n";
  for (const auto& k : keys) s += k.first + " = " + k.second + "\n";
  return s;
}

/// A stream over the text that names itself.
class NamedStream : public io::ByteArrayInputStream {
 public:
  NamedStream(const std::string& bytes, const char* name)
      : io::ByteArrayInputStream(bytes.data(), int(bytes.size())), m_name(name) {}
  lang::String toString() const override { return m_name; }

 private:
  lang::String m_name;
};

/// A description read from the keys; throws what reading throws.
inline lang::Ptr<hgr::ParticleSystem::Description> read(const Keys& keys, const char* name = "test.prs") {
  lang::Ptr<hgr::ParticleSystem::Description> d = new hgr::ParticleSystem::Description();
  NamedStream in(text(keys), name);
  d->read(&in);
  return d;
}

/// The message reading (and, when that passes, checking) the keys throws; "" when both pass.
inline std::string failure(const Keys& keys) {
  try {
    read(keys)->check("checked.prs");
    return "";
  } catch (const lang::Throwable& e) {
    return message(e);
  }
}

}  // namespace particletest
