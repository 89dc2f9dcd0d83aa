// The device-independent primitive: its data block, vertex and index data in stored formats, bones, bone
// budgets and triangle sorting.
#include <gr/DIPrimitive.h>
#include <gr/GraphicsException.h>
#include <gr/SortBuffer.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <math/float3.h>
#include <math/float4.h>
#include <math/float4x4.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

using gr::DIPrimitive;
using math::float3;
using math::float4;
using math::float4x4;
using VF = gr::VertexFormat;

namespace {

// What a backend adds: type, shader and drawing.
class TestPrimitive : public DIPrimitive {
 public:
  explicit TestPrimitive(bool interleaved = false) { m_interleaved = interleaved; }
  void setShader(gr::Shader*) override {}
  gr::Shader* shader() const override { return nullptr; }
  PrimType type() const override { return PRIM_TRI; }
  void render() override {}
};

VF positionsAndTexCoords() {
  VF f;
  f.addPosition(VF::V3_32);
  f.addTextureCoordinate(VF::V2_32);
  f.setAlignEach(4);
  return f;
}

TEST(Primitive, DataBlockLayout) {
  TestPrimitive p;
  p.setFormat(positionsAndTexCoords(), 10, 6);
  unsigned char *pos, *tex, *none;
  int posPitch, texPitch, nonePitch;
  EXPECT_EQ(p.getVertexDataPtr(VF::DT_POSITION, &pos, &posPitch), 12);
  EXPECT_EQ(p.getVertexDataPtr(VF::DT_TEX0, &tex, &texPitch), 8);
  p.getVertexDataPtr(VF::DT_NORMAL, &none, &nonePitch);
  unsigned short* idx;
  int idxPitch;
  EXPECT_EQ(p.getIndexDataPtr(&idx, &idxPitch), 2);
  EXPECT_EQ(posPitch, 12);
  EXPECT_EQ(texPitch, 8);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(tex - pos, 120);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(idx) - pos, 200);
  EXPECT_EQ(p.memoryUsed(), DIPrimitive::HEADER_SIZE + 200 + 12);
  EXPECT_EQ(p.vertexDataSize(), 200);
  EXPECT_EQ(p.vertexSize(), 20);
  EXPECT_EQ(p.vertexRangeEnd(), 10);
  EXPECT_EQ(p.indexRangeEnd(), 6);
  // The block is zero-filled.
  EXPECT_TRUE(std::all_of(pos, pos + 200, [](unsigned char c) { return c == 0; }));
  EXPECT_TRUE(std::all_of(idx, idx + 6, [](unsigned short c) { return c == 0; }));

  // Interleaved: every type's array starts inside the first vertex and steps by the vertex size.
  TestPrimitive q(true);
  q.setFormat(positionsAndTexCoords(), 10, 0);
  q.getVertexDataPtr(VF::DT_POSITION, &pos, &posPitch);
  q.getVertexDataPtr(VF::DT_TEX0, &tex, &texPitch);
  q.getIndexDataPtr(&idx, &idxPitch);
  EXPECT_EQ(posPitch, 20);
  EXPECT_EQ(texPitch, 20);
  EXPECT_EQ(tex - pos, 12);
  EXPECT_EQ(idx, nullptr);
  const float4 uv[2] = {float4(0.25f, 0.5f, 0, 0), float4(1, 2, 0, 0)};
  q.setVertexTextureCoordinates(0, 8, uv, 2);
  float4 back[2];
  q.getVertexTextureCoordinates(0, 8, back, 2);
  EXPECT_EQ(back[0], uv[0]);
  EXPECT_EQ(back[1], uv[1]);
}

TEST(Primitive, CountsAreKeptWholeAndChecked) {
  // An index count past 16 bits stays whole: capacity, count and range.
  TestPrimitive p;
  p.setFormat(positionsAndTexCoords(), 4, 65536 + 5);
  EXPECT_EQ(p.indices(), 65541);
  EXPECT_EQ(p.indexRangeEnd(), 65541);
  const int last[2] = {3, 0x12345};
  p.setIndices(65539, last, 2);
  int read[2];
  p.getIndices(65539, read, 2);
  EXPECT_EQ(read[0], 3);
  EXPECT_EQ(read[1], 0x2345);  // index values are 16-bit
  p.setIndexRangeBegin(70000);
  EXPECT_EQ(p.indexRangeBegin(), 70000);
  EXPECT_EQ(p.memoryUsed(), DIPrimitive::HEADER_SIZE + 4 * 20 + 2 * 65541);

  EXPECT_THROW(p.setFormat(positionsAndTexCoords(), -1, 3), gr::GraphicsException);
  EXPECT_THROW(p.setFormat(positionsAndTexCoords(), 3, -3), gr::GraphicsException);

  // A new format discards everything.
  const float4 one(1, 1, 1, 1);
  p.setFormat(positionsAndTexCoords(), 4, 0);
  p.setVertexPositions(0, &one, 1);
  p.setUsedBones(reinterpret_cast<const unsigned char*>("\x01\x02"), 2);
  p.setFormat(positionsAndTexCoords(), 4, 0);
  float4 pos;
  p.getVertexPositions(0, &pos, 1);
  EXPECT_EQ(pos, float4(0, 0, 0, 0));
  EXPECT_EQ(p.usedBones(), 0);
  EXPECT_EQ(p.usedBoneArray(), nullptr);
  unsigned short* idx;
  int pitch;
  p.getIndexDataPtr(&idx, &pitch);
  EXPECT_EQ(idx, nullptr);
}

TEST(Primitive, VertexDataRoundTripsThroughStoredFormats) {
  VF f;
  f.addPosition(VF::V3_16);
  f.addNormal(VF::V3_16F);
  f.addDiffuse(VF::V4_8);
  f.addTextureCoordinate(VF::V2_32);
  f.addTextureCoordinate(VF::V2_16);
  TestPrimitive p;
  p.setFormat(f, 3, 0);

  const float4 positions[2] = {float4(1.9f, -2.f, 300.f, 5.f), float4(-0.5f, 7.f, 8.f, 9.f)};
  p.setVertexPositions(1, positions, 2);
  float4 out[3];
  p.getVertexPositions(0, out, 3);
  EXPECT_EQ(out[0], float4(0, 0, 0, 0));
  EXPECT_EQ(out[1], float4(1, 0, 300, 0));  // truncated, negatives stored as 0, no w
  EXPECT_EQ(out[2], float4(0, 7, 8, 0));

  const float4 normal(0.5f, -0.25f, 1.f, 0.f);
  p.setVertexNormals(2, &normal, 1);
  p.getVertexNormals(2, out, 1);
  EXPECT_EQ(out[0], normal);

  const float4 colour(255.f, 127.f, 0.f, 64.f);
  p.setVertexDiffuseColors(0, &colour, 1);
  p.getVertexDiffuseColors(0, out, 1);
  EXPECT_EQ(out[0], float4(-1.f, 127.f, 0.f, 64.f));  // bytes read back signed

  const float4 uv(0.75f, 2.5f, 9.f, 9.f);
  p.setVertexTextureCoordinates(1, 0, &uv, 1);
  p.getVertexTextureCoordinates(1, 0, out, 1);
  EXPECT_EQ(out[0], float4(0.f, 2.f, 0.f, 0.f));
  p.getVertexTextureCoordinates(4, 0, out, 1);
  EXPECT_EQ(out[0], float4(0, 0, 0, 0));

  // Raw data in another format converts into the stored one.
  const int16_t raw[2][2] = {{3, -4}, {5, 6}};
  p.setVertexData(VF::DT_TEX0, 1, raw, VF::V2_16, 2);
  p.getVertexTextureCoordinates(0, 1, out, 2);
  EXPECT_EQ(out[0], float4(3, -4, 0, 0));
  EXPECT_EQ(out[1], float4(5, 6, 0, 0));

  // Absent types: setting writes nothing, getting gives zero vectors.
  const float4 specular(1, 2, 3, 4);
  p.setVertexSpecularColors(0, &specular, 1);
  out[0] = float4(9, 9, 9, 9);
  p.getVertexSpecularColors(0, out, 1);
  EXPECT_EQ(out[0], float4(0, 0, 0, 0));
  out[0] = float4(9, 9, 9, 9);
  p.getVertexTangents(0, out, 1);
  EXPECT_EQ(out[0], float4(0, 0, 0, 0));

  // center(): midpoint of the stored positions' box.
  EXPECT_EQ(p.center(), float3(0.5f, 3.5f, 150.f));
  TestPrimitive empty;
  EXPECT_EQ(empty.center(), float3(0, 0, 0));

  // Scale-bias values and bounds are kept as given.
  p.setVertexTextureCoordinateScaleBias(float4(1, 0, 0, 0));
  EXPECT_TRUE(p.vertexTextureCoordinateScaleBiasIsIdentity());
  p.setVertexTextureCoordinateScaleBias(float4(1, 0, 0, 0.5f));
  EXPECT_FALSE(p.vertexTextureCoordinateScaleBiasIsIdentity());
  EXPECT_EQ(p.vertexTextureCoordinateScaleBias(), float4(1, 0, 0, 0.5f));
  EXPECT_EQ(p.vertexPositionScaleBias(), float4(1, 0, 0, 0));
  p.setVertexPositionScaleBias(float4(0.5f, 1, 2, 3));
  EXPECT_EQ(p.vertexPositionScaleBias(), float4(0.5f, 1, 2, 3));
  p.setBound(float3(-1, -2, -3), float3(4, 5, 6), 7.f);
  EXPECT_EQ(p.boundMin(), float3(-1, -2, -3));
  EXPECT_EQ(p.boundMax(), float3(4, 5, 6));
  EXPECT_EQ(p.boundRadius(), 7.f);
}

TEST(Primitive, IndexData) {
  TestPrimitive p;
  p.setFormat(positionsAndTexCoords(), 300, 8);
  const uint8_t bytes[2] = {200, 7};
  p.setIndexData(0, bytes, 1, 2);
  const uint16_t shorts[2] = {65535, 12};
  p.setIndexData(2, shorts, 2, 2);
  const uint32_t words[2] = {0x12345, 299};
  p.setIndexData(4, words, 4, 2);
  p.setIndexData(6, words, 3, 2);  // unknown element size: nothing
  int read[8];
  p.getIndices(0, read, 8);
  EXPECT_EQ(std::vector<int>(read, read + 8), (std::vector<int>{200, 7, 65535, 12, 0x2345, 299, 0, 0}));
}

// Vertices with bone weights (V4_32) and bone indices (V4_8).
TestPrimitive* skinned(const std::vector<std::array<float, 4>>& weights, const std::vector<std::array<float, 4>>& bones,
                       const std::vector<int>& indices) {
  VF f;
  f.addPosition(VF::V3_32);
  f.addWeights(VF::V4_32, VF::V4_8);
  TestPrimitive* p = new TestPrimitive;
  p->setFormat(f, int(weights.size()), int(indices.size()));
  for (size_t v = 0; v < weights.size(); ++v) {
    const float4 w(weights[v][0], weights[v][1], weights[v][2], weights[v][3]);
    const float4 b(bones[v][0], bones[v][1], bones[v][2], bones[v][3]);
    p->setVertexBoneWeights(int(v), &w, 1);
    p->setVertexBoneIndices(int(v), &b, 1);
  }
  if (!indices.empty()) p->setIndices(0, indices.data(), int(indices.size()));
  return p;
}

TEST(Primitive, PackBonesRenumbersUsedBones) {
  lang::Ptr<TestPrimitive> p =
      skinned({{0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}, {0.25f, 0.75f, 0, 0}}, {{7, 3, 9, 0}, {3, 9, 0, 0}, {7, 7, 0, 0}}, {});
  p->packBones();
  ASSERT_EQ(p->usedBones(), 2);
  EXPECT_EQ(p->usedBoneArray()[0], 3);
  EXPECT_EQ(p->usedBoneArray()[1], 7);
  float4 b[3];
  p->getVertexBoneIndices(0, b, 3);
  EXPECT_EQ(b[0], float4(1, 0, 0, 0));  // bone 9 carries no weight anywhere and becomes 0
  EXPECT_EQ(b[1], float4(0, 0, 0, 0));
  EXPECT_EQ(b[2], float4(1, 1, 0, 0));

  // A used bone index outside 0..254 is refused, and nothing changes. (V4_8 reads 200 back as -56.)
  lang::Ptr<TestPrimitive> bad = skinned({{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}}, {{5, 0, 0, 0}, {6, 200, 0, 0}}, {});
  EXPECT_THROW(bad->packBones(), gr::GraphicsException);
  EXPECT_EQ(bad->usedBones(), 0);
  bad->getVertexBoneIndices(1, b, 1);
  EXPECT_EQ(b[0], float4(6, -56, 0, 0));

  // Without bone indices nothing happens.
  TestPrimitive plain;
  plain.setFormat(positionsAndTexCoords(), 3, 0);
  plain.packBones();
  EXPECT_EQ(plain.usedBones(), 0);
}

TEST(Primitive, FindSplitFillsABoneBudget) {
  // Four triangles: 0 needs bones {0, 1}, 1 needs {2}, 2 needs {0}, 3 needs {1, 2}.
  lang::Ptr<TestPrimitive> p =
      skinned({{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}},
              {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 0}}, {0, 1, 3, 2, 2, 2, 0, 3, 0, 1, 2, 1});
  lang::Array<int> split, rest;
  p->findSplit(0, split, rest);
  EXPECT_EQ(split.size(), 0);
  ASSERT_EQ(rest.size(), 4);

  // Greedy: triangle 1 (one new bone), then triangle 2 (one new bone, the earliest of the ties); the next
  // pick, triangle 0, would add bone 1 and pass the budget of 2.
  p->findSplit(2, split, rest);
  EXPECT_EQ(std::vector<int>(split.begin(), split.end()), (std::vector<int>{1, 2}));
  EXPECT_EQ(std::vector<int>(rest.begin(), rest.end()), (std::vector<int>{0, 3}));

  p->findSplit(255, split, rest);
  EXPECT_EQ(split.size(), 4);
  EXPECT_EQ(rest.size(), 0);

  // Bone indices outside the table are refused (V4_8 reads 200 back as -56).
  lang::Ptr<TestPrimitive> bad =
      skinned({{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 0, 0, 0}, {200, 0, 0, 0}, {0, 0, 0, 0}}, {0, 1, 2});
  EXPECT_THROW(bad->findSplit(10, split, rest), gr::GraphicsException);
}

// A primitive of separate triangles, triangle t with its three vertices at distance z[t] along the z axis.
lang::Ptr<TestPrimitive> trianglesAt(const std::vector<float>& z, int extraIndices = 0) {
  VF f;
  f.addPosition(VF::V3_32);
  lang::Ptr<TestPrimitive> p = new TestPrimitive;
  const int n = int(z.size());
  p->setFormat(f, 3 * n, 3 * n + extraIndices);
  std::vector<int> indices;
  for (int t = 0; t < n; ++t) {
    const float4 v[3] = {float4(-1, 0, z[t], 0), float4(1, 0, z[t], 0), float4(0, 1, z[t], 0)};
    p->setVertexPositions(3 * t, v, 3);
    for (int k = 0; k < 3; ++k) indices.push_back(3 * t + k);
  }
  for (int k = 0; k < extraIndices; ++k) indices.push_back(1000 + k);
  p->setIndices(0, indices.data(), int(indices.size()));
  return p;
}

std::vector<int> triangleOrder(const DIPrimitive& p) {
  std::vector<int> order, idx(p.indices());
  p.getIndices(0, idx.data(), p.indices());
  for (int t = 0; t < p.indices() / 3; ++t) {
    EXPECT_EQ(idx[3 * t + 1], idx[3 * t] + 1);
    EXPECT_EQ(idx[3 * t + 2], idx[3 * t] + 2);
    order.push_back(idx[3 * t] / 3);
  }
  return order;
}

TEST(Primitive, SortsTrianglesByDistance) {
  gr::SortBuffer buffer;
  const float4x4 identity(1.f);
  lang::Ptr<TestPrimitive> p = trianglesAt({5, -20, 1, 12}, 2);
  p->sortBackToFront(float3(0, 0, 0), identity, nullptr, 0, buffer);
  EXPECT_EQ(triangleOrder(*p), (std::vector<int>{1, 3, 0, 2}));
  int tail[2];
  p->getIndices(12, tail, 2);
  EXPECT_EQ(tail[0], 1000);  // indices after the last whole triangle stay
  EXPECT_EQ(tail[1], 1001);

  p->sortFrontToBack(float3(0, 0, 0), identity, nullptr, 0, buffer);
  EXPECT_EQ(triangleOrder(*p), (std::vector<int>{2, 0, 3, 1}));

  // The world transform moves the triangles before measuring: shifted by -12 along z, triangle 3 is nearest.
  float4x4 world(1.f);
  world.setTranslation(float3(0, 0, -12));
  p->sortFrontToBack(float3(0, 0, 0), world, nullptr, 0, buffer);
  EXPECT_EQ(triangleOrder(*p), (std::vector<int>{3, 0, 2, 1}));

  // Around the primitive's own centre: a fifth triangle standing across z = -30 .. 30 puts the centre of
  // the positions' box at z = 0 and has its own centroid there.
  lang::Ptr<TestPrimitive> q = trianglesAt({5, -20, 1, 12, 0});
  const float4 across[3] = {float4(-1, 0, -30, 0), float4(1, 0, 30, 0), float4(0, 1, 0, 0)};
  q->setVertexPositions(12, across, 3);
  q->sortOutsideIn(buffer);
  EXPECT_EQ(triangleOrder(*q), (std::vector<int>{1, 3, 0, 2, 4}));
  q->sortInsideOut(buffer);
  EXPECT_EQ(triangleOrder(*q), (std::vector<int>{4, 2, 0, 3, 1}));

  // Without indices nothing is sorted.
  VF f;
  f.addPosition(VF::V3_32);
  TestPrimitive unindexed;
  unindexed.setFormat(f, 6, 0);
  unindexed.sortBackToFront(float3(0, 0, 0), identity, nullptr, 0, buffer);
  EXPECT_EQ(unindexed.indices(), 0);
}

TEST(Primitive, SkinnedDistancesUseTheTwoBonesOfEachVertex) {
  // Two triangles at z = 0; triangle 0 hangs on bone 0, triangle 1 on bone 1, both fully weighted.
  VF f;
  f.addPosition(VF::V3_32);
  f.addWeights(VF::V4_32, VF::V4_8);
  lang::Ptr<TestPrimitive> p = new TestPrimitive;
  p->setFormat(f, 6, 6);
  for (int v = 0; v < 6; ++v) {
    const float4 pos(float(v % 3), 0, 0, 0), w(1, 0, 0, 0), b(float(v / 3), float(v / 3), 0, 0);
    p->setVertexPositions(v, &pos, 1);
    p->setVertexBoneWeights(v, &w, 1);
    p->setVertexBoneIndices(v, &b, 1);
  }
  const int indices[6] = {0, 1, 2, 3, 4, 5};
  p->setIndices(0, indices, 6);

  // Bone 0 moves triangle 0 far away along z; bone 1 leaves triangle 1 in place.
  float4x4 bones[2] = {float4x4(1.f), float4x4(1.f)};
  bones[0].setTranslation(float3(0, 0, 50));
  unsigned order[2];
  float distances[2];
  p->getTriangleDistances(float3(0, 0, 0), float4x4(1.f), bones, 2, order, distances, 2);
  EXPECT_EQ(order[1], 1u);
  EXPECT_FLOAT_EQ(distances[0], 1.f + 2500.f);  // centroid (1, 0, 50)
  EXPECT_FLOAT_EQ(distances[1], 1.f);           // centroid (1, 0, 0)

  gr::SortBuffer buffer;
  p->sortFrontToBack(float3(0, 0, 0), float4x4(1.f), bones, 2, buffer);
  int idx[6];
  p->getIndices(0, idx, 6);
  EXPECT_EQ(idx[0], 3);
  EXPECT_EQ(idx[3], 0);

  // A bone index past the bone table is refused.
  EXPECT_THROW(p->sortFrontToBack(float3(0, 0, 0), float4x4(1.f), bones, 1, buffer), gr::GraphicsException);
}

TEST(Primitive, SortsMoreThan65536Triangles) {
  // 70000 one-point triangles over 65536 vertices at x = 0 .. 65535; triangle t uses vertex (t x 40503) mod
  // 65536. Back to front from x = -1 must give every triangle once, in falling x.
  const int vertices = 65536, triangles = 70000;
  VF f;
  f.addPosition(VF::V3_32);
  lang::Ptr<TestPrimitive> p = new TestPrimitive;
  p->setFormat(f, vertices, 3 * triangles);
  std::vector<float4> pos(vertices);
  for (int v = 0; v < vertices; ++v) pos[v] = float4(float(v), 0, 0, 0);
  p->setVertexPositions(0, pos.data(), vertices);
  std::vector<int> indices(3 * triangles);
  for (int t = 0; t < triangles; ++t)
    indices[3 * t] = indices[3 * t + 1] = indices[3 * t + 2] = int((long long)t * 40503 % 65536);
  p->setIndices(0, indices.data(), 3 * triangles);

  gr::SortBuffer buffer;
  p->sortBackToFront(float3(-1, 0, 0), float4x4(1.f), nullptr, 0, buffer);
  std::vector<int> sorted(3 * triangles);
  p->getIndices(0, sorted.data(), 3 * triangles);
  std::vector<int> expected = indices;
  std::sort(expected.begin(), expected.end(), [](int a, int b) { return a > b; });
  EXPECT_TRUE(sorted == expected);
}

TEST(SortBuffer, GrowsAndClears) {
  gr::SortBuffer b;
  b.reset(1, 1);
  EXPECT_EQ(b.capacity(), 32);
  EXPECT_EQ(b.size(), 10);
  b.distances()[0] = 5.f;
  b.reset(5, 15);  // 70 bytes: more than twice 32
  EXPECT_EQ(b.capacity(), 70);
  EXPECT_EQ(b.distances()[0], 0.f);
  b.reset(6, 18);  // 84 bytes: twice the old capacity
  EXPECT_EQ(b.capacity(), 140);
  b.reset(2, 2);
  EXPECT_EQ(b.capacity(), 140);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(b.scratch()) - reinterpret_cast<unsigned char*>(b.distances()), 16);
}

}  // namespace
