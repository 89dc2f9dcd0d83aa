/*
 * Keeps a primitive's vertices and 16-bit indices in one zero-filled heap block: a header of
 * pointer slots, one per vertex data type and one for the indices, then the vertex streams and the
 * index array. setFormat must come first; it clears everything and builds the block. Every
 * accessor finds its stream through the header and converts to and from float4 with
 * VertexFormat::copyData. Bone helpers compact bone indices to the bones in use and greedily pick
 * triangles under a bone budget, and the sort helpers reorder whole index triangles by squared
 * distance from an eye point.
 */
#include <gr/DIPrimitive.h>
#include <gr/GraphicsException.h>
#include <lang/OutOfMemoryException.h>
#include <lang/throwError.h>
#include <math/float4x4.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace gr {

namespace {

// Header slot after the per-type pointer slots; it holds the pointer to the index array, or null
// when there are no indices.
const int INDEX_SLOT = VertexFormat::DT_SIZE;
// Bone indices 0..254 can be packed; the table of flags has one entry per bone.
const int MAX_BONES = 255;

// A bone index held in a float component: truncated toward zero, -1 for anything outside the int range or
// not a number, so that range checks refuse it.
int boneIndex(float f) {
  // Written as a negated test so that NaN, for which both comparisons are false, is refused too;
  // 3.7 gives 3 and -1.5 gives -1.
  if (!(f > -2147483648.f && f < 2147483648.f)) return -1;
  return int(f);
}

// The message shows the valid range as 0 to limit - 1, so a limit of 255 reads 0 to 254.
[[noreturn]] void throwBoneIndex(int index, int limit) {
  lang::throwError(GraphicsException(lang::Format("Bone index {0} out of range 0 to {1}", index, limit - 1)));
}

}  // namespace

DIPrimitive::DIPrimitive()
    : m_interleaved(false),
      m_positionScaleBias(1.f, 0.f, 0.f, 0.f),
      m_texCoordScaleBias(1.f, 0.f, 0.f, 0.f),
      m_texCoordScaleBiasIdentity(true),
      m_boundRadius(0.f),
      m_data(nullptr),
      m_usedBoneArray(nullptr),
      m_usedBones(0),
      m_vertices(0),
      m_indices(0),
      m_vertexRangeBegin(0),
      m_vertexRangeEnd(0),
      m_indexRangeBegin(0),
      m_indexRangeEnd(0) {}

DIPrimitive::~DIPrimitive() {
  // The virtual deallocate of a derived class is gone by now; the block is freed here.
  m_usedBones = 0;
  delete[] m_usedBoneArray;
  m_usedBoneArray = nullptr;
  DIPrimitive::deallocate();
}

// Negative counts throw before anything changes; reset then clears the old format, counts, ranges,
// bone list and block, so the new format and the full vertex and index ranges are stored on a
// clean primitive before the block is sized from them.
void DIPrimitive::setFormat(const VertexFormat& format, int vertices, int indices) {
  if (vertices < 0 || indices < 0)
    lang::throwError(
        GraphicsException(lang::Format("Invalid primitive size: {0} vertices, {1} indices", vertices, indices)));
  reset();
  m_format = format;
  m_vertices = vertices;
  m_vertexRangeBegin = 0;
  m_vertexRangeEnd = vertices;
  m_indices = indices;
  m_indexRangeBegin = 0;
  m_indexRangeEnd = indices;
  allocate(format, vertices, indices);
}

// Offsets are per data type, in 64 bits. Interleaved, a type's offset is the sum of the aligned
// sizes of the present types before it; otherwise each present type gets its own stream of
// m_vertices aligned elements, one after another, e.g. 10 vertices with aligned position size 16
// put the next stream at offset 160.
void DIPrimitive::allocate(const VertexFormat& format, int vertices, int indices) {
  const int alignEach = m_format.alignEach();
  long long offsets[VertexFormat::DT_SIZE + 1] = {};
  long long vertexBytes = 0;
  if (m_interleaved) {
    long long offset = 0;
    for (int t = 0; t < VertexFormat::DT_SIZE; ++t) {
      VertexFormat::DataFormat df = format.getDataFormat(VertexFormat::DataType(t));
      offsets[t] = offset;
      if (df != VertexFormat::NONE) offset += VertexFormat::getDataSizeAligned(df, alignEach);
    }
    vertexBytes = (long long)m_vertices * m_format.vertexSize();
  } else {
    for (int t = 0; t < VertexFormat::DT_SIZE; ++t) {
      VertexFormat::DataFormat df = format.getDataFormat(VertexFormat::DataType(t));
      offsets[t] = vertexBytes;
      if (df != VertexFormat::NONE)
        vertexBytes += (long long)m_vertices * VertexFormat::getDataSizeAligned(df, alignEach);
    }
  }
  const long long indexBytes = 2LL * (indices > 0 ? indices : 0);
  const long long total = HEADER_SIZE + vertexBytes + indexBytes;
  // Sizes past half the address range are refused as out of memory before the cast to size_t; the
  // nothrow new turns a failed allocation into the same exception, and the trailing () zero-fills
  // the block.
  if (total > (long long)(SIZE_MAX / 2)) lang::throw_OutOfMemoryException();
  unsigned char* block = new (std::nothrow) unsigned char[size_t(total)]();
  if (!block) lang::throw_OutOfMemoryException();

  unsigned char* base = block + HEADER_SIZE;
  // Each header slot gets its stream pointer, or null for a type the format lacks; memcpy stores
  // the pointer without assuming the block's alignment.
  for (int t = 0; t < VertexFormat::DT_SIZE; ++t) {
    unsigned char* p =
        format.getDataFormat(VertexFormat::DataType(t)) != VertexFormat::NONE ? base + offsets[t] : nullptr;
    std::memcpy(block + t * sizeof(void*), &p, sizeof(p));
  }
  unsigned char* indexPointer = m_indices > 0 ? base + vertexBytes : nullptr;
  std::memcpy(block + INDEX_SLOT * sizeof(void*), &indexPointer, sizeof(indexPointer));
  (void)vertices;  // the stored count, which setFormat has set, sizes the arrays
  // The old block is freed only once the new one exists, so a throw above leaves m_data as it was.
  delete[] m_data;
  m_data = block;
}

void DIPrimitive::deallocate() {
  delete[] m_data;
  m_data = nullptr;
}

// After this, accessors find null pointers and either do nothing or read zeros.
void DIPrimitive::reset() {
  m_usedBones = 0;
  m_format = VertexFormat();
  m_vertices = m_indices = 0;
  m_vertexRangeBegin = m_vertexRangeEnd = 0;
  m_indexRangeBegin = m_indexRangeEnd = 0;
  delete[] m_usedBoneArray;
  m_usedBoneArray = nullptr;
  deallocate();
}

int DIPrimitive::vertexDataSize() const { return m_format.vertexSize() * m_vertices; }

int DIPrimitive::memoryUsed() const {
  const long long bytes =
      (long long)indexSize() * m_indices + (long long)m_format.vertexSize() * m_vertices + HEADER_SIZE;
  return bytes > INT_MAX ? INT_MAX : int(bytes);
}

// Adds each type's size as getDataSize gives it, without the per-element alignment that allocate
// applies.
int DIPrimitive::vertexSize() const {
  int size = 0;
  for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
    size += VertexFormat::getDataSize(m_format.getDataFormat(VertexFormat::DataType(t)));
  return size;
}

// Null when no block is allocated; the pointer is read back with memcpy, matching how allocate
// wrote it.
unsigned char* DIPrimitive::headerSlot(int slot) const {
  if (!m_data) return nullptr;
  unsigned char* p;
  std::memcpy(&p, m_data + slot * sizeof(void*), sizeof(p));
  return p;
}

// The pitch is the step between consecutive vertices of the stream: the whole vertex when
// interleaved, otherwise one aligned element. An invalid type gives null and pitch 0; a valid type
// missing from the format gives null from its slot.
int DIPrimitive::getVertexDataPtr(VertexFormat::DataType type, unsigned char** data, int* pitch) {
  const bool valid = type >= 0 && type < VertexFormat::DT_SIZE;
  *data = valid ? headerSlot(type) : nullptr;
  *pitch = !valid          ? 0
           : m_interleaved ? m_format.vertexSize()
                           : VertexFormat::getDataSizeAligned(m_format.getDataFormat(type), m_format.alignEach());
  return *pitch;
}

int DIPrimitive::getIndexDataPtr(unsigned short** data, int* pitch) {
  *data = reinterpret_cast<unsigned short*>(headerSlot(INDEX_SLOT));
  *pitch = 2;
  return 2;
}

// Returns the midpoint of the axis-aligned bounds of the positions, not their mean: x values -1, 0
// and 3 give 1. With no vertices, or no position stream (read as zeros), it is the origin.
math::float3 DIPrimitive::center() const {
  if (m_vertices <= 0) return math::float3(0.f, 0.f, 0.f);
  math::float4 v;
  getVertexData(VertexFormat::DT_POSITION, 0, &v, 1);
  math::float3 lo = v.xyz(), hi = v.xyz();
  for (int i = 1; i < m_vertices; ++i) {
    getVertexData(VertexFormat::DT_POSITION, i, &v, 1);
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], v[k]);
      hi[k] = std::max(hi[k], v[k]);
    }
  }
  return (lo + hi) * 0.5f;
}

// ---- vertex data ----

void DIPrimitive::setVertexData(VertexFormat::DataType type, int first, const void* data,
                                VertexFormat::DataFormat dataFormat, int count) {
  // A type without a stream is ignored. The offset of vertex first is computed in 64 bits, and
  // copyData converts count elements from the caller's format to the stream's.
  unsigned char* p;
  int pitch;
  getVertexDataPtr(type, &p, &pitch);
  if (!p) return;
  VertexFormat::copyData(p + (long long)first * pitch, pitch, m_format.getDataFormat(type), data,
                         VertexFormat::getDataSize(dataFormat), dataFormat, count);
}

void DIPrimitive::setVertexData(VertexFormat::DataType type, int first, const math::float4* data, int count) {
  setVertexData(type, first, data, VertexFormat::V4_32, count);
}

void DIPrimitive::getVertexData(VertexFormat::DataType type, int first, math::float4* data, int count) const {
  unsigned char* p;
  int pitch;
  // getVertexDataPtr is not const, hence the cast; a missing stream reads as count zero vectors.
  const_cast<DIPrimitive*>(this)->getVertexDataPtr(type, &p, &pitch);
  if (!p) {
    for (int i = 0; i < count; ++i) data[i] = math::float4(0.f, 0.f, 0.f, 0.f);
    return;
  }
  VertexFormat::copyData(data, int(sizeof(math::float4)), VertexFormat::V4_32, p + (long long)first * pitch, pitch,
                         m_format.getDataFormat(type), count);
}

void DIPrimitive::setVertexPositions(int first, const math::float4* data, int count) {
  setVertexData(VertexFormat::DT_POSITION, first, data, count);
}
void DIPrimitive::setVertexTransformedPositions(int first, const math::float4* data, int count) {
  setVertexData(VertexFormat::DT_POSITIONT, first, data, count);
}
void DIPrimitive::setVertexNormals(int first, const math::float4* data, int count) {
  setVertexData(VertexFormat::DT_NORMAL, first, data, count);
}
void DIPrimitive::setVertexDiffuseColors(int first, const math::float4* data, int count) {
  setVertexData(VertexFormat::DT_DIFFUSE, first, data, count);
}
void DIPrimitive::setVertexSpecularColors(int first, const math::float4* data, int count) {
  setVertexData(VertexFormat::DT_SPECULAR, first, data, count);
}
void DIPrimitive::setVertexTangents(int first, const math::float4* data, int count) {
  setVertexData(VertexFormat::DT_TANGENT, first, data, count);
}
void DIPrimitive::setVertexBoneWeights(int first, const math::float4* data, int count) {
  setVertexData(VertexFormat::DT_BONEWEIGHTS, first, data, count);
}
void DIPrimitive::setVertexBoneIndices(int first, const math::float4* data, int count) {
  setVertexData(VertexFormat::DT_BONEINDICES, first, data, count);
}
void DIPrimitive::setVertexTextureCoordinates(int set, int first, const math::float4* data, int count) {
  if (set < 0 || set > 3) return;
  setVertexData(VertexFormat::DataType(VertexFormat::DT_TEX0 + set), first, data, count);
}

void DIPrimitive::getVertexPositions(int first, math::float4* data, int count) const {
  getVertexData(VertexFormat::DT_POSITION, first, data, count);
}
void DIPrimitive::getVertexNormals(int first, math::float4* data, int count) const {
  getVertexData(VertexFormat::DT_NORMAL, first, data, count);
}
void DIPrimitive::getVertexDiffuseColors(int first, math::float4* data, int count) const {
  getVertexData(VertexFormat::DT_DIFFUSE, first, data, count);
}
void DIPrimitive::getVertexSpecularColors(int first, math::float4* data, int count) const {
  getVertexData(VertexFormat::DT_SPECULAR, first, data, count);
}
void DIPrimitive::getVertexTangents(int first, math::float4* data, int count) const {
  getVertexData(VertexFormat::DT_TANGENT, first, data, count);
}
void DIPrimitive::getVertexBoneWeights(int first, math::float4* data, int count) const {
  getVertexData(VertexFormat::DT_BONEWEIGHTS, first, data, count);
}
void DIPrimitive::getVertexBoneIndices(int first, math::float4* data, int count) const {
  getVertexData(VertexFormat::DT_BONEINDICES, first, data, count);
}
void DIPrimitive::getVertexTextureCoordinates(int set, int first, math::float4* data, int count) const {
  if (set < 0 || set > 3) {
    for (int i = 0; i < count; ++i) data[i] = math::float4(0.f, 0.f, 0.f, 0.f);
    return;
  }
  getVertexData(VertexFormat::DataType(VertexFormat::DT_TEX0 + set), first, data, count);
}

void DIPrimitive::setVertexPositionScaleBias(const math::float4& scaleBias) { m_positionScaleBias = scaleBias; }

void DIPrimitive::setVertexTextureCoordinateScaleBias(const math::float4& scaleBias) {
  m_texCoordScaleBias = scaleBias;
  m_texCoordScaleBiasIdentity = scaleBias == math::float4(1.f, 0.f, 0.f, 0.f);
}

void DIPrimitive::setBound(const math::float3& boundMin, const math::float3& boundMax, float radius) {
  m_boundMin = boundMin;
  m_boundMax = boundMax;
  m_boundRadius = radius;
}

// ---- indices ----

void DIPrimitive::setIndexData(int first, const void* data, int elementSize, int count) {
  unsigned short* p;
  int pitch;
  getIndexDataPtr(&p, &pitch);
  // Nothing is written without index storage or for a count of 0 or less.
  if (!p || count <= 0) return;
  p += first;
  const unsigned char* s = static_cast<const unsigned char*>(data);
  // Two-byte sources are copied raw, four-byte ones keep their low 16 bits (70000 becomes 4464),
  // one-byte ones are widened; any other element size writes nothing.
  if (elementSize == 2) {
    std::memcpy(p, s, size_t(count) * 2);
  } else if (elementSize == 4) {
    for (int i = 0; i < count; ++i) {
      uint32_t v;
      std::memcpy(&v, s + 4 * i, 4);
      p[i] = (unsigned short)v;
    }
  } else if (elementSize == 1) {
    for (int i = 0; i < count; ++i) p[i] = s[i];
  }
}

void DIPrimitive::setIndices(int first, const int* data, int count) {
  unsigned short* p;
  int pitch;
  getIndexDataPtr(&p, &pitch);
  if (!p) return;
  // Each int is truncated to 16 bits the same way.
  for (int i = 0; i < count; ++i) p[first + i] = (unsigned short)data[i];
}

void DIPrimitive::getIndices(int first, int* data, int count) const {
  unsigned short* p;
  int pitch;
  const_cast<DIPrimitive*>(this)->getIndexDataPtr(&p, &pitch);
  if (!p) return;
  for (int i = 0; i < count; ++i) data[i] = p[first + i];
}

// ---- bones ----

void DIPrimitive::setUsedBones(const unsigned char* bones, int count) {
  // The old list is freed first; on allocation failure the count is zeroed before throwing, so no
  // list remains. A count of 0 or less leaves the list empty.
  delete[] m_usedBoneArray;
  m_usedBoneArray = nullptr;
  m_usedBones = count > 0 ? count : 0;
  if (count > 0) {
    m_usedBoneArray = new (std::nothrow) unsigned char[size_t(count)];
    if (!m_usedBoneArray) {
      m_usedBones = 0;
      lang::throw_OutOfMemoryException();
    }
    std::memcpy(m_usedBoneArray, bones, size_t(count));
  }
}

void DIPrimitive::packBones() {
  if (m_format.getDataFormat(VertexFormat::DT_BONEINDICES) == VertexFormat::NONE) return;

  // Which bones some vertex uses with a positive weight; a used index outside the table is refused
  // before anything changes.
  bool used[MAX_BONES] = {};
  int count = 0;
  for (int v = 0; v < m_vertices; ++v) {
    math::float4 weights, bones;
    getVertexBoneWeights(v, &weights, 1);
    getVertexBoneIndices(v, &bones, 1);
    for (int k = 0; k < 4; ++k) {
      if (!(weights[k] > 0.f)) continue;
      const int bone = boneIndex(bones[k]);
      if (bone < 0 || bone >= MAX_BONES) throwBoneIndex(bone, MAX_BONES);
      if (!used[bone]) {
        used[bone] = true;
        ++count;
      }
    }
  }

  // Used bones are listed in ascending order and map gives each its new position: used bones 3, 7
  // and 12 give the list [3, 7, 12] and map 3 to 0, 7 to 1, 12 to 2.
  unsigned char array[MAX_BONES];
  int map[MAX_BONES] = {};
  int n = 0;
  for (int bone = 0; bone < MAX_BONES; ++bone) {
    if (!used[bone]) continue;
    map[bone] = n;
    array[n++] = (unsigned char)bone;
  }
  setUsedBones(array, count);

  // Every component is rewritten, including those with zero weight; an unused or out-of-range bone
  // becomes 0, so (7, 12, 3, 40) with the last weight 0 becomes (1, 2, 0, 0).
  for (int v = 0; v < m_vertices; ++v) {
    math::float4 bones;
    getVertexBoneIndices(v, &bones, 1);
    for (int k = 0; k < 4; ++k) {
      const int bone = boneIndex(bones[k]);
      bones[k] = float(bone >= 0 && bone < MAX_BONES ? map[bone] : 0);
    }
    setVertexBoneIndices(v, &bones, 1);
  }
}

void DIPrimitive::findSplit(int maxBones, lang::Array<int>& split, lang::Array<int>& rest) const {
  // The read lock is held, and the object kept alive, until the function returns.
  ContextObject::Lock lock(const_cast<DIPrimitive*>(this), LOCK_READ);
  split.clear();
  rest.clear();
  // The indices are read as a list of m_indices / 3 triangles; rest starts with all of them, in
  // order.
  const int triangles = m_indices / 3;
  for (int i = 0; i < triangles; ++i) rest.add(i);

  bool taken[MAX_BONES] = {};
  int takenCount = 0;
  // The distinct bones (not yet taken) that triangle t would add.
  auto bonesAdded = [&](int t, int* out) {
    int n = 0;
    int vertex[3];
    getIndices(3 * t, vertex, 3);
    for (int i = 0; i < 3; ++i) {
      math::float4 weights, bones;
      getVertexBoneWeights(vertex[i], &weights, 1);
      getVertexBoneIndices(vertex[i], &bones, 1);
      for (int k = 0; k < 4; ++k) {
        if (!(weights[k] > 0.f)) continue;
        const int bone = boneIndex(bones[k]);
        if (bone < 0 || bone >= MAX_BONES) throwBoneIndex(bone, MAX_BONES);
        if (taken[bone] || std::find(out, out + n, bone) != out + n) continue;
        out[n++] = bone;
      }
    }
    return n;
  };

  // Each round takes the first triangle in rest that adds the fewest new bones and stops once it
  // would exceed maxBones. With maxBones 4 and triangles using {0, 1}, {1, 2} and {5, 6, 7}, the
  // first two go to split (3 bones) and the third stays in rest.
  while (rest.size() > 0) {
    int best = 0, bestCount = INT_MAX;
    int bestBones[12];
    for (int r = 0; r < rest.size(); ++r) {
      int bones[12];
      const int n = bonesAdded(rest[r], bones);
      if (n < bestCount) {
        best = r;
        bestCount = n;
        std::copy(bones, bones + n, bestBones);
      }
    }
    if (takenCount + bestCount > maxBones) break;
    for (int i = 0; i < bestCount; ++i) taken[bestBones[i]] = true;
    takenCount += bestCount;
    split.add(rest[best]);
    rest.remove(best);
  }
}

// ---- sorting ----

void DIPrimitive::getTriangleDistances(const math::float3& eye, const math::float4x4& world,
                                       const math::float4x4* bones, int boneCount, unsigned* order, float* distances,
                                       int triangles) const {
  // Skinning applies only when bone matrices are given and the format has bone weights; without
  // indices, triangle i uses vertices 3i to 3i + 2.
  const bool skinned = bones && m_format.getDataFormat(VertexFormat::DT_BONEWEIGHTS) != VertexFormat::NONE;
  const bool indexed = m_indices > 0;
  for (int i = 0; i < triangles; ++i) {
    int vertex[3] = {3 * i, 3 * i + 1, 3 * i + 2};
    if (indexed) getIndices(3 * i, vertex, 3);
    math::float3 sum(0.f, 0.f, 0.f);
    for (int k = 0; k < 3; ++k) {
      math::float4 p;
      getVertexPositions(vertex[k], &p, 1);
      if (!skinned) {
        sum += p.xyz();
        continue;
      }
      math::float4 weights, index;
      getVertexBoneWeights(vertex[k], &weights, 1);
      getVertexBoneIndices(vertex[k], &index, 1);
      // A skinned vertex blends only its first two bones, by weight x and 1 - x, and a third of it
      // is added, so the sum ends as the centroid.
      const int b0 = boneIndex(index.x), b1 = boneIndex(index.y);
      if (b0 < 0 || b0 >= boneCount) throwBoneIndex(b0, boneCount);
      if (b1 < 0 || b1 >= boneCount) throwBoneIndex(b1, boneCount);
      const float w = weights.x;
      sum += (bones[b0].transform(p.xyz()) * w + bones[b1].transform(p.xyz()) * (1.f - w)) * 0.33333334f;
    }
    order[i] = unsigned(i);
    // Distances are squared, which keeps their order. Unskinned, the centroid goes through world
    // and the difference of w from 1 counts too; skinned, the centroid is compared as it is,
    // without world.
    if (!skinned) {
      const math::float4 c = world.transform(math::float4(sum * 0.33333334f, 1.f));
      const math::float4 d = c - math::float4(eye, 1.f);
      distances[i] = d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
    } else {
      const math::float3 d = sum - eye;
      distances[i] = d.x * d.x + d.y * d.y + d.z * d.z;
    }
  }
}

void DIPrimitive::reorderTriangles(const unsigned* order, unsigned short* scratch) {
  unsigned short* indices;
  int pitch;
  getIndexDataPtr(&indices, &pitch);
  if (!indices) return;
  const int triangles = m_indices / 3;
  // Triangle order[i] is copied into slot i of scratch, which needs 3 entries per triangle, and
  // the result is copied back over the index array.
  for (int i = 0; i < triangles; ++i) std::memcpy(scratch + 3 * i, indices + 3 * size_t(order[i]), 3 * 2);
  std::memcpy(indices, scratch, size_t(triangles) * 3 * 2);
}

void DIPrimitive::sort(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones, int boneCount,
                       SortBuffer& buffer, bool farthestFirst) {
  const int triangles = m_indices / 3;
  if (triangles <= 0) return;
  buffer.reset(triangles, m_indices);
  getTriangleDistances(eye, world, bones, boneCount, buffer.order(), buffer.distances(), triangles);
  // Only the order array is sorted, compared through the distances it indexes; the indices move
  // afterwards in one pass.
  if (farthestFirst)
    std::sort(buffer.order(), buffer.order() + triangles, SortGreater(buffer.distances()));
  else
    std::sort(buffer.order(), buffer.order() + triangles, SortLess(buffer.distances()));
  reorderTriangles(buffer.order(), buffer.scratch());
}

void DIPrimitive::sortBackToFront(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones,
                                  int boneCount, SortBuffer& buffer) {
  sort(eye, world, bones, boneCount, buffer, true);
}

void DIPrimitive::sortFrontToBack(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones,
                                  int boneCount, SortBuffer& buffer) {
  sort(eye, world, bones, boneCount, buffer, false);
}

// The center of the position bounds serves as the eye, with float4x4(1.f) as world and no bones;
// outside-in passes farthestFirst true, inside-out false.
void DIPrimitive::sortOutsideIn(SortBuffer& buffer) { sort(center(), math::float4x4(1.f), nullptr, 0, buffer, true); }

void DIPrimitive::sortInsideOut(SortBuffer& buffer) { sort(center(), math::float4x4(1.f), nullptr, 0, buffer, false); }

}  // namespace gr
