// Keyframe sequences: decoding with scale and bias, bounds, resizing, collapsing equal keys, and re-packing
// into smaller formats that must give every key back within the format's quantisation, negative values
// included.
#include <gr/GraphicsException.h>
#include <hgr/KeyframeSequence.h>
#include <lang/Exception.h>
#include <lang/Float.h>
#include <lang/OutOfMemoryException.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AnimationTestSupport.h"

using animtest::expectNear;
using gr::VertexFormat;
using hgr::KeyframeSequence;
using lang::Ptr;
using math::float4;

namespace {

Ptr<KeyframeSequence> sequenceOf(const std::vector<float4>& keys) {
  Ptr<KeyframeSequence> seq = new KeyframeSequence(int(keys.size()), VertexFormat::V4_32);
  for (int i = 0; i < int(keys.size()); ++i) seq->setKeyframe(i, keys[i]);
  return seq;
}

TEST(KeyframeSequence, NewKeysDecodeToTheBiasIncludingMissingComponents) {
  KeyframeSequence seq(5, VertexFormat::V3_32);
  EXPECT_EQ(seq.keys(), 5);
  EXPECT_EQ(seq.scale(), 1.f);
  // The V3_32 data size of 60 is 5 keys times 3 components times 4 bytes, and with nothing stored
  // yet every key decodes to zero.
  EXPECT_EQ(seq.dataSize(), 60);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(seq.getKeyframe(i), float4(0, 0, 0, 0));

  // Unwritten keys decode to the bias, and so does the w component that a V3_32 key does not
  // store, which is why w reads 4 here.
  seq.setBias(float4(1, 2, 3, 4));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(seq.getKeyframe(i), float4(1, 2, 3, 4));

  // 16-bit keys are padded to whole words: 3 keys of 6 bytes take 20.
  EXPECT_EQ(KeyframeSequence(3, VertexFormat::V3_16).dataSize(), 20);
}

TEST(KeyframeSequence, StoringIgnoresTheSequencesOwnScaleAndBias) {
  KeyframeSequence seq(2, VertexFormat::V3_32);
  seq.setKeyframe(0, float4(1, -2, 3, 0));
  EXPECT_EQ(seq.getKeyframe(0), float4(1, -2, 3, 0));

  seq.setScale(2.f);
  seq.setBias(float4(10, 20, 30, 40));
  // Decoding is stored value times scale plus bias, per component: (1, -2, 3) times 2 plus (10,
  // 20, 30) gives (12, 16, 36), and the unstored w takes the bias 40.
  EXPECT_EQ(seq.getKeyframe(0), float4(12, 16, 36, 40));

  // The caller's inverse mapping stores decoded values: 1 / scale and -bias / scale.
  const float values[3] = {5, 7, 9};
  // The passed scale 0.5 and bias (-5, -10, -15) turn 5 into 5 * 0.5 - 5 = -2.5, and the
  // sequence's own mapping gives -2.5 * 2 + 10 = 5 back. The count of 1 writes only key 1.
  seq.setKeyframe(1, values, 12, VertexFormat::V3_32, 0.5f, float4(-5, -10, -15, -20), 1);
  EXPECT_EQ(seq.getKeyframe(1), float4(5, 7, 9, 40));

  // The bulk reader writes any format, pitch and count.
  float out[2][4];
  // Reads both keys as V4_32 rows 16 bytes apart: out[1][2] is key 1's z, and out[0][3] is key 0's
  // w, which decodes to the bias 40 because V3_32 stores no w.
  seq.getKeyframe(0, out, 16, VertexFormat::V4_32, 2);
  EXPECT_EQ(out[1][2], 9.f);
  EXPECT_EQ(out[0][3], 40.f);
}

TEST(KeyframeSequence, BoundsCoverAllFourComponents) {
  Ptr<KeyframeSequence> seq = sequenceOf({{1, -2, 3, 0.5f}, {-4, 5, 0, -0.5f}, {2, 2, 2, 2}});
  float4 min, max;
  // The bound is the per-component minimum and maximum over every key, w included.
  seq->getBound(&min, &max);
  EXPECT_EQ(min, float4(-4, -2, 0, -0.5f));
  EXPECT_EQ(max, float4(2, 5, 3, 2));

  // An empty sequence reports zero for both corners rather than an inverted box.
  KeyframeSequence empty(0, VertexFormat::V3_32);
  empty.getBound(&min, &max);
  EXPECT_EQ(min, float4(0, 0, 0, 0));
  EXPECT_EQ(max, float4(0, 0, 0, 0));
}

TEST(KeyframeSequence, SetKeysKeepsStoredKeysAndZeroesNewOnes) {
  Ptr<KeyframeSequence> seq = animtest::sequence3({{1, 2, 3}, {4, 5, 6}});
  // Growing keeps the stored keys in place and fills the new ones with zero.
  seq->setKeys(4);
  EXPECT_EQ(seq->keys(), 4);
  EXPECT_EQ(seq->getKeyframe(1), float4(4, 5, 6, 0));
  EXPECT_EQ(seq->getKeyframe(3), float4(0, 0, 0, 0));

  seq->setKeys(1);
  EXPECT_EQ(seq->keys(), 1);
  EXPECT_EQ(seq->getKeyframe(0), float4(1, 2, 3, 0));
  // Growing again shows zero keys, not the bytes of the dropped ones.
  seq->setKeys(2);
  EXPECT_EQ(seq->getKeyframe(1), float4(0, 0, 0, 0));
}

// A negative count throws lang::Exception, and a count too large to allocate throws
// OutOfMemoryException. A refused setKeys leaves the old count of 2 in place.
TEST(KeyframeSequence, BadKeyCountsAreRefused) {
  EXPECT_THROW(KeyframeSequence(-1, VertexFormat::V3_32), lang::Exception);
  EXPECT_THROW(KeyframeSequence(0x7fffffff, VertexFormat::V4_32), lang::OutOfMemoryException);
  KeyframeSequence seq(2, VertexFormat::V3_32);
  EXPECT_THROW(seq.setKeys(-3), lang::Exception);
  EXPECT_EQ(seq.keys(), 2);
}

// A sequence collapses to one key only when every key equals the first. A single differing key at
// either end keeps all three, one key stays one, and an empty sequence stays empty.
TEST(KeyframeSequence, RedundantKeysCollapseOnlyWhenAllAreEqual) {
  struct Case {
    std::vector<math::float3> keys;
    int left;
  };
  const Case cases[] = {
      {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 1},
      {{{1, 1, 1}, {1, 1, 1}, {1, 1, 2}}, 3},
      {{{1, 1, 2}, {1, 1, 1}, {1, 1, 1}}, 3},
      {{{7, 8, 9}}, 1},
      {{}, 0},
  };
  for (const Case& c : cases) {
    Ptr<KeyframeSequence> seq = animtest::sequence3(c.keys);
    seq->removeRedundantKeys();
    EXPECT_EQ(seq->keys(), c.left);
    // The check on key 0 is skipped for the empty case, which has no key to read.
    if (c.left > 0) {
      EXPECT_EQ(seq->getKeyframe(0), float4(c.keys[0], 0.f));
    }
  }
}

// One round-trip case: the target format, the range handed to getPacked, and the name of a key set
// from keySet.
struct PackCase {
  VertexFormat::DataFormat format;
  float range;
  const char* keys;
};

/// Keys with mixed signs, keys far from zero, and quaternion-like keys whose w spreads wider than x, y, z.
std::vector<float4> keySet(const char* name) {
  std::vector<float4> keys;
  // A name that matches none of the three sets yields an empty vector.
  if (!std::strcmp(name, "mixed"))
    for (int i = 0; i < 40; ++i)
      keys.push_back(float4(-50.f + 2.f * i, 30.f * std::sin(0.3f * i), -0.25f * i, std::cos(0.2f * i)));
  if (!std::strcmp(name, "offset"))
    for (int i = 0; i < 25; ++i)
      keys.push_back(float4(1000.f + 0.37f * i, -2000.f + 0.11f * i * i, 500.f - 3.f * i, 7.f));
  if (!std::strcmp(name, "rotation"))
    for (int i = 0; i < 30; ++i) {
      const double a = 0.2 * i;
      keys.push_back(float4(0.f, 0.f, float(0.1 * std::sin(a)), float(std::cos(a))));
    }
  return keys;
}

// The fixture only carries the parameter. Each PackCase listed in INSTANTIATE_TEST_SUITE_P runs
// the round-trip test once.
class PackedRoundTrip : public testing::TestWithParam<PackCase> {};

TEST_P(PackedRoundTrip, EveryKeyComesBackWithinTheQuantisation) {
  const PackCase& c = GetParam();
  const std::vector<float4> keys = keySet(c.keys);
  Ptr<KeyframeSequence> source = sequenceOf(keys);
  Ptr<KeyframeSequence> packed = source->getPacked(c.format, c.range);
  ASSERT_EQ(packed->keys(), int(keys.size()));
  EXPECT_EQ(packed->format(), c.format);

  float4 min, max;
  source->getBound(&min, &max);
  // Packing centres the stored values on the middle of the source's bounding box, so the bias must
  // equal that centre exactly.
  EXPECT_EQ(packed->bias(), (min + max) * 0.5f);

  const int dim = VertexFormat::getDataDim(c.format);
  const float step = packed->scale();  // one unit of the stored values
  float magnitude = 0.f;
  for (const float4& k : keys)
    for (int d = 0; d < 4; ++d) magnitude = std::max(magnitude, std::fabs(k[d]));
  // The test treats every format from V2_16F onward in the enum as half float.
  const bool half = c.format >= VertexFormat::V2_16F;
  const bool wide = c.format == VertexFormat::V3_32 || c.format == VertexFormat::V4_32;
  // Integers round to the nearest step; half floats keep 11 significant bits of values up to the range.
  const float tolerance = 1e-6f * magnitude + (wide ? 0.f : half ? step * c.range / 2048.f : 0.5f * step * 1.001f);

  for (int i = 0; i < int(keys.size()); ++i) {
    const float4 got = packed->getKeyframe(i);
    for (int d = 0; d < dim; ++d) EXPECT_NEAR(got[d], keys[i][d], tolerance) << "key " << i << " component " << d;
    // Components the format does not store decode to the bias, for example w under V3_16.
    for (int d = dim; d < 4; ++d) EXPECT_EQ(got[d], packed->bias()[d]);
  }
}

// Each case joins the format's toString text, the range cut to an int and the key-set name with
// underscores, so it can be picked out by name.
INSTANTIATE_TEST_SUITE_P(
    KeyframeSequence, PackedRoundTrip,
    testing::Values(PackCase{VertexFormat::V3_32, 1.f, "mixed"}, PackCase{VertexFormat::V4_32, 1.f, "rotation"},
                    PackCase{VertexFormat::V4_32, 100.f, "offset"}, PackCase{VertexFormat::V3_16, 32767.f, "mixed"},
                    PackCase{VertexFormat::V3_16, 1000.f, "offset"}, PackCase{VertexFormat::V4_16, 32767.f, "mixed"},
                    PackCase{VertexFormat::V4_16, 32767.f, "rotation"}, PackCase{VertexFormat::S_16, 30000.f, "mixed"},
                    PackCase{VertexFormat::V2_16, 32767.f, "offset"}, PackCase{VertexFormat::V3_8, 127.f, "mixed"},
                    PackCase{VertexFormat::V4_8, 127.f, "rotation"}, PackCase{VertexFormat::V2_8, 100.f, "offset"},
                    PackCase{VertexFormat::S_8, 127.f, "mixed"}, PackCase{VertexFormat::V3_16F, 1000.f, "mixed"},
                    PackCase{VertexFormat::V4_16F, 1.f, "rotation"}, PackCase{VertexFormat::V3_16F, 1.f, "offset"}),
    [](const testing::TestParamInfo<PackCase>& info) {
      return std::string(VertexFormat::toString(info.param.format)) + "_" + std::to_string(int(info.param.range)) +
             "_" + info.param.keys;
    });

TEST(KeyframeSequence, PackedIntegersHoldNegativeValuesInTwosComplement) {
  Ptr<KeyframeSequence> source = animtest::sequence3({{-10, 0, 0}, {10, 0, 0}, {-5, 0, 0}});
  Ptr<KeyframeSequence> packed = source->getPacked(VertexFormat::V3_16, 32767.f);
  // Half extent 0.505 * 20 around the centre 0: -10 is stored as -32767 / 1.01, rounded.
  int16_t stored[9];
  // Three int16 values per key, so the x values of the three keys sit at indices 0, 3 and 6. For
  // -10 the stored value is -32767 / 1.01, about -32442.57, which rounds to -32443.
  std::memcpy(stored, packed->data(), sizeof(stored));
  EXPECT_EQ(stored[0], int16_t(std::lround(-32767 / 1.01)));
  EXPECT_EQ(stored[3], int16_t(std::lround(32767 / 1.01)));
  EXPECT_EQ(stored[6], int16_t(std::lround(-32767 / 2.02)));
  EXPECT_NEAR(packed->getKeyframe(0).x, -10.f, 1e-3f);
  EXPECT_NEAR(packed->getKeyframe(2).x, -5.f, 1e-3f);
}

TEST(KeyframeSequence, ConstantKeysPackToScaleZeroAndDecodeToTheCentre) {
  Ptr<KeyframeSequence> source = animtest::sequence3({{3, -4, 5}, {3, -4, 5}, {3, -4, 5}});
  // Both the 16-bit and the 32-bit formats are checked: a zero spread gives scale 0, the shared
  // key as bias and all-zero data bytes.
  for (VertexFormat::DataFormat format : {VertexFormat::V3_16, VertexFormat::V3_32}) {
    Ptr<KeyframeSequence> packed = source->getPacked(format, 32767.f);
    EXPECT_EQ(packed->scale(), 0.f);
    EXPECT_EQ(packed->bias(), float4(3, -4, 5, 0));
    for (int i = 0; i < packed->dataSize(); ++i) EXPECT_EQ(packed->data()[i], 0) << "byte " << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(packed->getKeyframe(i), float4(3, -4, 5, 0));
  }
  // A range that is not positive leaves nothing but the centre either.
  Ptr<KeyframeSequence> spread = animtest::sequence3({{0, 0, 0}, {2, 0, 0}});
  // With range 0 the scale is 0, so key 1 decodes to the centre (1, 0, 0) of the bound from 0 to 2
  // instead of to (2, 0, 0).
  Ptr<KeyframeSequence> packed = spread->getPacked(VertexFormat::V3_32, 0.f);
  EXPECT_EQ(packed->scale(), 0.f);
  EXPECT_EQ(packed->getKeyframe(1), float4(1, 0, 0, 0));
}

TEST(KeyframeSequence, FormatsThatCannotHoldKeysAreRefused) {
  Ptr<KeyframeSequence> source = animtest::sequence3({{0, 0, 0}, {1, 2, 3}});
  // NONE, V4_5 and DF_SIZE must each throw. ADD_FAILURE runs only when getPacked returns, and
  // rfind at position 0 returns 0 only when the message starts with the prefix.
  for (int format : {int(VertexFormat::NONE), int(VertexFormat::V4_5), int(VertexFormat::DF_SIZE)}) try {
      source->getPacked(VertexFormat::DataFormat(format), 1.f);
      ADD_FAILURE() << "format " << format;
    } catch (const gr::GraphicsException& e) {
      EXPECT_EQ(animtest::message(e).rfind("Keyframes cannot be packed as ", 0), 0u);
    }
}

TEST(KeyframeSequence, UnpackedCopyHoldsTheDecodedKeys) {
  Ptr<KeyframeSequence> source = sequenceOf(keySet("mixed"));
  Ptr<KeyframeSequence> packed = source->getPacked(VertexFormat::V4_16, 32767.f);
  Ptr<KeyframeSequence> unpacked = packed->getUnpacked();
  // Unpacking keeps the dimension in a 32-bit float format with scale 1 and bias 0. Each key then
  // holds its decoded value directly and must match the packed key's decoding exactly.
  EXPECT_EQ(unpacked->format(), VertexFormat::V4_32);
  EXPECT_EQ(unpacked->scale(), 1.f);
  EXPECT_EQ(unpacked->bias(), float4(0, 0, 0, 0));
  for (int i = 0; i < packed->keys(); ++i) EXPECT_EQ(unpacked->getKeyframe(i), packed->getKeyframe(i));

  Ptr<KeyframeSequence> three = source->getPacked(VertexFormat::V3_8, 127.f)->getUnpacked();
  EXPECT_EQ(three->format(), VertexFormat::V3_32);
  // V3_8 drops w, so the unpacked key is compared with the source's xyz and w set to 0, within
  // half a unit.
  expectNear(three->getKeyframe(4), float4(source->getKeyframe(4).xyz(), 0.f), 0.5f);
}

}  // namespace
