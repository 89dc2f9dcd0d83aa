/*
 * Describes a vertex layout as one DataFormat per DataType, kept in a byte array. It converts
 * single attributes between their packed form and math::float4. A table gives each DataFormat its
 * byte size, component count, component width and whether components are half floats. getData and
 * setData walk that table, and copyData and getBound are built on them. Element sizes are padded
 * to m_alignEach and the whole vertex to m_align.
 */
#include <gr/VertexFormat.h>
#include <math/float4.h>
#include <math/half.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace gr {

namespace {

// Indexed by DataType; the order must follow that enum.
const char* const TYPE_NAMES[VertexFormat::DT_SIZE] = {
    "DT_POSITION", "DT_POSITIONT", "DT_BONEWEIGHTS", "DT_BONEINDICES", "DT_NORMAL", "DT_DIFFUSE",
    "DT_SPECULAR", "DT_TEX0",      "DT_TEX1",        "DT_TEX2",        "DT_TEX3",   "DT_TANGENT"};

struct FormatRow {
  const char* name;
  int bytes;
  int dim;
  int componentBytes;  // 4 float, 2 short or half, 1 byte; 0 for NONE and V4_5
  bool half;
};

// Indexed by DataFormat. V4_5 packs four components into 2 bytes and is handled apart from
// componentBytes.
const FormatRow FORMATS[VertexFormat::DF_SIZE] = {
    {"NONE", 0, 0, 0, false},  {"S_32", 4, 1, 4, false},  {"S_16", 2, 1, 2, false},   {"S_8", 1, 1, 1, false},
    {"V2_32", 8, 2, 4, false}, {"V2_16", 4, 2, 2, false}, {"V2_8", 2, 2, 1, false},   {"V3_32", 12, 3, 4, false},
    {"V3_16", 6, 3, 2, false}, {"V3_8", 3, 3, 1, false},  {"V4_32", 16, 4, 4, false}, {"V4_16", 8, 4, 2, false},
    {"V4_8", 4, 4, 1, false},  {"V4_5", 2, 4, 0, false},  {"V2_16F", 4, 2, 2, true},  {"V3_16F", 6, 3, 2, true},
    {"V4_16F", 8, 4, 2, true},
};

// NONE counts as invalid, so its size and dimension are 0 and getData leaves out untouched.
bool validFormat(int df) { return df > VertexFormat::NONE && df < VertexFormat::DF_SIZE; }

// The mask needs align to be a power of two: 6 rounded to 4 gives 8, and 8 stays 8.
int roundUp(int size, int align) {
  if (align <= 1) return size;
  return (size + align - 1) & ~(align - 1);
}

// Truncation toward zero into 0 .. 2^32 - 1; a NaN gives 0.
uint32_t toUnsigned(float f) {
  // This test also catches NaN, so negatives and NaN both give 0; 2^32 and above saturate.
  if (!(f > 0.f)) return 0;
  if (f >= 4294967296.f) return 0xFFFFFFFFu;
  return uint32_t(f);
}

// Truncation toward zero into the int range; a NaN gives 0.
int32_t toSigned(float f) {
  if (f != f) return 0;
  // Bounds are checked before the cast, since casting an out-of-range float to an integer is
  // undefined.
  if (f >= 2147483648.f) return INT32_MAX;
  if (f < -2147483648.f) return INT32_MIN;
  return int32_t(f);
}

}  // namespace

// Every slot starts at NONE (0), so a new format has no elements and a vertex size of 0.
VertexFormat::VertexFormat() : m_align(1), m_alignEach(1) { std::memset(m_formats, 0, sizeof(m_formats)); }

void VertexFormat::setDataFormat(DataType type, DataFormat format) {
  if (type < 0 || type >= DT_SIZE) return;
  // An out-of-range format is stored as NONE, which removes the element.
  m_formats[type] = (unsigned char)(format >= 0 && format < DF_SIZE ? format : NONE);
}

VertexFormat::DataFormat VertexFormat::getDataFormat(DataType type) const {
  if (type < 0 || type >= DT_SIZE) return NONE;
  return DataFormat(m_formats[type]);
}

void VertexFormat::addWeights(DataFormat weights, DataFormat indices) {
  setDataFormat(DT_BONEWEIGHTS, weights);
  setDataFormat(DT_BONEINDICES, indices);
}

void VertexFormat::addTextureCoordinate(DataFormat df) {
  const int n = textureCoordinates();
  if (n < 4) setDataFormat(DataType(DT_TEX0 + n), df);
}

// Counts only the leading run of set slots: with TEX0 and TEX2 set the count is 1, and
// addTextureCoordinate then fills TEX1.
int VertexFormat::textureCoordinates() const {
  int n = 0;
  while (n < 4 && m_formats[DT_TEX0 + n] != NONE) ++n;
  return n;
}

VertexFormat::DataFormat VertexFormat::getTextureCoordinateFormat(int set) const {
  if (set < 0 || set > 3) return NONE;
  return DataFormat(m_formats[DT_TEX0 + set]);
}

// V3_8 (3 bytes) and V2_32 (8) with m_alignEach 4 and m_align 16 give 4 + 8 = 12, then 16.
int VertexFormat::vertexSize() const {
  int size = 0;
  for (int t = 0; t < DT_SIZE; ++t)
    if (m_formats[t] != NONE) size += getDataSizeAligned(DataFormat(m_formats[t]), m_alignEach);
  return roundUp(size, m_align);
}

bool VertexFormat::operator==(const VertexFormat& other) const {
  // Only element formats are compared; the alignments take no part.
  return std::memcmp(m_formats, other.m_formats, sizeof(m_formats)) == 0;
}

// Lists present elements in DataType order, e.g. (DT_POSITION=V3_32, DT_TEX0=V2_32).
lang::String VertexFormat::toString() const {
  lang::String s("(");
  bool first = true;
  for (int t = 0; t < DT_SIZE; ++t) {
    if (m_formats[t] == NONE) continue;
    if (!first) s += ", ";
    first = false;
    s += TYPE_NAMES[t];
    s += "=";
    s += toString(DataFormat(m_formats[t]));
  }
  s += ")";
  return s;
}

int VertexFormat::getDataSize(DataFormat df) { return validFormat(df) ? FORMATS[df].bytes : 0; }

int VertexFormat::getDataSizeAligned(DataFormat df, int align) { return roundUp(getDataSize(df), align); }

int VertexFormat::getDataDim(DataFormat df) { return validFormat(df) ? FORMATS[df].dim : 0; }

// The size of count values padded to a multiple of 4 bytes: 5 V3_8 values take 15 bytes, rounded
// to 16.
int VertexFormat::getDataSize(DataFormat df, int count) {
  if (!validFormat(df)) return 0;
  const int bytes = FORMATS[df].bytes;
  if (bytes % 4 == 0) return bytes * count;
  return (bytes * count + 3) & ~3;
}

const char* VertexFormat::toString(DataFormat df) { return df >= 0 && df < DF_SIZE ? FORMATS[df].name : ""; }

const char* VertexFormat::toString(DataType dt) { return dt >= 0 && dt < DT_SIZE ? TYPE_NAMES[dt] : ""; }

VertexFormat::DataFormat VertexFormat::toDataFormat(const char* name) {
  // The search starts at index 0, so "NONE" maps to NONE; unknown or null names give DF_SIZE.
  for (int i = 0; i < DF_SIZE; ++i)
    if (name && std::strcmp(name, FORMATS[i].name) == 0) return DataFormat(i);
  return DF_SIZE;
}

VertexFormat::DataType VertexFormat::toDataType(const char* name) {
  for (int i = 0; i < DT_SIZE; ++i)
    if (name && std::strcmp(name, TYPE_NAMES[i]) == 0) return DataType(i);
  return DT_SIZE;
}

void VertexFormat::getData(DataFormat df, const void* data, math::float4* out) {
  if (!validFormat(df)) return;
  const FormatRow& f = FORMATS[df];
  const uint8_t* p = static_cast<const uint8_t*>(data);
  float c[4] = {0.f, 0.f, 0.f, 0.f};
  // Read as a native-order 16-bit word: three 5-bit fields and the top bit.
  if (df == V4_5) {
    uint16_t w;
    std::memcpy(&w, p, 2);
    c[0] = float(w & 31);
    c[1] = float((w >> 5) & 31);
    c[2] = float((w >> 10) & 31);
    c[3] = float(w >> 15);
  } else {
    // Missing components stay 0, so a V2 value reads as (x, y, 0, 0). Non-half 16-bit and 8-bit
    // components are read as signed.
    for (int i = 0; i < f.dim && i < 4; ++i) {
      const uint8_t* q = p + i * f.componentBytes;
      if (f.componentBytes == 4) {
        std::memcpy(&c[i], q, 4);
      } else if (f.componentBytes == 2) {
        uint16_t v;
        std::memcpy(&v, q, 2);
        c[i] = f.half ? math::halfToFloat(v) : float(int16_t(v));
      } else {
        c[i] = float(int8_t(*q));
      }
    }
  }
  *out = math::float4(c[0], c[1], c[2], c[3]);
}

void VertexFormat::setData(DataFormat df, void* data, const math::float4& v) {
  if (!validFormat(df)) return;
  const FormatRow& f = FORMATS[df];
  uint8_t* p = static_cast<uint8_t*>(data);
  const float c[4] = {v.x, v.y, v.z, v.w};
  // Each component is truncated and keeps its low five bits; w sets the top bit when it truncates
  // to nonzero.
  if (df == V4_5) {
    const uint16_t w = uint16_t((uint32_t(toSigned(c[0])) & 31u) | (uint32_t(toSigned(c[1])) & 31u) << 5 |
                                (uint32_t(toSigned(c[2])) & 31u) << 10 | (toSigned(c[3]) != 0 ? 0x8000 : 0));
    std::memcpy(p, &w, 2);
    return;
  }
  for (int i = 0; i < f.dim && i < 4; ++i) {
    uint8_t* q = p + i * f.componentBytes;
    if (f.componentBytes == 4) {
      std::memcpy(q, &c[i], 4);
    } else if (f.componentBytes == 2) {
      const uint16_t h = f.half ? math::floatToHalf(c[i]) : uint16_t(toUnsigned(c[i]));
      std::memcpy(q, &h, 2);
    } else {
      *q = uint8_t(toUnsigned(c[i]));
    }
  }
}

void VertexFormat::copyData(void* dst, int dstPitch, DataFormat dstFormat, const void* src, int srcPitch,
                            DataFormat srcFormat, int count) {
  if (count <= 0) return;
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  // Equal formats copy bytes: one memmove when both sides are tightly packed, otherwise one per
  // element.
  if (dstFormat == srcFormat) {
    const int size = getDataSize(dstFormat);
    if (dstPitch == size && srcPitch == size) {
      std::memmove(d, s, size_t(count) * size_t(size));
    } else {
      for (int i = 0; i < count; ++i, d += dstPitch, s += srcPitch) std::memmove(d, s, size_t(size));
    }
    return;
  }
  // Differing formats pass each element through float4.
  for (int i = 0; i < count; ++i, d += dstPitch, s += srcPitch) {
    math::float4 v;
    getData(srcFormat, s, &v);
    setData(dstFormat, d, v);
  }
}

void VertexFormat::copyData(void* dst, int dstPitch, DataFormat dstFormat, const void* src, int srcPitch,
                            DataFormat srcFormat, const math::float4& scale, const math::float4& bias, int count) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  for (int i = 0; i < count; ++i, d += dstPitch, s += srcPitch) {
    math::float4 v;
    getData(srcFormat, s, &v);
    // Each component becomes bias + value * scale before it is stored.
    v = math::float4(bias.x + v.x * scale.x, bias.y + v.y * scale.y, bias.z + v.z * scale.z, bias.w + v.w * scale.w);
    setData(dstFormat, d, v);
  }
}

void VertexFormat::getBound(const void* data, DataFormat df, int count, const math::float4& scaleBias,
                            math::float4* boundMin, math::float4* boundMax, float* radius) {
  // Only three-component positions are bounded; for other formats the outputs keep their old
  // values.
  if (df != V3_16 && df != V3_16F && df != V3_32) return;
  if (count <= 0) {
    *boundMin = math::float4(0, 0, 0, 0);
    *boundMax = math::float4(0, 0, 0, 0);
    *radius = 0.f;
    return;
  }
  const int size = getDataSize(df);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // scaleBias packs the uniform scale in x and the bias in y, z and w.
  const float scale = scaleBias.x;
  const math::float3 bias(scaleBias.y, scaleBias.z, scaleBias.w);

  math::float4 v;
  getData(df, p, &v);
  math::float3 lo = v.xyz(), hi = v.xyz();
  for (int i = 1; i < count; ++i) {
    getData(df, p + i * size, &v);
    for (int k = 0; k < 3; ++k) {
      if (v[k] < lo[k]) lo[k] = v[k];
      if (v[k] > hi[k]) hi[k] = v[k];
    }
  }
  *boundMin = math::float4(bias + lo * scale, 0.f);
  *boundMax = math::float4(bias + hi * scale, 0.f);

  // A second pass finds the farthest scaled vertex from the box centre, comparing squared
  // distances and taking one square root at the end.
  const math::float3 centre = (boundMin->xyz() + boundMax->xyz()) * 0.5f;
  float largest = 0.f;
  for (int i = 0; i < count; ++i) {
    getData(df, p + i * size, &v);
    const math::float3 d = bias + v.xyz() * scale - centre;
    const float d2 = math::dot(d, d);
    if (d2 > largest) largest = d2;
  }
  *radius = std::sqrt(largest);
}

}  // namespace gr
