/*
 * Carries out the GL work of a material pass's program. It compiles each shader source and links
 * the vertex and fragment pair. It then reads back the attribute location of every vertex data
 * type, and the location and base name of every active uniform, which later name lookups search.
 * Each uniform setter checks a per-location cache of the last value sent and skips the GL call
 * when the value matches; matrix arrays and readbacks bypass the caches. The static
 * current-program pointer is set between a program's begin() and end(), and the destructor clears
 * it.
 */
#include <GLES2/gl2.h>
#include <gr/GraphicsException.h>
#include <gr/VertexFormat.h>
#include <gr/gles2/GLES2_Shader_Platform.h>
#include <gr/gles2/GLES2_State.h>
#include <gr/gles2/GLES2_Texture.h>
#include <lang/throwError.h>

#include <cstring>

using lang::Array;
using lang::String;

namespace gr {

// Points at one object at a time; the destructor clears it when that object goes away, so
// primitives do not read attribute locations from a deleted program.
GLES2_Shader_Platform* GLES2_Shader_Platform::sm_currentPlatformShader = nullptr;

namespace {

/// Uniform names longer than this are cut when the program is linked.
constexpr int UNIFORM_NAME_SIZE = 32;

// Returns the shader object on success. On failure it reads the info log, deletes the shader and
// throws, with the path as {0} and the log as {1} of message.
unsigned compileShader(GLenum kind, const Array<char>& source, const String& path, const char* message) {
  GLuint shader = glCreateShader(kind);
  const GLchar* text = source.data();
  // The array ends with its NUL, which is not part of the source.
  GLint length = source.size() > 0 ? source.size() - 1 : 0;
  // For a 13-character source stored as 14 chars with its NUL, length is 13; an empty array gives
  // length 0.
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);

  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled) return shader;

  GLint logLength = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
  // At least one char, so data() points somewhere writable and the log string is terminated even
  // when the driver reports no log.
  Array<char> log(logLength > 0 ? logLength : 1, 0);
  glGetShaderInfoLog(shader, log.size(), nullptr, log.data());
  glDeleteShader(shader);
  lang::throwError(GraphicsException(lang::Format(message, path, String(log.data()))));
}

}  // namespace

// -1 marks every attribute absent until a link looks the locations up.
GLES2_Shader_Platform::GLES2_Shader_Platform() : m_vertexShader(0), m_pixelShader(0), m_program(0) {
  for (int& location : m_attributes) location = -1;
}

GLES2_Shader_Platform::~GLES2_Shader_Platform() {
  if (sm_currentPlatformShader == this) sm_currentPlatformShader = nullptr;
  if (m_vertexShader) glDeleteShader(m_vertexShader);
  if (m_pixelShader) glDeleteShader(m_pixelShader);
  if (m_program) glDeleteProgram(m_program);
}

unsigned GLES2_Shader_Platform::compileVertexShader(const Array<char>& source, const String& path) {
  return compileShader(GL_VERTEX_SHADER, source, path, "Failed to compile vertex shader: {0}\n\n{1}");
}

unsigned GLES2_Shader_Platform::compilePixelShader(const Array<char>& source, const String& path) {
  return compileShader(GL_FRAGMENT_SHADER, source, path, "Failed to compile fragment shader: {0}\n\n{1}");
}

void GLES2_Shader_Platform::createShaderProgram(unsigned vertexShader, unsigned pixelShader) {
  GLuint program = glCreateProgram();
  glAttachShader(program, pixelShader);
  glAttachShader(program, vertexShader);
  glLinkProgram(program);

  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    GLint logLength = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    Array<char> log(logLength > 0 ? logLength : 1, 0);
    glGetProgramInfoLog(program, log.size(), nullptr, log.data());
    glDeleteProgram(program);
    lang::throwError(GraphicsException(lang::Format("Failed to link shader!\n\n{0}", String(log.data()))));
  }

  // Validation only informs a debugging driver; its answer changes nothing here.
  glValidateProgram(program);
  GLint valid = GL_FALSE;
  glGetProgramiv(program, GL_VALIDATE_STATUS, &valid);

  // One lookup per vertex data type, 0 to ATTRIBUTES-1; glGetAttribLocation yields -1 for a type
  // the program does not declare or use.
  for (int type = 0; type < ATTRIBUTES; ++type)
    m_attributes[type] = glGetAttribLocation(program, VertexFormat::toString(VertexFormat::DataType(type)));

  // Cleared so that a second link on the same object keeps only this program's uniforms.
  m_uniforms.clear();
  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[UNIFORM_NAME_SIZE] = {};
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, GLuint(i), UNIFORM_NAME_SIZE, nullptr, &size, &type, name);
    // An array uniform is listed as "name[0]"; it is looked up by its base name.
    if (char* bracket = strchr(name, '[')) *bracket = 0;
    int length = int(strlen(name));
    lang::Tuple<int, Array<char>> entry;
    // For example, "BONEWORLDTM[0]" is stored as "BONEWORLDTM" with the location of element 0,
    // where setMatrixArray starts writing.
    entry.first = glGetUniformLocation(program, name);
    entry.second.resize(length + 1);
    memcpy(entry.second.data(), name, size_t(length) + 1);
    m_uniforms.add(entry);
  }

  // Stored only after a successful link; a throw above leaves the previous program value in place.
  m_program = program;
}

// Linear search with exact, case-sensitive comparison; -1 when no active uniform matches, which
// every setter treats as nothing to do.
int GLES2_Shader_Platform::getUniformLocation(const char* name) const {
  for (const auto& uniform : m_uniforms)
    if (strcmp(uniform.second.data(), name) == 0) return uniform.first;
  return -1;
}

void GLES2_Shader_Platform::setFloat(int location, float x) {
  if (location == -1) return;
  // The entry for this location holds the value last sent through this object; a repeated value
  // makes no GL call.
  float& cached = m_floats[unsigned(location)];
  if (cached == x) return;
  cached = x;
  glUniform1f(location, x);
}

void GLES2_Shader_Platform::setVector(int location, const math::float4& v) {
  if (location == -1) return;
  math::float4& cached = m_vectors[unsigned(location)];
  if (cached == v) return;
  cached = v;
  glUniform4f(location, v.x, v.y, v.z, v.w);
}

void GLES2_Shader_Platform::setMatrix(int location, const math::float4x4& m) {
  if (location == -1) return;
  math::float4x4& cached = m_matrices[unsigned(location)];
  // Compares all sixteen elements, stopping at the first difference.
  bool same = true;
  for (int r = 0; r < 4 && same; ++r)
    for (int c = 0; c < 4 && same; ++c) same = cached.m[r][c] == m.m[r][c];
  if (same) return;
  cached = m;
  math::float4x4 columns = m.transpose();
  glUniformMatrix4fv(location, 1, GL_FALSE, &columns.m[0][0]);
}

// Arrays of matrices go to GL as they lie in memory.
static_assert(sizeof(math::float4x4) == 16 * sizeof(float), "a matrix is sixteen floats");

void GLES2_Shader_Platform::setMatrixArray(int location, const math::float4x4* matrices, int count) {
  if (location == -1 || count <= 0) return;
  glUniformMatrix4fv(location, count, GL_FALSE, reinterpret_cast<const GLfloat*>(matrices));
}

void GLES2_Shader_Platform::setTexture(int location, GLES2_Texture* texture, int unit) {
  if (location == -1) return;
  GLES2_State::setActiveTextureUnit(unit);
  // The bind happens before the cache check, so the unit gets the texture on every call, while
  // glUniform1i goes out only when the sampler's unit changes.
  GLES2_State::bindTexture(texture ? texture->textureName() : 0);
  unsigned& cached = m_textureUnits[unsigned(location)];
  if (cached == unsigned(unit)) return;
  cached = unsigned(unit);
  glUniform1i(location, unit);
}

float GLES2_Shader_Platform::getFloat(int location) const {
  float value = 0.f;
  if (location != -1) glGetUniformfv(m_program, location, &value);
  return value;
}

math::float4 GLES2_Shader_Platform::getVector(int location) const {
  math::float4 value;
  if (location != -1) glGetUniformfv(m_program, location, &value.x);
  return value;
}

math::float4x4 GLES2_Shader_Platform::getMatrix(int location) const {
  math::float4x4 columns;
  if (location != -1) glGetUniformfv(m_program, location, &columns.m[0][0]);
  // GL returns columns; transposing gives back the engine's row-by-row layout.
  return columns.transpose();
}

}  // namespace gr
