// The context's effect cache: one read of each effect file, clones for later requests, separate entries for
// same-named files of different folders, a list of handed-out effects that live as long as the context and
// does not grow with effects nobody holds, reloading, and the built-in 2D effects.
#include <gr/gles2/GLES2_Pass.h>
#include <gr/gles2/GLES2_Shader.h>
#include <gr/gles2/GLES2_State.h>
#include <io/IOException.h>
#include <streams/FileTestSupport.h>

#include <filesystem>

#include "Draw2DTestSupport.h"

using gr::GLES2_Shader;
using gr::Shader;
using lang::Ptr;

namespace {

const char* const VERTEX = "attribute vec3 DT_POSITION;\nvoid main() { gl_Position = vec4(DT_POSITION, 1.0); }\n";
const char* const FRAGMENT = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";

std::string effectText(bool blending) {
  return std::string("technique Default { pass P { VertexShader = e.vs ; PixelShader = e.fs ; EnableBlending = ") +
         (blending ? "TRUE" : "FALSE") + " ; } }\n";
}

class EffectCacheTest : public draw2dtest::Draw2DTest {
 protected:
  filetest::ScratchDir dir;

  void SetUp() override {
    Draw2DTest::SetUp();
    for (const char* folder : {"a", "b"}) {
      std::filesystem::create_directory(dir / folder);
      filetest::writeFile(dir / folder + "/e.vs", VERTEX);
      filetest::writeFile(dir / folder + "/e.fs", FRAGMENT);
    }
    filetest::writeFile(dir / "a/x.fx", effectText(true));
    filetest::writeFile(dir / "b/x.fx", effectText(false));
  }

  /// The effect named by its folder and name, without the ".fx".
  Ptr<GLES2_Shader> create(const std::string& name) {
    return static_cast<GLES2_Shader*>(context->createShader((dir / name).c_str(), 0));
  }

  static bool blending(GLES2_Shader* effect) {
    return effect->getTechnique(0)->getPass(0)->getState()->blendingEnabled;
  }
};

TEST_F(EffectCacheTest, FirstRequestGetsTheCachedEffectLaterOnesClones) {
  Ptr<GLES2_Shader> first = create("a/x");
  EXPECT_STREQ(first->name().c_str(), "x");
  EXPECT_EQ(first->filePath().c_str(), dir / "a/x.fx");
  ASSERT_EQ(gles->effects().size(), 1);
  EXPECT_EQ(gles->effects()[0].ptr(), first.ptr());

  // The file is read once: later requests clone the cached effect.
  std::filesystem::remove(dir / "a/x.fx");
  Ptr<GLES2_Shader> second = create("a/x.fx");
  EXPECT_NE(second.ptr(), first.ptr());
  EXPECT_STREQ(second->name().c_str(), "x");
  EXPECT_TRUE(blending(second));
  EXPECT_EQ(second->getTechnique(0)->getPass(0)->getPlatformShader(),
            first->getTechnique(0)->getPass(0)->getPlatformShader());
  EXPECT_EQ(gles->effects().size(), 2);
}

TEST_F(EffectCacheTest, SameNameInAnotherFolderIsAnotherEffect) {
  Ptr<GLES2_Shader> a = create("a/x");
  Ptr<GLES2_Shader> b = create("b/x");
  EXPECT_TRUE(blending(a));
  EXPECT_FALSE(blending(b));
  EXPECT_NE(a->getTechnique(0)->getPass(0)->getPlatformShader(), b->getTechnique(0)->getPass(0)->getPlatformShader());
  EXPECT_TRUE(blending(create("a/x")));
  EXPECT_FALSE(blending(create("b/x")));
}

TEST_F(EffectCacheTest, HandedOutEffectsLiveAsLongAsTheContext) {
  // A caller may keep the plain pointer the context hands out: later requests, of this file or of others,
  // never free it.
  Ptr<GLES2_Shader> cached = create("a/x");
  Shader* clone = context->createShader((dir / "a/x").c_str(), 0);
  clone->setFloat("ALPHA_FACTOR", 0.25f);
  for (int i = 0; i < 20; ++i) Ptr<Shader> other = context->createShader((dir / "b/x").c_str(), 0);
  EXPECT_FLOAT_EQ(clone->getFloat("ALPHA_FACTOR"), 0.25f);
  EXPECT_EQ(clone->begin(), 1);
  EXPECT_TRUE(clone->enabled());
}

TEST_F(EffectCacheTest, DroppedClonesAreHandedOutAgainHeldOnesNever) {
  Ptr<GLES2_Shader> kept = create("a/x");
  kept->setFloat("ALPHA_FACTOR", 0.5f);
  Ptr<GLES2_Shader> held = create("a/x");
  held->setFloat("ALPHA_FACTOR", 0.75f);
  for (int i = 0; i < 300; ++i) {
    Ptr<GLES2_Shader> dropped = create("a/x");
    EXPECT_NE(dropped.ptr(), held.ptr());
    EXPECT_NE(dropped.ptr(), kept.ptr());
    // Whatever an earlier holder set, each request gets a fresh copy of the cached effect.
    EXPECT_FLOAT_EQ(dropped->getFloat("ALPHA_FACTOR"), 0.5f);
    dropped->setFloat("ALPHA_FACTOR", float(i));
    Ptr<Shader> other = context->createShader((dir / "b/x").c_str(), 0);
    context->createShader((dir / "b/x").c_str(), 0);  // result discarded
  }
  EXPECT_FLOAT_EQ(held->getFloat("ALPHA_FACTOR"), 0.75f);
  // The cached effects of both files, the held clone and the few clones that were in use at one time.
  EXPECT_EQ(gles->effects().size(), 6);
}

TEST_F(EffectCacheTest, AFailedReadLeavesNoEntry) {
  filetest::writeFile(dir / "a/late.fx", "technique Default { pass P { VertexShader = e.vs ; } }");
  EXPECT_THROW(context->createShader((dir / "a/missing").c_str(), 0), io::IOException);
  EXPECT_THROW(context->createShader((dir / "a/late").c_str(), 0), gr::GraphicsException);
  EXPECT_EQ(gles->effects().size(), 0);
  filetest::writeFile(dir / "a/late.fx", effectText(true));
  Ptr<GLES2_Shader> late = create("a/late");
  ASSERT_EQ(gles->effects().size(), 1);
  EXPECT_EQ(gles->effects()[0].ptr(), late.ptr());
}

TEST_F(EffectCacheTest, ReloadShadersReadsEveryHeldEffectAgain) {
  Ptr<GLES2_Shader> cached = create("a/x");
  Ptr<GLES2_Shader> clone = create("a/x");
  clone->setFloat("ALPHA_FACTOR", 0.5f);
  filetest::writeFile(dir / "a/x.fx", effectText(false));
  context->reloadShaders();
  EXPECT_FALSE(blending(cached));
  EXPECT_FALSE(blending(clone));
  EXPECT_TRUE(clone->enabled());
  EXPECT_FLOAT_EQ(clone->getFloat("ALPHA_FACTOR"), 0.5f);
  // The cache starts over with the first effect of each file.
  Ptr<GLES2_Shader> again = create("a/x");
  EXPECT_NE(again.ptr(), cached.ptr());
  EXPECT_FALSE(blending(again));
}

TEST_F(EffectCacheTest, BuiltInEffectsLoadOnceFromTheShaderPath) {
  const char* const names[4] = {"2d-vertexcolor", "2d-vertexcolor-alpha", "2d-sprite", "2d-sprite-alpha"};
  auto get = [this](int which) {
    switch (which) {
      case 0:
        return gles->getPlainShader();
      case 1:
        return gles->getPlainAlphaShader();
      case 2:
        return gles->getSpriteShader();
      default:
        return gles->getSpriteAlphaShader();
    }
  };
  for (int i = 0; i < 4; ++i) {
    Shader* effect = get(i);
    ASSERT_NE(effect, nullptr) << names[i];
    EXPECT_STREQ(effect->name().c_str(), names[i]);
    EXPECT_EQ(get(i), effect) << names[i];
    EXPECT_TRUE(effect->enabled()) << names[i];
    EXPECT_EQ(effect->begin(), 1) << names[i];
  }
}

TEST_F(EffectCacheTest, EveryEffectOfTheDataTreeCompiles) {
  for (const char* name : {"2d-vertexcolor", "2d-vertexcolor-alpha", "2d-sprite", "2d-sprite-alpha",
                           "2d-sprite-alpha-masked", "sprite-straightalpha"}) {
    Ptr<Shader> effect;
    try {
      effect = context->createShader((draw2dtest::shaderDirectory() + "/" + name).c_str(), 0);
    } catch (const lang::Exception& e) {
      ADD_FAILURE() << name << ": " << draw2dtest::message(e);
      continue;
    }
    EXPECT_EQ(effect->begin(), 1) << name;
  }
}

TEST_F(EffectCacheTest, BuiltInEffectFailureIsRetried) {
  context->setShaderPath((dir / "nowhere").c_str());
  EXPECT_THROW(gles->getPlainShader(), io::IOException);
  // Nothing is submitted when the effect cannot be had.
  EXPECT_THROW(context->fillRect2D(0xFFFFFFFFu, 0, 0, 10, 10), io::IOException);
  EXPECT_TRUE(gles->getBatcher()->empty());
  context->setShaderPath(draw2dtest::shaderDirectory().c_str());
  EXPECT_STREQ(gles->getPlainShader()->name().c_str(), "2d-vertexcolor");
}

}  // namespace
