#pragma once

// The material interface of the rendering model: a context loads a shader from an effect file; the 2D
// batcher, primitives and the scene graph set its parameters and run its passes:
//   for (int i = 0, n = shader->begin(); i < n; ++i) { shader->beginPass(i); ...draw...; shader->endPass(); }
//   shader->end();

#include <gr/ContextObject.h>
#include <lang/String.h>

namespace math {
class float4;
class float4x4;
}  // namespace math

namespace gr {

class BaseTexture;

/// Class id 1; no fields of its own.
class Shader : public ContextObject {
 public:
  /// Parameters addressed by type; each name is the uniform's name in the shader programs.
  enum ParamType {
    NONE,
    CAMERAP,
    WORLDTM,
    VIEWTM,
    VIEWTMINV,
    VIEWPROJTM,
    PROJTM,
    TOTALTM,
    BONEWORLDTM,
    TIME,
    LIGHTP0,
    LIGHTP1,
    LIGHTP2,
    LIGHTP3,
    LIGHTP4,
    LIGHTP5,
    LIGHTP6,
    LIGHTP7,
    LIGHTC0,
    LIGHTC1,
    LIGHTC2,
    LIGHTC3,
    LIGHTC4,
    LIGHTC5,
    LIGHTC6,
    LIGHTC7,
    /// Number of parameter types.
    PARAM_COUNT
  };

  /// How a primitive drawn with the shader sorts its triangles; effect files name them none, backtofront,
  /// fronttoback, insideout and outsidein.
  enum SortType { SORT_NONE, SORT_BACKTOFRONT, SORT_FRONTTOBACK, SORT_INSIDEOUT, SORT_OUTSIDEIN };

  Shader() : ContextObject(CLASSID_SHADER) {}

  /// A copy with its own parameter values.
  virtual Shader* clone() const = 0;
  /// Selects the technique that begin() runs.
  virtual void setTechnique(const char* name) = 0;
  virtual bool hasTechnique(const char* name) = 0;

  virtual void setTexture(ParamType param, BaseTexture* texture) = 0;
  virtual void setTexture(const char* name, BaseTexture* texture) = 0;
  virtual void setMatrix(ParamType param, const math::float4x4& value) = 0;
  virtual void setMatrix(const char* name, const math::float4x4& value) = 0;
  virtual void setMatrixArray(ParamType param, math::float4x4** matrices, int count) = 0;
  virtual void setVector(ParamType param, const math::float4& value) = 0;
  virtual void setVector(const char* name, const math::float4& value) = 0;
  virtual void setFloat(ParamType param, float value) = 0;
  virtual void setFloat(const char* name, float value) = 0;

  /// Null when not set.
  virtual BaseTexture* getTexture(const char* name) = 0;
  virtual math::float4x4 getMatrix(const char* name) = 0;
  /// (0, 0, 0, 0) when not set.
  virtual math::float4 getVector(const char* name) = 0;
  /// 0 when not set.
  virtual float getFloat(const char* name) = 0;

  /// Number of passes of the selected technique; 0 when the shader is disabled.
  virtual int begin() = 0;
  /// Activates the pass and applies the stored parameters.
  virtual void beginPass(int pass) = 0;
  virtual void endPass() = 0;
  virtual void end() = 0;

  virtual void setName(const lang::String& name) = 0;
  virtual void setSort(SortType sort) = 0;
  virtual int priority() const = 0;
  virtual SortType sort() const = 0;
  virtual bool enabled() const = 0;
  virtual const lang::String& name() const = 0;

  /// The uniform name of a parameter type; "" outside the table.
  static const char* toString(ParamType param);
  /// Exact, case-sensitive lookup; NONE for unknown names.
  static ParamType toParamType(const char* name);
};

}  // namespace gr
