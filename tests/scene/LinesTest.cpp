// Line visuals: the shape operations' segments, bounds, vertex room and the vertices written for the effect
// "lines-alpha" of the data tree, drawn by a camera on the headless context.
#include <gtest/gtest.h>
#include <hgr/Camera.h>
#include <hgr/Lines.h>
#include <lang/Math.h>
#include <lang/Ptr.h>

#include <cmath>
#include <string>

#include "RenderTestSupport.h"

using hgr::Lines;
using lang::Ptr;
using math::float3;
using math::float3x4;
using math::float4;
using rendertest::translation;

namespace {

// Compares each component within 1e-5 and labels any failure with the given text.
void expectNear(const float3& got, const float3& expected, const std::string& what) {
  EXPECT_NEAR(got.x, expected.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, expected.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, expected.z, 1e-5f) << what;
}

// Three 32-bit floats for the position and four bytes for the colour. This is the format the tests
// pass when they fetch the dynamic line primitive back from the context.
gr::VertexFormat lineFormat() {
  gr::VertexFormat format;
  format.addPosition(gr::VertexFormat::V3_32);
  format.addDiffuse(gr::VertexFormat::V4_8);
  return format;
}

// Every node hangs under root, which holds the references, so the raw camera and Lines pointers
// stay valid for the test. The camera sees along its own axes with a 90-degree horizontal field of
// view.
class LinesTest : public rendertest::SceneRenderTest {
 protected:
  Ptr<hgr::Node> root = new hgr::Node;
  hgr::Camera* camera = nullptr;

  void SetUp() override {
    SceneRenderTest::SetUp();
    camera = new hgr::Camera;
    camera->setHorizontalFov(1.5707964f);
    camera->linkTo(root);
  }

  // Made with the test's context, so the effect can be loaded, and linked under root so that
  // camera->render draws it.
  Lines* lines() {
    Lines* l = new Lines(context, "lines-alpha");
    l->linkTo(root);
    return l;
  }
};

}  // namespace

TEST_F(LinesTest, ShapesAddTheirSegments) {
  const float3x4 t = translation(10, 20, 30);
  const float4 white(1, 1, 1, 1);
  struct {
    const char* what;
    int segments;
    int added;
  } spheres[] = {{"sphere 7", 7, 6}, {"sphere 8", 8, 8}, {"sphere 1", 1, 0}, {"sphere 0", 0, 0}, {"sphere -4", -4, 0}},
    cylinders[] = {{"cylinder 4", 4, 12}, {"cylinder 1", 1, 3}, {"cylinder 0", 0, 0}, {"cylinder -1", -1, 0}};
  for (const auto& c : spheres) {
    Ptr<Lines> l = new Lines(nullptr, "lines-alpha");
    l->addSphere(t, 2, white, c.segments);
    EXPECT_EQ(l->lines(), c.added) << c.what;
    // Two great circles about the transform's origin: every end point lies 2 from it, at x = 0 or z = 0.
    for (int i = 0; i < l->lines(); ++i) {
      const float3 p = l->getLine(i).end - float3(10, 20, 30);
      EXPECT_NEAR(math::length(p), 2.f, 1e-5f) << c.what;
      // Even-indexed ends lie in the plane z = 0 and odd-indexed ends in x = 0, relative to the
      // translation (10, 20, 30).
      EXPECT_NEAR(i % 2 ? p.x : p.z, 0.f, 1e-5f) << c.what;
    }
  }
  for (const auto& c : cylinders) {
    Ptr<Lines> l = new Lines(nullptr, "lines-alpha");
    l->addCylinder(t, 2, 3, white, c.segments);
    EXPECT_EQ(l->lines(), c.added) << c.what;
    for (int i = 0; i < l->lines(); ++i) {
      const float3 p = l->getLine(i).start - float3(10, 20, 30);
      // Every start lies on the radius-2 circle in x and z. Within each group of three lines, the
      // start of the middle one is at the height 3.
      EXPECT_NEAR(p.x * p.x + p.z * p.z, 4.f, 1e-4f) << c.what;
      EXPECT_NEAR(p.y, i % 3 == 1 ? 3.f : 0.f, 1e-5f) << c.what;
    }
  }

  Ptr<Lines> box = new Lines(nullptr, "lines-alpha");
  box->addBox(float3x4(1.f), float3(0, 0, 0), float3(1, 1, 1), float4(0, 1, 0, 1));
  ASSERT_EQ(box->lines(), 12);
  EXPECT_EQ(box->getLine(0).start, float3(0, 1, 0));
  EXPECT_EQ(box->getLine(0).end, float3(1, 1, 0));
  EXPECT_EQ(box->getLine(8).start, float3(0, 1, 0));
  EXPECT_EQ(box->getLine(8).end, float3(0, 1, 1));
  // Every edge has length 1 and runs along one axis.
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(math::length(box->getLine(i).end - box->getLine(i).start), 1.f) << i;

  Ptr<Lines> basis = new Lines(nullptr, "lines-alpha");
  float3x4 turned = t;
  // The quarter turn about z keeps the translation, so each axis end is (10, 20, 30) plus 5 times
  // the turned axis.
  turned.setRotation(float3(0, 0, 1), lang::Math::PI / 2);
  basis->addBasis(turned, 5);
  ASSERT_EQ(basis->lines(), 3);
  expectNear(basis->getLine(0).end, float3(10, 25, 30), "x axis turned onto y");
  expectNear(basis->getLine(1).end, float3(5, 20, 30), "y axis turned onto -x");
  expectNear(basis->getLine(2).end, float3(10, 20, 35), "z axis");
  // The axis colours are red, green and blue with alpha 0.
  EXPECT_EQ(basis->getLine(0).startColor, float4(1, 0, 0, 0));
  EXPECT_EQ(basis->getLine(2).endColor, float4(0, 0, 1, 0));
}

TEST_F(LinesTest, BoundCoversTheEndPoints) {
  Ptr<Lines> l = new Lines(nullptr, "lines-alpha");
  l->setBoundRadius(3);
  l->computeBound();
  // No segments: the box stays inverted.
  EXPECT_EQ(l->boundBoxMin().x, hgr::Visual::MAX_BOUND);
  EXPECT_EQ(l->boundBoxMax().x, -hgr::Visual::MAX_BOUND);
  l->addLine(float3(1, -2, 3), float3(-4, 5, 0), float4(1, 1, 1, 1));
  l->addLine(float3(0, 0, 7), float3(2, 0, 0), float4(1, 1, 1, 1), float4(0, 0, 0, 1));
  l->computeBound();
  EXPECT_EQ(l->boundBoxMin(), float3(-4, -2, 0));
  EXPECT_EQ(l->boundBoxMax(), float3(2, 5, 7));
  // computeBound sets the box from the segment end points but leaves the radius given to
  // setBoundRadius unchanged.
  EXPECT_EQ(l->boundRadius(), 3.f);
}

TEST_F(LinesTest, WithoutAContextThereIsNoEffect) {
  Ptr<Lines> l = new Lines(nullptr, "lines-alpha");
  // With a null context no effect is loaded: the visual is disabled, has no shader and gives none
  // to getShaders, and render issues no draw call.
  EXPECT_FALSE(l->enabled());
  EXPECT_EQ(l->shader(), nullptr);
  EXPECT_EQ(l->classId(), hgr::Node::LINES_CLASS);
  lang::Array<gr::Shader*> shaders;
  l->getShaders(shaders);
  EXPECT_EQ(shaders.size(), 0);
  l->addLine(float3(0, 0, 5), float3(1, 0, 5), float4(1, 1, 1, 1));
  l->render(context, camera, 0);
  EXPECT_EQ(context->statistics().drawCalls, 0);
}

TEST_F(LinesTest, VerticesCarryColoursBlueFirst) {
  Lines* l = lines();
  ASSERT_NE(l->shader(), nullptr);
  EXPECT_EQ(l->shader()->priority(), 1);
  l->addLine(float3(0, 0, 5), float3(1, 2, 5), float4(1, 0, 0, 1), float4(0.2f, 0.4f, 0.6f, 0.8f));
  camera->render(context);
  EXPECT_EQ(context->statistics().drawCalls, 1);

  // Asks the context for a line primitive of the same format. The test expects the one the camera
  // drew into, with its two vertices and the lines' shader.
  lang::Ptr<gr::Primitive> primitive = context->getDynamicPrimitive(gr::Primitive::PRIM_LINE, lineFormat(), 2, 0);
  EXPECT_EQ(primitive->vertexRangeEnd(), 2);
  EXPECT_EQ(primitive->shader(), l->shader());
  gr::ContextObject::Lock lock(primitive, gr::ContextObject::LOCK_READ);
  unsigned char* colors = nullptr;
  int pitch = 0;
  primitive->getVertexDataPtr(gr::VertexFormat::DT_DIFFUSE, &colors, &pitch);
  // The start colour (1, 0, 0, 1) lies in memory as blue, green, red, alpha, so red lands in the
  // third byte.
  EXPECT_EQ(colors[0], 0);
  EXPECT_EQ(colors[1], 0);
  EXPECT_EQ(colors[2], 255);
  EXPECT_EQ(colors[3], 255);
  // 0.6 x 255 = 153, 0.4 x 255 = 102, 0.2 x 255 = 51, 0.8 x 255 = 204, each cut toward zero.
  EXPECT_EQ(colors[pitch + 0], 153);
  EXPECT_EQ(colors[pitch + 1], 102);
  EXPECT_EQ(colors[pitch + 2], 51);
  EXPECT_EQ(colors[pitch + 3], 204);
  math::float4 positions[2];
  primitive->getVertexPositions(0, positions, 2);
  EXPECT_EQ(positions[1].xyz(), float3(1, 2, 5));
}

TEST_F(LinesTest, ReservedRoomOutlivesTheSegments) {
  Lines* l = lines();
  l->addLine(float3(0, 0, 5), float3(1, 0, 5), float4(1, 1, 1, 1));
  l->addPath(4, 7);
  // reserve discards the existing segments and paths but keeps the requested room, which
  // removeLines does not shrink.
  l->reserve(100, 10);
  EXPECT_EQ(l->lines(), 0);
  EXPECT_EQ(l->paths(), 0);
  EXPECT_EQ(l->maxLines(), 100);
  l->addLine(float3(0, 0, 5), float3(1, 0, 5), float4(1, 1, 1, 1));
  l->addPath(1, 2);
  ASSERT_EQ(l->paths(), 1);
  EXPECT_EQ(l->getPath(0).first, 1);
  EXPECT_EQ(l->getPath(0).second, 2);

  Ptr<Lines> copy = static_cast<Lines*>(l->clone());
  EXPECT_EQ(copy->shader(), l->shader());
  EXPECT_EQ(copy->lines(), 1);
  EXPECT_EQ(copy->paths(), 1);
  EXPECT_EQ(copy->maxLines(), 100);

  // One segment drawn, room for 200 vertices requested: the pool's primitive has 224 (a multiple of 32).
  camera->render(context);
  // The fetched primitive must have 224 vertices, 200 rounded up to a multiple of 32.
  EXPECT_EQ(context->getDynamicPrimitive(gr::Primitive::PRIM_LINE, lineFormat(), 1, 0)->vertices(), 224);
  l->removeLines();
  EXPECT_EQ(l->maxLines(), 100);
  // Negative counts reserve nothing, so maxLines drops to 0.
  l->reserve(-5, -1);
  EXPECT_EQ(l->maxLines(), 0);
}

TEST_F(LinesTest, LineBoxOnTheScreen) {
  // A box from z = 4 to 6 seen by a camera with a horizontal field of view of 90 degrees: the front face's
  // edges lie at x = 1920 / 2 +- 960 / 4 and y = 1080 / 2 -+ 540 * (1920 / 1080) / 4.
  Lines* l = lines();
  l->addBox(float3x4(1.f), float3(-1, -1, 4), float3(1, 1, 6), float4(1, 0, 0, 1));
  l->computeBound();
  l->setBoundRadius(2);
  camera->render(context);
  EXPECT_EQ(camera->statistics().visualsRendered, 1);

  // The lines are thin, so a hit anywhere within one pixel counts. redAround scans up and down for
  // horizontal edges, and redAcross scans sideways for vertical ones.
  auto redAround = [](int x, int y) {
    for (int d = -1; d <= 1; ++d) {
      const std::array<int, 3> p = draw2dtest::pixel(x, y + d);
      if (p[0] > 200 && p[1] < 30 && p[2] < 30) return true;
    }
    return false;
  };
  auto redAcross = [](int x, int y) {
    for (int d = -1; d <= 1; ++d) {
      const std::array<int, 3> p = draw2dtest::pixel(x + d, y);
      if (p[0] > 200 && p[1] < 30 && p[2] < 30) return true;
    }
    return false;
  };
  EXPECT_TRUE(redAround(960, 300)) << "front top edge";
  EXPECT_TRUE(redAround(960, 780)) << "front bottom edge";
  EXPECT_TRUE(redAcross(720, 540)) << "front left edge";
  EXPECT_TRUE(redAcross(1200, 540)) << "front right edge";
  // The back face at z = 6 projects closer to the centre: its top edge is at about 540 - 960 / 6,
  // near y = 380.
  EXPECT_TRUE(redAround(960, 380)) << "back top edge";
  // The box centre and a point left of the box must stay black, since only edges are drawn.
  draw2dtest::expectPixel(960, 540, {0, 0, 0});
  draw2dtest::expectPixel(600, 540, {0, 0, 0});
}
