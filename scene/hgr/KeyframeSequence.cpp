#include <gr/GraphicsException.h>
#include <hgr/KeyframeSequence.h>
#include <lang/Exception.h>
#include <lang/Float.h>
#include <lang/Format.h>
#include <lang/OutOfMemoryException.h>
#include <lang/throwError.h>

#include <climits>
#include <cmath>

using gr::VertexFormat;
using math::float4;

namespace hgr {

namespace {

/// Bits of one component of the 8- and 16-bit integer formats; 0 for every other format.
int integerBits(VertexFormat::DataFormat format) {
  switch (format) {
    case VertexFormat::S_16:
    case VertexFormat::V2_16:
    case VertexFormat::V3_16:
    case VertexFormat::V4_16:
      return 16;
    case VertexFormat::S_8:
    case VertexFormat::V2_8:
    case VertexFormat::V3_8:
    case VertexFormat::V4_8:
      return 8;
    default:
      return 0;
  }
}

/// The value the integer writer of gr::VertexFormat turns into the two's complement bit pattern of v rounded
/// to the nearest integer and clamped to the signed range: the writer keeps the low bits of a non-negative
/// integer, and the reader takes them as signed.
float signedPattern(float v, int bits) {
  const float top = float(1 << (bits - 1));
  if (v != v) return 0.f;
  float r = std::nearbyint(v);
  if (r > top - 1.f) r = top - 1.f;
  if (r < -top) r = -top;
  return r < 0.f ? r + 2.f * top : r;
}

/// Bytes of count keys of format, refused when they do not fit an int.
int checkedDataSize(VertexFormat::DataFormat format, int count) {
  if (count < 0) lang::throwError(lang::Exception(lang::Format("Invalid keyframe count {0}", count)));
  const long long bytes = (long long)VertexFormat::getDataSize(format) * count;
  if (bytes > INT_MAX - 3) lang::throw_OutOfMemoryException();
  return int(bytes);
}

}  // namespace

KeyframeSequence::KeyframeSequence(int keys, VertexFormat::DataFormat format)
    : m_keys(keys), m_format(format), m_scale(1.f), m_bias(0.f, 0.f, 0.f, 0.f) {
  checkedDataSize(format, keys);
  m_data.resize(VertexFormat::getDataSize(format, keys), 0);
}

KeyframeSequence::~KeyframeSequence() {}

void KeyframeSequence::getKeyframe(int index, void* out, int outPitch, VertexFormat::DataFormat outFormat,
                                   int count) const {
  VertexFormat::copyData(out, outPitch, outFormat, keyAt(index), elementSize(), m_format,
                         float4(m_scale, m_scale, m_scale, m_scale), m_bias, count);
}

float4 KeyframeSequence::getKeyframe(int index) const {
  float4 v;
  getKeyframe(index, &v, int(sizeof(float4)), VertexFormat::V4_32, 1);
  return v;
}

void KeyframeSequence::setKeyframe(int index, const void* src, int srcPitch, VertexFormat::DataFormat srcFormat,
                                   float scale, const float4& bias, int count) {
  const float4 scale4(scale, scale, scale, scale);
  const int bits = integerBits(m_format);
  if (bits == 0) {
    VertexFormat::copyData(keyAt(index), elementSize(), m_format, src, srcPitch, srcFormat, scale4, bias, count);
    return;
  }
  // The integer writer would turn every negative value into 0: hand it the signed bit pattern instead.
  const unsigned char* s = static_cast<const unsigned char*>(src);
  for (int i = 0; i < count; ++i, s += srcPitch) {
    float4 v;
    VertexFormat::copyData(&v, int(sizeof(float4)), VertexFormat::V4_32, s, srcPitch, srcFormat, scale4, bias, 1);
    for (int c = 0; c < 4; ++c) v[c] = signedPattern(v[c], bits);
    VertexFormat::copyData(keyAt(index + i), elementSize(), m_format, &v, int(sizeof(float4)), VertexFormat::V4_32, 1);
  }
}

void KeyframeSequence::setKeyframe(int index, const float4& value) {
  setKeyframe(index, &value, int(sizeof(float4)), VertexFormat::V4_32, 1.f, float4(0.f, 0.f, 0.f, 0.f), 1);
}

void KeyframeSequence::getBound(float4* min, float4* max) const {
  const float big = lang::Float::MAX_VALUE;
  *min = float4(big, big, big, big);
  *max = float4(-big, -big, -big, -big);
  for (int i = 0; i < m_keys; ++i) {
    const float4 v = getKeyframe(i);
    for (int c = 0; c < 4; ++c) {
      if (v[c] < (*min)[c]) (*min)[c] = v[c];
      if (v[c] > (*max)[c]) (*max)[c] = v[c];
    }
  }
  if (max->x < min->x) {
    *min = float4(0.f, 0.f, 0.f, 0.f);
    *max = float4(0.f, 0.f, 0.f, 0.f);
  }
}

lang::Ptr<KeyframeSequence> KeyframeSequence::getPacked(VertexFormat::DataFormat format, float range) const {
  if (VertexFormat::getDataSize(format) == 0 || format == VertexFormat::V4_5)
    lang::throwError(gr::GraphicsException(
        lang::Format("Keyframes cannot be packed as {0}", lang::String(VertexFormat::toString(format)))));

  float4 min, max;
  getBound(&min, &max);
  // A stored w shares the scale with x, y and z, so its spread counts as well; otherwise a w wider than the
  // rest would leave the format's range.
  const int spreadComponents = VertexFormat::getDataDim(format) >= 4 ? 4 : 3;
  float spread = 0.f;
  for (int c = 0; c < spreadComponents; ++c) spread = std::fmax(spread, max[c] - min[c]);
  const float h = 0.505f * spread;
  const float4 centre = (min + max) * 0.5f;
  const bool usable = h > lang::Float::MIN_VALUE && range > 0.f && std::isfinite(h / range);

  lang::Ptr<KeyframeSequence> packed = new KeyframeSequence(m_keys, format);
  packed->setScale(usable ? h * (1.f / range) : 0.f);
  packed->setBias(centre);
  const float f = usable ? range * (1.f / h) : 0.f;
  for (int i = 0; i < m_keys; ++i) packed->setKeyframe(i, (getKeyframe(i) - centre) * f);
  return packed;
}

lang::Ptr<KeyframeSequence> KeyframeSequence::getUnpacked() const {
  const VertexFormat::DataFormat format =
      VertexFormat::getDataDim(m_format) >= 4 ? VertexFormat::V4_32 : VertexFormat::V3_32;
  lang::Ptr<KeyframeSequence> unpacked = new KeyframeSequence(m_keys, format);
  getKeyframe(0, unpacked->data(), VertexFormat::getDataSize(format), format, m_keys);
  return unpacked;
}

void KeyframeSequence::setKeys(int count) {
  m_data.resize(checkedDataSize(m_format, count), 0);
  m_keys = count;
}

void KeyframeSequence::removeRedundantKeys() {
  if (m_keys < 2) return;
  const float4 first = getKeyframe(0);
  for (int i = 1; i < m_keys; ++i)
    if (getKeyframe(i) != first) return;
  setKeys(1);
}

}  // namespace hgr
