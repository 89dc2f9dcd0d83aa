// The scene node: defaults and fog, the camera it finds or makes, pruning lights and cameras, the bounding box
// of its visuals, posing from the animation set with particle systems advanced after, merging (order,
// animations, refused cycles) and copies that share the sets.
#include <gtest/gtest.h>
#include <hgr/Camera.h>
#include <hgr/Light.h>
#include <hgr/ParticleSystem.h>
#include <hgr/Scene.h>
#include <hgr/TransformAnimation.h>
#include <hgr/TransformAnimationSet.h>
#include <hgr/UserPropertySet.h>
#include <hgr/Visual.h>
#include <lang/Exception.h>
#include <lang/Math.h>
#include <lang/Ptr.h>
#include <math/float3x3.h>
#include <math/float3x4.h>

#include <string>

#include "ParticleTestSupport.h"

using hgr::Node;
using hgr::Scene;
using hgr::TransformAnimation;
using hgr::TransformAnimationSet;
using lang::Ptr;
using math::float3;
using math::float3x3;
using math::float3x4;
using particletest::with;

namespace {

std::string message(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

template <class T>
T* named(T* node, const char* name, Node* parent = nullptr) {
  node->setName(name);
  if (parent) node->linkTo(parent);
  return node;
}

/// The names of the walk over root's subtree, the root left out, joined by spaces.
std::string walk(const Node* root) {
  std::string names;
  for (const Node* n = root->next(root); n; n = n->next(root))
    names += std::string(names.empty() ? "" : " ") + n->name().c_str();
  return names;
}

/// The names of the node's children in order.
std::string children(const Node* node) {
  std::string names;
  for (const Node* n = node->firstChild(); n; n = n->nextSibling())
    names += std::string(names.empty() ? "" : " ") + n->name().c_str();
  return names;
}

class BoxVisual : public hgr::Visual {
 public:
  BoxVisual(const float3& min, const float3& max) {
    setBoundBox(min, max);
    setBoundRadius(length(max - min));
  }
  void render(gr::Context*, hgr::Camera*, int) override {}
  void getShaders(lang::Array<gr::Shader*>&) override {}
  void computeBound() override {}
};

float3x4 translation(float x, float y, float z) { return float3x4(float3x3(1.f), float3(x, y, z)); }

/// An animation that moves its node from `from` at time 0 to `to` at time 1, then stays.
Ptr<TransformAnimation> move(const float3& from, const float3& to) {
  Ptr<TransformAnimation::Float3Anim> keys = new TransformAnimation::Float3Anim();
  keys->keys().add(math::float4(from, 0.f));
  keys->keys().add(math::float4(to, 1.f));
  return new TransformAnimation(TransformAnimation::STOP, keys, nullptr, nullptr, 0, 0, 0, 1.f);
}

/// A particle system that launches one still particle of size 0 at its own origin on its first update.
Ptr<hgr::ParticleSystem> still() {
  particletest::Keys k = particletest::validKeys();
  k = with(k, "systemMaxEmissions", "1");
  k = with(k, "systemRate", "CONSTANT 1000");
  k = with(k, "emissionMaxParticles", "1");
  k = with(k, "emissionRate", "CONSTANT 1000");
  k = with(k, "emissionPosition", "POINT 0 0 0");
  k = with(k, "emissionStopTime", "CONSTANT -1");
  k = with(k, "emissionLifeTime", "CONSTANT 0");
  k = with(k, "particleLifeTime", "CONSTANT 0");
  k = with(k, "particleStartVelocity", "POINT 0 0 0");
  k = with(k, "particleStartPosition", "POINT 0 0 0");
  k = with(k, "gravity", "0");
  k = with(k, "wind", "0 0 0");
  Ptr<hgr::ParticleSystem::Description> d = particletest::read(k);
  d->check("still.prs");
  return new hgr::ParticleSystem(d);
}

void expectNear(const float3& got, const float3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.z, want.z, 1e-4f);
}

}  // namespace

TEST(Scene, NewSceneAndFog) {
  Ptr<Scene> scene = new Scene;
  EXPECT_EQ(scene->classId(), Node::SCENE_CLASS);
  EXPECT_EQ(scene->fogType(), Scene::FOG_NONE);
  EXPECT_EQ(scene->fogStart(), 0.f);
  EXPECT_EQ(scene->fogEnd(), 1000.f);
  EXPECT_EQ(scene->fogColor(), float3(1, 1, 1));
  EXPECT_EQ(scene->transformAnimations(), nullptr);
  EXPECT_EQ(scene->userProperties(), nullptr);

  // A scene file may store any fog byte; it is kept as it is.
  scene->setFog(Scene::FogType(7), 2.f, 30.f, float3(.5f, .25f, 0));
  EXPECT_EQ(int(scene->fogType()), 7);
  EXPECT_EQ(scene->fogStart(), 2.f);
  EXPECT_EQ(scene->fogEnd(), 30.f);
  EXPECT_EQ(scene->fogColor(), float3(.5f, .25f, 0));
}

TEST(Scene, CameraIsFoundFirstInWalkOrderOrMade) {
  Ptr<Scene> empty = new Scene;
  hgr::Camera* made = empty->camera();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(empty->firstChild(), made);
  EXPECT_EQ(empty->camera(), made);

  Ptr<Scene> scene = new Scene;
  Node* group = named(new Node, "group", scene);
  hgr::Camera* deep = named(new hgr::Camera, "deep", named(new Node, "inner", group));
  // Linked last, "later" stands first among the scene's children and so first in the walk.
  named(new hgr::Camera, "later", scene);
  EXPECT_EQ(scene->camera()->name(), "later");
  scene->firstChild()->unlink();
  EXPECT_EQ(scene->camera(), deep);
}

TEST(Scene, RemovesChildlessLightsAndCameras) {
  Ptr<Scene> scene = new Scene;
  named(new hgr::Light, "lamp1", scene);
  named(new hgr::Light, "lamp2", scene);
  hgr::Camera* keeper = named(new hgr::Camera, "keeper", scene);
  named(new BoxVisual(float3(), float3(1, 1, 1)), "mesh", keeper);
  Node* group = named(new Node, "group", scene);
  named(new hgr::Camera, "leafCamera", group);
  Ptr<hgr::Light> held = named(new hgr::Light, "held", group);
  named(new hgr::Light, "last", scene);

  scene->removeLightsAndCameras();
  EXPECT_EQ(walk(scene), "group keeper mesh");
  // A node held elsewhere is only unlinked.
  EXPECT_EQ(held->parent(), nullptr);
  EXPECT_EQ(held->name(), "held");
}

TEST(Scene, BoundBoxOfTheVisualsInTheScenesOwnSpace) {
  Ptr<Node> world = new Node;
  Ptr<Scene> scene = new Scene;
  float3 min(5, 5, 5), max(5, 5, 5);
  scene->getBoundBox(&min, &max);
  EXPECT_EQ(min, float3(0, 0, 0));
  EXPECT_EQ(max, float3(0, 0, 0));

  // The scene itself stands moved in a bigger tree: the box is in its own space all the same.
  scene->linkTo(world);
  scene->setTransform(translation(-100, 50, 0));
  Node* moved = named(new Node, "moved", scene);
  moved->setTransform(translation(10, 0, 0));
  named(new BoxVisual(float3(-1, -1, -1), float3(1, 1, 1)), "box", moved);
  scene->getBoundBox(&min, &max);
  expectNear(min, float3(9, -1, -1));
  expectNear(max, float3(11, 1, 1));

  // Turned a quarter about z, a long box stands upright.
  Node* turned = named(new Node, "turned", scene);
  turned->setTransform(float3x4(float3x3(float3(0, 0, 1), lang::Math::PI / 2), float3(0, 0, 0)));
  named(new BoxVisual(float3(0, 0, 0), float3(4, 1, 1)), "long", turned);
  // Left out: a box kept in world space, an unbounded visual, and a console-class visual.
  BoxVisual* worldBox = named(new BoxVisual(float3(), float3()), "worldBox", scene);
  worldBox->setBoundBoxWorld(float3(-500, -500, -500), float3(500, 500, 500));
  BoxVisual* unbounded = named(new BoxVisual(float3(-500, 0, 0), float3(500, 0, 0)), "unbounded", scene);
  unbounded->setBoundRadius(hgr::Visual::MAX_BOUND);
  BoxVisual* console = named(new BoxVisual(float3(-500, 0, 0), float3(500, 0, 0)), "console", scene);
  console->setClassId(Node::CONSOLE_CLASS);

  scene->getBoundBox(&min, &max);
  expectNear(min, float3(-1, -1, -1));
  expectNear(max, float3(11, 4, 1));
}

TEST(Scene, AnimationsPoseNodesBeforeParticleSystemsMove) {
  Ptr<Scene> scene = new Scene;
  Node* arm = named(new Node, "arm", scene);
  Node* fixed = named(new Node, "fixed", scene);
  fixed->setTransform(translation(0, 7, 0));
  Ptr<hgr::ParticleSystem> emitter = still();
  emitter->setName("emitter");
  emitter->linkTo(arm);

  // Without a set nothing moves, but particle systems are stepped.
  scene->applyAnimations(1.f, .25f);
  EXPECT_EQ(arm->transform(), float3x4(1.f));
  EXPECT_FLOAT_EQ(emitter->time(), .25f);
  ASSERT_EQ(emitter->particles(), 1);
  expectNear(emitter->emission(0).particles[0].position, float3(0, 0, 0));

  // An empty set finds nothing either.
  scene->setTransformAnimations(new TransformAnimationSet);
  scene->applyAnimations(1.f, 0.f);
  EXPECT_EQ(arm->transform(), float3x4(1.f));

  // The arm is posed at the absolute time first; the particle born in the same call starts from there.
  (*scene->transformAnimations())["arm"] = move(float3(0, 0, 0), float3(4, 0, 0));
  emitter->restart();
  scene->applyAnimations(.5f, .1f);
  expectNear(arm->transform().translation(), float3(2, 0, 0));
  expectNear(fixed->transform().translation(), float3(0, 7, 0));
  ASSERT_EQ(emitter->particles(), 1);
  expectNear(emitter->emission(0).particles[0].position, float3(2, 0, 0));
  scene->applyAnimations(3.f, .1f);
  expectNear(arm->transform().translation(), float3(4, 0, 0));
}

TEST(Scene, MergeMovesChildrenAndAnimations) {
  Ptr<Scene> scene = new Scene;
  named(new Node, "own1", scene);
  named(new Node, "own2", scene);
  Ptr<Scene> other = new Scene;
  named(new Node, "b1", other);
  named(new Node, "b2", other);
  named(new Node, "b3", other);
  EXPECT_EQ(children(other), "b3 b2 b1");

  Ptr<TransformAnimation> mine = move(float3(), float3(1, 0, 0));
  Ptr<TransformAnimation> theirs = move(float3(), float3(2, 0, 0));
  Ptr<TransformAnimation> only = move(float3(), float3(3, 0, 0));
  Ptr<TransformAnimationSet> mySet = new TransformAnimationSet;
  (*mySet)["shared"] = mine;
  (*mySet)["keep"] = mine;
  Ptr<TransformAnimationSet> otherSet = new TransformAnimationSet;
  (*otherSet)["shared"] = theirs;
  (*otherSet)["new"] = only;
  scene->setTransformAnimations(mySet);
  other->setTransformAnimations(otherSet);
  Ptr<hgr::UserPropertySet> myProperties = new hgr::UserPropertySet;
  Ptr<hgr::UserPropertySet> otherProperties = new hgr::UserPropertySet;
  scene->setUserProperties(myProperties);
  other->setUserProperties(otherProperties);

  scene->merge(other);
  EXPECT_EQ(children(scene), "b1 b2 b3 own2 own1");
  EXPECT_EQ(other->firstChild(), nullptr);
  EXPECT_EQ(scene->transformAnimations(), mySet);
  EXPECT_EQ(mySet->size(), 3);
  EXPECT_EQ(mySet->get("shared"), theirs);
  EXPECT_EQ(mySet->get("keep"), mine);
  EXPECT_EQ(mySet->get("new"), only);
  EXPECT_EQ(scene->userProperties(), myProperties);
  EXPECT_EQ(other->userProperties(), otherProperties);

  // Without a set of its own, a scene takes the other's set object; an other without one changes nothing.
  Ptr<Scene> bare = new Scene;
  bare->merge(other);
  EXPECT_EQ(bare->transformAnimations(), otherSet);
  bare->merge(Ptr<Scene>(new Scene));
  EXPECT_EQ(bare->transformAnimations(), otherSet);
  bare->merge(nullptr);
}

TEST(Scene, MergeThatWouldMakeACycleIsRefused) {
  Ptr<Scene> outer = new Scene;
  outer->setName("outer");
  Node* group = named(new Node, "group", outer);
  Scene* inner = named(new Scene, "inner", group);
  named(new Node, "leaf", inner);
  Ptr<TransformAnimationSet> set = new TransformAnimationSet;
  (*set)["leaf"] = move(float3(), float3(1, 1, 1));
  inner->setTransformAnimations(set);

  for (Scene* other : {static_cast<Scene*>(outer.ptr()), inner}) {
    SCOPED_TRACE(other->name().c_str());
    try {
      inner->merge(other);
      FAIL() << "merged";
    } catch (const lang::Exception& e) {
      EXPECT_NE(message(e).find("Cannot merge scene \"" + std::string(other->name().c_str()) + "\""), std::string::npos)
          << message(e);
    }
    EXPECT_EQ(walk(outer), "group inner leaf");
    EXPECT_EQ(set->size(), 1);
  }

  // A scene below may be merged into one above it: its children move up.
  outer->merge(inner);
  EXPECT_EQ(walk(outer), "leaf group inner");
  EXPECT_EQ(outer->transformAnimations(), set);
}

TEST(Scene, CopiesCloneChildrenAndShareTheSets) {
  Ptr<Scene> scene = new Scene;
  scene->setName("original");
  named(new Node, "a", scene);
  named(new hgr::Camera, "eye", scene);
  scene->setFog(Scene::FOG_LINEAR, 1.f, 9.f, float3(0, .5f, 1));
  Ptr<TransformAnimationSet> set = new TransformAnimationSet;
  (*set)["a"] = move(float3(), float3(1, 0, 0));
  scene->setTransformAnimations(set);
  scene->setUserProperties(new hgr::UserPropertySet);

  Ptr<Scene> copy = static_cast<Scene*>(scene->clone());
  EXPECT_EQ(copy->classId(), Node::SCENE_CLASS);
  EXPECT_EQ(copy->name(), "original");
  EXPECT_EQ(walk(copy), "eye a");
  EXPECT_NE(copy->firstChild(), scene->firstChild());
  EXPECT_EQ(copy->camera()->classId(), Node::CAMERA_CLASS);
  EXPECT_EQ(copy->fogType(), Scene::FOG_LINEAR);
  EXPECT_EQ(copy->fogEnd(), 9.f);
  EXPECT_EQ(copy->fogColor(), float3(0, .5f, 1));
  EXPECT_EQ(copy->transformAnimations(), set);
  EXPECT_EQ(copy->userProperties(), scene->userProperties());

  // An edit through the copy's set is the original's; merging scenes that share a set leaves it as it is.
  (*copy->transformAnimations())["b"] = move(float3(), float3(0, 1, 0));
  EXPECT_TRUE(scene->transformAnimations()->containsKey("b"));
  scene->merge(copy);
  EXPECT_EQ(set->size(), 2);
  EXPECT_EQ(walk(scene), "a eye eye a");
  scene->printHierarchy();
}
