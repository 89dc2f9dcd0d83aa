// Loading scene files: a scene written by the exporter reads back the same (nodes, hierarchy, geometry,
// cameras, lights, dummies, line sets, animations, user properties, fog, materials) within the format's
// quantisation; files of every version accepted; the loader's own checks and their messages; hierarchies
// refused for cycles and depth; lights given to meshes; user properties applied, particle systems included;
// and damaged files (cut at every length, values set huge everywhere) refused cleanly.
#include <gtest/gtest.h>
#include <hgr/Scene.h>
#include <hgr/SceneInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/DataCorruptedException.h>
#include <io/DataOutputStream.h>
#include <io/IOException.h>
#include <lang/Throwable.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SceneFileTestSupport.h"
#include "streams/FileTestSupport.h"

using gr::VertexFormat;
using hgr::KeyframeSequence;
using hgr::Node;
using hgr::Scene;
using hgr::TransformAnimation;
using lang::Ptr;
using math::float3;
using math::float3x3;
using math::float3x4;
using math::float4;
using scenefiletest::CpuContext;
using scenefiletest::CpuPrimitive;
using scenefiletest::SceneExport;
using scenefiletest::StubManager;
using scenefiletest::StubShader;
using scenefiletest::WrittenScene;
using scenefiletest::be16;
using scenefiletest::be32;
using scenefiletest::beFloat;
using scenefiletest::leFloat;
using scenefiletest::message;
using scenefiletest::utf;

namespace {

// Scene names and every error message quote this name, and because names in the file are taken
// relative to the file's folder, the tests expect "dir/" in front of texture, effect and
// particle-system names.
const char* const FILE_NAME = "dir/scene.hgr";

/// The scene loaded from the bytes through the stream constructor.
Ptr<Scene> load(const std::string& bytes, gr::Context* context, hgr::ResourceManager* manager,
                const char* fileName = FILE_NAME, const char* texturePath = "", const char* shaderPath = "",
                const char* particlePath = "") {
  // A stream over the test's bytes. Errors raised while the check ids or the texture count are
  // read quote the stream's name, "ByteArrayInputStream", rather than the file name, as the last
  // two cases of the loader-check table show.
  io::ByteArrayInputStream in(bytes.data(), int(bytes.size()));
  // The scene is read from the stream inside the constructor. Any failure surfaces as an exception
  // from this line, and the Ptr then holds the only reference to the result.
  return new Scene(context, in, fileName, manager, texturePath, shaderPath, particlePath);
}

/// The message of the io::DataCorruptedException that loading the bytes throws; "" when it loads.
std::string refusal(const std::string& bytes, gr::Context* context, hgr::ResourceManager* manager) {
  // Only io::DataCorruptedException is caught. Any other exception passes through and fails the
  // calling test, so a case that expects a message also fixes the exception's type.
  try {
    load(bytes, context, manager);
  } catch (const io::DataCorruptedException& e) {
    return message(e);
  }
  // An empty string means the bytes loaded. Case tables use "" for bytes that must be accepted.
  return "";
}

// Gives the names of the direct children in list order, joined by single spaces, or "" for a leaf.
// This lets one string check both membership and order.
std::string children(const Node* node) {
  std::string names;
  for (const Node* n = node->firstChild(); n; n = n->nextSibling())
    names += std::string(names.empty() ? "" : " ") + n->name().c_str();
  return names;
}

// Builds a rotation by angle about the z axis together with position as the translation column.
// For example, transform(0, (10, 0, 0)) is a pure shift of 10 along x.
float3x4 transform(float angle, const float3& position) {
  return float3x4(float3x3(float3(0, 0, 1), angle), position);
}

// Sets the name and, when a parent is given, links the node under it. The node comes back in a Ptr
// so the caller keeps a reference to it.
template <class T>
Ptr<T> named(T* node, const char* name, Node* parent = nullptr) {
  node->setName(name);
  if (parent) node->linkTo(parent);
  return node;
}

// Each float4 becomes one key of a Float3Anim, in the order given. The independent reader prints
// these keys as four values each, the last of which the sample uses as the key's time.
Ptr<TransformAnimation::Float3Anim> timeKeys(const std::vector<float4>& keys) {
  Ptr<TransformAnimation::Float3Anim> anim = new TransformAnimation::Float3Anim();
  for (const float4& k : keys) anim->keys().add(k);
  return anim;
}

/// A scene of every record kind, held for the exporter.
struct Sample {
  // Declared first so that it is destroyed last, after the primitives and the line set that were
  // created through it.
  CpuContext context;
  // The two materials' effects. The exporter maps each primitive's shader to a material index by
  // comparing pointers, so triangle gets material 0 and quad gets material 1.
  Ptr<StubShader> shiny = new StubShader(), matte = new StubShader();
  Ptr<gr::Primitive> triangle, quad;
  Ptr<Node> root, joint, group;
  Ptr<hgr::Mesh> body, arm;
  Ptr<hgr::Camera> eye;
  Ptr<hgr::Light> lamp, spot;
  Ptr<hgr::Dummy> box;
  Ptr<hgr::Lines> wire;
  Ptr<hgr::TransformAnimationSet> animations = new hgr::TransformAnimationSet();
  Ptr<hgr::UserPropertySet> properties = new hgr::UserPropertySet();
  SceneExport scene;

  Sample() {
    VertexFormat positions;
    positions.addPosition(VertexFormat::V3_32);
    // Three vertices and three indices with positions only: the simplest indexed primitive.
    triangle = context.createPrimitive(gr::Primitive::PRIM_TRI, positions, 3, 3, gr::Context::USAGE_STATIC);
    const float4 corners[3] = {float4(-1, 0, 0, 1), float4(1, 0, 0, 1), float4(0, 2, 0.5f, 1)};
    const int indices[3] = {0, 1, 2};
    triangle->setVertexPositions(0, corners, 3);
    triangle->setIndices(0, indices, 3);
    // Shares shiny with material 0. This is how the primitive's material index is found on export.
    triangle->setShader(shiny);
    VertexFormat textured(positions);
    textured.addTextureCoordinate(VertexFormat::V2_32);
    textured.addWeights(VertexFormat::V4_8, VertexFormat::V4_8);
    // An unindexed strip of four vertices with a texture coordinate and byte-sized bone weights
    // and indices. It covers the V2_32 and V4_8 raw layouts.
    quad = context.createPrimitive(gr::Primitive::PRIM_TRISTRIP, textured, 4, 0, gr::Context::USAGE_STATIC);
    const float4 square[4] = {float4(0, 0, 0, 1), float4(1, 0, 0, 1), float4(0, 1, 0, 1), float4(1, 1, 0, 1)};
    // Weights are given as byte values from 0 to 255. The reader prints them unchanged as V4_8,
    // for example (128 127 0 0).
    const float4 weights[4] = {float4(255, 0, 0, 0), float4(128, 127, 0, 0), float4(0, 255, 0, 0), float4(1, 2, 3, 4)};
    quad->setVertexPositions(0, square, 4);
    quad->setVertexTextureCoordinates(0, 0, square, 4);
    quad->setVertexBoneWeights(0, weights, 4);
    const unsigned char bones[2] = {0, 1};
    // Two used bones, written as one count byte followed by the bone bytes; the reader shows
    // bones=(0 1).
    quad->setUsedBones(bones, 2);
    quad->setShader(matte);

    // Hierarchy: root holds body, eye, spot, box, joint and group. Body holds arm and lamp, group
    // holds a, b and c, and wire stands apart as a second root.
    root = named(new Node(), "root");
    root->setTransform(transform(0.5f, float3(1, 2, 3)));
    root->setID(11);
    body = named(new hgr::Mesh(), "body", root);
    body->addPrimitive(triangle);
    body->setTransform(transform(0, float3(10, 0, 0)));
    arm = named(new hgr::Mesh(), "arm", body);
    arm->addPrimitive(quad);
    arm->addPrimitive(triangle);
    arm->setTransform(transform(0, float3(-10, 0, 0)));
    eye = named(new hgr::Camera(), "eye", root);
    eye->setFront(0.125f);
    eye->setBack(512.f);
    eye->setHorizontalFov(1.25f);
    lamp = named(new hgr::Light(), "lamp", body);
    lamp->setColor(float3(1, 0.5f, 0.25f));
    lamp->setFarAttenStart(10.f);
    lamp->setFarAttenEnd(20.f);
    lamp->setType(hgr::Light::TYPE_OMNI);
    spot = named(new hgr::Light(), "spot", root);
    spot->setTransform(transform(0, float3(-1, 1, 0)));
    spot->setInnerCone(0.2f);
    spot->setOuterCone(0.4f);
    spot->setType(hgr::Light::TYPE_SPOT);
    box = named(new hgr::Dummy(), "box", root);
    box->setBox(float3(-1, -2, -3), float3(4, 5, 6));
    // Setting the top bit of the 16-bit flags checks sign extension: the reader prints box's flags
    // as ffff8231.
    box->setFlags((unsigned short)(box->flags() | 0x8000 | 0x200));
    joint = named(new Node(), "joint", root);
    joint->setTransform(transform(1.f, float3(0, 1, 0)));
    joint->setID(-5);
    group = named(new Node(), "group", root);
    for (const char* leaf : {"a", "b", "c"}) named(new Node(), leaf, group);
    // One bone that comes later in file order (joint) and one above the mesh (root). In the file
    // they are node indices 12 and 7.
    arm->addBone(joint, transform(-1.f, float3(0, -1, 0)));
    arm->addBone(root, float3x4(1.f));
    // Left unlinked, so the exporter writes it with parent -1 and it loads as the scene's second
    // top-level child.
    wire = named(new hgr::Lines(&context, "lines-alpha"), "wire");
    wire->addLine(float3(0, 0, 0), float3(1, 2, 3), float4(1, 0, 0, 1));
    wire->addLine(float3(-1, -2, -3), float3(4, 5, 6), float4(0, 1, 0, 1));
    // One path from 0 to 2. The loader reads path values back as stored, and this path comes back
    // as (0 2).
    wire->addPath(0, 2);

    // Quaternion keyframes for rotations of 0, 45 and 90 degrees about z: sin 22.5° ≈ 0.3827 and
    // cos 22.5° ≈ 0.9239.
    Ptr<KeyframeSequence> turn = new KeyframeSequence(3, VertexFormat::V4_32);
    turn->setKeyframe(0, float4(0, 0, 0, 1));
    turn->setKeyframe(1, float4(0, 0, 0.38268343f, 0.92387953f));
    turn->setKeyframe(2, float4(0, 0, 0.70710677f, 0.70710677f));
    (*animations)["body"] = new TransformAnimation(
        TransformAnimation::STOP, timeKeys({float4(10, 0, 0, 0), float4(12, 1, 0, 0.5f), float4(15, 0, 2, 1.5f)}), turn,
        timeKeys({float4(1, 1, 1, 0), float4(2, 2, 2, 1)}), 0, 2, 0, 1.5f);
    // Keys (i, i², 0) are scaled by 0.5 and then offset by (0, 1, 2). For i = 3 this gives (1.5,
    // 4.5 + 1, 2) = (1.5, 5.5, 2), which is how the reader prints the last key.
    Ptr<KeyframeSequence> path = new KeyframeSequence(4, VertexFormat::V3_32);
    for (int i = 0; i < 4; ++i) path->setKeyframe(i, float4(float(i), float(i * i), 0, 0));
    path->setScale(0.5f);
    path->setBias(float4(0, 1, 2, 0));
    (*animations)["joint"] = new TransformAnimation(TransformAnimation::REPEAT, path, turn, nullptr, 4, 2, 0);

    (*properties)["body"] = "billboard=1\nPerspectiveCorrection = 100.9";
    (*properties)["box"] = "particle=smoke; time=2";
    (*properties)["wire"] = "-- a comment only";

    // Fog type 1 reads back as Scene::FOG_LINEAR. Start, end and colour are exact binary
    // fractions, so they compare exactly.
    scene.fogType = 1;
    scene.fogStart = 5.f;
    scene.fogEnd = 50.f;
    scene.fogColor = float3(0.5f, 0.25f, 0.125f);
    // Type 0 goes to the manager's getTexture and type 1 to getCubeTexture, which is how the test
    // tells the two lists apart after loading.
    scene.textures = {{"a.png", 0}, {"sky/cube.dds", 1}};
    SceneExport::Material m1;
    m1.name = "shiny";
    m1.effect = "fx/lit";
    m1.flags = 3;
    m1.shader = shiny;
    // Texture parameters are written as 16-bit indices into the scene's texture list: BASEMAP uses
    // texture 0 (a.png) and BASEMAP1 uses texture 1 (the cube).
    m1.textures = {{"BASEMAP", 0}, {"BASEMAP1", 1}};
    m1.vectors = {{"TINT", float4(1, 2, 3, 4)}};
    m1.floats = {{"GLOSS", 0.75f}};
    SceneExport::Material m2;
    m2.name = "matte";
    m2.effect = "plain";
    m2.shader = matte;
    // matte has no parameters, so all three of its counts are written as zero bytes.
    scene.materials = {m1, m2};
    scene.primitives = {triangle, quad};
    // Only subtrees reachable from these roots are exported.
    scene.roots = {root, wire};
    scene.animations = animations;
    scene.properties = properties;
  }
};

// Compares two primitives field by field: counts, vertex format and type, then every vertex data
// type, the indices and the used bones.
void expectSameVertices(gr::Primitive* a, gr::Primitive* b) {
  ASSERT_EQ(a->vertices(), b->vertices());
  ASSERT_EQ(a->indices(), b->indices());
  EXPECT_EQ(a->vertexFormat(), b->vertexFormat());
  EXPECT_EQ(a->type(), b->type());
  const int n = a->vertices();
  std::vector<float4> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  // Every data type up to DT_SIZE is read from both sides, not only those in the format. Any
  // difference is reported with the type's name.
  for (int t = 0; t < VertexFormat::DT_SIZE; ++t) {
    a->getVertexData(VertexFormat::DataType(t), 0, x.data(), n);
    b->getVertexData(VertexFormat::DataType(t), 0, y.data(), n);
    EXPECT_EQ(x, y) << VertexFormat::toString(VertexFormat::DataType(t));
  }
  // Sized from a's index count. The ASSERT above already guarantees that b has the same count.
  std::vector<int> i(static_cast<size_t>(a->indices())), j(static_cast<size_t>(a->indices()));
  a->getIndices(0, i.data(), a->indices());
  b->getIndices(0, j.data(), b->indices());
  EXPECT_EQ(i, j);
  ASSERT_EQ(a->usedBones(), b->usedBones());
  EXPECT_EQ(std::vector<int>(a->usedBoneArray(), a->usedBoneArray() + a->usedBones()),
            std::vector<int>(b->usedBoneArray(), b->usedBoneArray() + b->usedBones()));
}

// A full round trip. The sample is written with the exporter, loaded with the stub manager, and
// every record kind is compared with the original.
TEST(SceneLoading, WrittenSceneReadsBackTheSame) {
  Sample sample;
  const WrittenScene written = scenefiletest::exportScene(sample.scene);
  StubManager manager;
  const Ptr<Scene> scene = load(written.bytes, &sample.context, &manager);

  // A stream-loaded scene takes the file name passed in as its own name.
  EXPECT_EQ(scene->name(), lang::String(FILE_NAME));
  EXPECT_EQ(scene->classId(), Node::SCENE_CLASS);
  // The stored byte 1 maps to linear fog.
  EXPECT_EQ(scene->fogType(), Scene::FOG_LINEAR);
  EXPECT_EQ(scene->fogEnd(), 50.f);
  EXPECT_EQ(scene->fogColor(), float3(0.5f, 0.25f, 0.125f));

  // Every node with its class, transform, flags, id and parent; siblings in reverse file order.
  for (Node* original : written.nodes) {
    SCOPED_TRACE(original->name().c_str());
    // Node names are unique in the sample, so a lookup by name finds the copy of each original.
    const Node* node = scene->findNodeByName(original->name());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->classId(), original->classId());
    EXPECT_EQ(node->flags(), original->flags());
    EXPECT_EQ(node->id(), original->id());
    // Each transform element must equal what SceneInputStream::snap makes of the original element,
    // not the original itself.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(node->transform().m[r][c], hgr::SceneInputStream::snap(original->transform().m[r][c]));
    // Top-level originals have no parent, and their loaded copies hang under the scene itself.
    const lang::String parent = original->parent() ? original->parent()->name() : scene->name();
    EXPECT_EQ(node->parent()->name(), parent);
  }
  // File order is wire (line sets) then root (plain nodes). Loaded siblings come out reversed,
  // giving "root wire".
  EXPECT_EQ(children(scene), "root wire");
  // root's children appear in the file as body, eye, spot, box, group, joint. The loaded list is
  // that order reversed.
  EXPECT_EQ(children(scene->findNodeByName("root")), "joint group box spot eye body");
  // The file holds c, b, a, so the loaded order a b c is again the reverse.
  EXPECT_EQ(children(scene->findNodeByName("group")), "a b c");

  // Meshes: their primitives with the materials' effects, bones and the nearest light.
  const hgr::Mesh* arm = static_cast<hgr::Mesh*>(scene->findNodeByName("arm"));
  // arm was given quad first, then triangle, and that order is kept.
  ASSERT_EQ(arm->primitives(), 2);
  expectSameVertices(sample.quad, arm->getPrimitive(0));
  expectSameVertices(sample.triangle, arm->getPrimitive(1));
  const hgr::Mesh* body = static_cast<hgr::Mesh*>(scene->findNodeByName("body"));
  // Both meshes name primitive 0 of the file, and the loader resolves both to one object instead
  // of two copies.
  EXPECT_EQ(body->getPrimitive(0), arm->getPrimitive(1)) << "a primitive shared by two meshes stays shared";
  ASSERT_EQ(arm->bones(), 2);
  // Bone indices resolve to the loaded nodes, not to the originals.
  EXPECT_EQ(arm->getBone(0), scene->findNodeByName("joint"));
  EXPECT_EQ(arm->getBone(1), scene->findNodeByName("root"));
  // The translation of the first inverse rest transform must come back exactly.
  EXPECT_EQ(arm->getBoneInverseRestTransform(0).m[0][3], sample.arm->getBoneInverseRestTransform(0).m[0][3]);
  // Light assignment: body gets lamp, and arm gets spot, even though lamp is arm's sibling.
  ASSERT_EQ(body->lights(), 1);
  EXPECT_EQ(body->getLight(0)->name(), lang::String("lamp"));
  ASSERT_EQ(arm->lights(), 1);
  EXPECT_EQ(arm->getLight(0)->name(), lang::String("spot")) << "the light nearest to the arm's box centre";

  // The effect comes from the material's effect name relative to the file's folder. Its flags and
  // name come from the material record.
  StubShader* shiny = static_cast<StubShader*>(body->getPrimitive(0)->shader());
  EXPECT_EQ(shiny->path, "dir/fx/lit");
  EXPECT_EQ(shiny->flags, 3);
  EXPECT_EQ(shiny->name(), lang::String("shiny"));
  EXPECT_EQ(shiny->vectors["TINT"], float4(1, 2, 3, 4));
  EXPECT_EQ(shiny->floats["GLOSS"], 0.75f);
  // The key is present even though the stub manager returns null textures, so the parameter was
  // still set on the effect.
  EXPECT_EQ(shiny->textures.count("BASEMAP1"), 1u);
  // Each texture is requested once, with the folder prefix, from the getter that matches its type.
  EXPECT_EQ(manager.textures, std::vector<std::string>{"dir/a.png"});
  EXPECT_EQ(manager.cubeTextures, std::vector<std::string>{"dir/sky/cube.dds"});
  EXPECT_EQ(static_cast<StubShader*>(arm->getPrimitive(0)->shader())->name(), lang::String("matte"));

  const hgr::Camera* eye = static_cast<hgr::Camera*>(scene->findNodeByName("eye"));
  EXPECT_EQ(eye->front(), 0.125f);
  EXPECT_EQ(eye->back(), 512.f);
  // The field of view is compared within a few ulps, while the planes are compared exactly.
  EXPECT_FLOAT_EQ(eye->horizontalFov(), 1.25f);
  const hgr::Light* lamp = static_cast<hgr::Light*>(scene->findNodeByName("lamp"));
  EXPECT_EQ(lamp->color(), float3(1, 0.5f, 0.25f));
  EXPECT_EQ(lamp->farAttenStart(), 10.f);
  EXPECT_EQ(lamp->farAttenEnd(), 20.f);
  EXPECT_EQ(lamp->type(), hgr::Light::TYPE_OMNI);
  const hgr::Light* spot = static_cast<hgr::Light*>(scene->findNodeByName("spot"));
  EXPECT_EQ(spot->innerCone(), 0.2f);
  EXPECT_EQ(spot->outerCone(), 0.4f);
  EXPECT_EQ(spot->type(), hgr::Light::TYPE_SPOT);
  const hgr::Dummy* box = static_cast<hgr::Dummy*>(scene->findNodeByName("box"));
  EXPECT_EQ(box->boxMax(), float3(4, 5, 6));
  const hgr::Lines* wire = static_cast<hgr::Lines*>(scene->findNodeByName("wire"));
  ASSERT_EQ(wire->lines(), 2);
  EXPECT_EQ(wire->getLine(1).start, float3(-1, -2, -3));
  // Only end positions are stored, so a loaded line has white colours whatever the original had.
  EXPECT_EQ(wire->getLine(1).endColor, float4(1, 1, 1, 1)) << "line colours are not stored";
  ASSERT_EQ(wire->paths(), 1);
  EXPECT_EQ(wire->getPath(0).second, 2);
  // The bound box comes from the loaded endpoints: (-1, -2, -3) is the smallest corner.
  EXPECT_EQ(wire->boundBoxMin(), float3(-1, -2, -3));

  // Animations, one per node, sampled against the originals.
  ASSERT_TRUE(scene->transformAnimations());
  EXPECT_EQ(scene->transformAnimations()->size(), int(written.nodes.size()));
  for (const char* name : {"body", "joint"}) {
    const TransformAnimation* original = sample.animations->get(name);
    const TransformAnimation* read = scene->transformAnimations()->get(name);
    ASSERT_TRUE(read) << name;
    EXPECT_EQ(read->endTime(), original->endTime()) << name;
    // The sample times fall before, between and after the keys, and 3.1 is past body's end time of
    // 1.5. A sequence of more than two keys is stored as 16-bit steps between a low and a high
    // value, which is why 2e-4 is allowed.
    for (float t : {0.f, 0.2f, 0.5f, 0.9f, 1.4f, 3.1f}) {
      float3x4 a, b;
      original->eval(t, &a);
      read->eval(t, &b);
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 2e-4f) << name << " at " << t;
    }
  }

  // User properties applied.
  ASSERT_TRUE(scene->userProperties());
  // All three property entries are kept, including wire's, which holds only a comment.
  EXPECT_EQ(scene->userProperties()->size(), 3);
  // billboard=1 applies only to body. arm, its child, stays a normal mesh.
  EXPECT_TRUE(body->isBillBoard());
  EXPECT_FALSE(arm->isBillBoard());
  // The value 100.9 becomes level 100. The key matches whatever its case, and spaces around '='
  // are accepted.
  EXPECT_EQ(static_cast<CpuPrimitive*>(body->getPrimitive(0))->perspectiveCorrection, 100);
  // box's "particle=smoke; time=2" adds a particle system under box, named by the description path
  // relative to the file's folder, with delay 2.
  const Node* smoke = box->firstChild();
  ASSERT_TRUE(smoke);
  EXPECT_EQ(smoke->classId(), Node::PARTICLESYSTEM_CLASS);
  EXPECT_EQ(smoke->name(), lang::String("dir/smoke.prs"));
  EXPECT_EQ(static_cast<const hgr::ParticleSystem*>(smoke)->delay(), 2.f);
  // Texture and shader paths are empty here, so the stub's joined record ends in two spaces.
  EXPECT_EQ(manager.particleSystems, std::vector<std::string>{"dir/smoke.prs  "})
      << "the texture and shader paths reach the particle system as given";
}

// A copy of a loaded scene is posed by its own skeleton, and still draws once the original is gone.
TEST(SceneLoading, CopiesOfALoadedSceneMoveOnTheirOwnBones) {
  // Copying a loaded scene must rebind bones to the copy's own nodes.
  Sample sample;
  StubManager manager;
  Ptr<Scene> scene = load(scenefiletest::exportScene(sample.scene).bytes, &sample.context, &manager);
  // Scene's copy constructor, applied to the freshly loaded scene.
  Ptr<Scene> copy = new Scene(*scene);
  const hgr::Mesh* arm = static_cast<hgr::Mesh*>(copy->findNodeByName("arm"));
  ASSERT_EQ(arm->bones(), 2);
  EXPECT_EQ(arm->getBone(0), copy->findNodeByName("joint"));
  // root lies above arm, so the copy must rebind a bone that is an ancestor, not only one below
  // the mesh.
  EXPECT_EQ(arm->getBone(1), copy->findNodeByName("root")) << "a bone above the mesh";
  const hgr::Mesh* original = static_cast<hgr::Mesh*>(scene->findNodeByName("arm"));
  EXPECT_EQ(original->getBone(0), scene->findNodeByName("joint"));

  // Dropping the original scene, so the copy has to work on its own.
  scene = nullptr;
  // Moving the copy's joint must change the copy's first bone matrix.
  copy->findNodeByName("joint")->setPosition(float3(7, 0, 0));
  Ptr<hgr::Camera> camera = new hgr::Camera();
  math::float4x4 matrices[2];
  // Fills one 4x4 matrix per bone. The check below compares translations: row 3 of each 4x4
  // against column 3 of the expected 3x4, world transform times inverse rest transform.
  arm->getBoneMatrix4x3Array(camera, matrices, 2);
  const float3x4 expected = copy->findNodeByName("joint")->worldTransform() * arm->getBoneInverseRestTransform(0);
  for (int r = 0; r < 3; ++r) EXPECT_FLOAT_EQ(matrices[0].m[3][r], expected.m[r][3]) << r;
}

// The file-name constructor, which reads from disk instead of from a stream.
TEST(SceneLoading, FilesLoadByNameAndAMissingFileIsAnIOException) {
  Sample sample;
  filetest::ScratchDir dir;
  // The exported sample written to a scratch folder, so the file-name constructor has a real file
  // to open.
  filetest::writeFile(dir / "scene.hgr", scenefiletest::exportScene(sample.scene).bytes);
  StubManager manager;
  const Ptr<Scene> scene = new Scene(&sample.context, (dir / "scene.hgr").c_str(), &manager);
  EXPECT_EQ(scene->name(), lang::String((dir / "scene.hgr").c_str()));
  EXPECT_TRUE(scene->findNodeByName("arm"));
  // The texture name gains the scratch folder as its prefix, just as "dir/" is added for stream
  // loads.
  EXPECT_EQ(manager.textures, std::vector<std::string>{dir / "a.png"}) << "names are relative to the file's folder";
  // A missing file is reported as io::IOException and not as a data error.
  EXPECT_THROW(Scene(&sample.context, (dir / "none.hgr").c_str(), &manager), io::IOException);
}

// Explicit paths replace the file's folder: the texture path is used as given, a slash follows the
// shader path ("shaders/fx/lit"), and the particle path prefixes "smoke.prs".
TEST(SceneLoading, PathsChooseTheDirectories) {
  Sample sample;
  const std::string bytes = scenefiletest::exportScene(sample.scene).bytes;
  StubManager given;
  load(bytes, &sample.context, &given, "dir/scene.hgr", "textures/", "shaders", "fx");
  EXPECT_EQ(given.textures, std::vector<std::string>{"textures/a.png"});
  EXPECT_EQ(given.shaders, (std::vector<std::string>{"shaders/fx/lit", "shaders/plain"}));
  // The particle system also receives the texture and shader paths exactly as passed in, with no
  // slash added.
  EXPECT_EQ(given.particleSystems, std::vector<std::string>{"fx/smoke.prs textures/ shaders"});
  StubManager bare;
  // A file name with no folder and no paths leaves every name bare.
  load(bytes, &sample.context, &bare, "scene.hgr");
  EXPECT_EQ(bare.textures, std::vector<std::string>{"a.png"});
  EXPECT_EQ(bare.particleSystems, std::vector<std::string>{"smoke.prs  "});
}

// The loader's checks.

/// The bytes with the occurrence-th appearance of from replaced by to.
std::string patched(std::string bytes, const std::string& from, const std::string& to, int occurrence = 0) {
  // Finds the first match. Later occurrences are searched from one byte past the previous match,
  // so overlapping matches count too.
  size_t at = bytes.find(from);
  for (int i = 0; i < occurrence && at != std::string::npos; ++i) at = bytes.find(from, at + 1);
  // A missing pattern is reported as a failure, and the bytes come back unchanged, so the case
  // then expects a load that fails.
  if (at == std::string::npos) {
    ADD_FAILURE() << "pattern not found";
    return bytes;
  }
  return bytes.replace(at, from.size(), to);
}

/// The bytes with four bytes at offset replaced by value.
std::string patchedAt(std::string bytes, size_t offset, const std::string& value) {
  // As many bytes are overwritten as value holds: two for be16, one for a single byte, twelve for
  // three floats. The length of the file never changes.
  return bytes.replace(offset, value.size(), value);
}

/// Where the node record of the first node named name ends.
size_t nodeEnd(const std::string& bytes, const std::string& name) {
  // A node record is a UTF name (2 + length), twelve floats of transform (48 bytes) and three ints
  // for flags, id and parent (12 bytes). For "eye" it ends 2 + 3 + 48 + 12 = 65 bytes after the
  // name's first occurrence, which is its node record because animations and properties come
  // later.
  return bytes.find(utf(name)) + 2 + name.size() + 48 + 12;
}

TEST(SceneLoading, LoaderChecksAndTheirMessages) {
  Sample sample;
  const WrittenScene written = scenefiletest::exportScene(sample.scene);
  const std::string& b = written.bytes;
  const std::string scene = "Failed to load scene \"dir/scene.hgr\". ";
  // The material index of the first primitive: after the primitive count (4) come vertex and index
  // counts (8), then the format table of 1 count byte + utf("DT_POSITION") (13) + utf("V3_32") (7)
  // = 21 bytes.
  const size_t triangleMaterial = written.sectionCounts[2] + 4 + 8 + 21;
  // A camera record goes on after the node fields with front, back and field of view as three
  // floats.
  const size_t eyePlanes = nodeEnd(b, "eye");
  // After spot's node fields come colour (12), two unused floats (8) and the attenuation range
  // (8). Inner cone, outer cone and the type byte follow.
  const size_t spotCones = nodeEnd(b, "spot") + 12 + 8 + 8;
  // A mesh record goes on after the node fields with its primitive count, then one int per
  // primitive.
  const size_t armPrimitives = nodeEnd(b, "arm");
  // The count of written nodes, which is the first bone index out of range.
  const int nodes = int(written.nodes.size());
  // The file-order index of a node as text, used both to patch a bone index and to build the
  // expected message.
  const auto indexOf = [&](const char* name) {
    for (size_t i = 0; i < written.nodes.size(); ++i)
      if (written.nodes[i]->name() == name) return std::to_string(i);
    ADD_FAILURE() << name << " was not written";
    return std::string();
  };
  // Skips the primitive count (4), arm's two primitive indices (8) and the bone count (4) to reach
  // the first bone's node index.
  const size_t armFirstBone = armPrimitives + 4 + 8 + 4;
  // Each case holds the patched bytes and the expected refusal message. An empty message means the
  // bytes must load. The boundary cases show which values are just accepted, such as cones of 0
  // and π or a back plane of 1e9.
  const struct {
    std::string bytes, message;
  } cases[] = {
      {b, ""},
      {patched(b, utf("a.png") + be32(0), utf("a.png") + be32(2)),
       scene + "Invalid texture type (\"dir/a.png\" type was 2)"},
      {patched(b, utf("BASEMAP1") + be16(1), utf("BASEMAP1") + be16(2)),
       scene + "Invalid texture index (2) in material \"shiny\""},
      {patched(b, utf("BASEMAP") + be16(0), utf("BASEMAP") + be16(-1)),
       scene + "Invalid texture index (-1) in material \"shiny\""},
      {patchedAt(b, triangleMaterial, be16(-1)), scene + "Invalid material index (-1), maximum is 2."},
      {patchedAt(b, triangleMaterial, be16(2)), scene + "Invalid material index (2), maximum is 2."},
      {patchedAt(b, armPrimitives + 4, be32(2)), scene + "Invalid primitive index (2) in primitive 1."},
      {patchedAt(b, armFirstBone, be32(nodes)),
       scene + "Invalid bone index (" + std::to_string(nodes) + ") in \"arm\"."},
      // Lights and cameras may be taken away from a loaded scene (removeLightsAndCameras): they are no bones.
      {patchedAt(b, armFirstBone, be32(std::stoi(indexOf("eye")))),
       scene + "Bone (" + indexOf("eye") + ") of \"arm\" is the light or camera \"eye\"."},
      {patchedAt(b, armFirstBone, be32(std::stoi(indexOf("lamp")))),
       scene + "Bone (" + indexOf("lamp") + ") of \"arm\" is the light or camera \"lamp\"."},
      {patchedAt(b, armFirstBone, be32(std::stoi(indexOf("box")))), ""},
      {patchedAt(b, eyePlanes, beFloat(0.0001f) + beFloat(1e9f) + beFloat(3.12413931f)), ""},
      {patchedAt(b, eyePlanes, beFloat(0.0001f) + beFloat(0.00005f)),
       scene + "Invalid front/back plane (0.0001/5e-05) in \"eye\"."},
      {patchedAt(b, eyePlanes + 4, beFloat(2e9f)), scene + "Invalid front/back plane (0.125/2e+09) in \"eye\"."},
      {patchedAt(b, eyePlanes + 8, beFloat(0.02f)), scene + "Invalid horizontal field-of-view (0.02) in \"eye\"."},
      {patchedAt(b, spotCones, beFloat(0) + beFloat(3.14159274f)), ""},
      {patchedAt(b, spotCones, beFloat(-0.1f)), scene + "Light inner cone (-0.1) invalid in object \"spot\"."},
      {patchedAt(b, spotCones + 4, beFloat(3.15f)), scene + "Light outer cone (3.15) invalid in object \"spot\"."},
      {patchedAt(b, spotCones + 8, std::string(1, '\0')), scene + "Light type (0) invalid in object \"spot\"."},
      {patchedAt(b, nodeEnd(b, "wire"), be32(5) + be32(6)), scene + "Invalid line/path count (5/6)"},
      {patchedAt(b, nodeEnd(b, "wire"), be32(100001) + be32(0)), scene + "Invalid line/path count (100001/0)"},
      {patchedAt(b, nodeEnd(b, "wire"), be32(-1) + be32(-2)), scene + "Invalid line/path count (-1/-2)"},
      {patchedAt(b, written.sectionCounts[9], be32(nodes + 1)),
       scene + "Transform animation count (" + std::to_string(nodes + 1) + ") does not match node count (" +
           std::to_string(nodes) + ")."},
      {patched(b, utf("body"), utf("bodx"), 1), scene + "Transform animation (bodx) does not match node name (body)."},
      {patched(b, be32(0x12345603), be32(0x12345699)),
       "Failed to load scene file \"ByteArrayInputStream\", check id was 12345699 but should be 12345603"},
      {patchedAt(b, written.sectionCounts[0], be32(-1)),
       "Failed to load scene \"ByteArrayInputStream\". Invalid texture count (-1)."},
  };
  // One manager serves all cases, because only the refusal message is checked.
  StubManager manager;
  // The message is printed on failure so a wrong case is easy to find.
  for (const auto& c : cases) EXPECT_EQ(refusal(c.bytes, &sample.context, &manager), c.message) << c.message;
}

// A file marked for another platform is refused, whatever the platform value.
TEST(SceneLoading, FilesOfAnotherPlatformAreRefused) {
  Sample sample;
  StubManager manager;
  // The exporter writes DX into the header, while the context stays GLES2.
  sample.scene.platform = gr::Context::PLATFORM_DX;
  EXPECT_EQ(refusal(scenefiletest::exportScene(sample.scene).bytes, &sample.context, &manager),
            "Cannot load scene file dir/scene.hgr, invalid platform (file:dx, current:gles2)");
  // Numbers outside the platforms are named as numbers (the header's platform is the s16 at offset 12).
  sample.scene.platform = gr::Context::PLATFORM_GLES2;
  const std::string gles2 = scenefiletest::exportScene(sample.scene).bytes;
  // The header holds the tag (4), the version as s16, an int and another s16, so the platform s16
  // starts at offset 12.
  ASSERT_EQ(gles2.substr(12, 2), be16(gr::Context::PLATFORM_GLES2));
  // Values that name no platform, including the extremes of the s16 range, appear in the message
  // as plain numbers.
  for (int platform : {9, 15, 42, 32767, -1, -32768})
    EXPECT_EQ(refusal(patchedAt(gles2, 12, be16(platform)), &sample.context, &manager),
              "Cannot load scene file dir/scene.hgr, invalid platform (file:" + std::to_string(platform) +
                  ", current:gles2)");
}

/// A file of plain nodes with the given parent indices, named n0, n1, ...
std::string plainNodes(const std::vector<int>& parents) {
  // Builds a file of plain nodes. Every node is exported as its own root and then given the wanted
  // parent index by patching.
  std::vector<Ptr<Node>> nodes;
  SceneExport scene;
  for (size_t i = 0; i < parents.size(); ++i) {
    // The nodes are kept in the vector so they stay alive until the export has run.
    nodes.push_back(named(new Node(), ("n" + std::to_string(i)).c_str()));
    scene.roots.push_back(nodes.back());
  }
  std::string bytes = scenefiletest::exportScene(scene).bytes;
  // Patched in place, each name searched from the previous one on: the deep chains hold a thousand nodes.
  size_t at = 0;
  for (size_t i = 0; i < parents.size(); ++i) {
    const std::string name = utf("n" + std::to_string(i));
    // at moves to the end of node i's record. The parent index is the last of its three ints, at
    // at - 4. Searching from the previous position keeps the thousand-node chains fast.
    at = bytes.find(name, at) + name.size() + 48 + 12;
    bytes.replace(at - 4, 4, be32(parents[i]));
  }
  return bytes;
}

// Parent indices must lie in range and must not form a cycle, and depth is capped.
TEST(SceneLoading, HierarchiesWithCyclesOrTooDeepAreRefused) {
  CpuContext context;
  StubManager manager;
  // A negative parent other than -1 still makes n0 top-level. n1 to n3 all hang under n0 and come
  // back in reverse order.
  const Ptr<Scene> scene = load(plainNodes({-7, 0, 0, 0}), &context, &manager);
  EXPECT_EQ(children(scene), "n0");
  EXPECT_EQ(children(scene->firstChild()), "n3 n2 n1");

  const std::string scene0 = "Failed to load scene \"dir/scene.hgr\". ";
  // The cases are index 2 among two nodes (out of range), n1 as its own parent, and the loop n0 →
  // n2 → n3 → n0, reported at n0.
  EXPECT_EQ(refusal(plainNodes({-1, 2}), &context, &manager), scene0 + "Invalid node parent index (2) in \"n1\".");
  EXPECT_EQ(refusal(plainNodes({-1, 1}), &context, &manager), scene0 + "Invalid node parent index (1) in \"n1\".");
  EXPECT_EQ(refusal(plainNodes({2, -1, 3, 0}), &context, &manager), scene0 + "Invalid node parent index (2) in \"n0\".");

  // A chain as deep as allowed loads; one more level is refused.
  std::vector<int> chain(Scene::MAX_NODE_DEPTH);
  // chain[i] = i - 1 makes n0 top-level and each later node a child of the one before, so n999
  // ends up MAX_NODE_DEPTH deep.
  for (int i = 0; i < Scene::MAX_NODE_DEPTH; ++i) chain[size_t(i)] = i - 1;
  const Ptr<Scene> deep = load(plainNodes(chain), &context, &manager);
  EXPECT_EQ(deep->findNodeByName(("n" + std::to_string(Scene::MAX_NODE_DEPTH - 1)).c_str())->depth(),
            Scene::MAX_NODE_DEPTH);
  // One node more, under the deepest one, goes past the limit.
  chain.push_back(Scene::MAX_NODE_DEPTH - 1);
  EXPECT_EQ(refusal(plainNodes(chain), &context, &manager), scene0 + "Node \"n1000\" lies deeper than 1000 levels.");
}

// Property checks, covered case by case.
TEST(SceneLoading, UserPropertiesAreCheckedAndParticleSystemsDoNotNestInThemselves) {
  const std::string scene0 = "Failed to load scene \"dir/scene.hgr\". ";
  const struct {
    std::vector<std::pair<std::string, std::string>> properties;
    int level;
    std::string message;
  } cases[] = {
      {{{"body", "perspectivecorrection=-0.5"}}, 0, ""},
      {{{"body", "perspectivecorrection=100.9"}}, 100, ""},
      {{{"body", "perspectivecorrection=101"}},
       -1,
       "Failed parse PerspectiveCorrection=<level 0-100> User Property field from object \"body\" in scene "
       "\"dir/scene.hgr\""},
      {{{"body", "perspectivecorrection=-1"}}, -1, "Failed parse PerspectiveCorrection=<level 0-100> User Property "
                                                    "field from object \"body\" in scene \"dir/scene.hgr\""},
      // A system whose own entry names it again, directly or through another system.
      {{{"box", "particle=smoke"}, {"dir/smoke.prs", "particle=smoke"}},
       -1,
       scene0 + "Particle system \"dir/smoke.prs\" of \"dir/smoke.prs\" would contain itself."},
      {{{"box", "particle=smoke"}, {"dir/smoke.prs", "particle=fire"}, {"dir/fire.prs", "particle=smoke"}},
       -1,
       scene0 + "Particle system \"dir/smoke.prs\" of \"dir/fire.prs\" would contain itself."},
      {{{"box", "particle=smoke"}, {"dir/smoke.prs", "particle=fire"}}, -1, ""},
  };
  // A fresh Sample for each case, since each one replaces the property set and exports again.
  for (const auto& c : cases) {
    Sample sample;
    sample.properties->clear();
    for (const auto& p : c.properties) (*sample.properties)[p.first.c_str()] = p.second.c_str();
    const std::string bytes = scenefiletest::exportScene(sample.scene).bytes;
    StubManager manager;
    // refusal catches only io::DataCorruptedException, so the perspective-correction messages must
    // be thrown as that type too, even though they are worded differently. The level in a refused
    // case is not used.
    if (!c.message.empty()) {
      EXPECT_EQ(refusal(bytes, &sample.context, &manager), c.message);
      continue;
    }
    // Accepted cases: -0.5 gives level 0 and 100.9 gives 100, read from body's first primitive.
    const Ptr<Scene> scene = load(bytes, &sample.context, &manager);
    const hgr::Mesh* body = static_cast<hgr::Mesh*>(scene->findNodeByName("body"));
    EXPECT_EQ(static_cast<CpuPrimitive*>(body->getPrimitive(0))->perspectiveCorrection, c.level);
  }
}

// Without lights, properties or animations the loader must still give sensible defaults.
TEST(SceneLoading, MeshesGetNoLightWithoutLightsAndNoPropertiesWithoutASet) {
  Sample sample;
  // Unlinked lights are no longer reachable from root, so the exporter does not write them.
  sample.lamp->unlink();
  sample.spot->unlink();
  // A null set makes the exporter write an empty property section, and a null animation set makes
  // it write an animation count of 0.
  sample.scene.properties = nullptr;
  sample.scene.animations = nullptr;
  StubManager manager;
  const Ptr<Scene> scene = load(scenefiletest::exportScene(sample.scene).bytes, &sample.context, &manager);
  const hgr::Mesh* body = static_cast<hgr::Mesh*>(scene->findNodeByName("body"));
  EXPECT_EQ(body->lights(), 0);
  EXPECT_FALSE(scene->userProperties());
  EXPECT_FALSE(body->isBillBoard());
  // The loaded scene still has a transform animation set, just an empty one.
  ASSERT_TRUE(scene->transformAnimations()) << "a file without animations still gives a set";
  EXPECT_EQ(scene->transformAnimations()->size(), 0);
}

// A hand-written file with no nodes and two animations that share the name "ghost".
TEST(SceneLoading, AnimationsOfAFileWithoutNodesAreKeptUnchecked) {
  io::ByteArrayOutputStream bytes;
  {
    hgr::SceneOutputStream out(&bytes, 0, gr::Context::PLATFORM_GLES2, 0);
    out.writeByte(0);
    out.writeFloat(0);
    out.writeFloat(1000);
    out.writeFloat3(float3(1, 1, 1));
    int id = 0x12345600;
    out.writeInt(id++);
    // The texture and material counts, both zero, follow the first check id.
    out.writeInt(0);
    out.writeInt(0);
    // Seven sections are empty: primitives and the six node kinds, each after its own check id.
    for (int section = 0; section < 7; ++section) {
      out.writeInt(id++);
      out.writeInt(0);
    }
    // The animation section: its check id, then a count of 2 that no node count can match.
    out.writeInt(id++);
    out.writeInt(2);
    Ptr<TransformAnimation> still = new TransformAnimation(TransformAnimation::REPEAT, 1, 1, 1, 1, 1, 1);
    for (const char* name : {"ghost", "ghost"}) {
      out.writeUTF(name);
      out.writeTransformAnimation(still);
    }
    out.writeInt(id++);
    out.writeInt(0);
  }
  CpuContext context;
  StubManager manager;
  const Ptr<Scene> scene =
      load(std::string(reinterpret_cast<const char*>(bytes.array().data()), size_t(bytes.size())), &context, &manager);
  // With no nodes the count is not checked, and the two entries of one name end up as a single
  // entry.
  EXPECT_EQ(scene->transformAnimations()->size(), 1);
  EXPECT_TRUE(scene->transformAnimations()->get("ghost"));
}

// 100000 lines and paths, the largest count that loads; the loader-check table shows 100001
// refused.
TEST(SceneLoading, HundredThousandLinesAndPathsLoad) {
  CpuContext context;
  Ptr<hgr::Lines> lines = named(new hgr::Lines(&context, "lines-alpha"), "many");
  // Space for all lines and paths is reserved up front, before the 100000 adds.
  lines->reserve(100000, 100000);
  for (int i = 0; i < 100000; ++i) {
    lines->addLine(float3(float(i), 0, 0), float3(0, float(i), 0), float4(1, 1, 1, 1));
    // Path values are not range-checked: -99999 comes back as it was stored.
    lines->addPath(i, -i);
  }
  SceneExport scene;
  scene.roots = {lines};
  StubManager manager;
  const Ptr<Scene> loaded = load(scenefiletest::exportScene(scene).bytes, &context, &manager);
  // The line set is the scene's only node, so it is the first child.
  const hgr::Lines* read = static_cast<hgr::Lines*>(loaded->firstChild());
  EXPECT_EQ(read->lines(), 100000);
  EXPECT_EQ(read->getPath(99999).second, -99999);
}

// An independent reader.

/// A reader of newest-version scene files written with Python's struct module alone: it prints what it finds
/// in each record, checks the check ids and the animation names, and ends with the number of bytes left.
const char* const PYTHON_READER = R"PY(
import struct, sys

data = open(sys.argv[1], 'rb').read()
pos = 0

def take(fmt):
    global pos
    values = struct.unpack_from(fmt, data, pos)
    pos += struct.calcsize(fmt)
    return values

def one(fmt):
    return take('>' + fmt)[0]

def utf():
    global pos
    n = one('h')
    assert n >= 0, 'negative string length'
    text = data[pos:pos + n].decode('utf-8')
    pos += n
    return text

def g(v):
    return '%g' % v

def r(v):
    return '%g' % (round(v, 3) + 0.0)

def vec(values):
    return '(' + ' '.join(g(v) for v in values) + ')'

def quantised(n, dim):
    if n <= 2:
        return [take('>%df' % dim) for _ in range(n)]
    low = take('>%df' % dim)
    high = take('>%df' % dim)
    step = struct.unpack('f', struct.pack('f', 1.0 / 65535.0))[0]
    return [tuple(low[c] + take('>H')[0] * step * (high[c] - low[c]) for c in range(dim)) for _ in range(n)]

def keys(values):
    return '[' + ' '.join('(' + ' '.join(r(v) for v in k) + ')' for k in values) + ']'

check = 0x12345600
def check_id():
    global check
    got = one('i')
    assert got == check, 'check id %x, expected %x' % (got, check)
    check += 1

RAW = {'S_32': '<f', 'V2_32': '<2f', 'V3_32': '<3f', 'V4_32': '<4f', 'S_8': '<B', 'V2_8': '<2B',
       'V3_8': '<3B', 'V4_8': '<4B', 'S_16': '<H', 'V2_16': '<2H', 'V3_16': '<3H', 'V4_16': '<4H', 'V4_5': '<H',
       'V2_16F': '<2e', 'V3_16F': '<3e', 'V4_16F': '<4e'}
TYPES = ['DT_POSITION', 'DT_POSITIONT', 'DT_BONEWEIGHTS', 'DT_BONEINDICES', 'DT_NORMAL', 'DT_DIFFUSE',
         'DT_SPECULAR', 'DT_TEX0', 'DT_TEX1', 'DT_TEX2', 'DT_TEX3', 'DT_TANGENT']

out = []
tag = data[:4]
pos = 4
assert tag == b'hgrf', tag
out.append('header %d %d %d %d' % (one('h'), one('i'), one('h'), one('h')))
out.append('fog %d %s %s %s' % (one('B'), g(one('f')), g(one('f')), vec(take('>3f'))))
check_id()
for _ in range(one('i')):
    out.append('texture %s %d' % (utf(), one('i')))
for _ in range(one('i')):
    line = 'material %s %s %d' % (utf(), utf(), one('i'))
    for _ in range(one('B')):
        line += ' %s=texture%d' % (utf(), one('h'))
    for _ in range(one('B')):
        line += ' %s=%s' % (utf(), vec(take('>4f')))
    for _ in range(one('B')):
        line += ' %s=%s' % (utf(), g(one('f')))
    out.append(line)
check_id()
for _ in range(one('i')):
    vertices, indices = one('i'), one('i')
    formats = {}
    for _ in range(one('B')):
        name = utf()
        formats[name] = utf()
    line = 'primitive %d %d material%d type%d' % (vertices, indices, one('h'), one('h'))
    line += ' %s %s' % (vec(take('>4f')), vec(take('>4f')))
    for t in TYPES:
        if t in formats:
            fmt = RAW[formats[t]]
            line += ' %s:%s=' % (t, formats[t]) + ''.join(vec(take(fmt)) for _ in range(vertices))
    line += ' indices=' + vec(take('<%dH' % indices))
    line += ' bones=' + vec(take('%dB' % one('B')))
    out.append(line)

def node(kind):
    name = utf()
    m = take('>12f')
    flags, ident, parent = one('i'), one('i'), one('i')
    return '%s %s parent%d id%d flags%x translation%s' % (kind, name, parent, ident, flags & 0xffffffff,
                                                             vec((m[3], m[7], m[11])))

names = []
check_id()
for _ in range(one('i')):
    line = node('mesh')
    names.append(line.split()[1])
    line += ' primitives' + vec(take('>%di' % one('i')))
    for _ in range(one('i')):
        bone = one('i')
        m = take('>12f')
        line += ' bone%d%s' % (bone, vec((m[3], m[7], m[11])))
    out.append(line)
check_id()
for _ in range(one('i')):
    line = node('camera')
    names.append(line.split()[1])
    out.append(line + ' planes%s fov%s' % (vec(take('>2f')), g(one('f'))))
check_id()
for _ in range(one('i')):
    line = node('light')
    names.append(line.split()[1])
    line += ' colour%s unused%s atten%s cones%s' % (vec(take('>3f')), vec(take('>2f')), vec(take('>2f')),
                                                    vec(take('>2f')))
    out.append(line + ' type%d' % one('B'))
check_id()
for _ in range(one('i')):
    line = node('dummy')
    names.append(line.split()[1])
    out.append(line + ' box%s%s' % (vec(take('>3f')), vec(take('>3f'))))
check_id()
for _ in range(one('i')):
    line = node('lines')
    names.append(line.split()[1])
    lines, paths = one('i'), one('i')
    line += ' ' + ''.join('%s-%s' % (vec(take('>3f')), vec(take('>3f'))) for _ in range(lines))
    line += ' paths' + ''.join(vec(take('>2i')) for _ in range(paths))
    out.append(line)
check_id()
for _ in range(one('i')):
    line = node('node')
    names.append(line.split()[1])
    out.append(line)

def sequence():
    n, dim = one('i'), one('i')
    assert dim in (3, 4), dim
    return 'seq%d' % dim + keys(quantised(n, dim))

def timed():
    return 'timed' + keys(quantised(one('i'), 4))

check_id()
count = one('i')
assert count in (0, len(names)), (count, names)
for i in range(count):
    name = utf()
    assert name == names[i], (name, names[i])
    rates = take('>4B')
    compact = one('B')
    line = 'animation %s rates%s end%d' % (name, vec(rates[:3]), rates[3])
    if compact:
        line += ' compact ' + timed() + ' ' + sequence() + ' ' + timed() + ' endtime' + g(one('f'))
    else:
        line += ' ' + sequence() + ' ' + sequence() + ' ' + sequence()
    out.append(line)
check_id()
for _ in range(one('i')):
    out.append('property %s=%r' % (utf(), utf()))
out.append('left %d' % (len(data) - pos))
print('\n'.join(out))
)PY";

// The Python reader must parse the exported file on its own and print the lines below.
TEST(SceneLoading, AnIndependentReaderReadsTheWrittenFile) {
  Sample sample;
  filetest::ScratchDir dir;
  filetest::writeFile(dir / "scene.hgr", scenefiletest::exportScene(sample.scene).bytes);
  filetest::writeFile(dir / "read_scene.py", PYTHON_READER);
  // Runs python3 on the scratch files with stderr merged into the output, so a failed assertion in
  // the reader shows up in the test failure.
  FILE* pipe = popen(("python3 '" + dir / "read_scene.py" + "' '" + dir / "scene.hgr" + "' 2>&1").c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string out;
  char buffer[4096];
  // Reads the reader's output until end of file.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // A non-zero exit status means the reader failed, and its output is printed.
  ASSERT_EQ(pclose(pipe), 0) << out;
  // The sample as the reader sees it: every record, the node indices of the file's node order (meshes, cameras,
  // lights, dummies, line sets, plain nodes), the 16-bit flags sign-extended, the scale and bias of joint's
  // position keys applied, keys within the quantisation (printed to three decimals), and no byte left over.
  const std::string expected = R"TXT(header 193 133379 0 5
fog 1 5 50 (0.5 0.25 0.125)
texture a.png 0
texture sky/cube.dds 1
material shiny fx/lit 3 BASEMAP=texture0 BASEMAP1=texture1 TINT=(1 2 3 4) GLOSS=0.75
material matte plain 0
primitive 3 3 material0 type3 (1 0 0 0) (1 0 0 0) DT_POSITION:V3_32=(-1 0 0)(1 0 0)(0 2 0.5) indices=(0 1 2) bones=()
primitive 4 0 material1 type4 (1 0 0 0) (1 0 0 0) DT_POSITION:V3_32=(0 0 0)(1 0 0)(0 1 0)(1 1 0) DT_BONEWEIGHTS:V4_8=(255 0 0 0)(128 127 0 0)(0 255 0 0)(1 2 3 4) DT_BONEINDICES:V4_8=(0 0 0 0)(0 0 0 0)(0 0 0 0)(0 0 0 0) DT_TEX0:V2_32=(0 0)(1 0)(0 1)(1 1) indices=() bones=(0 1)
mesh body parent7 id0 flags71 translation(10 0 0) primitives(0)
mesh arm parent0 id0 flags71 translation(-10 0 0) primitives(1 0) bone12(0 -1 0) bone7(0 0 0)
camera eye parent7 id0 flags11 translation(0 0 0) planes(0.125 512) fov1.25
light spot parent7 id0 flags4d translation(-1 1 0) colour(1 1 1) unused(0 0) atten(1e+09 1e+09) cones(0.2 0.4) type3
light lamp parent0 id0 flags49 translation(0 0 0) colour(1 0.5 0.25) unused(0 0) atten(10 20) cones(0 3.13845) type2
dummy box parent7 id0 flagsffff8231 translation(0 0 0) box(-1 -2 -3)(4 5 6)
lines wire parent-1 id0 flags61 translation(0 0 0) (0 0 0)-(1 2 3)(-1 -2 -3)-(4 5 6) paths(0 2)
node root parent-1 id11 flags1 translation(1 2 3)
node group parent7 id0 flags1 translation(0 0 0)
node c parent8 id0 flags1 translation(0 0 0)
node b parent8 id0 flags1 translation(0 0 0)
node a parent8 id0 flags1 translation(0 0 0)
node joint parent7 id-5 flags1 translation(0 1 0)
animation body rates(0 2 0) end3 compact timed[(10 0 0 0) (12 1 0 0.5) (15 0 2 1.5)] seq4[(0 0 0 1) (0 0 0.383 0.924) (0 0 0.707 0.707)] timed[(1 1 1 0) (2 2 2 1)] endtime1.5
animation arm rates(0 0 0) end0 compact timed[] seq4[] timed[] endtime0
animation eye rates(0 0 0) end0 compact timed[] seq4[] timed[] endtime0
animation spot rates(0 0 0) end0 compact timed[] seq4[] timed[] endtime0
animation lamp rates(0 0 0) end0 compact timed[] seq4[] timed[] endtime0
animation box rates(0 0 0) end0 compact timed[] seq4[] timed[] endtime0
animation wire rates(0 0 0) end0 compact timed[] seq4[] timed[] endtime0
animation root rates(0 0 0) end0 compact timed[] seq4[] timed[] endtime0
animation group rates(0 0 0) end0 compact timed[] seq4[] timed[] endtime0
animation c rates(0 0 0) end0 compact timed[] seq4[] timed[] endtime0
animation b rates(0 0 0) end0 compact timed[] seq4[] timed[] endtime0
animation a rates(0 0 0) end0 compact timed[] seq4[] timed[] endtime0
animation joint rates(4 2 0) end0 seq3[(0 1 2) (0.5 1.5 2) (1 3 2) (1.5 5.5 2)] seq4[(0 0 0 1) (0 0 0.383 0.924) (0 0 0.707 0.707)] seq3[]
property box='particle=smoke; time=2'
property wire='-- a comment only'
property body='billboard=1\nPerspectiveCorrection = 100.9'
left 0
)TXT";
  // Any difference in layout, order or value changes some line of the text.
  EXPECT_EQ(out, expected);
}

// Versions.

/// A file of the version holding one material, one primitive (positions), a mesh, a plain child of it, an
/// animation for each and a user property that makes the mesh a billboard.
std::string versionFile(int version) {
  // Builds a file by hand for the given version, adding or leaving out fields according to the
  // version.
  std::string f = "hgrf" + be16(version);
  // From version 191 an int follows the version. The reader prints 0x00020903 as 133379.
  if (version >= 191) f += be32(0x00020903);
  f += be16(0);
  // Only from version 180 does the header carry a platform.
  if (version >= 180) f += be16(gr::Context::PLATFORM_GLES2);
  // Fog type 1, start 1, end 9 and colour (1, 1, 1).
  f += std::string(1, '\1') + beFloat(1) + beFloat(9) + beFloat(1) + beFloat(1) + beFloat(1);
  // No textures, then one material "m" with effect "fx", flags 0 and three zero parameter counts.
  f += be32(0x12345600) + be32(0) + be32(1) + utf("m") + utf("fx") + be32(0) + std::string(3, '\0');
  f += be32(0x12345601) + be32(1);
  // Vertex and index counts are s16 before version 190 and ints from 190 on.
  f += version < 190 ? be16(3) + be16(3) : be32(3) + be32(3);
  // One format entry giving positions as V3_32, then material 0 and the triangle type.
  f += "\x01" + utf("DT_POSITION") + utf("V3_32") + be16(0) + be16(gr::Primitive::PRIM_TRI);
  // From version 190 the primitive carries two float4 values of (1, 0, 0, 0), the same pair the
  // reader prints for exported primitives. Older versions have 20 zero bytes here instead.
  if (version >= 190) f += beFloat(1) + std::string(12, '\0') + beFloat(1) + std::string(12, '\0');
  if (version < 190) f += std::string(20, '\0');
  // Positions (0,0,0), (1,0,0) and (0,1,0), stored little-endian, so the loaded bound maximum is
  // (1, 1, 0).
  for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) f += leFloat(v);
  // Indices 0, 1, 2 as little-endian u16, then a used-bone count of zero.
  f += std::string("\x00\x00\x01\x00\x02\x00", 6) + std::string(1, '\0');
  // Twelve big-endian floats 1,0,0,0, 0,1,0,0, 0,0,1,0: the identity rotation with zero
  // translation.
  const std::string identity = beFloat(1) + std::string(16, '\0') + beFloat(1) + std::string(16, '\0') + beFloat(1) +
                               std::string(4, '\0');
  // A node record: flags 1, an id only from version 191, then the parent index.
  auto node = [&](const std::string& name, int id, int parent) {
    return utf(name) + identity + be32(1) + (version >= 191 ? be32(id) : "") + be32(parent);
  };
  // One mesh using primitive 0, with zero bones.
  f += be32(0x12345602) + be32(1) + node("mesh", 7, -1) + be32(1) + be32(0) + be32(0);
  // Cameras, lights, dummies and line sets: four empty sections.
  for (int id = 0x12345603; id <= 0x12345606; ++id) f += be32(id) + be32(0);
  // One plain node, "child", whose parent is node 0 (the mesh).
  f += be32(0x12345607) + be32(1) + node("child", 8, 0);
  // Two animations, matching the two nodes.
  f += be32(0x12345608) + be32(2);
  if (version < 192) {
    // Positions (1, 0, 0) and (3, 0, 0) stored as V3_32 keys 0 and 1 with scale 2 and bias (1, 0, 0, 0); no
    // rotation or scale keys.
    const std::string keys = leFloat(0) + leFloat(0) + leFloat(0) + leFloat(1) + leFloat(0) + leFloat(0);
    const std::string sequences = be32(2) + utf("V3_32") + beFloat(2) + beFloat(1) + std::string(12, '\0') + keys +
                                  be32(0) + utf("V4_16") + beFloat(1) + std::string(16, '\0') + be32(0) +
                                  utf("V3_32") + beFloat(1) + std::string(16, '\0');
    // Before version 192 each animation starts with four bytes, which the reader treats as three
    // rates and an end. No compact flag follows before version 192.
    for (const char* name : {"mesh", "child"}) f += utf(name) + std::string{10, 10, 10, 3} + sequences;
  } else {
    // One four-value key (0, 0, 0, 1): the identity rotation.
    const std::string rotation = be32(1) + be32(4) + beFloat(0) + beFloat(0) + beFloat(0) + beFloat(1);
    // Two timed keys, (1, 0, 0, 0) and (3, 0, 0, 0.2), where the fourth value is the key's time.
    const std::string positions = be32(2) + beFloat(1) + std::string(8, '\0') + beFloat(0) + beFloat(3) +
                                  std::string(8, '\0') + beFloat(0.2f);
    // The mesh uses the compact layout (flag 1): timed positions, the rotation sequence, no scale
    // keys, and from version 193 an explicit end time of 2.5.
    f += utf("mesh") + std::string{10, 10, 10, 3, 1} + positions + rotation + be32(0) +
         (version >= 193 ? beFloat(2.5f) : "");
    // The child uses the plain layout (flag 0): a three-value position sequence (1,0,0), (3,0,0),
    // the rotation, and an empty three-value sequence.
    f += utf("child") + std::string{10, 10, 10, 3, 0} + be32(2) + be32(3) + beFloat(1) + std::string(8, '\0') +
         beFloat(3) + std::string(8, '\0') + rotation + be32(0) + be32(3);
  }
  // One property, billboard=yes, for the mesh.
  f += be32(0x12345609) + be32(1) + utf("mesh") + utf("billboard=yes");
  return f;
}

// Every version from MIN_VERSION to MAX_VERSION must load and give the same mesh, child, bound,
// effect and animation.
TEST(SceneLoading, EveryVersionLoads) {
  for (int version = hgr::SceneInputStream::MIN_VERSION; version <= hgr::SceneInputStream::MAX_VERSION; ++version) {
    SCOPED_TRACE(version);
    // Versions below 180 carry no platform field, and the test loads them under a DX context.
    CpuContext context(version < 180 ? gr::Context::PLATFORM_DX : gr::Context::PLATFORM_GLES2);
    StubManager manager;
    Ptr<Scene> scene;
    try {
      scene = load(versionFile(version), &context, &manager);
    } catch (const lang::Throwable& e) {
      // The loader's message is shown in place of a bare exception.
      FAIL() << message(e);
    }
    const hgr::Mesh* mesh = static_cast<hgr::Mesh*>(scene->findNodeByName("mesh"));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(children(mesh), "child");
    // Ids exist in the file only from version 191. Older files load with id 0.
    EXPECT_EQ(mesh->id(), version >= 191 ? 7 : 0);
    EXPECT_TRUE(mesh->isBillBoard());
    ASSERT_EQ(mesh->primitives(), 1);
    EXPECT_EQ(mesh->getPrimitive(0)->boundMax(), float3(1, 1, 0));
    EXPECT_EQ(manager.shaders, std::vector<std::string>{"dir/fx"});
    const TransformAnimation* animation = scene->transformAnimations()->get("mesh");
    ASSERT_TRUE(animation);
    // The expected end time: 2.5 as stored from version 193, 0.1 for version 192 and 0.2 for older
    // files.
    const float endTime = version >= 193 ? 2.5f : version == 192 ? 0.1f : 0.2f;
    EXPECT_FLOAT_EQ(animation->endTime(), endTime);
    // Position time keys exist only in the compact layout, which starts at version 192.
    EXPECT_EQ(animation->positionTimeKeys() != nullptr, version >= 192);
    float3 position, scale;
    math::quaternion rotation;
    animation->eval(0.f, &position, &rotation, &scale);
    // At time 0 the position is the first key. For old files that is 0 × scale 2 + bias 1 = 1.
    EXPECT_NEAR(position.x, 1.f, 1e-6f);
    EXPECT_EQ(scale, float3(1, 1, 1));
    EXPECT_EQ(rotation.w, 1.f);
  }
}

// Damaged files.

/// Loads the bytes; true when they load, false when they are refused with io::IOException (the scene file
/// errors and the data stream's). Anything else fails the test.
bool loadsOrIsRefused(const std::string& bytes, gr::Context* context, hgr::ResourceManager* manager,
                      const std::string& what) {
  // A load that succeeds gives true.
  try {
    load(bytes, context, manager);
    return true;
  } catch (const io::IOException& e) {
    // A refusal must carry a message. An empty one is counted as a failure, though the bytes still
    // count as refused.
    if (message(e).empty()) ADD_FAILURE() << what << ": an empty message";
    return false;
  } catch (const lang::Throwable& e) {
    ADD_FAILURE() << what << ": " << message(e);
  } catch (...) {
    ADD_FAILURE() << what << ": an exception of no engine class";
  }
  return false;
}

// Cut and overwritten versions of an exported sample must either load or be refused with
// io::IOException.
TEST(SceneLoading, DamagedFilesAreRefusedCleanly) {
  Sample sample;
  // The sample without its line set, so only root's subtree is written.
  sample.wire->unlink();
  sample.scene.roots = {sample.root};
  const WrittenScene written = scenefiletest::exportScene(sample.scene);
  const std::string& bytes = written.bytes;
  StubManager manager;
  // The untouched file must load. Otherwise the damaged variants below would show nothing.
  ASSERT_TRUE(loadsOrIsRefused(bytes, &sample.context, &manager, "whole"));

  // Every proper prefix, including the empty one, must be refused.
  for (size_t length = 0; length < bytes.size(); ++length)
    EXPECT_FALSE(loadsOrIsRefused(bytes.substr(0, length), &sample.context, &manager, "cut at " + std::to_string(length)))
        << "cut at " << length;

  // Four bytes at every offset set to the largest value, the smallest or -1 (taking turns by offset; the
  // fuzz target tries the rest): counts, lengths, indices and values alike. Most are refused; none may do
  // anything else.
  const std::string huge[] = {be32(INT_MAX), be32(INT_MIN), be32(-1)};
  // Every offset is overwritten with one of the three values, chosen by offset modulo 3. Either
  // outcome is accepted, as long as it is a load or a clean refusal.
  for (size_t at = 0; at + 4 <= bytes.size(); ++at)
    loadsOrIsRefused(patchedAt(bytes, at, huge[at % 3]), &sample.context, &manager, "patched at " + std::to_string(at));

  // Every section count must be refused with each of the three values.
  for (size_t at : written.sectionCounts)
    for (const std::string& value : huge)
      EXPECT_FALSE(loadsOrIsRefused(patchedAt(bytes, at, value), &sample.context, &manager, "count"))
          << "section count at " << at;
}

}  // namespace
