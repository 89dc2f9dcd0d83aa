// Scene file records: the header of every version read and of the written version byte for byte, matrix
// snapping, quantised arrays, keyframe sequences and transform animations in every form, node, primitive and
// user property records, the byte order of raw data, and the records each side refuses.
#include <gtest/gtest.h>
#include <hgr/SceneInputStream.h>
#include <hgr/SceneOutputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/DataCorruptedException.h>
#include <io/IOException.h>
#include <lang/Throwable.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SceneFileTestSupport.h"

using gr::VertexFormat;
using hgr::KeyframeSequence;
using hgr::SceneInputStream;
using hgr::SceneOutputStream;
using hgr::TransformAnimation;
using lang::Ptr;
using math::float3;
using math::float3x4;
using math::float4;
using scenefiletest::CpuContext;
using scenefiletest::StubShader;
using scenefiletest::be16;
using scenefiletest::be32;
using scenefiletest::beFloat;
using scenefiletest::message;
using scenefiletest::utf;

namespace {

/// A header of the given version as files of that version carry it.
std::string header(int version, int word = 0x00020903, int flags = 0, int platform = 5) {
  // Fields are big-endian: the four-byte tag and a 16-bit version, the 32-bit word only from
  // version 191, 16-bit flags, and the 16-bit platform only from 180. Version 190 thus takes 4 + 2
  // + 2 + 2 = 10 bytes, and version 193 takes 14.
  std::string h = "hgrf" + be16(version);
  if (version >= 191) h += be32(word);
  h += be16(flags);
  if (version >= 180) h += be16(platform);
  return h;
}

/// What the records written by f take, after the header.
std::string records(const std::function<void(SceneOutputStream&)>& f) {
  // SceneOutputStream writes its header when constructed, so start is the header's length. The
  // returned string holds only what f appended, which a Reader can then put after a header of its
  // own.
  io::ByteArrayOutputStream bytes;
  SceneOutputStream out(&bytes, 0, gr::Context::PLATFORM_GLES2, 0);
  const int start = bytes.size();
  f(out);
  return std::string(reinterpret_cast<const char*>(bytes.array().data()) + start, size_t(bytes.size() - start));
}

/// A scene reader over a header of the version followed by body.
struct Reader {
  // Members are built in declaration order: file first, then bytes over file's buffer, then in,
  // whose construction reads the header. With another member order, bytes would point into a
  // string not yet built.
  explicit Reader(const std::string& body, int version = SceneInputStream::MAX_VERSION)
      : file(header(version) + body), bytes(file.data(), int(file.size())), in(&bytes) {}
  std::string file;
  io::ByteArrayInputStream bytes;
  SceneInputStream in;
};

/// The message of the io::DataCorruptedException that f throws; "" when it throws nothing.
std::string corruption(const std::function<void()>& f) {
  // Only io::DataCorruptedException is caught. Any other exception leaves the lambda and fails the
  // test, so format refusals are kept apart from the stream failures that ioFailure reports.
  try {
    f();
  } catch (const io::DataCorruptedException& e) {
    return message(e);
  }
  return "";
}

/// The message of the io::IOException that f throws; "" when it throws nothing.
std::string ioFailure(const std::function<void()>& f) {
  // Used for refusals by the writer and for input that ends early, where the expected messages
  // come from the output stream or the data stream.
  try {
    f();
  } catch (const io::IOException& e) {
    return message(e);
  }
  return "";
}

// Header.

TEST(SceneFileHeader, WrittenHeaderBytes) {
  io::ByteArrayOutputStream bytes;
  SceneOutputStream out(&bytes, 5, gr::Context::PLATFORM_EGL, 0);
  // The value 5 given at construction holds the bit 4 but not the bit 2, which is what these two
  // checks tell apart.
  EXPECT_TRUE(out.hasData(4));
  EXPECT_FALSE(out.hasData(2));
  // The explicit length of 14 is needed because the literal holds zero bytes; without it the
  // string would stop at the first one. 14 is tag 4 + version 2 + word 4 + flags 2 + platform 2,
  // the layout header() gives from version 191.
  const std::string expected("hgrf\x00\xC1\x00\x00\x00\x00\x00\x05\x00\x01", 14);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.array().data()), size_t(bytes.size())), expected);
}

TEST(SceneFileHeader, EveryVersionReadsItsOwnFields) {
  // Every version the reader accepts is tried, so any change at the thresholds 180 and 191 shows
  // up here.
  for (int version = SceneInputStream::MIN_VERSION; version <= SceneInputStream::MAX_VERSION; ++version) {
    SCOPED_TRACE(version);
    // Flags of -3 check that the 16-bit field reads back signed. The trailing "X" lets the last
    // check prove that the reader stopped exactly at the end of the header.
    const std::string file = header(version, 0x01020304, -3, 5) + "X";
    io::ByteArrayInputStream bytes(file.data(), int(file.size()));
    SceneInputStream in(&bytes);
    EXPECT_EQ(in.version(), version);
    // Files before 191 carry no word, so the reader must report the same value that header() uses
    // by default. Likewise, platform falls back to 0 before 180.
    EXPECT_EQ(in.headerWord(), version >= 191 ? 0x01020304 : 0x00020903);
    EXPECT_EQ(in.dataFlags(), -3);
    EXPECT_TRUE(in.hasData(1));
    EXPECT_EQ(in.platform(), version >= 180 ? 5 : 0);
    EXPECT_EQ(in.readByte(), 'X') << "the header ends where the body starts";
  }
}

TEST(SceneFileHeader, RefusesOtherTagsAndVersions) {
  // The stream's name appears quoted in every message, so the cases compare whole strings.
  const std::string tag = "Scene file \"ByteArrayInputStream\" does not start with 'hgrf' tag";
  const struct {
    std::string file, message;
  } cases[] = {
      {"", tag},
      {"hgr", tag},
      {"hgrF" + be16(193), tag},
      {header(169), "Scene file \"ByteArrayInputStream\" is version 1.69, should be 1.93"},
      {header(194), "Scene file \"ByteArrayInputStream\" is version 1.94, should be 1.93"},
      {"hgrf" + be16(-1), "Scene file \"ByteArrayInputStream\" is version 0.-1, should be 1.93"},
  };
  // An empty or three-byte file gets the tag message, not an end-of-file error. The expected
  // version texts fit version / 100 and version % 100 in C++ integer arithmetic: 169 gives 1.69,
  // and -1 gives 0 and -1.
  for (const auto& c : cases) {
    io::ByteArrayInputStream bytes(c.file.data(), int(c.file.size()));
    EXPECT_EQ(corruption([&] { SceneInputStream in(&bytes); }), c.message);
  }
  // A file that ends inside the header fails in the data stream.
  const std::string cut = header(193).substr(0, 9);
  io::ByteArrayInputStream bytes(cut.data(), int(cut.size()));
  EXPECT_EQ(ioFailure([&] { SceneInputStream in(&bytes); }), "Unexpected end of file in ByteArrayInputStream.");
}

// Values.

TEST(SceneFileValues, MatricesSnapToZeroAndOneOnBothSides) {
  // On the writing side, 0.99995 and -1.00009 lie within 0.0001 of 1 and -1, and -0.00003 lies
  // within 0.0001 of 0, so all three snap. 0.0001 sits on the bound and is kept.
  float3x4 m(1.f);
  m.m[0][0] = 0.99995f;
  m.m[0][1] = -0.00003f;
  m.m[0][2] = -1.00009f;
  m.m[0][3] = 0.0001f;
  m.m[1][3] = 0.5f;
  const std::string written = records([&](SceneOutputStream& out) { out.writeFloat3x4(m); });
  // Twelve 4-byte floats are written row by row; offset 28 is the eighth float, m[1][3].
  ASSERT_EQ(written.size(), 48u);
  EXPECT_EQ(written.substr(0, 16), beFloat(1) + beFloat(0) + beFloat(-1) + beFloat(0.0001f));
  EXPECT_EQ(written.substr(28, 4), beFloat(0.5f));

  // The reader snaps what it reads; the bounds are strict.
  std::string raw;
  // Values are read row by row, so 0.00009 lands in m[1][0] and snaps to 0, while 1.0001 in
  // m[1][1] and ±0.0001 stay. m[2][3] = 7 checks that all twelve were consumed in order.
  const float values[12] = {0.99995f, -1.00009f, 0.0001f, -0.0001f, 0.00009f, 1.0001f, 2, 3, 4, 5, 6, 7};
  for (float v : values) raw += beFloat(v);
  Reader r(raw);
  const float3x4 read = r.in.readFloat3x4();
  EXPECT_EQ(read.m[0][0], 1.f);
  EXPECT_EQ(read.m[0][1], -1.f);
  EXPECT_EQ(read.m[0][2], 0.0001f);
  EXPECT_EQ(read.m[0][3], -0.0001f);
  EXPECT_EQ(read.m[1][0], 0.f);
  EXPECT_EQ(read.m[1][1], 1.0001f);
  EXPECT_EQ(read.m[2][3], 7.f);
}

TEST(SceneFileValues, QuantisedArraysTakeTheirSizeAndReadBackWithinAStep) {
  const float4 two[2] = {float4(1, 2, 3, 4), float4(-5, 6, -7, 8)};
  const float4 three[3] = {float4(1, 2, 3, 4), float4(-5, 6, -7, 8), float4(0.25f, 100, 3, -1e6f)};
  // Two entries are written as plain floats, 2 × 4 × 4 = 32 bytes. Three are quantised: a low and
  // a high float per component, 4 × 2 × 4 = 32 bytes, then a 16-bit value per component per entry,
  // 3 × 4 × 2 = 24 bytes. quantisedBytes(3, 4) gives the same 56.
  EXPECT_EQ(records([&](SceneOutputStream& out) { out.writeFloat4Array16(two, 2); }).size(), 32u);
  const std::string packed = records([&](SceneOutputStream& out) { out.writeFloat4Array16(three, 3); });
  EXPECT_EQ(packed.size(), 32u + 24u);
  EXPECT_EQ(SceneInputStream::quantisedBytes(3, 4), 56);

  Reader plain(records([&](SceneOutputStream& out) { out.writeFloat4Array16(two, 2); }));
  float4 back[3];
  // Plain floats must read back bit for bit.
  plain.in.readFloat4Array16(back, 2);
  EXPECT_EQ(back[0], two[0]);
  EXPECT_EQ(back[1], two[1]);

  Reader quantised(packed);
  quantised.in.readFloat4Array16(back, 3);
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 4; ++c) {
      // step is one of the 65535 intervals between the lowest and highest value of the component.
      // For w, from -1e6 to 8, it is 1000008 / 65535, about 15.26; for y, from 2 to 100, it is
      // about 0.0015.
      float low = three[0][c], high = three[0][c];
      for (const float4& v : three) low = std::min(low, v[c]), high = std::max(high, v[c]);
      const float step = (high - low) / 65535.f;
      // The bounds are lopsided: a read value may fall short of the original by up to about one
      // step, but may exceed it only by a thousandth of one.
      EXPECT_LE(back[i][c], three[i][c] + step * 1e-3f) << i << "," << c;
      EXPECT_GE(back[i][c], three[i][c] - step * 1.01f) << i << "," << c;
    }
}

TEST(SceneFileValues, ConstantComponentsReadBackExactly) {
  const float3 zeros[3] = {float3(0, 1, 2), float3(0, 3, 4), float3(0, 5, 6)};
  const float3 fives[3] = {float3(5, 1, 2), float3(5, 3, 4), float3(5, 5, 6)};
  const std::string z = records([&](SceneOutputStream& out) { out.writeFloat3Array16(zeros, 3); });
  // In float3 arrays the three lows come first, then the three highs at offsets 12 to 24. A
  // constant x of 0 gets a high of 1e-10, so its range is not zero; for a constant 5, the same
  // addition is lost to rounding and the high equals the low.
  EXPECT_EQ(z.substr(0, 4), beFloat(0));
  EXPECT_EQ(z.substr(12, 4), beFloat(1e-10f));
  const std::string f = records([&](SceneOutputStream& out) { out.writeFloat3Array16(fives, 3); });
  EXPECT_EQ(f.substr(0, 4), beFloat(5));
  EXPECT_EQ(f.substr(12, 4), beFloat(5)) << "5 + 1e-10 is 5 in single precision";
  for (int i = 0; i < 3; ++i) {
    // The 16-bit values start at offset 24 with six bytes per entry, so offset 24 + 6i is entry
    // i's x. A constant component stores 0 in each.
    EXPECT_EQ(z.substr(size_t(24 + i * 6), 2), be16(0));
    EXPECT_EQ(f.substr(size_t(24 + i * 6), 2), be16(0));
  }
  float3 back[3];
  Reader rz(z);
  rz.in.readFloat3Array16(back, 3);
  // Both constant components must come back exactly, not merely within a step, even when high
  // equals low.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i].x, 0.f);
  Reader rf(f);
  rf.in.readFloat3Array16(back, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i].x, 5.f);
  // 6 is the top of z's range (2, 4, 6), so it too reads back exactly.
  EXPECT_EQ(back[2].z, 6.f);
}

TEST(SceneFileValues, RawDataIsLittleEndianOnEveryHost) {
  unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // swapBytes reverses each group of the given component size within the first count bytes. With 4
  // and 8, 1 2 3 4 becomes 4 3 2 1 and 5 6 7 8 becomes 8 7 6 5.
  SceneInputStream::swapBytes(data, 4, 8);
  EXPECT_EQ(std::vector<int>(data, data + 8), (std::vector<int>{4, 3, 2, 1, 8, 7, 6, 5}));
  // With 2 and 7, the pairs at offsets 0, 2 and 4 are swapped. The seventh byte (6) has no partner
  // inside the count and stays, and the eighth (5) lies beyond the count.
  SceneInputStream::swapBytes(data, 2, 7);
  EXPECT_EQ(std::vector<int>(data, data + 8), (std::vector<int>{3, 4, 1, 2, 7, 8, 6, 5})) << "a partial component stays";
  // A component size of 1 leaves the bytes as they are.
  SceneInputStream::swapBytes(data, 1, 8);
  EXPECT_EQ(data[0], 3);

  // These are the units swapped when raw data of each format is converted: 4-byte floats for
  // V3_32, 2 bytes for V4_16F and V4_5, and single bytes for V4_8.
  EXPECT_EQ(SceneInputStream::rawComponentSize(VertexFormat::V3_32), 4);
  EXPECT_EQ(SceneInputStream::rawComponentSize(VertexFormat::V4_16F), 2);
  EXPECT_EQ(SceneInputStream::rawComponentSize(VertexFormat::V4_5), 2);
  EXPECT_EQ(SceneInputStream::rawComponentSize(VertexFormat::V4_8), 1);

  // The conversion is the identity on a little-endian host and a swap on a big-endian one.
  const unsigned probe = 0x01020304u;
  unsigned char host[4];
  std::memcpy(host, &probe, 4);
  SceneInputStream::littleEndianToHost(host, 4, 4);
  EXPECT_EQ(std::vector<int>(host, host + 4), (std::vector<int>{4, 3, 2, 1}));
}

// Keyframe sequences and transform animations.

TEST(SceneFileAnimation, SequencesAreWrittenDecodedAndReadBackAsKeys) {
  // Besides its keys, the sequence carries a scale and a bias. The checks below compare the read
  // sequences against this original's getKeyframe values.
  Ptr<KeyframeSequence> scaled = new KeyframeSequence(3, VertexFormat::V3_32);
  scaled->setKeyframe(0, float4(1, 2, 3, 0));
  scaled->setKeyframe(1, float4(-1, 0, 4, 0));
  scaled->setKeyframe(2, float4(0, 0, 0, 0));
  scaled->setScale(2.f);
  scaled->setBias(float4(10, 20, 30, 0));
  // A packed sequence is written decoded as well.
  Ptr<KeyframeSequence> packed = scaled->getPacked(VertexFormat::V4_16, 30000.f);

  const std::string body = records([&](SceneOutputStream& out) {
    out.writeKeyframeSequence(scaled);
    out.writeKeyframeSequence(packed);
    out.writeKeyframeSequence(nullptr);
  });
  // The record opens with the key count and then the dimension, both 32-bit: 3 keys of 3
  // components for V3_32.
  EXPECT_EQ(body.substr(0, 8), be32(3) + be32(3));
  Reader r(body);
  const Ptr<KeyframeSequence> a = r.in.readKeyframeSequence();
  const Ptr<KeyframeSequence> b = r.in.readKeyframeSequence();
  const Ptr<KeyframeSequence> none = r.in.readKeyframeSequence();
  // Writing nullptr still yields a record, which reads back as a sequence with no keys rather than
  // a null pointer.
  ASSERT_TRUE(a && b && none);
  EXPECT_EQ(a->format(), VertexFormat::V3_32);
  // The packed V4_16 sequence reads back as V4_32. The read sequences have scale 1 yet must match
  // the original's keys; the 1e-3 tolerance covers the 16-bit packing.
  EXPECT_EQ(b->format(), VertexFormat::V4_32);
  EXPECT_EQ(none->keys(), 0) << "a sequence without keys is still a sequence";
  EXPECT_EQ(a->scale(), 1.f);
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(a->getKeyframe(i)[c], scaled->getKeyframe(i)[c], 1e-3f) << i << "," << c;
      EXPECT_NEAR(b->getKeyframe(i)[c], scaled->getKeyframe(i)[c], 1e-3f) << i << "," << c;
    }

  // Keys without a format are refused before anything is written.
  io::ByteArrayOutputStream bytes;
  SceneOutputStream out(&bytes, 0, gr::Context::PLATFORM_GLES2, 0);
  // Together with the size check after the refusal, before shows that no byte of the refused
  // record reaches the stream.
  const int before = bytes.size();
  Ptr<KeyframeSequence> formatless = new KeyframeSequence(0, VertexFormat::NONE);
  EXPECT_EQ(ioFailure([&] { out.writeKeyframeSequence(formatless); }),
            "writeKeyframeSequence cannot write keys of format NONE to \"ByteArrayOutputStream\"");
  EXPECT_EQ(bytes.size(), before);
}

TEST(SceneFileAnimation, OldFormSequencesKeepFormatScaleAndBias) {
  // Version 191: a named format, scale, bias and raw little-endian keys (16-bit keys padded to 4 bytes).
  const std::string keys("\x01\x00\xff\xff\x02\x00\x00\x00", 8);
  // The first record holds one V3_16 key of 6 bytes padded to 8, after scale 0.5 and bias (1, 2,
  // 3, 4). The second has no keys but still carries a format name, scale and bias, all of which
  // must be skipped.
  Reader r(be32(1) + utf("V3_16") + beFloat(0.5f) + beFloat(1) + beFloat(2) + beFloat(3) + beFloat(4) + keys +
               be32(0) + utf("V4_32") + beFloat(1) + beFloat(0) + beFloat(0) + beFloat(0) + beFloat(0) + "Z",
           191);
  const Ptr<KeyframeSequence> seq = r.in.readKeyframeSequence();
  ASSERT_TRUE(seq);
  EXPECT_EQ(seq->format(), VertexFormat::V3_16);
  EXPECT_EQ(seq->getKeyframe(0), float4(1.5f, 1.5f, 4, 4));
  // Unlike the current form, an old-form record with a key count of 0 yields a null pointer. The
  // 'Z' read proves that its scale and bias were consumed.
  EXPECT_FALSE(r.in.readKeyframeSequence()) << "an old-form sequence without keys is none";
  EXPECT_EQ(r.in.readByte(), 'Z');

  // Exporters named the format of an empty channel "NONE"; without keys the format does not matter.
  for (const char* format : {"NONE", "V9_99"}) {
    // Without keys, both NONE and an unknown name pass, and the reader still steps over the five
    // floats after the name.
    Reader empty(be32(0) + utf(format) + beFloat(1) + beFloat(0) + beFloat(0) + beFloat(0) + beFloat(0) + "Z", 191);
    EXPECT_FALSE(empty.in.readKeyframeSequence()) << format;
    EXPECT_EQ(empty.in.readByte(), 'Z') << format;
  }

  // Once there is a key, both an unknown name and NONE are refused.
  Reader bad(be32(1) + utf("V9_99"), 191);
  EXPECT_EQ(corruption([&] { bad.in.readKeyframeSequence(); }),
            "Invalid vertex data format in \"ByteArrayInputStream\": V9_99");
  Reader none(be32(1) + utf("NONE"), 191);
  EXPECT_EQ(corruption([&] { none.in.readKeyframeSequence(); }),
            "Invalid vertex data format in \"ByteArrayInputStream\": NONE");
  // At the current version the second field is a dimension rather than a format name, and a
  // dimension of 2 is refused.
  Reader dimension(be32(1) + be32(2));
  EXPECT_EQ(corruption([&] { dimension.in.readKeyframeSequence(); }),
            "Keyframe sequence in ByteArrayInputStream dimension invalid (2)");
}

Ptr<TransformAnimation::Float3Anim> timeKeys(const std::vector<float4>& keys) {
  Ptr<TransformAnimation::Float3Anim> anim = new TransformAnimation::Float3Anim();
  for (const float4& k : keys) anim->keys().add(k);
  return anim;
}

TEST(SceneFileAnimation, CompactAndSequenceAnimationsReadBackAlike) {
  Ptr<KeyframeSequence> rotation = new KeyframeSequence(2, VertexFormat::V4_32);
  rotation->setKeyframe(0, float4(0, 0, 0, 1));
  rotation->setKeyframe(1, float4(0, 0.70710677f, 0, 0.70710677f));
  // The compact form keeps position as time keys and rotation as a sequence, with no scale track,
  // a position key rate of 30 and an end time of 2.5.
  Ptr<TransformAnimation> compact =
      new TransformAnimation(TransformAnimation::STOP, timeKeys({float4(0, 0, 0, 0), float4(4, 2, 0, 1), float4(8, 0, 0, 2)}),
                             rotation, nullptr, 30, 2, 0, 2.5f);
  Ptr<KeyframeSequence> position = new KeyframeSequence(3, VertexFormat::V3_32);
  for (int i = 0; i < 3; ++i) position->setKeyframe(i, float4(float(i), 0, 0, 0));
  position->setScale(3.f);
  position->setBias(float4(1, 1, 1, 0));
  // This form stores position as a sequence with scale 3 and bias 1, which the round trip has to
  // carry for the evaluated positions to agree.
  Ptr<TransformAnimation> sequences =
      new TransformAnimation(TransformAnimation::OSCILLATE, position, rotation, nullptr, 2, 2, 0);

  Reader r(records([&](SceneOutputStream& out) {
    out.writeTransformAnimation(compact);
    out.writeTransformAnimation(sequences);
  }));
  const Ptr<TransformAnimation> c = r.in.readTransformAnimation();
  const Ptr<TransformAnimation> s = r.in.readTransformAnimation();
  ASSERT_TRUE(c && s);
  // Each animation keeps its form through the round trip: time keys stay time keys and sequences
  // stay sequences.
  EXPECT_TRUE(c->positionTimeKeys() && !c->positionSequence());
  EXPECT_EQ(c->endTime(), 2.5f);
  EXPECT_EQ(c->endBehaviour(), TransformAnimation::STOP);
  EXPECT_EQ(c->positionKeyRate(), 30);
  EXPECT_TRUE(s->positionSequence() && !s->positionTimeKeys());
  EXPECT_EQ(s->endBehaviour(), TransformAnimation::OSCILLATE);
  // The times run up to 2.2, inside the compact animation's 2.5 s end. Original and read
  // animations are compared by evaluating both at each time.
  for (float t : {0.f, 0.3f, 0.75f, 1.5f, 2.2f}) {
    float3 p0, p1, s0, s1;
    math::quaternion q0, q1;
    compact->eval(t, &p0, &q0, &s0);
    c->eval(t, &p1, &q1, &s1);
    EXPECT_NEAR(p0.x, p1.x, 1e-3f) << t;
    EXPECT_NEAR(p0.y, p1.y, 1e-3f) << t;
    EXPECT_NEAR(q0.y, q1.y, 1e-3f) << t;
    EXPECT_EQ(s1, float3(1, 1, 1)) << "no scale track reads back as scale 1";
    sequences->eval(t, &p0, &q0, &s0);
    s->eval(t, &p1, &q1, &s1);
    EXPECT_NEAR(p0.x, p1.x, 1e-3f) << "scale and bias of the keys survive, at " << t;
    EXPECT_NEAR(q0.w, q1.w, 1e-3f) << t;
  }
}

TEST(SceneFileAnimation, VersionsBefore193TakeTheirEndTimeFromTheRotation) {
  // Version 192, compact: no stored end time; 4 rotation keys at 8 per second give 0.5 s.
  const std::string rotation = be32(4) + be32(4) + std::string(32, '\0') + std::string(32, '\0');
  Reader r(std::string{10, 8, 0, 3, 1} + be32(0) + rotation + be32(0) + std::string{10, 0, 0, 0, 1} + be32(0) +
               rotation + be32(0),
           192);
  // 4 keys at 8 per second give 0.5 s. The second record is alike except for a rate of 0, and it
  // yields 0 rather than dividing by zero.
  EXPECT_EQ(r.in.readTransformAnimation()->endTime(), 0.5f);
  EXPECT_EQ(r.in.readTransformAnimation()->endTime(), 0.f) << "a rotation rate of 0 gives no time";

  // At the current version the reader refuses an end behaviour of 4, and the writer refuses
  // behaviour 9, which only a cast can produce.
  Reader bad(std::string{1, 1, 1, 4});
  EXPECT_EQ(corruption([&] { bad.in.readTransformAnimation(); }),
            "Failed to load scene \"ByteArrayInputStream\". Invalid transform animation end behaviour (4).");
  Ptr<TransformAnimation> odd = new TransformAnimation(TransformAnimation::BehaviourType(9), 0, 0, 0, 1, 1, 1);
  EXPECT_EQ(ioFailure([&] { records([&](SceneOutputStream& out) { out.writeTransformAnimation(odd); }); }),
            "Transform animation end behaviour 9 cannot be stored in scene file \"ByteArrayOutputStream\"");
}

// Nodes.

TEST(SceneFileNodes, RecordsKeepTheClassIdOfTheObjectFilled) {
  // The dummy's flags include its class id. The record keeps the flags as they are, but filling a
  // node of another class replaces the class part with that node's own.
  Ptr<hgr::Node> parent = new hgr::Node();
  Ptr<hgr::Dummy> dummy = new hgr::Dummy();
  dummy->setName("dummy");
  dummy->setID(77);
  dummy->setFlags((unsigned short)(0x8001 | hgr::Node::DUMMY_CLASS));
  dummy->linkTo(parent);
  lang::Array<hgr::Node*> nodes;
  // The parent's position in this list, 1, is what the record stores as the parent index.
  nodes.add(dummy);
  nodes.add(parent);
  const std::string body = records([&](SceneOutputStream& out) { out.writeNode(dummy, nodes); });
  EXPECT_EQ(body.substr(0, 7), utf("dummy"));
  // After the name (a 2-byte length and 5 bytes) and the 48-byte transform come the flags, the id
  // and the parent index. The flags are an unsigned short with the top bit set, so they are
  // written sign-extended as 0xFFFF8031.
  EXPECT_EQ(body.substr(7 + 48, 12), be32(int(0xFFFF8031)) + be32(77) + be32(1))
      << "flags sign-extended, id, parent position";

  Reader r(body);
  hgr::Light light;
  // readNode overwrites the -5 with the stored parent index.
  int parentIndex = -5;
  r.in.readNode(&light, &parentIndex);
  EXPECT_EQ(light.name(), lang::String("dummy"));
  EXPECT_EQ(light.id(), 77);
  EXPECT_EQ(parentIndex, 1);
  EXPECT_EQ(light.classId(), hgr::Node::LIGHT_CLASS);
  EXPECT_EQ(light.flags(), 0x8001 | hgr::Node::LIGHT_CLASS);

  // Before version 191 there is no id.
  Reader old(body.substr(0, 7 + 48 + 4) + be32(-7), 190);
  hgr::Node plain;
  old.in.readNode(&plain, &parentIndex);
  EXPECT_EQ(plain.id(), 0);
  EXPECT_EQ(parentIndex, -7);

  // With the parent gone from the list, the writer cannot give the parent's position and refuses
  // the node.
  nodes.remove(1);
  EXPECT_EQ(ioFailure([&] { records([&](SceneOutputStream& out) { out.writeNode(dummy, nodes); }); }),
            "Parent node of dummy not in global node list in scene file \"ByteArrayOutputStream\"");
}

TEST(SceneFileNodes, WritersRefuseWhatTheLoaderRefuses) {
  lang::Array<hgr::Node*> none;
  hgr::Light light;
  light.setName("lamp");
  light.setType(hgr::Light::TYPE_NONE);
  hgr::Camera camera;
  camera.setName("eye");
  // The back plane is set nearer than the front.
  camera.setFront(0.0001f);
  camera.setBack(0.00005f);
  camera.setHorizontalFov(1.f);
  scenefiletest::CpuContext context;
  hgr::Lines lines(&context, "lines-alpha");
  lines.setName("wire");
  for (int i = 0; i < 5; ++i) lines.addLine(float3(0, 0, 0), float3(1, 1, 1), float4(1, 1, 1, 1));
  // Six paths over five lines break the rule of no more paths than lines.
  for (int i = 0; i < 6; ++i) lines.addPath(i, i);
  hgr::Mesh mesh;
  mesh.setName("mesh");
  hgr::Node bone;
  // The bone never enters the node list none, so writeMesh cannot give its index.
  mesh.addBone(&bone, float3x4(1.f));
  lang::Array<gr::Primitive*> primitives;

  const struct {
    std::function<void(SceneOutputStream&)> write;
    std::string message;
  } cases[] = {
      {[&](SceneOutputStream& out) { out.writeLight(&light, none); },
       "Light lamp has type 0, which scene file \"ByteArrayOutputStream\" cannot hold (1, 2 or 3)"},
      {[&](SceneOutputStream& out) { out.writeCamera(&camera, none); },
       "Camera eye has front/back planes (0.0001/5e-05) or a field of view (1) that scene file "
       "\"ByteArrayOutputStream\" cannot hold"},
      {[&](SceneOutputStream& out) { out.writeLines(&lines, none); },
       "Lines wire hold 5 lines and 6 paths, which scene file \"ByteArrayOutputStream\" cannot hold (at most 100000 "
       "lines, no more paths than lines)"},
      {[&](SceneOutputStream& out) { out.writeMesh(&mesh, primitives, none); },
       "Bone of mesh not in global node list in scene file \"ByteArrayOutputStream\""},
  };
  for (const auto& c : cases) {
    io::ByteArrayOutputStream bytes;
    SceneOutputStream out(&bytes, 0, gr::Context::PLATFORM_GLES2, 0);
    const int before = bytes.size();
    EXPECT_EQ(ioFailure([&] { c.write(out); }), c.message);
    EXPECT_EQ(bytes.size(), before) << "nothing of a refused record is written";
  }
}

// Primitives.

/// A primitive of the CPU context with positions (V3_32), texture coordinates (V2_16), colours (V4_8) and
/// normals (V3_16F), four vertices, six indices and two used bones.
Ptr<gr::Primitive> samplePrimitive(gr::Context* context, gr::Shader* shader) {
  VertexFormat format;
  format.addPosition(VertexFormat::V3_32);
  format.addTextureCoordinate(VertexFormat::V2_16);
  format.addDiffuse(VertexFormat::V4_8);
  format.addNormal(VertexFormat::V3_16F);
  // Four vertices and six indices give the two triangles 0 1 2 and 2 3 0.
  Ptr<gr::Primitive> p = context->createPrimitive(gr::Primitive::PRIM_TRI, format, 4, 6, gr::Context::USAGE_STATIC);
  // The write lock lasts until the function returns, which covers every set call below.
  gr::ContextObject::Lock lock(p, gr::ContextObject::LOCK_WRITE);
  const float4 positions[4] = {float4(1, 0, 0, 1), float4(0, 2, 0, 1), float4(0, 0, -3, 1), float4(1, 1, 1, 1)};
  const float4 uv[4] = {float4(0, 0, 0, 0), float4(100, 0, 0, 0), float4(0, 300, 0, 0), float4(7, 9, 0, 0)};
  const float4 colours[4] = {float4(255, 0, 0, 255), float4(0, 255, 0, 128), float4(0, 0, 255, 1),
                             float4(1, 2, 3, 4)};
  const float4 normals[4] = {float4(0, 0, 1, 0), float4(0, 1, 0, 0), float4(1, 0, 0, 0), float4(0.5f, 0.25f, -1, 0)};
  p->setVertexPositions(0, positions, 4);
  p->setVertexTextureCoordinates(0, 0, uv, 4);
  p->setVertexDiffuseColors(0, colours, 4);
  p->setVertexNormals(0, normals, 4);
  const int indices[6] = {0, 1, 2, 2, 3, 0};
  p->setIndices(0, indices, 6);
  const unsigned char bones[2] = {4, 9};
  p->setUsedBones(bones, 2);
  p->setVertexPositionScaleBias(float4(1, 0, 0, 0));
  p->setVertexTextureCoordinateScaleBias(float4(0.5f, 0.25f, 0, 0));
  p->setShader(shader);
  return p;
}

TEST(SceneFilePrimitives, RoundTripKeepsEveryVertexIndexAndBone) {
  CpuContext context;
  Ptr<gr::Shader> shader = new StubShader();
  Ptr<gr::Primitive> original = samplePrimitive(&context, shader);
  lang::Array<gr::Shader*> shaders;
  // The null entry at index 0 puts the shader at index 1, the material number the record stores
  // and readPrimitive reports.
  shaders.add(nullptr);
  shaders.add(shader);
  const std::string body = records([&](SceneOutputStream& out) { out.writePrimitive(original, shaders); });
  // Raw data is little-endian: the first position's x, 1.0f, follows the counts, the format, the material,
  // the type and the two scale-biases.
  const size_t formatBytes = 1 + (2 + 11 + 2 + 5) + (2 + 7 + 2 + 5) + (2 + 9 + 2 + 6) + (2 + 10 + 2 + 4);
  // Material 1 and type 3, PRIM_TRI, are 16-bit each. The two float4 scale-biases follow, 32
  // bytes.
  EXPECT_EQ(body.substr(8 + formatBytes, 4), be16(1) + be16(3));
  EXPECT_EQ(body.substr(8 + formatBytes + 4 + 32, 4), std::string("\x00\x00\x80\x3f", 4));

  Reader r(body);
  int material = -1;
  const Ptr<gr::Primitive> read = r.in.readPrimitive(&context, &material);
  EXPECT_EQ(material, 1);
  EXPECT_EQ(read->type(), gr::Primitive::PRIM_TRI);
  EXPECT_EQ(read->vertexFormat(), original->vertexFormat());
  EXPECT_EQ(read->vertexTextureCoordinateScaleBias(), float4(0.5f, 0.25f, 0, 0));
  // Every data type is compared, including ones the format lacks, whose values must agree as well.
  for (int t = 0; t < VertexFormat::DT_SIZE; ++t) {
    float4 a[4], b[4];
    original->getVertexData(VertexFormat::DataType(t), 0, a, 4);
    read->getVertexData(VertexFormat::DataType(t), 0, b, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], b[i]) << VertexFormat::toString(VertexFormat::DataType(t)) << " " << i;
  }
  int indices[6];
  read->getIndices(0, indices, 6);
  EXPECT_EQ(std::vector<int>(indices, indices + 6), (std::vector<int>{0, 1, 2, 2, 3, 0}));
  ASSERT_EQ(read->usedBones(), 2);
  EXPECT_EQ(read->usedBoneArray()[1], 9);
  // The bound comes from the read positions: x ranges over 1, 0, 0, 1, y over 0, 2, 0, 1 and z
  // over 0, 0, -3, 1.
  EXPECT_EQ(read->boundMin(), float3(0, 0, -3));
  EXPECT_EQ(read->boundMax(), float3(1, 2, 1));

  // With the shader gone from the list, the primitive's shader has no index.
  shaders.remove(1);
  io::ByteArrayOutputStream bytes;
  SceneOutputStream out(&bytes, 0, gr::Context::PLATFORM_GLES2, 0);
  EXPECT_EQ(ioFailure([&] { out.writePrimitive(original, shaders); }),
            "Shader which was used in primitive is not listed in global shader list of scene file "
            "\"ByteArrayOutputStream\"");
}

TEST(SceneFilePrimitives, WriterRefusesWhatTheReaderRefusesBeforeWriting) {
  CpuContext context;
  Ptr<gr::Shader> shader = new StubShader();
  lang::Array<gr::Shader*> shaders;
  shaders.add(shader);
  VertexFormat format;
  format.addPosition(VertexFormat::V3_32);
  // 65536 vertices is one more than the record's limit of 65535.
  Ptr<gr::Primitive> large = context.createPrimitive(gr::Primitive::PRIM_POINT, format, 65536, 0, 2);
  large->setShader(shader);
  Ptr<gr::Primitive> outOfRange = samplePrimitive(&context, shader);
  {
    gr::ContextObject::Lock lock(outOfRange, gr::ContextObject::LOCK_WRITE);
    // Setting index 5 to 4 points past the four vertices 0 to 3.
    const int beyond = 4;
    outOfRange->setIndices(5, &beyond, 1);
  }
  const struct {
    gr::Primitive* primitive;
    std::string message;
  } cases[] = {
      {large, "Primitive with 65536 vertices cannot be stored in scene file \"ByteArrayOutputStream\" (at most 65535)"},
      {outOfRange, "Out-of-bounds index data not written to scene file \"ByteArrayOutputStream\""},
  };
  for (const auto& c : cases) {
    io::ByteArrayOutputStream bytes;
    SceneOutputStream out(&bytes, 0, gr::Context::PLATFORM_GLES2, 0);
    const int before = bytes.size();
    EXPECT_EQ(ioFailure([&] { out.writePrimitive(c.primitive, shaders); }), c.message);
    EXPECT_EQ(bytes.size(), before);
  }
}

/// A version-193 primitive record of positions (V3_32) with the given counts, type and indices.
std::string primitiveRecord(int vertices, int indices, int type, const std::vector<int>& indexValues,
                            const std::string& typeName = "DT_POSITION", const std::string& formatName = "V3_32") {
  // The record opens with two 32-bit counts, one data type with its name and format, then a 16-bit
  // material of 0 and the 16-bit type.
  std::string r = be32(vertices) + be32(indices) + "\x01" + utf(typeName) + utf(formatName) + be16(0) + be16(type);
  // Two scale-biases of (1, 0, 0, 0) take 32 bytes.
  r += beFloat(1) + std::string(12, '\0') + beFloat(1) + std::string(12, '\0');
  // Vertex data is added only for small counts, so records with huge counts end early and exercise
  // the check of bytes left.
  if (vertices > 0 && vertices < 100) r += std::string(size_t(vertices) * 12, '\0');
  // Indices are 16-bit little-endian.
  for (int i : indexValues) r += std::string{char(i), char(i >> 8)};
  // The final zero byte is the count of used bones.
  return r + '\0';
}

/// A context whose primitives store positions as V3_16 whatever was asked.
class ConvertingContext : public CpuContext {
 public:
  gr::Primitive* createPrimitive(gr::Primitive::PrimType type, const VertexFormat& format, int vertices, int indices,
                                 int usage) override {
    VertexFormat changed(format);
    // Adding a position to the copy replaces the asked V3_32 entry, so the result holds
    // DT_POSITION=V3_16, as the expected message shows.
    changed.addPosition(VertexFormat::V3_16);
    return CpuContext::createPrimitive(type, changed, vertices, indices, usage);
  }
};

TEST(SceneFilePrimitives, ReaderRefusesBadRecords) {
  const std::string scene = "Failed to load scene \"ByteArrayInputStream\". ";
  const struct {
    std::string record, message;
  } cases[] = {
      {primitiveRecord(3, 3, 3, {0, 1, 2}), ""},
      {primitiveRecord(65536, 0, 3, {}), scene + "Invalid vertex count (65536)."},
      {primitiveRecord(-1, 0, 3, {}), scene + "Invalid vertex count (-1)."},
      {primitiveRecord(3, -2, 3, {}), scene + "Invalid face index count (-2)."},
      {primitiveRecord(3, 0, 7, {}), scene + "Primitive type (7) invalid"},
      {primitiveRecord(3, 0, 6, {}), scene + "Primitive type (6) invalid"},
      {primitiveRecord(3, 0, -1, {}), scene + "Primitive type (-1) invalid"},
      {primitiveRecord(3, 4, 3, {0, 1, 3, 9}), scene + "Invalid face vertex index (face 2)."},
      {primitiveRecord(3, 3, 3, {0, 1, 2}, "DT_Position"), "Invalid vertex data type in \"ByteArrayInputStream\": DT_Position"},
      {primitiveRecord(3, 3, 3, {0, 1, 2}, "DT_POSITION", "V3_33"),
       "Invalid vertex data format in \"ByteArrayInputStream\": V3_33"},
      {primitiveRecord(60000, 0, 3, {}), scene + "Primitive data needs 720033 bytes, but only 33 are left."},
      {primitiveRecord(3, 2000000000, 3, {}), scene + "Primitive data needs 4000000069 bytes, but only 69 are left."},
  };
  CpuContext context;
  for (const auto& c : cases) {
    Reader r(c.record);
    int material = -1;
    EXPECT_EQ(corruption([&] { r.in.readPrimitive(&context, &material); }), c.message) << c.message;
  }

  ConvertingContext converting;
  Reader r(primitiveRecord(3, 3, 3, {0, 1, 2}));
  int material = -1;
  // The reader refuses a context that stores another format rather than converting the data.
  EXPECT_EQ(corruption([&] { r.in.readPrimitive(&converting, &material); }),
            scene + "Primitive vertex format ((DT_POSITION=V3_32)) should be ((DT_POSITION=V3_16))");
}

TEST(SceneFilePrimitives, OldRecordsCarry16BitCountsAndUnusedValues) {
  // Version 189: u16 counts, and an unused float and float4 before the positions.
  std::string record = be16(3) + be16(3) + "\x01" + utf("DT_POSITION") + utf("V3_32") + be16(2) + be16(4) +
                       std::string(20, '\x7f');
  // The positions are raw floats copied in memory order.
  for (float v : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f}) {
    char le[4];
    std::memcpy(le, &v, 4);
    record += std::string(le, 4);
  }
  // Three 16-bit indices follow, then a bone count of 1 and the bone 5.
  record += std::string("\x02\x00\x01\x00\x00\x00", 6) + "\x01\x05";
  Reader r(record, 189);
  CpuContext context;
  int material = -1;
  const Ptr<gr::Primitive> p = r.in.readPrimitive(&context, &material);
  EXPECT_EQ(material, 2);
  EXPECT_EQ(p->type(), gr::Primitive::PRIM_TRISTRIP);
  float4 positions[3];
  p->getVertexPositions(0, positions, 3);
  EXPECT_EQ(positions[2], float4(7, 8, 9, 0));
  // The bound's maximum comes from the third position, the largest on each axis.
  EXPECT_EQ(p->boundMax(), float3(7, 8, 9));
  EXPECT_EQ(p->usedBoneArray()[0], 5);
}

// User properties and counts.

TEST(SceneFileUserProperties, CountsAndEntries) {
  hgr::UserPropertySet empty;
  // An empty set and no set at all write the same count of 0.
  EXPECT_EQ(records([&](SceneOutputStream& out) { out.writeUserPropertySet(&empty); }), be32(0));
  EXPECT_EQ(records([&](SceneOutputStream& out) { out.writeUserPropertySet(nullptr); }), be32(0));
  Reader none(be32(0));
  // On reading, a count of 0 gives a null pointer rather than an empty set.
  EXPECT_FALSE(none.in.readUserPropertySet()) << "no entries give no set";

  // The second entry under the same key replaces the first, so one entry holding x=2 is left.
  Reader twice(be32(2) + utf("a") + utf("x=1") + utf("a") + utf("x=2"));
  const Ptr<hgr::UserPropertySet> set = twice.in.readUserPropertySet();
  ASSERT_TRUE(set);
  EXPECT_EQ(set->size(), 1);
  EXPECT_EQ(set->get("a"), lang::String("x=2"));

  const std::string scene = "Failed to load scene \"ByteArrayInputStream\". ";
  // Counts above 1000000 or below 0 are refused outright.
  for (int count : {1000001, -1}) {
    Reader bad(be32(count));
    EXPECT_EQ(corruption([&] { bad.in.readUserPropertySet(); }),
              scene + "Invalid user property set size (" + std::to_string(count) + ").");
  }
  // 1000000 passes the count check, but each entry needs at least 4 bytes, its two 2-byte string
  // lengths. That makes 4000000 bytes needed against 0 left.
  Reader huge(be32(1000000));
  EXPECT_EQ(corruption([&] { huge.in.readUserPropertySet(); }),
            scene + "User property set needs 4000000 bytes, but only 0 are left.");

  // The counts are read in turn: -1 fails the first call and 3 fails the second.
  Reader counts(be32(-1) + be32(3) + "abc");
  EXPECT_EQ(corruption([&] { counts.in.readCount("texture", 1); }), scene + "Invalid texture count (-1).");
  EXPECT_EQ(corruption([&] { counts.in.readCount("texture", 2); }), scene + "Invalid texture count (3).");
}

}  // namespace
