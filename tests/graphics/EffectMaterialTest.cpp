// Materials: techniques and passes run in order, parameter values by name handed to the program of each
// pass, texture units in first-set order, technique selection, the sorting inputs, clones that share the GL
// programs, and the flush of the pending 2D batch when a material begins.
#include <gr/GraphicsException.h>
#include <gr/gles2/GLES2_Pass.h>
#include <gr/gles2/GLES2_RenderBatcher.h>
#include <gr/gles2/GLES2_Shader.h>
#include <gr/gles2/GLES2_Shader_Platform.h>
#include <gr/gles2/GLES2_State.h>
#include <gr/gles2/GLES2_Texture.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <streams/FileTestSupport.h>

#include "Draw2DTestSupport.h"
#include "GLES2Recorder.h"

using gltest::Recorder;
using gr::GLES2_Shader;
using gr::Shader;
using lang::Ptr;
using math::float4;
using math::float4x4;

namespace {

// Each uniform feeds gl_Position, so the linker keeps ALPHA_FACTOR, TINT and WORLDTM active and
// glGetUniformLocation finds them; a uniform that played no part in the output could be dropped
// and get location -1.
const char* const VERTEX =
    "uniform float ALPHA_FACTOR;\nuniform vec4 TINT;\nuniform mat4 WORLDTM;\nattribute vec3 DT_POSITION;\n"
    "void main() { gl_Position = WORLDTM * vec4(DT_POSITION * ALPHA_FACTOR, 1.0) + TINT; }\n";
// All three samplers are summed into the colour so each stays an active uniform with its own
// location, which the texture-unit test reads back.
const char* const FRAGMENT =
    "precision mediump float;\nuniform sampler2D A;\nuniform sampler2D B;\nuniform sampler2D C;\n"
    "void main() { gl_FragColor = texture2D(A, vec2(0.0)) + texture2D(B, vec2(0.0)) + texture2D(C, vec2(0.0)); }\n";
// Body shared by every pass, so every pass of every material links the same two program files.
const char* const PASS = "{ VertexShader = m.vs ; PixelShader = m.fs ; }";

// Entries run base, base+1, … base+15 row by row; for example numbered(100.f) has m[1][2] = 106,
// so a transposed, stale or mixed-up copy never compares equal.
float4x4 numbered(float base) {
  float4x4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = base + float(r * 4 + c);
  return m;
}

// Exact element-by-element comparison, used wherever two float4x4 values are checked.
bool sameMatrix(const float4x4& a, const float4x4& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (a.m[r][c] != b.m[r][c]) return false;
  return true;
}

// Writes the two program files once per test; every material() call rewrites m.fx, so the most
// recent text is what gets parsed.
class EffectMaterialTest : public draw2dtest::Draw2DTest {
 protected:
  filetest::ScratchDir dir;

  void SetUp() override {
    Draw2DTest::SetUp();
    filetest::writeFile(dir / "m.vs", VERTEX);
    filetest::writeFile(dir / "m.fs", FRAGMENT);
  }

  // Constructs the material directly from the file rather than through createShader.
  Ptr<GLES2_Shader> material(const std::string& text) {
    filetest::writeFile(dir / "m.fx", text);
    return new GLES2_Shader(gles, "m", (dir / "m.fx").c_str(), 0);
  }

  // Default has two passes (P0, P1) and Glow one (G), which is why begin() returns 2 or 1 in the
  // tests depending on the technique.
  Ptr<GLES2_Shader> twoTechniques() {
    return material(std::string("technique Default { pass P0 ") + PASS + " pass P1 " + PASS + " }\n" +
                    "technique Glow { pass G " + PASS + " }\n");
  }

  // GL program name held in the state of the given technique's pass.
  unsigned program(GLES2_Shader* m, int technique, int pass) {
    return m->getTechnique(technique)->getPass(pass)->getState()->program;
  }
};

// Values set before begin() are uploaded on beginPass(1) to the second pass's program; the
// locations are queried before the Recorder exists, so its counts cover only the calls made by
// beginPass.
TEST_F(EffectMaterialTest, EachPassGetsEveryParameter) {
  Ptr<GLES2_Shader> m = twoTechniques();
  m->setFloat("ALPHA_FACTOR", 0.5f);
  m->setVector("TINT", float4(1.f, 2.f, 3.f, 4.f));
  ASSERT_EQ(m->begin(), 2);
  const unsigned second = program(m, 0, 1);
  const int alphaLocation = glGetUniformLocation(second, "ALPHA_FACTOR");
  const int tintLocation = glGetUniformLocation(second, "TINT");
  Recorder recorder;
  m->beginPass(1);
  EXPECT_EQ(m->currentPass(), m->getTechnique(0)->getPass(1));
  ASSERT_EQ(recorder.count("glUseProgram"), 1);
  EXPECT_EQ(recorder.of("glUseProgram")[0].args[0], double(second));
  ASSERT_EQ(recorder.count("glUniform1f"), 1);
  EXPECT_EQ(recorder.of("glUniform1f")[0].args, (std::vector<double>{double(alphaLocation), 0.5}));
  ASSERT_EQ(recorder.count("glUniform4f"), 1);
  EXPECT_EQ(recorder.of("glUniform4f")[0].args, (std::vector<double>{double(tintLocation), 1, 2, 3, 4}));
  m->endPass();
  EXPECT_EQ(m->currentPass(), nullptr);
  m->end();
  // After end(), a pass index past Default's two passes is refused with an exception.
  EXPECT_THROW(m->beginPass(2), gr::GraphicsException);
}

TEST_F(EffectMaterialTest, OneValuePerName) {
  Ptr<GLES2_Shader> m = twoTechniques();
  m->setFloat("ALPHA_FACTOR", 0.5f);
  // Setting the same name again keeps one entry, checked by the single glUniform1f further down.
  m->setFloat("ALPHA_FACTOR", 0.5f);
  m->setFloat(Shader::TIME, 2.f);
  EXPECT_FLOAT_EQ(m->getFloat("ALPHA_FACTOR"), 0.5f);
  EXPECT_FLOAT_EQ(m->getFloat("TIME"), 2.f);
  // Names that were never set read back as zero or a null texture.
  EXPECT_FLOAT_EQ(m->getFloat("NEVER"), 0.f);
  const float4 zero = m->getVector("NEVER");
  EXPECT_EQ(zero.x + zero.y + zero.z + zero.w, 0.f);
  EXPECT_TRUE(sameMatrix(m->getMatrix("NEVER"), float4x4(0.f)));
  EXPECT_EQ(m->getTexture("NEVER"), nullptr);

  // Matrix arrays keep copies of the matrices.
  float4x4 a = numbered(0.f), b = numbered(100.f);
  float4x4* bones[2] = {&a, &b};
  m->setMatrixArray("BONES", bones, 2);
  // Reassigning a after setMatrixArray, then storing it as VIEWTM, reads back numbered(50.f), so
  // VIEWTM holds the new value.
  a = numbered(50.f);
  m->setMatrix(Shader::VIEWTM, a);
  EXPECT_TRUE(sameMatrix(m->getMatrix("VIEWTM"), numbered(50.f)));

  // One uniform call per name on a pass begin, though the float was set twice.
  Recorder recorder;
  ASSERT_EQ(m->begin(), 2);
  m->beginPass(0);
  EXPECT_EQ(recorder.count("glUniform1f"), 1);  // TIME is not in the program
  m->endPass();
  m->end();
}

TEST_F(EffectMaterialTest, TexturesTakeUnitsInTheOrderTheirNamesWereFirstSet) {
  Ptr<GLES2_Shader> m = twoTechniques();
  const gr::SurfaceFormat format(gr::SurfaceFormat::A8R8G8B8);
  Ptr<gr::Texture> t1 = context->createTexture(4, 4, 0, format, nullptr, 0);
  Ptr<gr::Texture> t2 = context->createTexture(4, 4, 0, format, nullptr, 0);
  Ptr<gr::Texture> t3 = context->createTexture(4, 4, 0, format, nullptr, 0);
  m->setTexture("C", t1);
  m->setTexture("A", t2);
  m->setTexture("B", t3);
  m->setTexture("C", t3);  // a new value keeps its place
  EXPECT_EQ(m->getTexture("C"), t3.ptr());
  const unsigned p = program(m, 0, 0);
  ASSERT_EQ(m->begin(), 2);
  m->beginPass(0);
  // Sampler C on unit 0 with t3, A on unit 1 with t2, B on unit 2 with t3 (GL's own record of the program).
  const char* const names[3] = {"C", "A", "B"};
  // C was first set with t1 and then replaced by t3, so unit 0 carries t3; A and B follow on units
  // 1 and 2.
  const gr::Texture* textures[3] = {t3, t2, t3};
  for (int unit = 0; unit < 3; ++unit) {
    GLint sampler = -1;
    glGetUniformiv(p, glGetUniformLocation(p, names[unit]), &sampler);
    EXPECT_EQ(sampler, unit) << names[unit];
    GLint bound = 0;
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(unsigned(bound), static_cast<const gr::GLES2_Texture*>(textures[unit])->textureName()) << unit;
  }
  // Puts back the unit the state cache believes is active, so its later cached texture calls match
  // GL.
  glActiveTexture(GLenum(GLES2_State::sm_current.activeTexture));
  m->endPass();
  m->end();
}

// A material keeps the textures it names alive, and so does every copy of it: a texture released by its
// other holders is still there when the material begins a pass.
TEST_F(EffectMaterialTest, MaterialsAndTheirCopiesHoldTheTexturesTheyName) {
  Ptr<GLES2_Shader> m = twoTechniques();
  Ptr<gr::Texture> texture =
      context->createTexture(4, 4, 0, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr, 0);
  m->setTexture("A", texture);
  // One reference from the local Ptr, one from the material.
  EXPECT_EQ(texture->references(), 2);
  Ptr<Shader> copy = m->clone();
  // The clone takes its own reference to the texture.
  EXPECT_EQ(texture->references(), 3);
  const unsigned name = static_cast<gr::GLES2_Texture*>(texture.ptr())->textureName();
  texture = nullptr;
  // Once the local pointer and the source material are released, the copy is the only holder, as
  // the count of 1 below shows.
  m = nullptr;

  gr::BaseTexture* held = copy->getTexture("A");
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->references(), 1);
  ASSERT_EQ(copy->begin(), 2);
  copy->beginPass(0);
  GLint bound = 0;
  // glGetIntegerv reports the binding of the active unit only, so unit 0 must be selected first.
  glActiveTexture(GL_TEXTURE0);  // the only texture of the material takes unit 0
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(unsigned(bound), name);
  glActiveTexture(GLenum(GLES2_State::sm_current.activeTexture));
  copy->endPass();
  copy->end();

  // Setting A to null drops the copy's reference, and the name then reads back as null.
  copy->setTexture("A", nullptr);  // naming another texture lets the old one go
  EXPECT_EQ(copy->getTexture("A"), nullptr);
}

TEST_F(EffectMaterialTest, TechniqueSelection) {
  Ptr<GLES2_Shader> m = twoTechniques();
  EXPECT_TRUE(m->hasTechnique("Glow"));
  // Only an exact technique name matches: empty, null and prefixes are rejected.
  EXPECT_FALSE(m->hasTechnique(""));
  EXPECT_FALSE(m->hasTechnique(nullptr));
  EXPECT_FALSE(m->hasTechnique("Glo"));
  m->setTechnique("Glow");
  EXPECT_EQ(m->currentTechnique(), 1);
  EXPECT_EQ(m->begin(), 1);
  // An unknown name disables the material: technique index -1 and zero passes.
  m->setTechnique("Missing");
  EXPECT_FALSE(m->enabled());
  EXPECT_EQ(m->currentTechnique(), -1);
  EXPECT_EQ(m->begin(), 0);
  // An empty name returns to technique 0 and enables the material again.
  m->setTechnique("");
  EXPECT_TRUE(m->enabled());
  EXPECT_EQ(m->currentTechnique(), 0);
  EXPECT_EQ(m->begin(), 2);
}

TEST_F(EffectMaterialTest, SortingMaterialsDepositTheirSortInputs) {
  const float4x4 world = numbered(1.f);
  const float4 eye(1.f, 2.f, 3.f, 1.f);
  float4x4 bone = numbered(7.f);
  float4x4* bones[1] = {&bone};
  struct Case {
    const char* sort;
    bool world;
    bool bones;
  };
  // "none" deposits nothing, "backtofront" the world transform, eye and bones, "insideout" the
  // world transform and eye only.
  const Case cases[] = {{"none", false, false}, {"backtofront", true, true}, {"insideout", true, false}};
  for (const Case& c : cases) {
    // The sort inputs live on the context, so they are reset each round, otherwise a deposit from
    // one case would be read by the next.
    gles->sortWorldTransform() = float4x4(1.f);
    gles->sortEyePosition() = float4(0.f, 0.f, 0.f, 0.f);
    gles->boneMatrices().clear();
    Ptr<GLES2_Shader> m = material(std::string("sort = ") + c.sort + " ;\ntechnique Default { pass P " + PASS + " }");
    m->setMatrix(Shader::WORLDTM, world);
    m->setVector(Shader::CAMERAP, eye);
    m->setMatrixArray(Shader::BONEWORLDTM, bones, 1);
    EXPECT_TRUE(sameMatrix(m->getMatrix("WORLDTM"), world)) << c.sort;
    EXPECT_EQ(sameMatrix(gles->sortWorldTransform(), world), c.world) << c.sort;
    // 2 is the y of eye (1, 2, 3, 1); the reset value is 0.
    EXPECT_EQ(gles->sortEyePosition().y, c.world ? 2.f : 0.f) << c.sort;
    EXPECT_EQ(gles->boneMatrices().size(), c.bones ? 1 : 0) << c.sort;
  }
}

TEST_F(EffectMaterialTest, ClonesOwnTheirValuesAndShareThePrograms) {
  Ptr<GLES2_Shader> source = twoTechniques();
  source->setFloat("ALPHA_FACTOR", 1.f);
  Ptr<GLES2_Shader> copy = static_cast<GLES2_Shader*>(source->clone());
  // The clone is held only by copy.
  EXPECT_EQ(copy->references(), 1);
  copy->setFloat("ALPHA_FACTOR", 0.25f);
  EXPECT_FLOAT_EQ(source->getFloat("ALPHA_FACTOR"), 1.f);
  EXPECT_FLOAT_EQ(copy->getFloat("ALPHA_FACTOR"), 0.25f);
  ASSERT_EQ(copy->techniques(), 2);
  EXPECT_STREQ(copy->getTechnique(1)->name().c_str(), "Glow");
  // Passes of the clone are separate objects but link the same GL program and platform shader.
  EXPECT_EQ(program(copy, 0, 1), program(source, 0, 1));
  EXPECT_NE(copy->getTechnique(0)->getPass(1), source->getTechnique(0)->getPass(1));
  EXPECT_EQ(copy->getTechnique(0)->getPass(1)->getPlatformShader(),
            source->getTechnique(0)->getPass(1)->getPlatformShader());
  EXPECT_STREQ(copy->name().c_str(), "m");

  // The copy draws on after its source is gone.
  source = nullptr;
  ASSERT_EQ(copy->begin(), 2);
  copy->beginPass(0);
  copy->endPass();
  copy->end();
}

TEST_F(EffectMaterialTest, BeginDrawsThePending2DBatchFirst) {
  Ptr<GLES2_Shader> m = twoTechniques();
  context->fillRect2D(0xFFFF0000u, 10, 10, 20, 20);
  ASSERT_FALSE(gles->getBatcher()->empty());
  m->setTechnique("Missing");
  // A disabled material begins no passes and leaves the pending batch unflushed.
  EXPECT_EQ(m->begin(), 0);
  EXPECT_FALSE(gles->getBatcher()->empty()) << "a disabled material leaves the batch";
  m->setTechnique(nullptr);
  // An enabled begin first draws the pending red rectangle (10..30 on each axis) as one draw call,
  // so pixel (20, 20) is red.
  EXPECT_EQ(m->begin(), 2);
  EXPECT_TRUE(gles->getBatcher()->empty());
  EXPECT_EQ(context->statistics().drawCalls, 1);
  draw2dtest::expectPixel(20, 20, {255, 0, 0});
}

}  // namespace
