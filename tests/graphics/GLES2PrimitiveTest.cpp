// Client-memory primitives: the context's pool, the GL component types of the vertex formats, drawing of
// vertex and index ranges with their statistics, and triangle sorting for sorting materials.
#include <gr/gles2/GLES2_Primitive.h>
#include <gr/gles2/GLES2_Shader.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <streams/FileTestSupport.h>

#include "Draw2DTestSupport.h"
// After the GL header that the support header brings.
#include <GLES2/gl2ext.h>

using draw2dtest::expectPixel;
using gr::GLES2_Primitive;
using gr::Primitive;
using gr::VertexFormat;
using lang::Ptr;
using math::float4;

namespace {

// Tests the GLES2 primitive through the Draw2DTest fixture, which supplies `context`, `gles` and
// pixel checks. The helpers build a position-and-colour format, draw a primitive with the
// backend's plain shader once per pass it reports, and map pixel coordinates in a 1920x1080 target
// to clip space. Drawing tests lock a primitive for writing, fill vertices and indices, set a
// range, and let the lock go at the end of the block. They then draw and compare statistics and
// pixels. The last test builds a sorting effect from scratch files and reads back the indices that
// rendering reordered.
VertexFormat positionAndColor() {
  VertexFormat f;
  f.addPosition(VertexFormat::V3_32);
  f.addDiffuse(VertexFormat::V4_8);
  return f;
}

class GLES2PrimitiveTest : public draw2dtest::Draw2DTest {
 protected:
  /// A primitive drawn with the opaque vertex-colour effect: positions in clip space from pixel rectangles.
  void drawWith(Primitive* primitive) {
    gr::Shader* effect = gles->getPlainShader();
    primitive->setShader(effect);
    effect->setFloat("COLOR_SATURATION", 1.f);
    // An identity projection, so the clip-space positions that at() produces are used as they are.
    effect->setMatrix(gr::Shader::PROJTM, math::float4x4(1.f));
    // begin() returns the number of passes, and the primitive is rendered once in each. The tests
    // below that expect one draw call rely on this shader having a single pass.
    const int passes = effect->begin();
    for (int i = 0; i < passes; ++i) {
      effect->beginPass(i);
      primitive->render();
      effect->endPass();
    }
    effect->end();
  }

  // Maps x 0..1920 to -1..1 and flips y, so y 0 is the top edge at +1. For example, at(100, 0)
  // gives (100*2/1920 - 1, 1) = (-0.896, 1), with a small z and w 1.
  static float4 at(float x, float y) { return float4(x * 2.f / 1920.f - 1.f, 1.f - y * 2.f / 1080.f, 0.001f, 1.f); }
};

TEST_F(GLES2PrimitiveTest, PoolHandsOutRoomyEnoughPrimitivesOfTheSameKind) {
  const VertexFormat format = positionAndColor();
  Primitive* first = context->getDynamicPrimitive(Primitive::PRIM_TRI, format, 6, 0);
  // Capacities are rounded up: a request for 6 vertices gets room for 32.
  EXPECT_EQ(first->vertices(), 32);
  EXPECT_EQ(first->indices(), 0);
  // 30 vertices still fit in the 32 of the first primitive, so the pool returns the same object
  // instead of a new one.
  EXPECT_EQ(context->getDynamicPrimitive(Primitive::PRIM_TRI, format, 30, 0), first);
  // 33 exceeds 32, so a new primitive is created, with room for 64.
  Primitive* second = context->getDynamicPrimitive(Primitive::PRIM_TRI, format, 33, 0);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->vertices(), 64);
  // The pool keeps its primitives in creation order, with the new one after the first.
  ASSERT_EQ(gles->dynamicPrimitives().size(), 2);
  EXPECT_EQ(gles->dynamicPrimitives()[1].ptr(), second);
  // The first that fits, in pool order.
  EXPECT_EQ(context->getDynamicPrimitive(Primitive::PRIM_TRI, format, 1, 0), first);

  // Another type or format is never served from a primitive of this kind.
  VertexFormat other;
  other.addPosition(VertexFormat::V3_32);
  // Only the type differs from the first request, and that is enough to get a new pool entry.
  Primitive* lines = context->getDynamicPrimitive(Primitive::PRIM_LINE, format, 2, 0);
  // Only the vertex format differs, and that also gives a new pool entry.
  Primitive* plain = context->getDynamicPrimitive(Primitive::PRIM_TRI, other, 2, 0);
  EXPECT_NE(lines, first);
  EXPECT_NE(lines, second);
  EXPECT_NE(plain, first);
  EXPECT_NE(plain, second);
  EXPECT_EQ(lines->type(), Primitive::PRIM_LINE);
  EXPECT_TRUE(plain->vertexFormat() == other);

  // Indices round up too; a request without indices may get a primitive that has some.
  Primitive* indexed = context->getDynamicPrimitive(Primitive::PRIM_LINE, other, 3, 40);
  // 40 requested indices are rounded up to 64.
  EXPECT_EQ(indexed->indices(), 64);
  EXPECT_EQ(context->getDynamicPrimitive(Primitive::PRIM_LINE, other, 3, 0), indexed);
  // The five entries are first, second, lines, plain and indexed; the request at the line above
  // reused indexed.
  EXPECT_EQ(gles->dynamicPrimitives().size(), 5);
}

TEST_F(GLES2PrimitiveTest, ComponentTypesOfTheDataFormats) {
  struct Case {
    VertexFormat::DataType type;
    VertexFormat::DataFormat format;
    unsigned expected;
  };
  const Case cases[] = {
      {VertexFormat::DT_POSITION, VertexFormat::V3_32, GL_FLOAT},
      {VertexFormat::DT_DIFFUSE, VertexFormat::V4_8, GL_UNSIGNED_BYTE},
      {VertexFormat::DT_NORMAL, VertexFormat::V3_8, GL_BYTE},
      {VertexFormat::DT_TEX0, VertexFormat::V2_16, GL_SHORT},
      {VertexFormat::DT_TEX0, VertexFormat::V2_16F, GL_HALF_FLOAT_OES},
      {VertexFormat::DT_TANGENT, VertexFormat::V4_16F, GL_HALF_FLOAT_OES},
      {VertexFormat::DT_BONEWEIGHTS, VertexFormat::S_32, GL_FLOAT},
      {VertexFormat::DT_SPECULAR, VertexFormat::V4_5, 0u},
  };
  // Each case creates a one-element format and asks the GLES2 primitive which GL component type it
  // maps to. V4_5 is expected to have none and to give 0.
  for (const Case& c : cases) {
    VertexFormat f;
    f.setDataFormat(c.type, c.format);
    Ptr<Primitive> p = context->createPrimitive(Primitive::PRIM_TRI, f, 3, 0, 2);
    // The cast is needed because getEGLDataType belongs to the GLES2 class, not to Primitive. On
    // failure, the message names the data format.
    EXPECT_EQ(static_cast<GLES2_Primitive*>(p.ptr())->getEGLDataType(c.type), c.expected)
        << VertexFormat::toString(c.format);
  }
}

TEST_F(GLES2PrimitiveTest, ElementsStartOnFourByteBoundaries) {
  VertexFormat f;
  f.addPosition(VertexFormat::V2_16);
  f.addDiffuse(VertexFormat::V4_8);
  // Both usage values are checked. Each element must report a pitch of 4 bytes and an alignment of
  // 4.
  for (int usage : {2, 4}) {
    Ptr<Primitive> p = context->createPrimitive(Primitive::PRIM_TRI, f, 3, 0, usage);
    unsigned char* data = nullptr;
    int pitch = 0;
    p->getVertexDataPtr(VertexFormat::DT_POSITION, &data, &pitch);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(pitch, 4) << usage;
    p->getVertexDataPtr(VertexFormat::DT_DIFFUSE, &data, &pitch);
    EXPECT_EQ(pitch, 4) << usage;
    EXPECT_EQ(p->vertexFormat().alignEach(), 4);
  }
}

TEST_F(GLES2PrimitiveTest, DrawsItsVertexRange) {
  // Two red quads as a triangle list of 12 vertices; only the first six are drawn.
  Ptr<Primitive> p = context->createPrimitive(Primitive::PRIM_TRI, positionAndColor(), 12, 0, 2);
  // The first quad covers pixels 0..100 and the second 200..300, both in the top 100 rows. Each is
  // two triangles of three vertices.
  const float4 quads[12] = {at(0, 0),   at(100, 0), at(0, 100),   at(0, 100),   at(100, 0), at(100, 100),
                            at(200, 0), at(300, 0), at(200, 100), at(200, 100), at(300, 0), at(300, 100)};
  // Colours are given on a 0..255 scale.
  std::vector<float4> colors(12, float4(255.f, 0.f, 0.f, 255.f));
  {
    // The lock lasts until the end of this block; locked() reads 0 once the lock is gone.
    gr::ContextObject::Lock lock(p, gr::ContextObject::LOCK_WRITE);
    EXPECT_EQ(p->locked(), gr::ContextObject::LOCK_WRITE);
    p->setVertexPositions(0, quads, 12);
    p->setVertexDiffuseColors(0, colors.data(), 12);
    p->setVertexRangeBegin(0);
    p->setVertexRangeEnd(6);
  }
  EXPECT_EQ(p->locked(), 0);
  drawWith(p);
  // The range 0..6 gives 6 vertices, one draw call and 6 / 3 = 2 triangles.
  EXPECT_EQ(context->statistics().vertices, 6);
  EXPECT_EQ(context->statistics().drawCalls, 1);
  EXPECT_EQ(context->statistics().primitives, 2);
  expectPixel(50, 50, {255, 0, 0});
  // Pixel (250, 50) lies in the second quad, whose vertices 6..11 are outside the range, so it
  // stays black.
  expectPixel(250, 50, {0, 0, 0});
}

TEST_F(GLES2PrimitiveTest, DrawsItsIndexRange) {
  Ptr<Primitive> p = context->createPrimitive(Primitive::PRIM_TRI, positionAndColor(), 8, 30, 2);
  const float4 corners[8] = {at(0, 0),   at(100, 0), at(0, 100),   at(100, 100),
                             at(200, 0), at(300, 0), at(200, 100), at(300, 100)};
  std::vector<float4> colors(8, float4(0.f, 0.f, 255.f, 255.f));
  // Indices 0..5 the first quad, 6..11 the second; the rest repeat the second.
  std::vector<int> indices = {0, 1, 2, 2, 1, 3};
  // Six indices are added per round, starting from 6, so four rounds end at exactly 30.
  while (indices.size() < 30) {
    for (int i : {4, 5, 6, 6, 5, 7}) indices.push_back(i);
  }
  {
    gr::ContextObject::Lock lock(p, gr::ContextObject::LOCK_WRITE);
    p->setVertexPositions(0, corners, 8);
    p->setVertexDiffuseColors(0, colors.data(), 8);
    p->setIndices(0, indices.data(), 30);
    // The range 6..30 skips the first quad's six indices and draws 24 indices, which is 24 / 3 = 8
    // triangles.
    p->setIndexRangeBegin(6);
    p->setIndexRangeEnd(30);
  }
  drawWith(p);
  EXPECT_EQ(context->statistics().primitives, 8);
  EXPECT_EQ(context->statistics().drawCalls, 1);
  expectPixel(50, 50, {0, 0, 0});
  expectPixel(250, 50, {0, 0, 255});
}

TEST_F(GLES2PrimitiveTest, PrimitivesCountedByTheModeOfTheType) {
  struct Case {
    Primitive::PrimType type;
    int count;
    int primitives;
  };
  const Case cases[] = {{Primitive::PRIM_POINT, 5, 5},     {Primitive::PRIM_LINE, 4, 2},
                        {Primitive::PRIM_LINESTRIP, 4, 3}, {Primitive::PRIM_TRI, 6, 2},
                        {Primitive::PRIM_TRISTRIP, 6, 4},  {Primitive::PRIM_TRIFAN, 6, 4},
                        {Primitive::PRIM_TRI, 0, 0},       {Primitive::PRIM_TRISTRIP, 2, 0}};
  // The counts are n for points, n / 2 for lines, n - 1 for line strips, n / 3 for triangles and n
  // - 2 for strips and fans. A strip of 2 vertices gives 0, not a negative count.
  for (const Case& c : cases) EXPECT_EQ(GLES2_Primitive::primitiveCount(c.type, c.count), c.primitives) << c.type;
}

TEST_F(GLES2PrimitiveTest, SortingMaterialOrdersTrianglesBackToFront) {
  filetest::ScratchDir dir;
  filetest::writeFile(dir / "s.vs",
                      "attribute vec3 DT_POSITION;\nvoid main() { gl_Position = vec4(DT_POSITION, 1.0); }\n");
  filetest::writeFile(dir / "s.fs", "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n");
  // The effect asks for back-to-front sorting and turns the depth test off. Its pass names the two
  // shader files written above.
  filetest::writeFile(dir / "s.fx",
                      "sort = backtofront ;\ntechnique Default { pass P { VertexShader = s.vs ; PixelShader = s.fs ; "
                      "EnableDepthTest = FALSE ; } }\n");
  // The effect is created from the base path of the scratch files, without an extension.
  Ptr<gr::Shader> effect = context->createShader((dir / "s").c_str(), 0);

  VertexFormat f;
  f.addPosition(VertexFormat::V3_32);
  Ptr<Primitive> p = context->createPrimitive(Primitive::PRIM_TRI, f, 6, 6, 2);
  // A near triangle at z 0.1 first, a far one at z 0.9 second.
  const float4 positions[6] = {float4(0, 0, 0.1f, 1), float4(0.1f, 0, 0.1f, 1), float4(0, 0.1f, 0.1f, 1),
                               float4(0, 0, 0.9f, 1), float4(0.1f, 0, 0.9f, 1), float4(0, 0.1f, 0.9f, 1)};
  const int indices[6] = {0, 1, 2, 3, 4, 5};
  {
    gr::ContextObject::Lock lock(p, gr::ContextObject::LOCK_WRITE);
    p->setVertexPositions(0, positions, 6);
    p->setIndices(0, indices, 6);
  }
  p->setShader(effect);
  effect->setMatrix(gr::Shader::WORLDTM, math::float4x4(1.f));
  // With an identity world matrix and the camera at the origin, the triangle at z 0.9 is the
  // farther one.
  effect->setVector(gr::Shader::CAMERAP, float4(0.f, 0.f, 0.f, 1.f));
  ASSERT_EQ(effect->begin(), 1);
  effect->beginPass(0);
  p->render();
  effect->endPass();
  effect->end();
  int sorted[6] = {};
  p->getIndices(0, sorted, 6);
  // The far triangle's indices 3, 4, 5 come first after rendering, so sorting rewrites the index
  // data in place.
  EXPECT_EQ(std::vector<int>(sorted, sorted + 6), (std::vector<int>{3, 4, 5, 0, 1, 2}));
  // Rendering a sorted primitive leaves it unlocked.
  EXPECT_EQ(p->locked(), 0);
}

}  // namespace
