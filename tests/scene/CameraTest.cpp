// Cameras on the headless context: transform caching, culling and depth order for a table of node layouts,
// drawing by priority (back to front for odd priorities), the whole frame with its field-of-view scale and
// light queries, and the pipe set-up that prepares the same lists.
#include <gtest/gtest.h>
#include <hgr/Camera.h>
#include <hgr/Light.h>
#include <hgr/PipeSetup.h>
#include <lang/Ptr.h>
#include <math/float2.h>

#include <cmath>
#include <string>
#include <vector>

#include "RenderTestSupport.h"

using hgr::Camera;
using hgr::Node;
using lang::Ptr;
using math::float3;
using math::float3x4;
using rendertest::joined;
using rendertest::ProbeVisual;
using rendertest::RecordingShader;
using rendertest::translation;

namespace {

// Joins the visuals' names with single spaces, so a whole culled and sorted list can be checked
// against one string such as "near mid far"; an empty list gives "".
std::string names(const lang::Array<hgr::Visual*>& visuals) {
  std::string s;
  for (hgr::Visual* v : visuals) s += (s.empty() ? "" : " ") + std::string(v->name().c_str());
  return s;
}

// Compares all twelve entries of the 3x4 matrices to within 1e-4 and tags each failure with the
// row and column, so a mismatch points at the entry that differs.
void expectTransform(const float3x4& got, const float3x4& expected, const char* what) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(got.m[r][c], expected.m[r][c], 1e-4f) << what << " [" << r << "][" << c << "]";
}

// Each test starts from a fresh root with one camera linked under it; the probe visuals append
// "name@priority" entries to log when drawn, and the expected strings in the tests are built from
// those entries.
class CameraTest : public rendertest::SceneRenderTest {
 protected:
  // The camera is held only through its link under root, which is why a test that replaces root
  // first takes its own Ptr to the camera.
  Ptr<Node> root = new Node;
  Camera* camera = nullptr;
  std::vector<std::string> log;

  // A horizontal angle of pi/2 with planes at 1 and 100: a visual at depth 150 lies beyond the far
  // plane, one at -10 lies behind the camera, and one at x = -40, z = 10 lies outside a side
  // plane.
  void SetUp() override {
    SceneRenderTest::SetUp();
    camera = new Camera;
    camera->setName("camera");
    camera->setHorizontalFov(1.5707964f);
    camera->setFront(1);
    camera->setBack(100);
    camera->linkTo(root);
  }

  /// A visual with a unit box at (x, y, z) under parent (the root when null).
  ProbeVisual* visual(const char* name, float x, float y, float z, Node* parent = nullptr,
                      gr::Shader* shader = nullptr) {
    // Every probe gets the same box of half-size 1 and a radius of 2, so only its position decides
    // whether it is culled.
    ProbeVisual* v = new ProbeVisual(name, &log, shader);
    v->setTransform(translation(x, y, z));
    v->setBoundBox(float3(-1, -1, -1), float3(1, 1, 1));
    v->setBoundRadius(2);
    v->linkTo(parent ? parent : root.ptr());
    return v;
  }

  /// The nodes of the tree, transforms cached, culled.
  lang::Array<hgr::Visual*> cull() {
    // Gathers the camera's tree, caches the transforms and then culls, the order a frame uses; the
    // result holds the visuals that passed the cull, sorted by depth.
    lang::Array<Node*> nodes;
    hgr::PipeSetup::getNodes(camera, nodes);
    camera->cacheTransforms(context, nodes);
    lang::Array<hgr::Visual*> visuals;
    camera->cullVisuals(nodes, visuals);
    return visuals;
  }
};

}  // namespace

TEST_F(CameraTest, ViewTransformUndoesTheParentChain) {
  // The parent moves the camera to z = 5, so the view transform must map the world point (0, 0, 5)
  // to the origin.
  Ptr<Node> parent = new Node;
  parent->setTransform(translation(0, 0, 5));
  camera->linkTo(parent);
  const float3 p = camera->viewTransform().transform(float3(0, 0, 5));
  EXPECT_NEAR(math::length(p), 0.f, 1e-6f);
  lang::Array<Node*> nodes;
  nodes.add(parent);
  nodes.add(camera);
  // Listing the parent before the camera gives the camera slot 1 in the transform cache.
  camera->cacheTransforms(context, nodes);
  expectTransform(camera->cachedViewTransform(), camera->viewTransform(), "cached view");
  expectTransform(camera->cachedWorldTransform(), translation(0, 0, 5), "cached world");
  EXPECT_EQ(camera->transformCacheSlot(), 1);
}

// Each layout rebuilds the scene, culls it, and checks the resulting order together with the
// processed and rendered counters.
TEST_F(CameraTest, CullsAndSortsNodeLayouts) {
  struct Item {
    const char* name;
    float x, z;
    enum Kind { PLAIN, DISABLED, CONSOLE, UNBOUNDED, WORLD_BOX, CHILD } kind;
  };
  struct Layout {
    const char* what;
    std::vector<Item> items;
    const char* order;
    int processed, rendered;
  } layouts[] = {
      {"depths",
       {{"far", 0, 30, Item::PLAIN}, {"near", 0, 10, Item::PLAIN}, {"mid", 0, 20, Item::PLAIN}},
       "near mid far",
       3,
       3},
      {"sideways does not count", {{"a", 8, 10, Item::PLAIN}, {"b", -8, 9, Item::PLAIN}}, "b a", 2, 2},
      {"disabled", {{"off", 0, 5, Item::DISABLED}, {"on", 0, 8, Item::PLAIN}}, "on", 1, 1},
      {"console", {{"console", 0, 5, Item::CONSOLE}, {"on", 0, 8, Item::PLAIN}}, "on", 1, 1},
      {"behind, beyond, aside",
       {{"behind", 0, -10, Item::PLAIN},
        {"beyond", 0, 150, Item::PLAIN},
        {"aside", -40, 10, Item::PLAIN},
        {"seen", 0, 50, Item::PLAIN}},
       "seen",
       4,
       1},
      {"unbounded is never culled",
       {{"behind", 0, -10, Item::UNBOUNDED}, {"seen", 0, 5, Item::PLAIN}},
       "behind seen",
       2,
       2},
      {"world box", {{"world", 0, -50, Item::WORLD_BOX}, {"seen", 0, 5, Item::PLAIN}}, "world seen", 2, 2},
      {"child of a moved parent", {{"child", 0, -35, Item::CHILD}, {"seen", 0, 10, Item::PLAIN}}, "child seen", 2, 2},
  };
  // Assigning a new root releases the previous layout's tree; keep holds the camera until it is
  // linked under the new root.
  for (const Layout& layout : layouts) {
    const Ptr<Camera> keep = camera;
    root = new Node;
    camera->linkTo(root);
    Ptr<Node> parent = new Node;
    // The parent sits at z = 40, so a CHILD item at z = -35 ends up at world depth 5, in view, and
    // sorts before "seen" at 10.
    parent->setTransform(translation(0, 0, 40));
    parent->linkTo(root);
    for (const Item& item : layout.items) {
      // Only CHILD items go under the moved parent; every other item hangs from the root at its
      // own position.
      ProbeVisual* v = visual(item.name, item.x, 0, item.z, item.kind == Item::CHILD ? parent.ptr() : nullptr);
      if (item.kind == Item::DISABLED) v->setEnabled(false);
      if (item.kind == Item::CONSOLE) v->setClassId(Node::CONSOLE_CLASS);
      if (item.kind == Item::UNBOUNDED) v->setBoundRadius(hgr::Visual::MAX_BOUND);
      // The box in world space lies in view although the node stands behind the camera.
      if (item.kind == Item::WORLD_BOX) v->setBoundBoxWorld(float3(-1, -1, 4), float3(1, 1, 6));
    }
    // In the "disabled" and "console" rows the processed count is 1, so neither kind is counted as
    // processed; in "sideways" only depth decides the order (b at 9 before a at 10).
    const lang::Array<hgr::Visual*> visuals = cull();
    EXPECT_EQ(names(visuals), layout.order) << layout.what;
    EXPECT_EQ(camera->statistics().visualsProcessed, layout.processed) << layout.what;
    EXPECT_EQ(camera->statistics().visualsRendered, layout.rendered) << layout.what;
  }
}

TEST_F(CameraTest, CulledVisualRemembersItsPlane) {
  // At depth 150 the visual lies beyond the back plane of 100.
  ProbeVisual* beyond = visual("beyond", 0, 0, 150);
  cull();
  EXPECT_EQ(beyond->cullPlane(), hgr::ViewFrustum::PLANE_FAR);
  // Moved behind the camera, the visual is culled again, and the remembered plane no longer reads
  // PLANE_FAR.
  beyond->setTransform(translation(0, 0, -20));
  cull();
  EXPECT_NE(beyond->cullPlane(), hgr::ViewFrustum::PLANE_FAR);
}

TEST_F(CameraTest, OddPrioritiesDrawBackToFront) {
  visual("depth3", 0, 0, 3);
  visual("depth1", 0, 0, 1.5f);
  const lang::Array<hgr::Visual*> visuals = cull();
  lang::Array<int> priorities;
  // Priority 7 lies outside the range [-5, 5] passed to render and draws nothing; the others are
  // drawn in the order given.
  for (int p : {1, 0, -3, 7}) priorities.add(p);
  camera->render(context, -5, 5, visuals, priorities, nullptr);
  // For the odd priorities 1 and -3 the farther visual (depth 3) comes first; for the even
  // priority 0 the nearer one (depth 1.5) comes first.
  EXPECT_EQ(joined(log), "depth3@1 depth1@1 depth1@0 depth3@0 depth3@-3 depth1@-3");
}

TEST_F(CameraTest, FrameDrawsPrioritiesInRangeHighestFirst) {
  // The shaders give the visuals the priorities 5, 2, 101 and -101.
  RecordingShader five(5), two(2), high(101), low(-101);
  visual("a5", 0, 0, 10, nullptr, &five);
  visual("b2", 0, 0, 20, nullptr, &two);
  visual("c2", 0, 0, 5, nullptr, &two);
  visual("d101", 0, 0, 6, nullptr, &high);
  visual("e-101", 0, 0, 7, nullptr, &low);
  visual("behind2", 0, 0, -5, nullptr, &two);
  // Without arguments, render runs the whole frame: it gathers, caches and culls by itself.
  camera->render(context);

  // Every visual is drawn for every priority of the frame; visuals draw only their own parts, which the
  // probe does not tell apart, so the log shows the order of the calls.
  EXPECT_EQ(joined(log),
            "b2@5 a5@5 e-101@5 d101@5 c2@5 "
            "c2@2 d101@2 e-101@2 a5@2 b2@2");
  // The culled list is sorted near to far, and behind2 at z = -5 has been dropped from it.
  EXPECT_EQ(names(camera->visuals()), "c2 d101 e-101 a5 b2");
  ASSERT_EQ(camera->priorities().size(), 4);
  // The frame lists four distinct priorities, highest first, yet the log above shows draws only
  // for 5 and 2.
  EXPECT_EQ(camera->priorities()[0], 101);
  EXPECT_EQ(camera->priorities()[1], 5);
  EXPECT_EQ(camera->priorities()[2], 2);
  EXPECT_EQ(camera->priorities()[3], -101);
  EXPECT_EQ(camera->shaders().size(), 4);
  EXPECT_EQ(camera->nodes().size(), 8);  // the root, the camera and six visuals
}

TEST_F(CameraTest, OrthographicCameraKeepsVisualsBehindIt) {
  visual("behind", 0, 0, -10);
  visual("ahead", 0, 0, 10);
  camera->setOrthographicProjection();
  EXPECT_EQ(names(cull()), "behind ahead");
  EXPECT_EQ(context->projectionTransform(), math::float4x4(1.f));

  const math::float4x4 custom(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0);
  camera->setCustomProjection(custom);
  EXPECT_EQ(camera->projectionType(), Camera::PROJECTION_CUSTOM);
  EXPECT_EQ(names(cull()), "ahead");
  EXPECT_EQ(context->projectionTransform(), custom);
  EXPECT_EQ(camera->viewProjectionTransform(), custom * camera->cachedViewTransform());
}

TEST_F(CameraTest, FieldOfViewScaleAppliesForOneFrame) {
  // Used below to turn the vertical half-angle into the horizontal scale of the projection.
  const float aspect = float(draw2dtest::WIDTH) / float(draw2dtest::HEIGHT);
  camera->setHorizontalFov(1.2f);
  context->setFovScaleBias(math::float2(1, 0));
  camera->render(context);
  // With scale 1 and bias 0 the angle stays 1.2, so m[0][0] is 1 / tan(1.2 / 2).
  EXPECT_NEAR(context->projectionTransform().m[0][0], 1.f / std::tan(0.6f), 1e-5f);

  context->setFovScaleBias(math::float2(.5f, 0));
  camera->render(context);
  // Scale .5 halves the angle, 1.2 * .5 = .6, so the half-angle is .3; the stored angle keeps 1.2.
  EXPECT_NEAR(context->projectionTransform().m[0][0], 1.f / std::tan(0.3f), 1e-5f);
  EXPECT_FLOAT_EQ(camera->horizontalFov(), 1.2f);
  EXPECT_FALSE(camera->frustum().isVertical());

  // A stored vertical angle is scaled as the vertical one.
  camera->setVerticalFov(.8f);
  context->setFovScaleBias(math::float2(.5f, .1f));
  camera->render(context);
  // .8 * .5 + .1 = .5, a half-angle of .25 used as the vertical angle, so m[0][0] is 1 / (tan(.25)
  // * aspect).
  EXPECT_NEAR(context->projectionTransform().m[0][0], 1.f / (std::tan(.25f) * aspect), 1e-4f);
  EXPECT_FLOAT_EQ(camera->verticalFov(), .8f);
  EXPECT_TRUE(camera->frustum().isVertical());
}

TEST_F(CameraTest, FrameThatThrowsLeavesTheCameraAsItWas) {
  struct Throwing : ProbeVisual {
    using ProbeVisual::ProbeVisual;
    // Throws from inside the frame's drawing, after the field-of-view scale has been applied.
    void render(gr::Context*, Camera*, int) override { lang::throwError(lang::Exception("broken visual")); }
  };
  RecordingShader shader(0);
  Throwing* broken = new Throwing("broken", &log, &shader);
  broken->linkTo(root);
  (new hgr::Light)->linkTo(root);
  camera->setHorizontalFov(1.f);
  context->setFovScaleBias(math::float2(.5f, 0));
  EXPECT_THROW(camera->render(context), lang::Exception);
  // Even when the frame throws, the stored angle is back to 1 and not the scaled .5, and light
  // queries return nothing again.
  EXPECT_FLOAT_EQ(camera->horizontalFov(), 1.f);
  EXPECT_EQ(camera->getLightsSortedByDistance(float3(0, 0, 0)).size(), 0);
}

TEST_F(CameraTest, MirrorTwiceRestoresTheTransform) {
  float3x4 t = translation(1, 2, 3);
  t.setRotation(float3(1, 2, 3), 0.7f);
  camera->setTransform(t);
  camera->mirrorXAxis();
  // Mirroring negates m[1][0] and leaves m[1][1] as it was; a second mirror restores the matrix
  // exactly, compared without tolerance.
  EXPECT_EQ(camera->transform().m[1][0], -t.m[1][0]);
  EXPECT_EQ(camera->transform().m[1][1], t.m[1][1]);
  camera->mirrorXAxis();
  EXPECT_EQ(camera->transform(), t);
}

TEST_F(CameraTest, CachesAnyNumberOfNodes) {
  // More nodes than a 16-bit slot can number: every one keeps its own cache entry.
  const int count = 40000;
  Node* group = new Node;
  group->setTransform(translation(0, 0, 10));
  group->linkTo(root);
  ProbeVisual* last = nullptr;
  for (int i = 0; i < count; ++i) {
    ProbeVisual* v = visual("v", 0, 0, float(i % 50), group);
    // The log pointer of each of the 40000 probes is cleared.
    v->log = nullptr;
    if (i == 0) last = v;  // linked first, so walked last
  }
  last->setTransform(translation(0, 0, -30));  // behind the camera, culled
  const lang::Array<hgr::Visual*> visuals = cull();
  // The walk: the root, the group, its visuals, the camera.
  EXPECT_EQ(last->transformCacheSlot(), count + 1);
  EXPECT_EQ(camera->transformCacheSlot(), count + 2);
  // The group's z = 10 plus the visual's -30 gives -20, behind the camera, so only that one visual
  // fails the cull.
  expectTransform(camera->cachedTransformOf(last), translation(0, 0, -20), "last node");
  EXPECT_EQ(camera->statistics().visualsProcessed, count);
  EXPECT_EQ(camera->statistics().visualsRendered, count - 1);
  EXPECT_EQ(visuals.size(), count - 1);
}

TEST_F(CameraTest, TransformsOfNodesOutsideThePass) {
  Node* moved = new Node;
  moved->setTransform(translation(0, 0, 5));
  moved->linkTo(root);
  ProbeVisual* v = visual("v", 1, 0, 0, moved);
  cull();
  // The cached entry chains moved (z = 5) with v (x = 1).
  expectTransform(camera->cachedTransformOf(v), translation(1, 0, 5), "cached");

  // A second camera over another tree: v's slot is in range there but not v's entry.
  Ptr<Node> other = new Node;
  Ptr<Camera> second = new Camera;
  second->linkTo(other);
  for (int i = 0; i < 5; ++i) (new Node)->linkTo(other);
  lang::Array<Node*> nodes;
  hgr::PipeSetup::getNodes(second, nodes);
  second->cacheTransforms(context, nodes);
  // v's slot number fits within the second camera's cache, but that entry belongs to a node of the
  // other tree.
  ASSERT_LT(v->transformCacheSlot(), second->transformCache().size());
  v->setTransform(translation(2, 0, 0));
  // The result reflects v's new position (2, 0, 0) under moved, so the second camera recomputes
  // v's chain from its current transforms rather than reading the entry at v's slot.
  expectTransform(second->cachedTransformOf(v), translation(2, 0, 5), "computed");
  // A list in which a child comes without its parent still gets the parent's chain.
  lang::Array<Node*> childOnly;
  childOnly.add(v);
  // Only v is in the list, yet the cached result still includes moved's z = 5.
  second->cacheTransforms(context, childOnly);
  expectTransform(second->cachedTransformOf(v), translation(2, 0, 5), "parent outside the list");
}

TEST_F(CameraTest, CustomModelTransformGoesInFrontOfEveryNode) {
  ProbeVisual* v = visual("v", 0, 0, 5);
  context->setCustomModelTransform(translation(0, 0, 10));
  context->setCustomModelTransformEnabled(true);
  cull();
  // The custom transform at z = 10 is added to the visual's own z = 5, while the camera's world
  // transform stays the identity.
  expectTransform(camera->cachedTransformOf(v), translation(0, 0, 15), "visual");
  expectTransform(camera->cachedWorldTransform(), float3x4(1.f), "camera");
  // The flag is turned off again because it lives on the context shared by the test.
  context->setCustomModelTransformEnabled(false);
}

TEST_F(CameraTest, LightQueriesAnswerOnlyWhileDrawing) {
  std::vector<hgr::Light*> lights;
  for (int i = 0; i < 10; ++i) {
    hgr::Light* light = new hgr::Light;
    light->setTransform(translation(float(i), 0, 0));
    light->linkTo(root);
    lights.push_back(light);
  }
  // With the light at x = 0 disabled, nine enabled lights remain at x = 1 to 9.
  lights[0]->setEnabled(false);
  ProbeVisual* v = visual("v", 0, 0, 5);
  v->setTransform(translation(0, 0, 0));
  RecordingShader shader(0);
  v->shader = &shader;
  // Outside a frame the query returns no lights.
  EXPECT_EQ(camera->getLightsSortedByDistance(float3(0, 0, 0)).size(), 0);
  camera->render(context);
  // During the draw the visual sees eight lights, the nearest enabled ones in order of distance (x
  // = 1 to 8); the one at x = 9 is left out.
  ASSERT_EQ(v->lightsSeen.size(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(v->lightsSeen[i], lights[i + 1]) << i;
  EXPECT_EQ(camera->getLightsSortedByDistance(float3(0, 0, 0)).size(), 0);
}

TEST_F(CameraTest, CopyKeepsTheViewButNotTheFrame) {
  visual("v", 0, 0, 5);
  camera->setVerticalFov(.9f);
  camera->setBack(55);
  camera->setOrthographicProjection();
  camera->setTransform(translation(1, 2, 3));
  cull();
  // The clone keeps angle, back plane, projection type and cached world transform, but its
  // statistics and transform cache start empty.
  Ptr<Camera> copy = static_cast<Camera*>(camera->clone());
  EXPECT_EQ(copy->classId(), Node::CAMERA_CLASS);
  EXPECT_FLOAT_EQ(copy->verticalFov(), .9f);
  EXPECT_EQ(copy->back(), 55.f);
  EXPECT_EQ(copy->projectionType(), Camera::PROJECTION_ORTHOGRAPHIC);
  EXPECT_EQ(copy->cachedWorldTransform(), camera->cachedWorldTransform());
  EXPECT_EQ(copy->statistics().visualsProcessed, 0);
  EXPECT_EQ(copy->transformCache().size(), 0);
}

TEST_F(CameraTest, PipeSetupPreparesTheSharedLists) {
  RecordingShader five(5), two(2);
  visual("a", 0, 0, 10, nullptr, &two);
  visual("b", 0, 0, 20, nullptr, &five);
  visual("c", 0, 0, 30, nullptr, &two);
  visual("hidden", 0, 0, -30, nullptr, &five);
  // Of the two extra lights, one is disabled itself and the other sits under a disabled group.
  hgr::Light* off = new hgr::Light;
  off->setEnabled(false);
  off->linkTo(root);
  Node* disabledGroup = new Node;
  disabledGroup->setEnabled(false);
  disabledGroup->linkTo(root);
  (new hgr::Light)->linkTo(disabledGroup);

  Ptr<hgr::PipeSetup> setup = new hgr::PipeSetup(context);
  // A new set-up is not valid until setup has run.
  EXPECT_FALSE(setup->valid());
  camera->setHorizontalFov(1.f);
  context->setFovScaleBias(math::float2(2, 0));
  setup->setup(camera);
  EXPECT_TRUE(setup->valid());
  // Scale 2 turns the angle of 1 into 2, so m[0][0] is 1 / tan(2 / 2), while the camera's stored
  // angle stays 1.
  EXPECT_NEAR(context->projectionTransform().m[0][0], 1.f / std::tan(1.f), 1e-5f);
  EXPECT_FLOAT_EQ(camera->horizontalFov(), 1.f);

  EXPECT_EQ(names(setup->visuals()), "a b c");
  // Nine nodes: root, camera, four visuals, the disabled light, the disabled group and its light;
  // "hidden" at z = -30 is culled from the visual list.
  EXPECT_EQ(setup->nodes().size(), 9);
  EXPECT_EQ(setup->lightSorter().lights(), 1);
  ASSERT_EQ(setup->shaders().size(), 2);
  ASSERT_EQ(setup->priorities().size(), 2);
  EXPECT_EQ(setup->priorities()[0], 5);
  EXPECT_EQ(setup->priorities()[1], 2);
  // The technique name reaches both shaders collected by the set-up.
  setup->setTechnique("GLOW");
  EXPECT_EQ(five.technique, "GLOW");
  EXPECT_EQ(two.technique, "GLOW");

  // The window [2, 4] of the priorities draws only 2.
  camera->render(context, 2, 4, setup->visuals(), setup->priorities(), &setup->lightSorter());
  // Priority 2 is even, so its visuals draw near to far; b's priority 5 lies outside [2, 4] and is
  // not drawn.
  EXPECT_EQ(joined(log), "a@2 b@2 c@2");

  // Bumping this counter on the context is enough to make the set-up report itself invalid.
  ++context->statistics().reserved0;
  EXPECT_FALSE(setup->valid());
}
