// The GL render-state block: effect-file properties, and GL calls only where the cached state differs.
#include <GLES2/gl2.h>
#include <SDL_gles.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLES2_State.h>
#include <gtest/gtest.h>

#include "GLES2Recorder.h"

using gltest::Recorder;

namespace {

std::string message(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

class GLES2StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2), 0);
    // What the context does when it starts: GL forced into the defaults, the cache true from then on.
    GLES2_State().begin(true);
  }
};

TEST_F(GLES2StateTest, DefaultsAfterForcedBeginMakeNoCall) {
  Recorder gl;
  GLES2_State().begin();
  EXPECT_EQ(gl.total(), 0);
}

TEST_F(GLES2StateTest, ForcedBeginMakesAllNineCalls) {
  Recorder gl;
  GLES2_State().begin(true);
  ASSERT_EQ(gl.total(), 9);
  const char* order[] = {"glEnable",  "glCullFace",      "glEnable",    "glDepthMask", "glDepthFunc",
                         "glDisable", "glBlendEquation", "glBlendFunc", "glUseProgram"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(gl.calls()[i].name, order[i]) << i;
  EXPECT_EQ(gl.calls()[0].args[0], GL_CULL_FACE);
  EXPECT_EQ(gl.calls()[1].args[0], GL_BACK);
  EXPECT_EQ(gl.calls()[2].args[0], GL_DEPTH_TEST);
  EXPECT_EQ(gl.calls()[4].args[0], GL_LESS);
  EXPECT_EQ(gl.calls()[5].args[0], GL_BLEND);
  EXPECT_EQ(gl.calls()[7].args, (std::vector<double>{GL_ONE, GL_ZERO}));
}

TEST_F(GLES2StateTest, ChangedBlendFactorSendsBothFactorsOnce) {
  GLES2_State pass;
  pass.parse("BlendFuncDst", "ONE_MINUS_SRC_ALPHA");
  Recorder gl;
  pass.begin();
  ASSERT_EQ(gl.total(), 1);
  EXPECT_EQ(gl.calls()[0].name, "glBlendFunc");
  EXPECT_EQ(gl.calls()[0].args, (std::vector<double>{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
  EXPECT_EQ(GLES2_State::sm_current.blendDst, GL_ONE_MINUS_SRC_ALPHA);

  // GL really holds what the cache says.
  GLint dst = 0;
  glGetIntegerv(GL_BLEND_DST_RGB, &dst);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(GLES2StateTest, ConsecutivePassesCallOnlyForTheirDifferences) {
  GLES2_State a;
  a.parse("EnableBlending", "TRUE");
  a.parse("EnableDepthTest", "FALSE");
  a.program = 0;
  GLES2_State b = a;
  b.parse("CullFace", "FRONT");

  a.begin();
  Recorder gl;
  a.begin();  // the same pass again: nothing
  EXPECT_EQ(gl.total(), 0);
  b.begin();  // only the cull face differs; the program is the same and is left out
  ASSERT_EQ(gl.total(), 1);
  EXPECT_EQ(gl.calls()[0].name, "glCullFace");
  EXPECT_EQ(gl.calls()[0].args[0], GL_FRONT);
  EXPECT_EQ(gl.count("glUseProgram"), 0);
}

TEST_F(GLES2StateTest, ParseSetsEveryPropertyFromItsWords) {
  GLES2_State s;
  s.parse("EnableCulling", "FALSE");
  s.parse("EnableDepthMask", "FALSE");
  s.parse("EnableDepthTest", "FALSE");
  s.parse("EnableBlending", "TRUE");
  EXPECT_FALSE(s.cullingEnabled);
  EXPECT_FALSE(s.depthWritesEnabled);
  EXPECT_FALSE(s.depthTestEnabled);
  EXPECT_TRUE(s.blendingEnabled);

  s.parse("CullFace", "FRONT_AND_BACK");
  EXPECT_EQ(s.cullFace, GL_FRONT_AND_BACK);
  s.parse("DepthFunc", "NOTEQUAL");
  EXPECT_EQ(s.depthFunc, GL_NOTEQUAL);
  s.parse("DepthFunc", "LEQUAL");  // the last one wins
  EXPECT_EQ(s.depthFunc, GL_LEQUAL);
  s.parse("BlendEquation", "FUNC_REVERSE_SUBTRACT");
  EXPECT_EQ(s.blendEquation, GL_FUNC_REVERSE_SUBTRACT);
  s.parse("BlendFuncSrc", "SRC_ALPHA_SATURATE");
  EXPECT_EQ(s.blendSrc, GL_SRC_ALPHA_SATURATE);
  s.parse("BlendFuncSrc", "ONE_MINUS_DST_ALPHA");
  EXPECT_EQ(s.blendSrc, GL_ONE_MINUS_DST_ALPHA);
  s.parse("BlendFuncDst", "SRC_COLOR");
  EXPECT_EQ(s.blendDst, GL_SRC_COLOR);
}

TEST_F(GLES2StateTest, ParseRefusesUnknownKeysAndWords) {
  struct Case {
    const char* key;
    const char* value;
    const char* message;
  } cases[] = {
      {"cullface", "BACK", "Unsupported key \"cullface\""},
      {"Culling", "TRUE", "Unsupported key \"Culling\""},
      {"EnableBlending", "true", "Unsupported value \"true\""},
      {"EnableBlending", "1", "Unsupported value \"1\""},
      {"BlendFuncSrc", "SRC_COLOR", "Unsupported value \"SRC_COLOR\""},
      {"BlendFuncDst", "DST_COLOR", "Unsupported value \"DST_COLOR\""},
      {"BlendFuncDst", "SRC_ALPHA_SATURATE", "Unsupported value \"SRC_ALPHA_SATURATE\""},
      {"DepthFunc", "LES", "Unsupported value \"LES\""},
      {"DepthFunc", "LESSER", "Unsupported value \"LESSER\""},
      {"CullFace", "", "Unsupported value \"\""},
  };
  for (const Case& c : cases) {
    GLES2_State s;
    GLES2_State before = s;
    try {
      s.parse(c.key, c.value);
      ADD_FAILURE() << c.key << " = " << c.value << " was accepted";
    } catch (const gr::GraphicsException& e) {
      EXPECT_EQ(message(e), c.message);
    }
    // The field keeps its value.
    EXPECT_EQ(s.blendSrc, before.blendSrc);
    EXPECT_EQ(s.blendDst, before.blendDst);
    EXPECT_EQ(s.depthFunc, before.depthFunc);
    EXPECT_EQ(s.blendingEnabled, before.blendingEnabled);
  }
}

TEST_F(GLES2StateTest, TextureUnitsOutsideTheCacheAreRefused) {
  Recorder gl;
  for (int unit : {-1, 8, 31}) EXPECT_THROW(GLES2_State::setActiveTextureUnit(unit), gr::GraphicsException) << unit;
  EXPECT_EQ(gl.total(), 0);
  GLES2_State::setActiveTextureUnit(7);
  GLES2_State::setActiveTextureUnit(7);
  EXPECT_EQ(gl.count("glActiveTexture"), 1);
  GLES2_State::setActiveTextureUnit(0);
}

}  // namespace
