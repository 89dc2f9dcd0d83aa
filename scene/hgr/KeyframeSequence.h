#pragma once
// The keys of one animation channel: a run of equally spaced keys of up to four components each, packed in a
// vertex data format and decoded with one shared scale and a per-component bias:
//
//   decoded = stored * scale + bias     (components the format lacks are stored as 0, so decode to the bias)
//
// Positions and scales are three-component keys, rotations four-component quaternions (x, y, z, w). The
// sequence knows nothing of time: its owner keeps the key rate.

#include <gr/VertexFormat.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <math/float4.h>

namespace hgr {

class KeyframeSequence : public lang::Object {
 public:
  /// keys zeroed keys in format, scale 1 and bias 0. The key data takes gr::VertexFormat::getDataSize(format,
  /// keys) bytes (8- and 16-bit formats padded to a multiple of 4). Throws lang::Exception for a negative key
  /// count and lang::OutOfMemoryException when the data would not fit in memory or an int.
  KeyframeSequence(int keys, gr::VertexFormat::DataFormat format);
  ~KeyframeSequence() override;

  /// Number of keys.
  int keys() const { return m_keys; }
  /// Storage format of one key.
  gr::VertexFormat::DataFormat format() const { return m_format; }
  /// Shared decoding scale of all four components; 1 unless set.
  float scale() const { return m_scale; }
  /// Replaces the decoding scale; stored keys are not touched, so their decoded values change.
  void setScale(float scale) { m_scale = scale; }
  /// Per-component decoding bias; (0, 0, 0, 0) unless set.
  const math::float4& bias() const { return m_bias; }
  /// Replaces the decoding bias; stored keys are not touched, so their decoded values change.
  void setBias(math::float4 bias) { m_bias = bias; }

  /// Decodes count keys from index on and writes them to out in outFormat, outPitch bytes apart.
  void getKeyframe(int index, void* out, int outPitch, gr::VertexFormat::DataFormat outFormat, int count) const;
  /// The decoded key at index.
  math::float4 getKeyframe(int index) const;
  /// Stores count keys read from src (srcFormat, srcPitch bytes apart) at index, each component c stored as
  /// c * scale + bias in the sequence's format. The sequence's own scale and bias are not applied: a caller
  /// holding decoded values passes 1 / scale() and -bias() / scale(). 8- and 16-bit integer formats store
  /// the value rounded to the nearest integer and clamped to the signed range (-32768..32767, -128..127), in
  /// two's complement, so that negative values read back as they were stored.
  void setKeyframe(int index, const void* src, int srcPitch, gr::VertexFormat::DataFormat srcFormat, float scale,
                   const math::float4& bias, int count);
  /// Stores value as the stored (not the decoded) key at index.
  void setKeyframe(int index, const math::float4& value);

  /// Componentwise bounds of the decoded keys, all four components; both (0, 0, 0, 0) without keys.
  void getBound(math::float4* min, math::float4* max) const;
  /// A new sequence with the same keys re-packed into format, its stored values within +-range around the
  /// centre of the keys: scale = half extent / range and bias = the centre, so decoding gives back each key
  /// within half a step of the format (h / range). The half extent h is 0.505 times the largest spread of x,
  /// y and z, and of w as well when format stores a w. Keys whose spread is 0 get scale 0 and decode to the
  /// centre; so does a range that is not positive. For integer formats range should not exceed the largest
  /// signed value (32767, 127). Throws gr::GraphicsException for NONE, V4_5 and values that are no format.
  lang::Ptr<KeyframeSequence> getPacked(gr::VertexFormat::DataFormat format, float range) const;
  /// A new sequence holding the decoded keys unpacked: V4_32 when the format stores a w component, V3_32
  /// otherwise, scale 1 and bias 0. This is the form in which a scene file keeps a sequence.
  lang::Ptr<KeyframeSequence> getUnpacked() const;

  /// Changes the key count; kept keys keep their stored bytes, new keys are zero bytes. Throws as the
  /// constructor for a negative or too large count.
  void setKeys(int count);
  /// Shrinks the sequence to its first key when every decoded key equals it exactly; otherwise, and with
  /// fewer than 2 keys, nothing changes.
  void removeRedundantKeys();

  /// The stored key bytes, key i at i * gr::VertexFormat::getDataSize(format()).
  unsigned char* data() { return m_data.data(); }
  /// The stored key bytes.
  const unsigned char* data() const { return m_data.data(); }
  /// Bytes of key data held: that of the constructor, or keys() * element size after setKeys.
  int dataSize() const { return m_data.size(); }

  KeyframeSequence(const KeyframeSequence&) = delete;
  KeyframeSequence& operator=(const KeyframeSequence&) = delete;

 private:
  lang::Array<unsigned char> m_data;
  int m_keys;
  gr::VertexFormat::DataFormat m_format;
  float m_scale;
  math::float4 m_bias;

  unsigned char* keyAt(int index) { return m_data.data() + (long long)index * elementSize(); }
  const unsigned char* keyAt(int index) const { return m_data.data() + (long long)index * elementSize(); }
  int elementSize() const { return gr::VertexFormat::getDataSize(m_format); }
};

}  // namespace hgr
