#pragma once

#include <gr/Shader.h>
#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/String.h>
#include <lang/Tuple.h>
#include <math/float4.h>
#include <math/float4x4.h>

namespace gr {

class GLES2_Texture;

/// One linked OpenGL ES 2.0 program: the GL side of one material pass. Compiles shader sources, links a
/// vertex and a fragment shader, records where the program takes each kind of vertex data and where each of
/// its uniforms lives, and sets uniform values through per-location caches that drop every call whose value
/// the program already holds. Material clones share one program, and so one set of caches, through
/// lang::Ptr.
///
/// Shaders declare their attributes under the vertex data-type names ("DT_POSITION", "DT_TEX0", ...) and
/// their engine-set uniforms under the parameter names ("PROJTM", "WORLDTM", ...); locations are looked up
/// after linking, never bound. A setter given location -1 (a uniform the program lacks) does nothing.
class GLES2_Shader_Platform : public lang::Object {
 public:
  /// Number of vertex data types, and of attribute locations.
  static constexpr int ATTRIBUTES = 12;

  /// The program between its begin() and end(), null otherwise. Primitives read their attribute locations
  /// from it.
  static GLES2_Shader_Platform* sm_currentPlatformShader;

  /// No GL objects yet.
  GLES2_Shader_Platform();
  /// Deletes the shaders and the program it holds.
  ~GLES2_Shader_Platform() override;

  /// Compiles a GLSL vertex shader. source holds the text followed by one NUL; path names the source in the
  /// message. Throws gr::GraphicsException "Failed to compile vertex shader: {0}\n\n{1}" ({1} the compiler's
  /// log); the failed shader object is deleted first.
  static unsigned compileVertexShader(const lang::Array<char>& source, const lang::String& path);
  /// The same for a fragment shader: "Failed to compile fragment shader: {0}\n\n{1}".
  static unsigned compilePixelShader(const lang::Array<char>& source, const lang::String& path);

  void setVertexShader(unsigned shader) { m_vertexShader = shader; }
  void setPixelShader(unsigned shader) { m_pixelShader = shader; }
  void setProgramObject(unsigned program) { m_program = program; }
  unsigned getProgramObject() const { return m_program; }

  /// Links the two shaders into a program and looks up its attribute locations and uniforms. Throws
  /// gr::GraphicsException "Failed to link shader!\n\n{0}" ({0} the linker's log); the program of a failed
  /// link is deleted and not stored.
  void createShaderProgram(unsigned vertexShader, unsigned pixelShader);

  /// Location of the attribute of a vertex data type (gr::VertexFormat::DataType), -1 when absent.
  int getAttributeLocation(int dataType) const { return m_attributes[dataType]; }
  /// Location of the named uniform (an array uniform under its name without "[..]"), -1 when absent.
  int getUniformLocation(const char* name) const;
  /// Number of active uniforms found by the link.
  int uniforms() const { return m_uniforms.size(); }

  /// Makes this the current program of the pass being drawn. No GL call: the pass's render state uses the
  /// program.
  void begin() { sm_currentPlatformShader = this; }
  /// No current program.
  void end() { sm_currentPlatformShader = nullptr; }

  void setFloat(int location, float x);
  void setFloat(const char* name, float x) { setFloat(getUniformLocation(name), x); }
  void setFloat(Shader::ParamType param, float x) { setFloat(Shader::toString(param), x); }

  void setVector(int location, const math::float4& v);
  void setVector(const char* name, const math::float4& v) { setVector(getUniformLocation(name), v); }
  void setVector(Shader::ParamType param, const math::float4& v) { setVector(Shader::toString(param), v); }

  /// Sends the transpose: engine matrices are stored row by row, GL takes columns.
  void setMatrix(int location, const math::float4x4& m);
  void setMatrix(const char* name, const math::float4x4& m) { setMatrix(getUniformLocation(name), m); }
  void setMatrix(Shader::ParamType param, const math::float4x4& m) { setMatrix(Shader::toString(param), m); }

  /// Sends the matrices as stored (row by row), without a cache.
  void setMatrixArray(int location, const math::float4x4* matrices, int count);
  void setMatrixArray(const char* name, const math::float4x4* matrices, int count) {
    setMatrixArray(getUniformLocation(name), matrices, count);
  }
  void setMatrixArray(Shader::ParamType param, const math::float4x4* matrices, int count) {
    setMatrixArray(Shader::toString(param), matrices, count);
  }

  /// Binds the texture on the unit (0..7) through the GL state cache, then points the sampler at the unit.
  /// A null texture unbinds the unit. Throws gr::GraphicsException for a unit outside 0..7.
  void setTexture(int location, GLES2_Texture* texture, int unit);
  void setTexture(const char* name, GLES2_Texture* texture, int unit) {
    setTexture(getUniformLocation(name), texture, unit);
  }
  void setTexture(Shader::ParamType param, GLES2_Texture* texture, int unit) {
    setTexture(Shader::toString(param), texture, unit);
  }

  /// The values GL holds (read from GL, not from the caches); zero for location -1.
  float getFloat(int location) const;
  float getFloat(const char* name) const { return getFloat(getUniformLocation(name)); }
  math::float4 getVector(int location) const;
  math::float4 getVector(const char* name) const { return getVector(getUniformLocation(name)); }
  math::float4x4 getMatrix(int location) const;
  math::float4x4 getMatrix(const char* name) const { return getMatrix(getUniformLocation(name)); }
  /// Always null: the program keeps no texture objects.
  GLES2_Texture* getTexture(int) const { return nullptr; }
  GLES2_Texture* getTexture(const char*) const { return nullptr; }

 private:
  int m_attributes[ATTRIBUTES];
  unsigned m_vertexShader;
  unsigned m_pixelShader;
  unsigned m_program;
  /// Active uniforms in GL's order: location and NUL-terminated name.
  lang::Array<lang::Tuple<int, lang::Array<char>>> m_uniforms;
  lang::Hashtable<unsigned, float> m_floats;
  lang::Hashtable<unsigned, math::float4> m_vectors;
  lang::Hashtable<unsigned, math::float4x4> m_matrices;
  lang::Hashtable<unsigned, unsigned> m_textureUnits;

  GLES2_Shader_Platform(const GLES2_Shader_Platform&) = delete;
  GLES2_Shader_Platform& operator=(const GLES2_Shader_Platform&) = delete;
};

}  // namespace gr
