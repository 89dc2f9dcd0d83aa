#pragma once
// The one source from which scenes and particle systems load their shaders, textures, cube textures and
// particle systems, so that they share loaded resources and an application can substitute its own source.

#include <lang/Object.h>
#include <lang/String.h>

namespace gr {
class CubeTexture;
class Shader;
class Texture;
}  // namespace gr

namespace hgr {

class ParticleSystem;

class ResourceManager : public lang::Object {
 public:
  /// The shader of the effect file name with the context's creation flags. The caller takes the first
  /// reference of a new object; failures throw.
  virtual gr::Shader* getShader(const lang::String& name, int flags) = 0;
  /// The texture of that name.
  virtual gr::Texture* getTexture(const lang::String& name) = 0;
  /// The cube texture of that name.
  virtual gr::CubeTexture* getCubeTexture(const lang::String& name) = 0;
  /// A particle system of the description file name, whose texture and shader names are relative to the
  /// two directories (empty: the description file's own directory). The caller owns the system returned.
  virtual ParticleSystem* getParticleSystem(const lang::String& name, const lang::String& texturePath,
                                            const lang::String& shaderPath) = 0;
};

}  // namespace hgr
