// GL programs: compiling, linking, attribute and uniform lookup by name, and the uniform caches.
#include <GLES2/gl2.h>
#include <SDL_gles.h>
#include <gr/GraphicsException.h>
#include <gr/SurfaceFormat.h>
#include <gr/gles2/GLES2_Shader_Platform.h>
#include <gr/gles2/GLES2_State.h>
#include <gr/gles2/GLES2_Texture.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>

#include <cstring>
#include <string>

#include "GLES2Recorder.h"

using gltest::Recorder;
using gr::GLES2_Shader_Platform;
using lang::Array;
using lang::Ptr;
using math::float4;
using math::float4x4;

namespace {

/// The text with its terminating NUL, as the effect reader hands it over.
Array<char> source(const char* text) {
  // Tests GLES2_Shader_Platform against a real GLES 2 context, using the Recorder to see which GL
  // calls each setter issues. SetUp compiles VERTEX and FRAGMENT, links them, and makes the
  // program current through a GLES2_State pass, because uniforms are set on the program in use.
  // The tests compare the program's lookups with glGetAttribLocation and glGetUniformLocation.
  // They check that cached values suppress repeated glUniform calls, that matrices reach GL in
  // column order, and that sampler binding goes through the GLES2_State cache. Compile and link
  // failures must throw GraphicsException carrying the source name and log.
  Array<char> a(int(strlen(text)) + 1);
  // The size is strlen + 1, so the copy includes the terminating NUL.
  memcpy(a.data(), text, a.size());
  return a;
}

// Every attribute and uniform is used in main, so the compiler keeps them all active. The array
// LIGHTP0 and the over-long name exercise the lookup edge cases.
const char* const VERTEX = R"(
attribute vec4 DT_POSITION;
attribute vec2 DT_TEX0;
attribute vec4 DT_DIFFUSE;
uniform mat4 PROJTM;
uniform vec4 LIGHTP0[2];
uniform float thisUniformNameIsLongerThanThirtyOneCharacters;
varying vec2 uv;
varying vec4 color;
void main() {
  gl_Position = PROJTM * DT_POSITION + (LIGHTP0[0] + LIGHTP0[1]) * thisUniformNameIsLongerThanThirtyOneCharacters;
  uv = DT_TEX0;
  color = DT_DIFFUSE;
}
)";

const char* const FRAGMENT = R"(
precision mediump float;
uniform sampler2D BASETEX;
uniform float ALPHA;
uniform vec4 TINT;
varying vec2 uv;
varying vec4 color;
void main() {
  gl_FragColor = texture2D(BASETEX, uv) * color * TINT * ALPHA;
}
)";

std::string message(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

class GLES2ShaderPlatformTest : public ::testing::Test {
 protected:
  Ptr<GLES2_Shader_Platform> program;

  void SetUp() override {
    // GLES version 2 is requested before any GL state is applied.
    ASSERT_EQ(SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2), 0);
    GLES2_State().begin(true);
    program = new GLES2_Shader_Platform;
    unsigned vs = GLES2_Shader_Platform::compileVertexShader(source(VERTEX), "shaders/test.vsh");
    unsigned ps = GLES2_Shader_Platform::compilePixelShader(source(FRAGMENT), "shaders/test.psh");
    program->setVertexShader(vs);
    program->setPixelShader(ps);
    // Linking fills the program object that the tests below read back.
    program->createShaderProgram(vs, ps);
    ASSERT_NE(program->getProgramObject(), 0u);
    // Uniforms are set on the program in use.
    GLES2_State pass;
    // A state pass naming this program makes it the one in use.
    pass.program = program->getProgramObject();
    pass.begin();
  }
};

TEST_F(GLES2ShaderPlatformTest, FindsAttributesByDataTypeName) {
  unsigned p = program->getProgramObject();
  // Attributes are looked up by data-type number. In these tests 0, 5 and 7 match DT_POSITION,
  // DT_DIFFUSE and DT_TEX0.
  EXPECT_EQ(program->getAttributeLocation(0), glGetAttribLocation(p, "DT_POSITION"));
  EXPECT_EQ(program->getAttributeLocation(5), glGetAttribLocation(p, "DT_DIFFUSE"));
  EXPECT_EQ(program->getAttributeLocation(7), glGetAttribLocation(p, "DT_TEX0"));
  EXPECT_GE(program->getAttributeLocation(0), 0);
  EXPECT_GE(program->getAttributeLocation(5), 0);
  EXPECT_GE(program->getAttributeLocation(7), 0);
  // Every other data-type number has no attribute in VERTEX and gives -1.
  for (int type : {1, 2, 3, 4, 6, 8, 9, 10, 11}) EXPECT_EQ(program->getAttributeLocation(type), -1) << type;
}

TEST_F(GLES2ShaderPlatformTest, FindsUniformsByName) {
  unsigned p = program->getProgramObject();
  for (const char* name : {"PROJTM", "BASETEX", "ALPHA", "TINT"}) {
    EXPECT_GE(program->getUniformLocation(name), 0) << name;
    EXPECT_EQ(program->getUniformLocation(name), glGetUniformLocation(p, name)) << name;
  }
  // An array uniform is listed under its base name.
  EXPECT_EQ(program->getUniformLocation("LIGHTP0"), glGetUniformLocation(p, "LIGHTP0"));
  EXPECT_GE(program->getUniformLocation("LIGHTP0"), 0);
  EXPECT_EQ(program->getUniformLocation("LIGHTP0[0]"), -1);
  // Names are cut to 31 characters, under which GL knows no uniform: neither name finds a location, and
  // setting it does nothing.
  EXPECT_EQ(program->uniforms(), 6);
  EXPECT_EQ(program->getUniformLocation("thisUniformNameIsLongerThanThirtyOneCharacters"), -1);
  // Even its exact 31-character prefix finds nothing.
  EXPECT_EQ(program->getUniformLocation(std::string("thisUniformNameIsLongerThanThirtyOneCharacters", 31).c_str()), -1);
  // The recorder starts only after the lookups, so it sees just what setFloat sends.
  Recorder gl;
  program->setFloat("thisUniformNameIsLongerThanThirtyOneCharacters", 1.f);
  EXPECT_EQ(gl.total(), 0);
  // Lookups are exact and case-sensitive.
  EXPECT_EQ(program->getUniformLocation("projtm"), -1);
  EXPECT_EQ(program->getUniformLocation("PROJ"), -1);
}

TEST_F(GLES2ShaderPlatformTest, UniformValuesReachGLOnlyWhenTheyChange) {
  Recorder gl;
  // A value equal to the cached zero sends nothing to GL.
  program->setFloat("ALPHA", 0.f);  // GL starts every uniform at zero
  EXPECT_EQ(gl.count("glUniform1f"), 0);
  program->setFloat("ALPHA", 0.5f);
  EXPECT_EQ(gl.count("glUniform1f"), 1);
  // Repeating a value also sends nothing, so the two calls to set 0.5 produce one glUniform1f.
  program->setFloat("ALPHA", 0.5f);
  EXPECT_EQ(gl.count("glUniform1f"), 1);
  EXPECT_EQ(program->getFloat("ALPHA"), 0.5f);

  program->setVector("TINT", float4(0.f, 0.f, 0.f, 0.f));
  EXPECT_EQ(gl.count("glUniform4f"), 0);
  program->setVector("TINT", float4(1.f, 0.5f, 0.25f, 1.f));
  program->setVector("TINT", float4(1.f, 0.5f, 0.25f, 1.f));
  program->setVector("TINT", float4(1.f, 0.5f, 0.25f, 0.f));  // one component differs
  // Zero to the new tint is one call, the repeat is none, and the changed w is a second call.
  EXPECT_EQ(gl.count("glUniform4f"), 2);
  float4 tint = program->getVector("TINT");
  EXPECT_EQ(tint.x, 1.f);
  EXPECT_EQ(tint.y, 0.5f);
  EXPECT_EQ(tint.z, 0.25f);
  EXPECT_EQ(tint.w, 0.f);
}

TEST_F(GLES2ShaderPlatformTest, MatricesGoToGLColumnByColumn) {
  // Rows of an engine matrix: a translation by (5, 6, 7) sits in the fourth column.
  float4x4 m(1, 2, 3, 5,  //
             0, 1, 0, 6,  //
             0, 0, 1, 7,  //
             0, 0, 0, 1);
  Recorder gl;
  // Setting by the enum and then by name with the same matrix sends it once, because the second
  // call finds it cached.
  program->setMatrix(gr::Shader::PROJTM, m);
  program->setMatrix("PROJTM", m);
  ASSERT_EQ(gl.count("glUniformMatrix4fv"), 1);
  gltest::Call call = gl.of("glUniformMatrix4fv")[0];
  // Arguments 0 to 2 are location, count and transpose, and the 16 floats follow.
  EXPECT_EQ(call.args[1], 1);  // one matrix
  EXPECT_EQ(call.args[2], 0);  // GL does not transpose
  // GL takes columns: the first column is (1, 0, 0, 0), the translation comes last.
  std::vector<double> columns(call.args.begin() + 3, call.args.end());
  EXPECT_EQ(columns, (std::vector<double>{1, 0, 0, 0, 2, 1, 0, 0, 3, 0, 1, 0, 5, 6, 7, 1}));

  // GL computes with it as the engine means it, and the getter gives the rows back.
  float4x4 back = program->getMatrix("PROJTM");
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(back.m[r][c], m.m[r][c]) << r << c;

  // The array form sends the matrices as stored, every time.
  gl.clear();
  // setMatrixArray bypasses the cache and the transpose, so both calls reach GL with the rows as
  // stored.
  program->setMatrixArray("PROJTM", &m, 1);
  program->setMatrixArray("PROJTM", &m, 1);
  ASSERT_EQ(gl.count("glUniformMatrix4fv"), 2);
  std::vector<double> rows(gl.calls()[0].args.begin() + 3, gl.calls()[0].args.end());
  EXPECT_EQ(rows, (std::vector<double>{1, 2, 3, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1}));
}

TEST_F(GLES2ShaderPlatformTest, MissingUniformsChangeNothing) {
  Recorder gl;
  float4x4 m(1.f);
  program->setFloat("NOPE", 1.f);
  program->setVector("NOPE", float4(1, 2, 3, 4));
  program->setMatrix("NOPE", m);
  program->setMatrixArray("NOPE", &m, 1);
  program->setFloat(gr::Shader::TIME, 2.f);  // not declared by the shaders
  program->setTexture("NOPE", nullptr, 12);
  // None of these setters reach GL, including the one for TIME, which the shaders do not declare.
  EXPECT_EQ(gl.total(), 0);
  EXPECT_EQ(program->getFloat("NOPE"), 0.f);
  EXPECT_EQ(program->getVector("NOPE").x, 0.f);
  EXPECT_EQ(program->getMatrix("NOPE").m[0][0], 0.f);
  // Unset or missing values read back as zero or null. BASETEX has no texture bound in this test.
  EXPECT_EQ(program->getTexture("BASETEX"), nullptr);
}

TEST_F(GLES2ShaderPlatformTest, SamplersBindThroughTheStateCache) {
  Ptr<gr::GLES2_Texture> texture =
      new gr::GLES2_Texture(nullptr, 4, 4, 0, gr::SurfaceFormat(gr::SurfaceFormat::A8B8G8R8), nullptr, 0);
  unsigned name = texture->textureName();
  ASSERT_NE(name, 0u);

  Recorder gl;
  // Unit 0 on a sampler never set: GL already points it there, only the binding is needed.
  program->setTexture("BASETEX", texture, 0);
  EXPECT_EQ(gl.count("glUniform1i"), 0);
  EXPECT_EQ(gl.count("glActiveTexture"), 0);
  ASSERT_EQ(gl.count("glBindTexture"), 1);
  EXPECT_EQ(gl.of("glBindTexture")[0].args[1], name);

  gl.clear();
  // The same texture on the same unit is already bound and set, so nothing reaches GL.
  program->setTexture("BASETEX", texture, 0);
  EXPECT_EQ(gl.total(), 0);

  gl.clear();
  // Unit 3 needs glActiveTexture, the binding, and glUniform1i to point the sampler at 3.
  program->setTexture("BASETEX", texture, 3);
  EXPECT_EQ(gl.count("glActiveTexture"), 1);
  EXPECT_EQ(gl.count("glBindTexture"), 1);
  ASSERT_EQ(gl.count("glUniform1i"), 1);
  EXPECT_EQ(gl.of("glUniform1i")[0].args[1], 3);
  EXPECT_EQ(GLES2_State::sm_current.textures[3], name);
  GLint bound = 0;
  // GL reports the binding for the active unit, which is now 3.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(unsigned(bound), name);

  // Units outside 0..7 are refused before anything reaches GL.
  gl.clear();
  // Units 8 and -1 throw before any GL call is made.
  EXPECT_THROW(program->setTexture("BASETEX", texture, 8), gr::GraphicsException);
  EXPECT_THROW(program->setTexture("BASETEX", texture, -1), gr::GraphicsException);
  EXPECT_EQ(gl.total(), 0);
}

TEST_F(GLES2ShaderPlatformTest, BeginAndEndNameTheCurrentProgram) {
  EXPECT_EQ(GLES2_Shader_Platform::sm_currentPlatformShader, nullptr);
  Recorder gl;
  // begin and end only set and clear the static current-program pointer. They make no GL calls.
  program->begin();
  EXPECT_EQ(GLES2_Shader_Platform::sm_currentPlatformShader, program.ptr());
  program->end();
  EXPECT_EQ(GLES2_Shader_Platform::sm_currentPlatformShader, nullptr);
  EXPECT_EQ(gl.total(), 0);
}

TEST_F(GLES2ShaderPlatformTest, CompileFailuresNameTheSourceAndLeaveNoShader) {
  const char* broken = "void main() { gl_Position = undefinedThing; }";
  try {
    GLES2_Shader_Platform::compileVertexShader(source(broken), "shaders/broken.vsh");
    FAIL() << "a broken vertex shader compiled";
  } catch (const gr::GraphicsException& e) {
    std::string text = message(e);
    // rfind with position 0 returns 0 only when the message starts with the prefix. The prefix
    // names the kind of shader and its source name.
    EXPECT_EQ(text.rfind("Failed to compile vertex shader: shaders/broken.vsh\n\n", 0), 0u) << text;
    EXPECT_NE(text.find("undefinedThing"), std::string::npos) << text;  // the compiler's log follows
  }
  // The shader object created for the failed compile no longer exists.
  EXPECT_FALSE(glIsShader(gltest::lastCreatedShader()));

  try {
    GLES2_Shader_Platform::compilePixelShader(source("precision mediump float; void main() { x; }"),
                                              "shaders/broken.psh");
    FAIL() << "a broken fragment shader compiled";
  } catch (const gr::GraphicsException& e) {
    EXPECT_EQ(message(e).rfind("Failed to compile fragment shader: shaders/broken.psh\n\n", 0), 0u) << message(e);
  }
  EXPECT_FALSE(glIsShader(gltest::lastCreatedShader()));
}

TEST_F(GLES2ShaderPlatformTest, LinkFailureReportsTheLogAndStoresNoProgram) {
  // The fragment shader reads a varying that the vertex shader never writes.
  const char* fragment =
      "precision mediump float; varying vec3 missing; void main() { gl_FragColor = vec4(missing, 1); }";
  unsigned vs = GLES2_Shader_Platform::compileVertexShader(source(VERTEX), "v");
  unsigned ps = GLES2_Shader_Platform::compilePixelShader(source(fragment), "p");
  Ptr<GLES2_Shader_Platform> bad = new GLES2_Shader_Platform;
  bad->setVertexShader(vs);
  bad->setPixelShader(ps);
  try {
    bad->createShaderProgram(vs, ps);
    FAIL() << "the program linked";
  } catch (const gr::GraphicsException& e) {
    std::string text = message(e);
    EXPECT_EQ(text.rfind("Failed to link shader!\n\n", 0), 0u) << text;
    // Something must follow the prefix, since the link log is appended to it.
    EXPECT_GT(text.size(), strlen("Failed to link shader!\n\n")) << "no log";
  }
  EXPECT_EQ(bad->getProgramObject(), 0u);
  // Neither the program object nor the stored name outlives the failed link.
  EXPECT_FALSE(glIsProgram(gltest::lastCreatedProgram()));
  // The shaders go with the program object that holds them.
  bad = nullptr;
  EXPECT_FALSE(glIsShader(vs));
  EXPECT_FALSE(glIsShader(ps));
}

}  // namespace
