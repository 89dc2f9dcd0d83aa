#pragma once

#include <gr/BaseTexture.h>
#include <gr/Shader.h>
#include <gr/gles2/GLES2_ContextLink.h>
#include <gr/gles2/GLES2_Technique.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <lang/Tuple.h>
#include <math/float4.h>
#include <math/float4x4.h>

namespace gr {

class GLES2_Context;
class GLES2_Pass;

/// The OpenGL ES 2.0 material: the techniques of one effect file, each a list of passes (a render-state
/// block and a GL program), and the values of the material's parameters by uniform name, handed to the
/// program of every pass as the pass begins.
///
/// Drawing runs begin() (the pass count; flushes the context's pending 2D batch first), then for each pass
/// beginPass(i), the primitive's render() and endPass(), then end(). The context keeps the first material of
/// each effect file and hands out clone()s of it: a clone owns its parameter values and render-state blocks
/// and shares the GL programs.
///
/// A material may outlive its context (held elsewhere through lang::Ptr); it then no longer reaches the
/// context: begin() draws no pending 2D batch and the sorting inputs are not deposited.
class GLES2_Shader : public Shader {
 public:
  /// Reads the effect file at path into the material and enables it. Throws what the effect-file reader
  /// throws; no material is made then. context may be null (a material of no context).
  GLES2_Shader(GLES2_Context* context, const lang::String& name, const lang::String& path, int flags);
  /// Copies everything; the techniques get copies of their passes (sharing the programs). Parameter values
  /// are copied; the copy holds its own counted references to the same textures.
  GLES2_Shader(const GLES2_Shader& other);
  /// Drops the context's pending 2D batch when it uses this material.
  ~GLES2_Shader() override;

  /// A new copy with the reference count 0.
  Shader* clone() const override;
  /// Selects the technique of that name ("Default" for a null or empty name) and enables the material; an
  /// unknown name selects none and disables it, so that it draws nothing.
  void setTechnique(const char* name) override;
  /// False for a null or empty name.
  bool hasTechnique(const char* name) override;

  // Parameters. Each kind keeps one value per name, in the order the names were first set. The setters by
  // parameter type use the type's name (Shader::toString); while the material sorts its triangles, WORLDTM,
  // CAMERAP and BONEWORLDTM (the latter not for insideout) are also copied into the context's sorting inputs.

  void setTexture(ParamType param, BaseTexture* texture) override;
  /// The material holds a counted reference to the texture (may be null) for as long as it names it: a
  /// texture the material draws stays alive, whoever else releases it.
  void setTexture(const char* name, BaseTexture* texture) override;
  void setMatrix(ParamType param, const math::float4x4& value) override;
  void setMatrix(const char* name, const math::float4x4& value) override;
  void setMatrixArray(ParamType param, math::float4x4** matrices, int count) override;
  /// Keeps a copy of the count matrices pointed to; a count below 1 keeps an empty array.
  void setMatrixArray(const char* name, math::float4x4** matrices, int count);
  void setVector(ParamType param, const math::float4& value) override;
  void setVector(const char* name, const math::float4& value) override;
  void setFloat(ParamType param, float value) override;
  void setFloat(const char* name, float value) override;

  /// Null when never set.
  BaseTexture* getTexture(const char* name) override;
  /// The zero matrix when never set.
  math::float4x4 getMatrix(const char* name) override;
  /// (0, 0, 0, 0) when never set.
  math::float4 getVector(const char* name) override;
  /// 0 when never set.
  float getFloat(const char* name) override;

  /// 0 for a disabled material or one without a selected technique; otherwise flushes the context's 2D
  /// batch and returns the pass count of the selected technique.
  int begin() override;
  /// Makes the pass current: its program and render state, then every stored parameter (floats, vectors,
  /// matrices, the k-th texture on texture unit k, matrix arrays). Throws gr::GraphicsException for a pass
  /// the technique does not have.
  void beginPass(int pass) override;
  /// Ends the current pass. A gr::GraphicsException from it becomes "Rendering material \"{0}\" failed!\n
  /// Reason: {1}\n".
  void endPass() override;
  /// Does nothing.
  void end() override {}

  void setName(const lang::String& name) override { m_name = name; }
  void setSort(SortType sort) override { m_sort = sort; }
  int priority() const override { return m_priority; }
  SortType sort() const override { return m_sort; }
  bool enabled() const override { return m_enabled; }
  const lang::String& name() const override { return m_name; }

  /// The effect file the material was read from.
  const lang::String& filePath() const { return m_filePath; }
  void setFilePath(const lang::String& path) { m_filePath = path; }
  /// The flags given at construction; kept, not interpreted.
  int flags() const { return m_flags; }

  // For the effect-file reader.

  /// Appends a counted reference to the technique.
  void addTechnique(GLES2_Technique* technique);
  /// An effect-wide property: "priority" (a decimal integer) or "sort" (none, backtofront, fronttoback,
  /// insideout or outsidein), keys and sort words in any case. Throws gr::GraphicsException "Unknown sort
  /// mode {0}" or "Unknown property for shader: {0}".
  void addProperty(const lang::String& key, const lang::String& value);
  /// Disables the material and drops its techniques; parameters, name, path, sort and priority stay.
  void reset();
  /// Reads the effect file again under the same name and path and enables the material; parameters and the
  /// selected technique stay. Throws what the reader throws (the material is then reset).
  void reload(GLES2_Context* context);
  /// Becomes a copy of other, as the copy constructor makes one: techniques, passes (sharing the programs),
  /// parameter values, name, path, flags, sort and priority. The context reuses clones this way.
  void copyFrom(const GLES2_Shader& other);
  /// The context the material belongs to; null when it has none or the context is gone.
  GLES2_Context* context() const { return m_link ? m_link->context() : nullptr; }

  int techniques() const { return m_techniques.size(); }
  GLES2_Technique* getTechnique(int index) const { return m_techniques[index]; }
  /// Index of the selected technique, -1 for none.
  int currentTechnique() const { return m_currentTechnique; }
  /// The pass between beginPass and endPass, else null.
  GLES2_Pass* currentPass() const { return m_currentPass; }

  /// Does nothing: GL programs need no handle validation.
  void validateHandles() {}

 private:
  template <class T>
  using Parameters = lang::Array<lang::Tuple<lang::Array<char>, T>>;

  lang::Ptr<GLES2_ContextLink> m_link;
  lang::Array<lang::Ptr<GLES2_Technique>> m_techniques;
  lang::String m_name;
  lang::String m_filePath;
  int m_flags;
  SortType m_sort;
  signed char m_priority;
  signed char m_currentTechnique;
  GLES2_Pass* m_currentPass;
  bool m_enabled;
  Parameters<float> m_floats;
  Parameters<math::float4> m_vectors;
  Parameters<math::float4x4> m_matrices;
  Parameters<lang::Array<math::float4x4>> m_matrixArrays;
  Parameters<lang::Ptr<BaseTexture>> m_textures;

  GLES2_Shader& operator=(const GLES2_Shader&) = delete;
};

}  // namespace gr
