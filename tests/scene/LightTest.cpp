// Lights on the CPU: distance fall-off, spot cones, illuminate() against numbers worked out here, and the
// sorter's choice of the nearest lights.
#include <gtest/gtest.h>
#include <hgr/Dummy.h>
#include <hgr/Light.h>
#include <hgr/LightSorter.h>
#include <lang/Ptr.h>
#include <math/float3x3.h>

#include <cmath>
#include <limits>

#include "RenderTestSupport.h"

using hgr::Light;
using hgr::LightSorter;
using lang::Ptr;
using math::float3;
using rendertest::translation;

namespace {

float smoothStep(float t) { return t * t * (3 - 2 * t); }

void expectColor(const float3& got, const float3& expected, const char* what) {
  EXPECT_NEAR(got.x, expected.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, expected.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, expected.z, 1e-5f) << what;
}

/// The unit direction at angle radians from +Z toward +X.
float3 offAxis(float angle) { return float3(std::sin(angle), 0, std::cos(angle)); }

}  // namespace

TEST(LightTest, NewLightAndItsCopy) {
  Ptr<Light> light = new Light;
  EXPECT_EQ(light->classId(), hgr::Node::LIGHT_CLASS);
  EXPECT_EQ(light->type(), Light::TYPE_OMNI);
  EXPECT_EQ(light->flags() & hgr::Node::NODE_LIGHTTYPE, 8);
  EXPECT_TRUE(light->enabled());
  EXPECT_EQ(light->color(), float3(1, 1, 1));
  EXPECT_EQ(light->farAttenStart(), Light::MAX_RANGE);
  EXPECT_EQ(light->farAttenEnd(), Light::MAX_RANGE);
  EXPECT_EQ(light->innerCone(), 0.f);
  EXPECT_EQ(light->innerConeCos(), 1.f);
  EXPECT_EQ(light->outerCone(), Light::MAX_CONE_ANGLE);
  // The default outer cosine is what setOuterCone stores for the same angle: almost the whole sphere.
  const float defaultCos = light->outerConeCos();
  light->setOuterCone(Light::MAX_CONE_ANGLE);
  EXPECT_EQ(light->outerConeCos(), defaultCos);
  EXPECT_NEAR(defaultCos, -0.9999951f, 1e-6f);

  light->setType(Light::TYPE_SPOT);
  light->setColor(float3(1, .5f, .25f));
  light->setFarAttenStart(3);
  light->setFarAttenEnd(7);
  light->setInnerCone(.2f);
  light->setOuterCone(.4f);
  light->setName("lamp");
  light->setEnabled(false);
  Ptr<Light> copy = static_cast<Light*>(light->clone());
  EXPECT_EQ(copy->classId(), hgr::Node::LIGHT_CLASS);
  EXPECT_EQ(copy->type(), Light::TYPE_SPOT);
  EXPECT_FALSE(copy->enabled());
  EXPECT_EQ(copy->name(), "lamp");
  EXPECT_EQ(copy->color(), float3(1, .5f, .25f));
  EXPECT_EQ(copy->farAttenStart(), 3.f);
  EXPECT_EQ(copy->farAttenEnd(), 7.f);
  EXPECT_EQ(copy->innerConeCos(), std::cos(.2f));
  EXPECT_EQ(copy->outerConeCos(), std::cos(.4f));

  // The type takes only flag bits 2 and 3.
  const unsigned short others = copy->flags() & ~hgr::Node::NODE_LIGHTTYPE;
  copy->setType(Light::TYPE_DIRECT);
  EXPECT_EQ(copy->type(), Light::TYPE_DIRECT);
  EXPECT_EQ(copy->flags() & ~hgr::Node::NODE_LIGHTTYPE, others);
}

TEST(LightTest, DistanceFallOff) {
  Light light;
  // Without an end distance below the range limit there is no fall-off, and larger values clamp to it.
  for (float d : {0.f, 10.f, 1e8f, 2e9f}) EXPECT_EQ(light.applyDistanceAtten(d), 1.f) << d;
  light.setFarAttenEnd(2e9f);
  light.setFarAttenStart(3e9f);
  EXPECT_EQ(light.farAttenEnd(), Light::MAX_RANGE);
  EXPECT_EQ(light.farAttenStart(), Light::MAX_RANGE);
  EXPECT_EQ(light.applyDistanceAtten(5e8f), 1.f);

  light.setFarAttenStart(10);
  light.setFarAttenEnd(20);
  struct {
    float distance, factor;
  } cases[] = {{0, 1}, {10, 1}, {12, smoothStep(0.8f)}, {15, 0.5f}, {19, smoothStep(0.1f)}, {20, 0}, {25, 0}};
  for (const auto& c : cases) EXPECT_NEAR(light.applyDistanceAtten(c.distance), c.factor, 1e-6f) << c.distance;
}

TEST(LightTest, IlluminateByFacingAndDistance) {
  Ptr<Light> light = new Light;
  light->setTransform(translation(0, 0, 10));
  light->setColor(float3(1, .5f, 0));
  float3 out(9, 9, 9);
  light->illuminate(float3(0, 0, 0), float3(0, 0, 1), &out);
  expectColor(out, float3(1, .5f, 0), "facing the light");
  light->illuminate(float3(0, 0, 0), float3(0, 0, -1), &out);
  expectColor(out, float3(0, 0, 0), "facing away");
  // A surface tilted by 60 degrees gets half.
  light->illuminate(float3(0, 0, 0), offAxis(1.0471976f), &out);
  expectColor(out, float3(.5f, .25f, 0), "tilted");
  // The light's world position counts: under a parent moved away by 10 it is 20 from the point.
  Ptr<hgr::Node> parent = new hgr::Node;
  parent->setTransform(translation(0, 0, 10));
  light->linkTo(parent);
  light->setFarAttenStart(10);
  light->setFarAttenEnd(30);
  light->illuminate(float3(0, 0, 0), float3(0, 0, 1), &out);
  expectColor(out, float3(.5f, .25f, 0), "halfway through the fall-off");
  light->setFarAttenEnd(20);
  light->illuminate(float3(0, 0, 0), float3(0, 0, 1), &out);
  expectColor(out, float3(0, 0, 0), "at the end distance");
  light->setFarAttenEnd(25);
  light->illuminate(float3(0, 0, 20), float3(0, 0, 1), &out);
  expectColor(out, float3(0, 0, 0), "at the light itself");
  light->setEnabled(false);
  light->illuminate(float3(0, 0, 0), float3(0, 0, 1), &out);
  expectColor(out, float3(0, 0, 0), "disabled");
}

TEST(LightTest, SpotCone) {
  Ptr<Light> spot = new Light;
  spot->setType(Light::TYPE_SPOT);
  spot->setInnerCone(.2f);
  spot->setOuterCone(.4f);
  const float between = smoothStep((std::cos(.3f) - std::cos(.4f)) / (std::cos(.2f) - std::cos(.4f)));
  struct {
    float angle, factor;
  } cases[] = {{0, 1}, {.1f, 1}, {.2f, 1}, {.3f, between}, {.41f, 0}, {.5f, 0}, {3, 0}};
  for (const auto& c : cases) {
    EXPECT_NEAR(spot->applyShapeAtten(std::cos(c.angle)), c.factor, 1e-5f) << c.angle;
    // A point 5 away along the direction, its surface facing the light.
    const float3 p = offAxis(c.angle) * 5.f;
    float3 out;
    spot->illuminate(p, -offAxis(c.angle), &out);
    expectColor(out, float3(c.factor, c.factor, c.factor), "spot");
  }
  // The cone turns with the light: turned a quarter about y, its axis is +X.
  math::float3x4 turned(1.f);
  turned.setRotation(float3(0, 1, 0), 1.5707964f);
  spot->setTransform(turned);
  float3 out;
  spot->illuminate(float3(5, 0, 0), float3(-1, 0, 0), &out);
  expectColor(out, float3(1, 1, 1), "turned spot, on its axis");
  spot->illuminate(float3(0, 0, 5), float3(0, 0, -1), &out);
  expectColor(out, float3(0, 0, 0), "turned spot, off its axis");

  // Other types ignore the cone.
  for (Light::Type type : {Light::TYPE_NONE, Light::TYPE_DIRECT, Light::TYPE_OMNI}) {
    spot->setType(type);
    EXPECT_EQ(spot->applyShapeAtten(-1.f), 1.f) << type;
    spot->illuminate(float3(0, 0, 5), float3(0, 0, -1), &out);
    expectColor(out, float3(1, 1, 1), "not a spot");
  }
}

TEST(LightSorterTest, NearestLightsFirst) {
  Ptr<hgr::Node> root = new hgr::Node;
  std::vector<Light*> lights;
  // Ten lights at x = 0, 3, 6, ..., 27, linked in a shuffled order.
  const int order[10] = {7, 2, 9, 0, 5, 3, 8, 1, 6, 4};
  lights.resize(10);
  for (int i : order) {
    Light* light = new Light;
    light->setTransform(translation(3.f * float(i), 0, 0));
    light->linkTo(root);
    lights[size_t(i)] = light;
  }
  LightSorter sorter;
  sorter.collectLights(root);
  EXPECT_EQ(sorter.lights(), 10);

  // From x = 10: distances 1 (x 9), 2 (x 12), 4 (x 6), 5 (x 15), ...
  const lang::Array<Light*>& nearest = sorter.getLightsByDistance(float3(10, 0, 0), 8);
  const int expected[8] = {3, 4, 2, 5, 1, 6, 0, 7};
  ASSERT_EQ(nearest.size(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(nearest[i], lights[size_t(expected[i])]) << i;

  EXPECT_EQ(sorter.getLightsByDistance(float3(100, 0, 0), 20).size(), 10);
  EXPECT_EQ(sorter.getLightsByDistance(float3(100, 0, 0), 20)[0], lights[9]);
  EXPECT_EQ(sorter.getLightsByDistance(float3(100, 0, 0), 0).size(), 0);
  EXPECT_EQ(sorter.getLightsByDistance(float3(100, 0, 0), -3).size(), 0);

  // Positions are those of the time of adding.
  lights[9]->setTransform(translation(-100, 0, 0));
  EXPECT_EQ(sorter.getLightsByDistance(float3(100, 0, 0), 1)[0], lights[9]);
  sorter.collectLights(root);
  EXPECT_EQ(sorter.getLightsByDistance(float3(100, 0, 0), 1)[0], lights[8]);

  sorter.removeLights();
  EXPECT_EQ(sorter.lights(), 0);
  EXPECT_EQ(sorter.getLightsByDistance(float3(0, 0, 0), 8).size(), 0);
}

TEST(LightSorterTest, CollectsEnabledLightsOnly) {
  Ptr<hgr::Node> root = new hgr::Node;
  Light* on = new Light;
  on->linkTo(root);
  Light* off = new Light;
  off->setEnabled(false);
  off->linkTo(root);
  (new hgr::Dummy)->linkTo(root);
  // A light under a disabled node still counts when its own flag is set.
  hgr::Node* group = new hgr::Node;
  group->setEnabled(false);
  group->linkTo(root);
  Light* nested = new Light;
  nested->linkTo(group);

  LightSorter sorter;
  sorter.collectLights(root);
  ASSERT_EQ(sorter.lights(), 2);
  EXPECT_EQ(sorter.getLight(0), nested);
  EXPECT_EQ(sorter.getLight(1), on);

  // The sorter keeps its lights alive.
  Ptr<Light> watch = on;
  on->unlink();
  EXPECT_EQ(watch->references(), 2);
  sorter.removeLights();
  EXPECT_EQ(watch->references(), 1);
}

TEST(LightSorterTest, LightAtAPositionThatIsNotANumberSortsLast) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  LightSorter sorter;
  std::vector<Ptr<Light>> lights;
  for (int i = 0; i < 40; ++i) {
    lights.push_back(new Light);
    lights.back()->setTransform(i % 3 ? translation(float(i), 0, 0) : translation(nan, 0, 0));
    sorter.addLight(lights.back());
  }
  const lang::Array<Light*>& result = sorter.getLightsByDistance(float3(0, 0, 0), 40);
  ASSERT_EQ(result.size(), 40);
  EXPECT_EQ(result[0], lights[1].ptr());
  EXPECT_EQ(result[1], lights[2].ptr());
  EXPECT_TRUE(std::isnan(result[39]->worldTransform().translation().x));
}
