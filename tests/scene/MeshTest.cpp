// Meshes with recording effects and CPU primitives, drawn by a camera on the headless context: bounds, the
// parameters each primitive's effect receives, light slots, skinning matrices, billboards, and the passes
// ended when drawing throws.
#include <gtest/gtest.h>
#include <hgr/Camera.h>
#include <hgr/Light.h>
#include <hgr/Mesh.h>
#include <lang/Ptr.h>

#include <cmath>
#include <string>

#include "RenderTestSupport.h"

using hgr::Camera;
using hgr::Light;
using hgr::Mesh;
using hgr::Node;
using lang::Ptr;
using math::float3;
using math::float3x4;
using math::float4;
using math::float4x4;
using rendertest::FakePrimitive;
using rendertest::RecordingShader;
using rendertest::translation;

namespace {

void expectMatrix(const float4x4& got, const float4x4& expected, const std::string& what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(got.m[r][c], expected.m[r][c], 1e-5f) << what << " [" << r << "][" << c << "]";
}

FakePrimitive* boxed(gr::Shader* shader, const float3& min, const float3& max, float radius) {
  FakePrimitive* p = new FakePrimitive(shader);
  p->setBound(min, max, radius);
  return p;
}

class MeshTest : public rendertest::SceneRenderTest {
 protected:
  Ptr<Node> root = new Node;
  Camera* camera = nullptr;
  hgr::LightSorter lights;

  void SetUp() override {
    SceneRenderTest::SetUp();
    camera = new Camera;
    camera->setHorizontalFov(1.5707964f);
    camera->linkTo(root);
  }

  Mesh* mesh(gr::Shader* shader, float z = 5) {
    Mesh* m = new Mesh;
    m->setTransform(translation(0, 0, z));
    m->addPrimitive(new FakePrimitive(shader));
    m->linkTo(root);
    return m;
  }

  Light* light(float x, const float3& color) {
    Light* l = new Light;
    l->setTransform(translation(x, 0, 5));
    l->setColor(color);
    l->linkTo(root);
    return l;
  }

  /// One frame of the tree drawn with the given priority: transforms cached, the scene's lights collected
  /// unless told otherwise.
  void draw(int priority, std::initializer_list<hgr::Visual*> visuals, bool collectLights = true) {
    lang::Array<Node*> nodes;
    for (Node* n = root; n; n = n->next(root)) nodes.add(n);
    camera->cacheTransforms(context, nodes);
    if (collectLights) lights.collectLights(root);
    lang::Array<hgr::Visual*> list;
    for (hgr::Visual* v : visuals) list.add(v);
    lang::Array<int> priorities;
    priorities.add(priority);
    camera->render(context, -100, 100, list, priorities, &lights);
  }
};

}  // namespace

TEST_F(MeshTest, BoundsCoverThePrimitives) {
  const Ptr<RecordingShader> shader = new RecordingShader;
  Ptr<Mesh> m = new Mesh;
  m->computeBound();
  EXPECT_EQ(m->boundBoxMin(), float3(0, 0, 0));
  EXPECT_EQ(m->boundBoxMax(), float3(0, 0, 0));
  EXPECT_EQ(m->boundRadius(), 0.f);

  m->addPrimitive(boxed(shader, float3(1, 2, 3), float3(3, 4, 5), 2));
  m->computeBound();
  EXPECT_EQ(m->boundBoxMin(), float3(1, 2, 3));
  EXPECT_EQ(m->boundBoxMax(), float3(3, 4, 5));
  EXPECT_EQ(m->boundRadius(), 2.f);
  EXPECT_FALSE(m->isBoundBoxWorld());

  // A small cube at the origin and a big box beside it: the box spans both, and the sphere about its centre
  // (3.75, 0, 0) reaches the far side of the big one's sphere, 1.25 + 3 from the centre.
  m->removePrimitives();
  m->addPrimitive(boxed(shader, float3(-.5f, -.5f, -.5f), float3(.5f, .5f, .5f), .5f));
  m->addPrimitive(boxed(shader, float3(2, -3, -3), float3(8, 3, 3), 3));
  m->computeBound();
  EXPECT_EQ(m->boundBoxMin(), float3(-.5f, -3, -3));
  EXPECT_EQ(m->boundBoxMax(), float3(8, 3, 3));
  EXPECT_FLOAT_EQ(m->boundRadius(), 4.25f);

  // A skinned primitive can go anywhere: the box opens up, the radius stays.
  m->setBoundRadius(7);
  m->addPrimitive(new FakePrimitive(shader, true));
  m->computeBound();
  EXPECT_EQ(m->boundBoxMin(), float3(-hgr::Visual::MAX_BOUND, -hgr::Visual::MAX_BOUND, -hgr::Visual::MAX_BOUND));
  EXPECT_EQ(m->boundBoxMax(), float3(hgr::Visual::MAX_BOUND, hgr::Visual::MAX_BOUND, hgr::Visual::MAX_BOUND));
  EXPECT_EQ(m->boundRadius(), 7.f);
}

TEST_F(MeshTest, EffectReceivesTheFrameMatrices) {
  const Ptr<RecordingShader> shader = new RecordingShader(2, 2);
  Mesh* m = mesh(shader);
  FakePrimitive* primitive = static_cast<FakePrimitive*>(m->getPrimitive(0));
  primitive->setVertexPositionScaleBias(float4(2, .5f, .25f, .125f));
  camera->setTransform(translation(1, 0, 0));
  context->setTime(2.5f);
  draw(2, {m});

  EXPECT_EQ(shader->begins, 1);
  EXPECT_EQ(shader->ends, 1);
  EXPECT_EQ(shader->beginPasses, 2);
  EXPECT_EQ(primitive->renders, 2);
  const float3x4 world = translation(0, 0, 5);
  expectMatrix(shader->matrices["WORLDTM"], float4x4(world), "WORLDTM");
  expectMatrix(shader->matrices["VIEWTM"], float4x4(translation(-1, 0, 0)), "VIEWTM");
  expectMatrix(shader->matrices["VIEWTMINV"], float4x4(translation(1, 0, 0)), "VIEWTMINV");
  expectMatrix(shader->matrices["VIEWPROJTM"], context->projectionTransform() * translation(-1, 0, 0), "VIEWPROJTM");
  expectMatrix(shader->matrices["TOTALTM"], context->projectionTransform() * translation(-1, 0, 5), "TOTALTM");
  EXPECT_EQ(shader->vectors["CAMERAP"], float4(1, 0, 0, 1));
  EXPECT_EQ(shader->vectors["SCALEBIAS"], float4(2, .5f, .25f, .125f));
  EXPECT_EQ(shader->floats["TIME"], 2.5f);
  EXPECT_FALSE(shader->has("BONEWORLDTM"));
}

TEST_F(MeshTest, OnlyPrimitivesOfThePriorityDraw) {
  const Ptr<RecordingShader> two = new RecordingShader(2);
  const Ptr<RecordingShader> three = new RecordingShader(3);
  const Ptr<RecordingShader> idle = new RecordingShader(2, 0);
  Mesh* m = mesh(two);
  m->addPrimitive(new FakePrimitive(three));
  m->addPrimitive(new FakePrimitive(idle));
  draw(4, {m});
  EXPECT_EQ(two->begins + three->begins + idle->begins, 0);

  draw(2, {m});
  EXPECT_EQ(two->begins, 1);
  EXPECT_EQ(three->begins, 0);
  // No passes: begun and ended, given nothing, the primitive not drawn.
  EXPECT_EQ(idle->log, (std::vector<std::string>{"begin", "end"}));
  EXPECT_EQ(static_cast<FakePrimitive*>(m->getPrimitive(2))->renders, 0);
}

TEST_F(MeshTest, LightSlotsNeverKeepAnEarlierLight) {
  const Ptr<RecordingShader> shader = new RecordingShader(0);
  Mesh* m = mesh(shader);
  light(1, float3(1, 0, 0));
  Light* b = light(2, float3(0, 1, 0));
  light(3, float3(0, 0, 1));
  // The second-nearest light is switched off after the lights were collected.
  lights.collectLights(root);
  b->setEnabled(false);
  draw(0, {m}, false);
  EXPECT_EQ(shader->vectors["LIGHTP0"], float4(1, 0, 5, 1));
  EXPECT_EQ(shader->vectors["LIGHTC0"], float4(1, 0, 0, 1));
  // The disabled second-nearest light leaves its slot dark, and so do the slots past the list.
  EXPECT_EQ(shader->vectors["LIGHTC1"], float4(0, 0, 0, 0));
  EXPECT_EQ(shader->vectors["LIGHTP2"], float4(3, 0, 5, 1));
  EXPECT_EQ(shader->vectors["LIGHTC2"], float4(0, 0, 1, 1));
  for (int j = 3; j < 8; ++j) EXPECT_EQ(shader->vectors["LIGHTC" + std::to_string(j)], float4(0, 0, 0, 0)) << j;

  // A second mesh with one disabled light of its own, drawn with the same effect: the camera's lights are
  // not used and nothing of the first mesh's lights remains.
  Mesh* own = mesh(shader);
  Light* lamp = light(-50, float3(1, 1, 1));
  lamp->setEnabled(false);
  own->addLight(lamp);
  shader->reset();
  draw(0, {own});
  for (int j = 0; j < 8; ++j) EXPECT_EQ(shader->vectors["LIGHTC" + std::to_string(j)], float4(0, 0, 0, 0)) << j;

  lamp->setEnabled(true);
  draw(0, {own});
  EXPECT_EQ(shader->vectors["LIGHTP0"], float4(-50, 0, 5, 1));
  EXPECT_EQ(shader->vectors["LIGHTC0"], float4(1, 1, 1, 1));

  // More than eight lights of its own: the first eight are passed.
  own->removeLights();
  for (int i = 0; i < 10; ++i) own->addLight(light(float(10 + i), float3(1, 1, 1)));
  draw(0, {own});
  EXPECT_EQ(shader->vectors["LIGHTP7"], float4(17, 0, 5, 1));
}

TEST_F(MeshTest, SkinningMatrices) {
  Ptr<Mesh> m = new Mesh;
  m->linkTo(root);
  Node* still = new Node;
  still->linkTo(root);
  Node* moved = new Node;
  moved->setTransform(translation(1, 2, 3));
  moved->linkTo(root);
  Node* turned = new Node;
  float3x4 turn = translation(0, 0, 4);
  turn.setRotation(float3(0, 0, 1), 1.5707964f);
  turned->setTransform(turn);
  turned->linkTo(root);
  m->addBone(still, float3x4(1.f));
  m->addBone(moved, float3x4(1.f));
  m->addBone(turned, translation(0, 0, -4));
  EXPECT_EQ(m->bones(), 3);
  EXPECT_EQ(m->getBone(1), moved);

  lang::Array<Node*> nodes;
  for (Node* n = root; n; n = n->next(root)) nodes.add(n);
  camera->cacheTransforms(context, nodes);
  float4x4 out[3];
  m->getBoneMatrix4x3Array(camera, out, 3);
  // The identity bone: identity but for [3][3].
  expectMatrix(out[0], float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0), "identity bone");
  // A translation lands in row 3.
  expectMatrix(out[1], float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 0), "moved bone");
  // A quarter turn about z after undoing the rest offset: x goes to y. Rows are the product's columns.
  expectMatrix(out[2], float4x4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0), "turned bone");
  EXPECT_THROW(m->getBoneMatrix4x3Array(camera, out, 4), lang::Exception);

  // A primitive that uses bones 2 and 0 gets their matrices in that order.
  const Ptr<RecordingShader> shader = new RecordingShader(0);
  FakePrimitive* primitive = new FakePrimitive(shader);
  const unsigned char used[2] = {2, 0};
  primitive->setUsedBones(used, 2);
  m->addPrimitive(primitive);
  draw(0, {m});
  ASSERT_EQ(shader->matrixArrays["BONEWORLDTM"].size(), 2u);
  expectMatrix(shader->matrixArrays["BONEWORLDTM"][0], out[2], "used bone 0");
  expectMatrix(shader->matrixArrays["BONEWORLDTM"][1], out[0], "used bone 1");

  // A used-bone entry beyond the skeleton is refused, with the effect ended.
  const unsigned char bad[2] = {0, 3};
  primitive->setUsedBones(bad, 2);
  shader->reset();
  try {
    draw(0, {m});
    FAIL() << "no exception";
  } catch (const lang::Exception& e) {
    EXPECT_NE(draw2dtest::message(e).find("uses bone 3"), std::string::npos) << draw2dtest::message(e);
  }
  EXPECT_EQ(shader->begins, 1);
  EXPECT_EQ(shader->ends, 1);
  EXPECT_EQ(primitive->renders, 1);

  m->removeBone(0);
  EXPECT_EQ(m->getBone(0), moved);
  EXPECT_THROW(m->removeBone(2), lang::Exception);
  EXPECT_THROW(m->getBone(-1), lang::Exception);
  EXPECT_THROW(m->getBoneInverseRestTransform(2), lang::Exception);
}

TEST_F(MeshTest, DrawingThatThrowsEndsThePassAndTheEffect) {
  const Ptr<RecordingShader> shader = new RecordingShader(0, 3);
  Mesh* m = mesh(shader);
  static_cast<FakePrimitive*>(m->getPrimitive(0))->throwOnRender = true;
  EXPECT_THROW(draw(0, {m}), lang::Exception);
  EXPECT_EQ(shader->log.back(), "end");
  EXPECT_EQ(shader->beginPasses, 1);
  EXPECT_EQ(shader->endPasses, 1);
  EXPECT_EQ(shader->ends, 1);
}

TEST_F(MeshTest, BillboardFacesTheCamera) {
  const Ptr<RecordingShader> shader = new RecordingShader(0);
  Mesh* m = mesh(shader);
  float3x4 t(math::float3x3(1.f), float3(3, 4, 5), float3(2, 3, 4));
  t.setRotation(math::float3x3(float3(1, 1, 0), 0.5f) * math::float3x3(2.f));
  m->setTransform(t);
  const float3 scale = t.scale();
  float3x4 view(1.f);
  view.setRotation(float3(0, 1, 0), 0.3f);
  camera->setTransform(view);
  m->setBillBoard(true);
  EXPECT_TRUE(m->isBillBoard());
  draw(0, {m});
  const float4x4& world = shader->matrices["WORLDTM"];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(world.m[r][c], view.m[r][c] * scale[c], 1e-5f) << r << c;
    EXPECT_NEAR(world.m[r][3], t.m[r][3], 1e-5f) << r;
  }
}

TEST_F(MeshTest, CopySharesPrimitivesAndKeepsItsOwnLists) {
  const Ptr<RecordingShader> a = new RecordingShader(0);
  const Ptr<RecordingShader> b = new RecordingShader(1);
  Ptr<Mesh> source = new Mesh;
  source->addPrimitive(new FakePrimitive(a));
  source->addPrimitive(new FakePrimitive(b));
  source->addPrimitive(new FakePrimitive(a));
  source->addBone(root, translation(1, 0, 0));
  source->setBillBoard(true);
  source->setName("original");
  Ptr<Mesh> copy = static_cast<Mesh*>(source->clone());
  EXPECT_EQ(copy->classId(), Node::MESH_CLASS);
  EXPECT_EQ(copy->name(), "original");
  EXPECT_TRUE(copy->isBillBoard());
  ASSERT_EQ(copy->primitives(), 3);
  EXPECT_EQ(copy->getPrimitive(1), source->getPrimitive(1));
  EXPECT_EQ(copy->getBone(0), root.ptr()) << "a bone outside the copied tree stays the same";
  copy->removePrimitive(0);
  EXPECT_EQ(copy->primitives(), 2);
  EXPECT_EQ(source->primitives(), 3);
  EXPECT_THROW(copy->removePrimitive(2), lang::Exception);
  EXPECT_THROW(copy->removeLight(0), lang::Exception);

  lang::Array<gr::Shader*> shaders;
  source->getShaders(shaders);
  ASSERT_EQ(shaders.size(), 3);
  EXPECT_EQ(shaders[0], a);
  EXPECT_EQ(shaders[1], b);
  EXPECT_EQ(shaders[2], a);
}

// Bones that are the mesh or lie below it move to their copies; so do those of a whole copied tree.
TEST_F(MeshTest, CopiesNameTheCopiesOfTheBonesTheyCopied) {
  Ptr<Node> group = new Node;
  Ptr<Mesh> mesh = new Mesh;
  mesh->setName("mesh");
  mesh->linkTo(group);
  Ptr<Node> hand = new Node, finger = new Node, elbow = new Node;
  hand->setName("hand");
  hand->linkTo(mesh);
  finger->setName("finger");
  finger->linkTo(hand);
  elbow->setName("elbow");
  elbow->linkTo(group);
  mesh->addBone(finger, translation(1, 0, 0));
  mesh->addBone(mesh, translation(2, 0, 0));
  mesh->addBone(elbow, translation(3, 0, 0));
  mesh->addBone(root, translation(4, 0, 0));

  Ptr<Mesh> alone = static_cast<Mesh*>(mesh->clone());
  EXPECT_EQ(alone->getBone(0), alone->findNodeByNameFromSubtree("finger"));
  EXPECT_EQ(alone->getBone(1), alone.ptr());
  EXPECT_EQ(alone->getBone(2), elbow.ptr());
  EXPECT_EQ(alone->getBone(3), root.ptr());
  EXPECT_EQ(alone->getBoneInverseRestTransform(2).m[0][3], 3.f);

  Ptr<Node> tree = group->clone();
  Mesh* copy = static_cast<Mesh*>(tree->findNodeByNameFromSubtree("mesh"));
  EXPECT_EQ(copy->getBone(0), tree->findNodeByNameFromSubtree("finger"));
  EXPECT_EQ(copy->getBone(1), copy);
  EXPECT_EQ(copy->getBone(2), tree->findNodeByNameFromSubtree("elbow"));
  EXPECT_EQ(copy->getBone(3), root.ptr());
  EXPECT_EQ(mesh->getBone(0), finger.ptr()) << "the source keeps its own";
}

namespace {

const char* const LIT_VS = R"(
uniform mat4 TOTALTM;
uniform mat4 WORLDTM;
attribute vec3 DT_POSITION;
attribute vec3 DT_NORMAL;
varying vec3 v_position;
varying vec3 v_normal;
void main() {
  v_position = (WORLDTM * vec4(DT_POSITION, 1.0)).xyz;
  v_normal = (WORLDTM * vec4(DT_NORMAL, 0.0)).xyz;
  gl_Position = TOTALTM * vec4(DT_POSITION, 1.0);
}
)";

// Two point lights, each its colour times the cosine of the angle of incidence.
const char* const LIT_FS = R"(
precision mediump float;
uniform vec4 LIGHTP0;
uniform vec4 LIGHTC0;
uniform vec4 LIGHTP1;
uniform vec4 LIGHTC1;
varying vec3 v_position;
varying vec3 v_normal;
vec3 lit(vec4 position, vec4 color, vec3 n) {
  return color.rgb * max(dot(n, normalize(position.xyz - v_position)), 0.0);
}
void main() {
  vec3 n = normalize(v_normal);
  gl_FragColor = vec4(lit(LIGHTP0, LIGHTC0, n) + lit(LIGHTP1, LIGHTC1, n), 1.0);
}
)";

}  // namespace

TEST_F(MeshTest, LitMeshOnTheScreen) {
  filetest::ScratchDir dir;
  const std::string effect = rendertest::writeEffect(
      dir, "mesh-lit", 2, "\t\tEnableCulling = FALSE ;\n\t\tEnableDepthTest = TRUE ;\n\t\tEnableDepthMask = TRUE ;\n",
      LIT_VS, LIT_FS);
  // A square of side 2 at z = 5 facing the camera, in two triangles.
  gr::VertexFormat format;
  format.addPosition(gr::VertexFormat::V3_32);
  format.addNormal(gr::VertexFormat::V3_32);
  Ptr<gr::Primitive> square =
      context->createPrimitive(gr::Primitive::PRIM_TRI, format, 6, 0, gr::Context::USAGE_STATIC);
  {
    gr::ContextObject::Lock lock(square, gr::ContextObject::LOCK_WRITE);
    const float4 corners[6] = {float4(-1, 1, 0, 1), float4(1, 1, 0, 1),  float4(1, -1, 0, 1),
                               float4(-1, 1, 0, 1), float4(1, -1, 0, 1), float4(-1, -1, 0, 1)};
    const float4 normals[6] = {float4(0, 0, -1, 0), float4(0, 0, -1, 0), float4(0, 0, -1, 0),
                               float4(0, 0, -1, 0), float4(0, 0, -1, 0), float4(0, 0, -1, 0)};
    square->setVertexPositions(0, corners, 6);
    square->setVertexNormals(0, normals, 6);
  }
  square->setBound(float3(-1, -1, 0), float3(1, 1, 0), 1.5f);
  square->setShader(context->createShader(effect.c_str(), 0));
  Mesh* m = new Mesh;
  m->setTransform(translation(0, 0, 5));
  m->addPrimitive(square);
  m->computeBound();
  m->linkTo(root);

  // The nearest light shines straight at the square's centre from the camera, the second from behind the
  // camera; a third one farther back takes slot 2, which the effect does not read.
  Light* third = light(0, float3(.1f, .2f, .3f));
  third->setTransform(translation(0, 0, -20));
  Light* front = light(0, float3(.8f, .4f, .2f));
  front->setTransform(translation(0, 0, 0));
  Light* back = light(0, float3(0, 0, .5f));
  back->setTransform(translation(0, 0, -5));

  camera->render(context);
  EXPECT_EQ(camera->statistics().visualsRendered, 1);
  draw2dtest::expectPixel(960, 540, {204, 102, 178});
  draw2dtest::expectPixel(960, 200, {0, 0, 0});  // above the square

  // Switched off, the second light is not collected, and the third moves up to slot 1.
  back->setEnabled(false);
  context->clear(0xff000000u, true, true, false);
  camera->render(context);
  draw2dtest::expectPixel(960, 540, {230, 153, 127});
}
