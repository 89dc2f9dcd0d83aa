// Vertex layouts: data types and formats, sizes and alignment, names, and the conversion of vertex data
// between data formats.
#include <gr/VertexFormat.h>
#include <gtest/gtest.h>
#include <math/float4.h>
#include <math/half.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using gr::VertexFormat;
using VF = gr::VertexFormat;
using math::float4;

namespace {

TEST(VertexFormat, FormatsTypesAndTextureCoordinateSets) {
  VF f;
  EXPECT_EQ(f.vertexSize(), 0);
  EXPECT_STREQ(f.toString().c_str(), "()");
  f.addPosition(VF::V3_32);
  f.addDiffuse(VF::V4_8);
  f.addTextureCoordinate(VF::V2_32);
  f.addWeights(VF::V4_8, VF::V4_16);
  EXPECT_EQ(f.getDataFormat(VF::DT_POSITION), VF::V3_32);
  EXPECT_EQ(f.getDataFormat(VF::DT_BONEWEIGHTS), VF::V4_8);
  EXPECT_EQ(f.getDataFormat(VF::DT_BONEINDICES), VF::V4_16);
  EXPECT_EQ(f.getDataFormat(VF::DT_NORMAL), VF::NONE);
  EXPECT_STREQ(f.toString().c_str(),
               "(DT_POSITION=V3_32, DT_BONEWEIGHTS=V4_8, DT_BONEINDICES=V4_16, DT_DIFFUSE=V4_8, DT_TEX0=V2_32)");

  // Setting one type keeps its neighbours, and every format fits, the last one (V4_16F) included.
  for (int df = VF::NONE; df < VF::DF_SIZE; ++df) {
    VF g;
    g.setDataFormat(VF::DT_BONEWEIGHTS, VF::V2_16);
    g.setDataFormat(VF::DT_BONEINDICES, VF::DataFormat(df));
    g.setDataFormat(VF::DT_NORMAL, VF::S_8);
    EXPECT_EQ(g.getDataFormat(VF::DT_BONEINDICES), df);
    EXPECT_EQ(g.getDataFormat(VF::DT_BONEWEIGHTS), VF::V2_16);
    EXPECT_EQ(g.getDataFormat(VF::DT_NORMAL), VF::S_8);
  }

  // Texture coordinate sets fill from DT_TEX0 up; a fifth set changes nothing.
  VF t;
  for (int i = 0; i < 5; ++i) t.addTextureCoordinate(VF::DataFormat(VF::V2_32 + (i % 2)));
  EXPECT_EQ(t.textureCoordinates(), 4);
  EXPECT_EQ(t.getTextureCoordinateFormat(3), VF::V2_16);
  EXPECT_EQ(t.getTextureCoordinateFormat(4), VF::NONE);
  EXPECT_EQ(t.getDataFormat(VF::DT_TANGENT), VF::NONE);

  // Counting stops at the first absent set, and adding fills that one.
  VF gap;
  gap.setDataFormat(VF::DT_TEX1, VF::V2_32);
  EXPECT_EQ(gap.textureCoordinates(), 0);
  gap.addTextureCoordinate(VF::V2_16F);
  EXPECT_EQ(gap.getDataFormat(VF::DT_TEX0), VF::V2_16F);
  EXPECT_EQ(gap.textureCoordinates(), 2);
  VF holes;
  holes.setDataFormat(VF::DT_TEX0, VF::V2_32);
  holes.setDataFormat(VF::DT_TEX2, VF::V2_32);
  EXPECT_EQ(holes.textureCoordinates(), 1);
}

TEST(VertexFormat, SizesWithAlignment) {
  VF f;
  f.addPosition(VF::V3_32);
  f.addTextureCoordinate(VF::V2_32);
  f.addDiffuse(VF::V4_8);
  EXPECT_EQ(f.vertexSize(), 24);
  VF each = f;
  each.setAlignEach(8);
  EXPECT_EQ(each.vertexSize(), 16 + 8 + 8);
  VF whole = f;
  whole.setAlign(16);
  EXPECT_EQ(whole.vertexSize(), 32);
  // Alignment does not take part in comparisons; formats do.
  EXPECT_TRUE(f == each && f == whole);
  VF other = f;
  other.addNormal(VF::V3_16F);
  EXPECT_TRUE(f != other);

  VF odd;
  odd.addPosition(VF::V3_8);
  odd.addNormal(VF::S_16);
  EXPECT_EQ(odd.vertexSize(), 5);
  odd.setAlignEach(4);
  EXPECT_EQ(odd.vertexSize(), 8);
}

TEST(VertexFormat, DataFormatTable) {
  struct {
    VF::DataFormat df;
    const char* name;
    int bytes, dim;
  } rows[] = {{VF::NONE, "NONE", 0, 0},     {VF::S_32, "S_32", 4, 1},    {VF::S_16, "S_16", 2, 1},
              {VF::S_8, "S_8", 1, 1},       {VF::V2_32, "V2_32", 8, 2},  {VF::V2_16, "V2_16", 4, 2},
              {VF::V2_8, "V2_8", 2, 2},     {VF::V3_32, "V3_32", 12, 3}, {VF::V3_16, "V3_16", 6, 3},
              {VF::V3_8, "V3_8", 3, 3},     {VF::V4_32, "V4_32", 16, 4}, {VF::V4_16, "V4_16", 8, 4},
              {VF::V4_8, "V4_8", 4, 4},     {VF::V4_5, "V4_5", 2, 4},    {VF::V2_16F, "V2_16F", 4, 2},
              {VF::V3_16F, "V3_16F", 6, 3}, {VF::V4_16F, "V4_16F", 8, 4}};
  ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), size_t(VF::DF_SIZE));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(VF::getDataSize(r.df), r.bytes);
    EXPECT_EQ(VF::getDataDim(r.df), r.dim);
    EXPECT_STREQ(VF::toString(r.df), r.name);
    EXPECT_EQ(VF::toDataFormat(r.name), r.df);
  }
  EXPECT_EQ(VF::getDataSize(VF::DF_SIZE), 0);
  EXPECT_EQ(VF::getDataSize(VF::DataFormat(40)), 0);
  EXPECT_EQ(VF::toDataFormat("v3_32"), VF::DF_SIZE);  // names are case-sensitive
  EXPECT_EQ(VF::toDataFormat("V3_32 "), VF::DF_SIZE);

  const char* types[] = {"DT_POSITION", "DT_POSITIONT", "DT_BONEWEIGHTS", "DT_BONEINDICES", "DT_NORMAL", "DT_DIFFUSE",
                         "DT_SPECULAR", "DT_TEX0",      "DT_TEX1",        "DT_TEX2",        "DT_TEX3",   "DT_TANGENT"};
  for (int t = 0; t < VF::DT_SIZE; ++t) {
    EXPECT_STREQ(VF::toString(VF::DataType(t)), types[t]);
    EXPECT_EQ(VF::toDataType(types[t]), t);
  }
  EXPECT_EQ(VF::toDataType("DT_TEX3"), VF::DT_TEX3);
  EXPECT_EQ(VF::toDataType("DT_TEX4"), VF::DT_SIZE);

  // Arrays of 16- and 8-bit items are padded to a multiple of 4 bytes.
  struct {
    VF::DataFormat df;
    int count, bytes;
  } arrays[] = {{VF::S_8, 5, 8},     {VF::V3_16, 3, 20}, {VF::V4_5, 1, 4},   {VF::V3_8, 3, 12},
                {VF::V2_8, 3, 8},    {VF::S_16, 2, 4},   {VF::V3_32, 3, 36}, {VF::V4_16F, 2, 16},
                {VF::V2_16F, 3, 12}, {VF::V3_16F, 1, 8}, {VF::NONE, 10, 0}};
  for (const auto& a : arrays)
    EXPECT_EQ(VF::getDataSize(a.df, a.count), a.bytes) << VF::toString(a.df) << " x " << a.count;
  EXPECT_EQ(VF::getDataSizeAligned(VF::V3_8, 4), 4);
  EXPECT_EQ(VF::getDataSizeAligned(VF::V3_32, 8), 16);
}

// Writes v into one element of df and reads it back.
float4 roundTrip(VF::DataFormat df, const float4& v, std::vector<uint8_t>* bytes = nullptr) {
  std::vector<uint8_t> buffer(16, 0);
  VF::setData(df, buffer.data(), v);
  float4 out(-9, -9, -9, -9);
  VF::getData(df, buffer.data(), &out);
  if (bytes) *bytes = std::vector<uint8_t>(buffer.begin(), buffer.begin() + VF::getDataSize(df));
  return out;
}

TEST(VertexFormat, EncodesAndDecodesElements) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct {
    VF::DataFormat df;
    float4 in;
    float4 out;
  } cases[] = {
      // Floats are copied; missing components read as 0.
      {VF::V3_32, float4(1.5f, -2.25f, 1e30f, 7.f), float4(1.5f, -2.25f, 1e30f, 0.f)},
      {VF::S_32, float4(-0.5f, 3.f, 3.f, 3.f), float4(-0.5f, 0.f, 0.f, 0.f)},
      // Integers: truncated toward zero into 0 .. 2^32 - 1, low bits stored, read back signed.
      {VF::V4_8, float4(255.9f, 256.f, -3.f, 127.f), float4(-1.f, 0.f, 0.f, 127.f)},
      {VF::V4_8, float4(200.f, 1.f, 0.5f, 128.f), float4(-56.f, 1.f, 0.f, -128.f)},
      {VF::S_16, float4(1.5f, 0, 0, 0), float4(1.f, 0, 0, 0)},
      {VF::S_16, float4(-1.5f, 0, 0, 0), float4(0.f, 0, 0, 0)},
      {VF::V2_16, float4(32767.f, 70000.f, 0, 0), float4(32767.f, 70000.f - 65536.f, 0, 0)},
      // Values past the range, infinities and NaN clamp instead of overflowing the conversion.
      {VF::V4_16, float4(1e10f, -1e10f, nan, INFINITY), float4(-1.f, 0.f, 0.f, -1.f)},
      {VF::V3_8, float4(5e9f, nan, -INFINITY, 0), float4(-1.f, 0.f, 0.f, 0)},
      // V4_5: five bits each for x, y, z and one for w.
      {VF::V4_5, float4(31.f, 31.f, 31.f, 0.5f), float4(31.f, 31.f, 31.f, 0.f)},
      {VF::V4_5, float4(33.f, -1.f, 1e20f, nan), float4(1.f, 31.f, 31.f, 0.f)},
      {VF::V4_5, float4(0.f, 2.f, 4.f, -1.f), float4(0.f, 2.f, 4.f, 1.f)},
      // Half floats.
      {VF::V3_16F, float4(1.5f, -2.f, 65504.f, 9.f), float4(1.5f, -2.f, 65504.f, 0.f)},
      {VF::V4_16F, float4(0.25f, 1e6f, -0.f, 3.f), float4(0.25f, INFINITY, -0.f, 3.f)},
  };
  for (const auto& c : cases) {
    float4 out = roundTrip(c.df, c.in);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], c.out[k]) << VF::toString(c.df) << " component " << k;
  }

  std::vector<uint8_t> bytes;
  roundTrip(VF::V4_5, float4(31.f, 31.f, 31.f, 0.5f), &bytes);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFF, 0x7F}));
  const uint8_t all[2] = {0xFF, 0xFF};
  float4 v;
  VF::getData(VF::V4_5, all, &v);
  EXPECT_EQ(v, float4(31.f, 31.f, 31.f, 1.f));
  roundTrip(VF::V2_16F, float4(1.f, -2.f, 0, 0), &bytes);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x3C, 0x00, 0xC0}));

  // NONE writes and reads nothing.
  uint8_t untouched[4] = {1, 2, 3, 4};
  VF::setData(VF::NONE, untouched, float4(9, 9, 9, 9));
  EXPECT_EQ(untouched[0] + untouched[3], 5);
  float4 kept(7, 7, 7, 7);
  VF::getData(VF::NONE, untouched, &kept);
  EXPECT_EQ(kept, float4(7, 7, 7, 7));
}

TEST(VertexFormat, CopiesArraysBetweenFormatsWithPitches) {
  // Interleaved source: a position (3 floats) and 8 spare bytes per 20-byte vertex.
  struct Vertex {
    float p[3];
    uint8_t spare[8];
  };
  const Vertex src[3] = {{{1.f, 2.f, 3.f}, {}}, {{-4.f, 5.5f, 600.f}, {}}, {{0.f, 1e5f, -7.f}, {}}};
  // Into V3_16 elements 8 bytes apart.
  int16_t dst[3][4] = {};
  VF::copyData(dst, 8, VF::V3_16, src, int(sizeof(Vertex)), VF::V3_32, 3);
  EXPECT_EQ(std::vector<int16_t>(&dst[0][0], &dst[0][0] + 12),
            (std::vector<int16_t>{1, 2, 3, 0, 0, 5, 600, 0, 0, int16_t(100000 & 0xFFFF), 0, 0}));

  // Same format: tight pitches copy the block, others element by element.
  float tight[9] = {};
  VF::copyData(tight, 12, VF::V3_32, src, int(sizeof(Vertex)), VF::V3_32, 3);
  EXPECT_EQ(tight[3], -4.f);
  EXPECT_EQ(tight[8], -7.f);
  float again[9] = {};
  VF::copyData(again, 12, VF::V3_32, tight, 12, VF::V3_32, 3);
  EXPECT_EQ(std::memcmp(again, tight, sizeof(tight)), 0);

  // With scale and bias: bias + c x scale per component, also the ones the source lacks (read as 0).
  float4 out[2];
  const int16_t packed[2][2] = {{10, -20}, {0, 4}};
  VF::copyData(out, 16, VF::V4_32, packed, 4, VF::V2_16, float4(0.5f, 2.f, 3.f, 4.f), float4(1.f, 1.f, 1.f, 1.f), 2);
  EXPECT_EQ(out[0], float4(6.f, -39.f, 1.f, 1.f));
  EXPECT_EQ(out[1], float4(1.f, 9.f, 1.f, 1.f));
  float4 none(5, 5, 5, 5);
  VF::copyData(&none, 16, VF::V4_32, packed, 4, VF::V2_16, float4(1, 1, 1, 1), float4(0, 0, 0, 0), 0);
  EXPECT_EQ(none, float4(5, 5, 5, 5));
}

TEST(VertexFormat, BoundOfPackedPositions) {
  // Two V3_16 points with scale 0.5 and bias (1, 1, 1).
  const int16_t points[2][3] = {{0, 0, 0}, {10, 20, -4}};
  float4 lo, hi;
  float radius = -1.f;
  VF::getBound(points, VF::V3_16, 2, float4(0.5f, 1.f, 1.f, 1.f), &lo, &hi, &radius);
  EXPECT_EQ(lo, float4(1.f, 1.f, -1.f, 0.f));
  EXPECT_EQ(hi, float4(6.f, 11.f, 1.f, 0.f));
  EXPECT_NEAR(radius, std::sqrt(2.5f * 2.5f + 5.f * 5.f + 1.f), 1e-5);

  // Half floats and floats; the radius reaches the point farthest from the box centre.
  uint16_t halves[3][3];
  const float values[3][3] = {{-1.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 0.5f, 0.f}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) halves[i][k] = math::floatToHalf(values[i][k]);
  VF::getBound(halves, VF::V3_16F, 3, float4(2.f, 0.f, 0.f, 0.f), &lo, &hi, &radius);
  EXPECT_EQ(lo, float4(-2.f, 0.f, 0.f, 0.f));
  EXPECT_EQ(hi, float4(2.f, 1.f, 0.f, 0.f));
  EXPECT_NEAR(radius, std::sqrt(4.f + 0.25f), 1e-6);
  VF::getBound(values, VF::V3_32, 3, float4(1.f, 0.f, 0.f, 0.f), &lo, &hi, &radius);
  EXPECT_EQ(hi, float4(1.f, 0.5f, 0.f, 0.f));

  // No points: zero boxes and radius. Other formats write nothing.
  VF::getBound(points, VF::V3_16, 0, float4(1, 0, 0, 0), &lo, &hi, &radius);
  EXPECT_EQ(lo, float4(0, 0, 0, 0));
  EXPECT_EQ(hi, float4(0, 0, 0, 0));
  EXPECT_EQ(radius, 0.f);
  radius = 3.f;
  VF::getBound(points, VF::V2_16, 2, float4(1, 0, 0, 0), &lo, &hi, &radius);
  EXPECT_EQ(radius, 3.f);
}

}  // namespace
