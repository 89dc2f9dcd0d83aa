// Effect files read into materials on a headless context: techniques and passes, the directive lines put in
// front of the GLSL sources of each scope, #ifdef branches, includes, effect properties, and every error
// message with its line.
#include <gr/GraphicsException.h>
#include <gr/gles2/GLES2_Pass.h>
#include <gr/gles2/GLES2_Shader.h>
#include <gr/gles2/GLES2_State.h>
#include <gr/gles2/GLES2_Technique.h>
#include <io/IOException.h>
#include <streams/FileTestSupport.h>

#include "Draw2DTestSupport.h"

using draw2dtest::message;
using gr::GLES2_Pass;
using gr::GLES2_Shader;
using lang::Ptr;

namespace {

// These are the exact texts of a.vs and a.fs. Tests compare GL's attached sources against them
// byte for byte, so nothing may be added to a source when no directive applies to its scope.
const char* const VERTEX = "attribute vec3 DT_POSITION;\nvoid main() { gl_Position = vec4(DT_POSITION, 1.0); }\n";
const char* const FRAGMENT = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";

/// The GLSL text GL holds for the shader of that kind attached to the program.
std::string attachedSource(unsigned program, GLenum kind) {
  // Two slots are enough because a pass program holds one vertex and one fragment shader. The zero
  // fill keeps unused slots at 0 if GL reports fewer.
  GLuint shaders[2] = {};
  GLsizei count = 0;
  glGetAttachedShaders(program, 2, &count, shaders);
  for (int i = 0; i < count; ++i) {
    GLint type = 0;
    glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
    if (GLenum(type) != kind) continue;
    GLint length = 0;
    glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
    // The buffer gets at least one byte so &text[0] is valid even when GL reports length 0.
    // GL_SHADER_SOURCE_LENGTH counts the terminating null, so the resize to strlen drops it: a
    // 10-character source reports 11 and ends as 10 characters.
    std::string text(size_t(length > 0 ? length : 1), '\0');
    glGetShaderSource(shaders[i], length, nullptr, &text[0]);
    text.resize(std::strlen(text.c_str()));
    return text;
  }
  // An empty result means no shader of that kind is attached, and the caller's comparison then
  // fails.
  return "";
}

// Each test gets a fresh scratch directory holding a.vs and a.fs; gles comes from Draw2DTest.
class EffectParseTest : public draw2dtest::Draw2DTest {
 protected:
  filetest::ScratchDir dir;

  // The base set-up runs first so that gles exists before any effect is read. The two files
  // written here are what every effect below names by bare file name, and they are found in the
  // directory of e.fx.
  void SetUp() override {
    Draw2DTest::SetUp();
    filetest::writeFile(dir / "a.vs", VERTEX);
    filetest::writeFile(dir / "a.fs", FRAGMENT);
  }

  // Gives the full path of a scratch file; error messages are compared against these paths.
  std::string path(const std::string& name) { return dir / name; }

  /// The effect of the text, read from "e.fx".
  Ptr<GLES2_Shader> read(const std::string& text) {
    // Each call overwrites e.fx, so tests that read several effects in a loop reuse the same file
    // name and path.
    filetest::writeFile(dir / "e.fx", text);
    return new GLES2_Shader(gles, "e", path("e.fx").c_str(), 0);
  }

  /// The message of the effect text's failure, without the "Error in effect" wrapper when it has one.
  std::string failure(const std::string& text) {
    try {
      read(text);
    } catch (const lang::Exception& e) {
      const std::string m = message(e);
      const std::string wrapper = "Error in effect: " + path("e.fx") + "\n\n";
      return m.compare(0, wrapper.size(), wrapper) == 0 ? m.substr(wrapper.size()) : "unwrapped: " + m;
    }
    return "no failure";
  }

  // Nothing is range-checked here, so callers assert the technique and pass counts first where an
  // index could be out of range.
  GLES2_Pass* pass(GLES2_Shader* effect, int technique, int index) {
    return effect->getTechnique(technique)->getPass(index);
  }
};

TEST_F(EffectParseTest, OneLineEffectWithoutBlanksAroundPunctuation) {
  Ptr<GLES2_Shader> effect = read("technique T{pass P{VertexShader=a.vs;PixelShader=a.fs;}}");
  ASSERT_EQ(effect->techniques(), 1);
  EXPECT_STREQ(effect->getTechnique(0)->name().c_str(), "T");
  ASSERT_EQ(effect->getTechnique(0)->passes(), 1);
  GLES2_Pass* p = pass(effect, 0, 0);
  EXPECT_STREQ(p->name().c_str(), "P");
  // A nonzero program shows that the pass linked. It must be the same object the platform shader
  // reports, so both views of the pass draw with one program.
  EXPECT_NE(p->getState()->program, 0u);
  EXPECT_EQ(p->getState()->program, p->getPlatformShader()->getProgramObject());
  EXPECT_EQ(attachedSource(p->getState()->program, GL_VERTEX_SHADER), VERTEX);
  EXPECT_EQ(attachedSource(p->getState()->program, GL_FRAGMENT_SHADER), FRAGMENT);
  EXPECT_TRUE(effect->enabled());
  EXPECT_STREQ(effect->name().c_str(), "e");
  EXPECT_EQ(effect->filePath().c_str(), path("e.fx"));
}

// The second text has file-scope directives and a property but no technique, so it parses like the
// empty text. begin reports 0 passes here, against 1 for an effect with one single-pass technique
// in the reload test.
TEST_F(EffectParseTest, FilesWithoutTechniquesAreEffectsWithoutTechniques) {
  for (const char* text : {"", "#define A\npriority = 3 ;\n#version 100\n"}) {
    Ptr<GLES2_Shader> effect = read(text);
    EXPECT_EQ(effect->techniques(), 0) << text;
    EXPECT_TRUE(effect->enabled()) << text;
    EXPECT_EQ(effect->begin(), 0) << text;
  }
}

TEST_F(EffectParseTest, DirectivesGoInFrontOfTheSourcesOfTheirScope) {
  Ptr<GLES2_Shader> effect = read(
      "#version 100\n#define FILE_A\n#pragma FILE_B\n"
      "technique T {\n  #define IN_T\n"
      "  pass P1 {\n    #define IN_P1\n    VertexShader = a.vs ;\n    PixelShader = a.fs ;\n  }\n"
      "  pass P2 {\n    VertexShader = a.vs ;\n    PixelShader = a.fs ;\n  }\n"
      "}\n"
      "technique U {\n  pass P3 {\n    VertexShader = a.vs ;\n    PixelShader = a.fs ;\n  }\n}\n");
  ASSERT_EQ(effect->techniques(), 2);
  // The file-scope lines come first in every source, in the order written, each ending in a line
  // feed. Technique lines follow them, then pass lines.
  const std::string file = "#version 100\n#define FILE_A\n#pragma FILE_B\n";
  EXPECT_EQ(attachedSource(pass(effect, 0, 0)->getState()->program, GL_VERTEX_SHADER),
            file + "#define IN_T\n#define IN_P1\n" + VERTEX);
  EXPECT_EQ(attachedSource(pass(effect, 0, 0)->getState()->program, GL_FRAGMENT_SHADER),
            file + "#define IN_T\n#define IN_P1\n" + FRAGMENT);
  // The first pass's define does not reach the second pass, nor the technique's the next technique.
  EXPECT_EQ(attachedSource(pass(effect, 0, 1)->getState()->program, GL_VERTEX_SHADER),
            file + "#define IN_T\n" + VERTEX);
  // Technique U gets only the file-scope lines in front of its sources.
  EXPECT_EQ(attachedSource(pass(effect, 1, 0)->getState()->program, GL_VERTEX_SHADER), file + VERTEX);
}

TEST_F(EffectParseTest, IfdefSelectsABranch) {
  // The #ifdef blocks nest, use #else, and may share a line with properties, as the inner one-line
  // #ifdef B shows.
  const std::string body =
      "technique T { pass P {\n"
      "  #ifdef A\n    EnableBlending = TRUE ;\n"
      "    #ifdef B CullFace = FRONT ; #else CullFace = FRONT_AND_BACK ; #endif\n"
      "  #else\n    EnableBlending = FALSE ;\n    #ifdef B DepthFunc = NEVER ; #endif\n  #endif\n"
      "  VertexShader = a.vs ; PixelShader = a.fs ; } }\n";
  struct Case {
    const char* head;
    bool blending;
    unsigned cullFace;
  };
  // With A alone, the inner #ifdef B fails and its #else sets FRONT_AND_BACK. With A and B it sets
  // FRONT. With neither, the outer #else turns blending off, the inner #ifdef B is skipped, and
  // cullFace keeps its GL_BACK default.
  const Case cases[] = {
      {"#define A\n", true, GL_FRONT_AND_BACK},
      {"#define A\n#define B\n", true, GL_FRONT},
      {"#pragma A\n", true, GL_FRONT_AND_BACK},  // a pragma names a symbol too
      {"", false, GL_BACK},
  };
  for (const Case& c : cases) {
    Ptr<GLES2_Shader> effect = read(c.head + body);
    GLES2_State* state = pass(effect, 0, 0)->getState();
    EXPECT_EQ(state->blendingEnabled, c.blending) << c.head;
    EXPECT_EQ(state->cullFace, c.cullFace) << c.head;
    // DepthFunc = NEVER needs B without A, which no case has, so the GL_LESS default holds in
    // every case.
    EXPECT_EQ(state->depthFunc, unsigned(GL_LESS)) << c.head;
  }

  // A version directive names no symbol, not even its argument.
  Ptr<GLES2_Shader> effect = read(
      "#version 100\ntechnique T { pass P { #ifdef 100 EnableBlending = TRUE ; #endif\n"
      "  VertexShader = a.vs ; PixelShader = a.fs ; } }\n");
  // The skipped branch leaves blending at its false default.
  EXPECT_FALSE(pass(effect, 0, 0)->getState()->blendingEnabled);
}

TEST_F(EffectParseTest, EffectFilesIncludeOtherFiles) {
  // body.fxh opens the technique and pulls the pass in from a second file, so included text is
  // parsed as if written in place. The property after the include still reaches the effect.
  filetest::writeFile(dir / "body.fxh", "technique Default {\n  #include \"pass.fxh\"\n}\n");
  filetest::writeFile(dir / "pass.fxh", "pass P0 { VertexShader = a.vs ; PixelShader = a.fs ; }");
  Ptr<GLES2_Shader> effect = read("#define X\n#include \"body.fxh\"\npriority = 2 ;\n");
  ASSERT_EQ(effect->techniques(), 1);
  EXPECT_STREQ(effect->getTechnique(0)->name().c_str(), "Default");
  EXPECT_STREQ(pass(effect, 0, 0)->name().c_str(), "P0");
  EXPECT_EQ(effect->priority(), 2);
}

TEST_F(EffectParseTest, EffectPropertiesReachTheEffect) {
  // Property names match regardless of case ("Priority", "SORT"), and a negative priority is
  // accepted.
  Ptr<GLES2_Shader> effect = read("Priority = -5 ;\nSORT = FrontToBack ;\n");
  EXPECT_EQ(effect->priority(), -5);
  EXPECT_EQ(effect->sort(), gr::Shader::SORT_FRONTTOBACK);
}

TEST_F(EffectParseTest, ErrorsNameTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"}", "Line 1: Unexpected '}' encountered"},
      {"technique", "Line 1: Unexpected EOF while parsing 'technique'"},
      {"technique { {", "Line 1: Malformed or missing name '{' for 'technique'"},
      {"technique T pass", "Line 1: Expected '{' instead of: pass"},
      {"\npriority = 5", "Line 2: Unexpected EOF while parsing property"},
      {"= = 5 ;", "Line 1: Malformed name '=' for property!"},
      {"priority 5 ; x", "Line 1: Malformed property! Expecting '=' instead of 5"},
      {"priority = ; ;", "Line 1: Malformed value ';' for property!"},
      {"priority = 5 x", "Line 1: Malformed property! Expecting ';' instead of x"},
      {"technique T {\n\n  foo", "Line 3: Unexpected token 'foo', expecting 'pass'"},
      {"technique T {\r\n\r\n  foo", "Line 3: Unexpected token 'foo', expecting 'pass'"},
      {"technique T { pass", "Line 1: Unexpected EOF while parsing 'pass'"},
      {"technique T { pass } {", "Line 1: Malformed or missing name '}' for 'pass'"},
      {"technique T { pass P x", "Line 1: Expected '{' instead of: x"},
      {"technique T { pass P {\n VertexShader = a.vs ;\n}\n}", "Line 3: Pass missing pixel shader!"},
      {"technique T { pass P { PixelShader = a.fs ; } }", "Line 1: Pass missing vertex shader!"},
      {"technique T { pass P { EnableBlending = TRUE", "Line 1: Unexpected EOF while parsing pass property"},
      {"technique T { pass P {", "Unexpected EOF while parsing file"},
      {"technique T {", "Unexpected EOF while parsing file"},
      {"#", "Line 1: Unexpected EOF while parsing pre-prosessor directive"},
      {"\n# define", "Line 2: Unexpected EOF while parsing pre-prosessor directive"},
      {"# ifdef", "Line 1: Unexpected EOF while parsing pre-prosessor directive"},
      {"# undef X", "Line 1: Unsupported pre-prosessor directive undef"},
      {"sort = sideways ;", "Unknown sort mode sideways"},
      {"Blend = x ;", "Unknown property for shader: Blend"},
      {"technique T { pass P { Foo = 1 ; } }", "Unsupported key \"Foo\""},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.first), c.second) << c.first;
}

TEST_F(EffectParseTest, ZeroByteEndsTheFile) {
  // The closing braces after the zero byte are never seen.
  EXPECT_EQ(failure(std::string("technique T { pass P { VertexShader = a.vs ; PixelShader = a.fs ; \0 } }", 70)),
            "Unexpected EOF while parsing file");
}

TEST_F(EffectParseTest, SourceFailuresAreWrapped) {
  filetest::writeFile(dir / "bad.vs", "void main() { nonsense }\n");
  const std::string compile = failure("technique T { pass P { VertexShader = bad.vs ; PixelShader = a.fs ; } }");
  // The compile message starts with the source's path and a blank line. rfind with position 0
  // tests only the prefix, so whatever text follows it does not matter.
  EXPECT_EQ(compile.rfind("Failed to compile vertex shader: " + path("bad.vs") + "\n\n", 0), 0u) << compile;

  // A missing source file is reported through the wrapper, with the missing path in the message.
  const std::string missing = failure("technique T { pass P { VertexShader = none.vs ; PixelShader = a.fs ; } }");
  EXPECT_NE(missing.find(path("none.vs")), std::string::npos) << missing;
  EXPECT_EQ(missing.rfind("unwrapped", 0), std::string::npos) << missing;

  // A source that includes itself is refused inside the wrapper, and the message names the source
  // file.
  filetest::writeFile(dir / "inc.vs", "#include \"inc.vs\"\n");
  EXPECT_EQ(failure("technique T { pass P { VertexShader = inc.vs ; PixelShader = a.fs ; } }"),
            "File " + path("inc.vs") + " contains cyclic dependencies (inc.vs) which are not supported!");
}

TEST_F(EffectParseTest, FailuresOfTheEffectFileItselfAreNotWrapped) {
  // A missing effect file throws the IOException itself rather than a wrapped GraphicsException.
  EXPECT_THROW(GLES2_Shader(gles, "x", path("missing.fx").c_str(), 0), io::IOException);
  filetest::writeFile(dir / "twice.fxh", "");
  // Include failures in e.fx come back unwrapped. A second inclusion of the same file counts as a
  // cyclic dependency even though no cycle exists.
  EXPECT_EQ(failure("#include \"twice.fxh\"\n#include \"twice.fxh\"\n"),
            "unwrapped: File " + path("e.fx") + " contains cyclic dependencies (twice.fxh) which are not supported!");
  EXPECT_EQ(failure("#include twice.fxh\n"), "unwrapped: File " + path("e.fx") + ": Malformed #include!");
}

TEST_F(EffectParseTest, AFailedReloadLeavesTheEffectReset) {
  Ptr<GLES2_Shader> effect = read("technique T { pass P { VertexShader = a.vs ; PixelShader = a.fs ; } }");
  // This value is set before the failing reload to show that parameter values outlive the reset.
  effect->setFloat("ALPHA_FACTOR", 0.25f);
  filetest::writeFile(dir / "e.fx", "technique T { pass P { VertexShader = a.vs ; } }");
  try {
    effect->reload(gles);
    ADD_FAILURE() << "no exception";
  } catch (const gr::GraphicsException& e) {
    EXPECT_EQ(message(e), "Error in effect: " + path("e.fx") + "\n\nLine 1: Pass missing pixel shader!");
  }
  // After the failure the effect has no techniques, is disabled, and begin reports no passes; a
  // later reload of a valid file enables it again.
  EXPECT_EQ(effect->techniques(), 0);
  EXPECT_FALSE(effect->enabled());
  EXPECT_EQ(effect->begin(), 0);
  EXPECT_FLOAT_EQ(effect->getFloat("ALPHA_FACTOR"), 0.25f);

  filetest::writeFile(dir / "e.fx", "technique T { pass P { VertexShader = a.vs ; PixelShader = a.fs ; } }");
  effect->reload(gles);
  EXPECT_TRUE(effect->enabled());
  EXPECT_EQ(effect->begin(), 1);
}

}  // namespace
