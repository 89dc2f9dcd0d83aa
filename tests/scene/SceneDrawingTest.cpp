// Scenes loaded on the headless context through the default resource manager and drawn: what a scene draws
// (its materials' textures, the effects its materials were copied from) stays alive while the scene lives,
// whatever the manager releases in between.
#include <gr/Primitive.h>
#include <hgr/Camera.h>
#include <hgr/DefaultResourceManager.h>
#include <hgr/Mesh.h>
#include <hgr/Scene.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>
#include <math/float4.h>
#include <streams/FileTestSupport.h>

#include <string>
#include <vector>

#include "../graphics/ImageTestUtil.h"
#include "RenderTestSupport.h"
#include "SceneFileTestSupport.h"

using hgr::Scene;
using lang::Ptr;
using math::float4;

namespace {

const char* const TEXTURED_VS = R"(
uniform mat4 TOTALTM;
attribute vec3 DT_POSITION;
attribute vec2 DT_TEX0;
varying vec2 v_uv;
void main() {
  v_uv = DT_TEX0;
  gl_Position = TOTALTM * vec4(DT_POSITION, 1.0);
}
)";

const char* const TEXTURED_FS = R"(
precision mediump float;
uniform sampler2D BASEMAP;
varying vec2 v_uv;
void main() { gl_FragColor = texture2D(BASEMAP, v_uv); }
)";

class SceneDrawingTest : public rendertest::SceneRenderTest {
 protected:
  filetest::ScratchDir dir;
  Ptr<hgr::DefaultResourceManager> manager;
  /// Makes the primitives the scene files are written from.
  scenefiletest::CpuContext exporter;

  void SetUp() override {
    SceneRenderTest::SetUp();
    manager = new hgr::DefaultResourceManager(context);
    filetest::writeFile(dir / "wood.tga", imagetest::tgaFile(2, 2, std::vector<unsigned>(4, 0xffff0000u)));
    rendertest::writeEffect(dir, "textured", 0, "\t\tEnableCulling = FALSE ;\n", TEXTURED_VS, TEXTURED_FS);
  }

  /// A scene file of one square mesh at z = 5 whose material uses the effect "textured", with the texture
  /// wood.tga as BASEMAP unless textured is false.
  std::string squareScene(bool textured) {
    gr::VertexFormat format;
    format.addPosition(gr::VertexFormat::V3_32);
    format.addTextureCoordinate(gr::VertexFormat::V2_32);
    Ptr<gr::Primitive> square =
        exporter.createPrimitive(gr::Primitive::PRIM_TRI, format, 6, 0, gr::Context::USAGE_STATIC);
    {
      gr::ContextObject::Lock lock(square, gr::ContextObject::LOCK_WRITE);
      const float4 corners[6] = {float4(-1, 1, 0, 1), float4(1, 1, 0, 1),  float4(1, -1, 0, 1),
                                 float4(-1, 1, 0, 1), float4(1, -1, 0, 1), float4(-1, -1, 0, 1)};
      square->setVertexPositions(0, corners, 6);
      square->setVertexTextureCoordinates(0, 0, corners, 6);
    }
    square->setBound(math::float3(-1, -1, 0), math::float3(1, 1, 0), 1.5f);
    Ptr<scenefiletest::StubShader> effect = new scenefiletest::StubShader();
    square->setShader(effect);
    Ptr<hgr::Mesh> mesh = new hgr::Mesh();
    mesh->setName("square");
    mesh->setTransform(rendertest::translation(0, 0, 5));
    mesh->addPrimitive(square);

    scenefiletest::SceneExport scene;
    scene.textures = {{"wood.tga", 0}};
    scenefiletest::SceneExport::Material material;
    material.name = "wood";
    material.effect = "textured";
    material.shader = effect;
    if (textured) material.textures = {{"BASEMAP", 0}};
    scene.materials = {material};
    scene.primitives = {square};
    scene.roots = {mesh};
    return scenefiletest::exportScene(scene).bytes;
  }

  Ptr<Scene> load(const std::string& bytes) {
    io::ByteArrayInputStream in(bytes.data(), int(bytes.size()));
    return new Scene(context, in, (dir / "scene.hgr").c_str(), manager);
  }

  /// Draws the scene through its camera on a black screen; the number of visuals drawn.
  int draw(Scene* scene) {
    context->clear(0xff000000u, true, true, false);
    hgr::Camera* camera = scene->camera();
    camera->setHorizontalFov(1.5707964f);
    camera->render(context);
    return camera->statistics().visualsRendered;
  }
};

}  // namespace

TEST_F(SceneDrawingTest, TexturesOfALiveSceneAreNotReleased) {
  Ptr<Scene> scene = load(squareScene(true));
  EXPECT_EQ(manager->releaseUnusedTextures(), 0);
  EXPECT_EQ(draw(scene), 1);
  draw2dtest::expectPixel(960, 540, {255, 0, 0});

  Ptr<Scene> copy = new Scene(*scene);
  scene = nullptr;
  EXPECT_EQ(manager->releaseUnusedTextures(), 0);
  EXPECT_EQ(draw(copy), 1);
  draw2dtest::expectPixel(960, 540, {255, 0, 0});
}

// The first material of an effect is the context's cached effect itself; later materials are copies of it,
// with the texture the first scene gave it. The copy holds that texture too.
TEST_F(SceneDrawingTest, MaterialsCopiedFromAnEffectHoldWhatTheyInherit) {
  Ptr<Scene> first = load(squareScene(true));
  Ptr<Scene> second = load(squareScene(false));
  first = nullptr;
  EXPECT_EQ(manager->releaseUnusedTextures(), 0);
  EXPECT_EQ(draw(second), 1);
  draw2dtest::expectPixel(960, 540, {255, 0, 0});
}
