/*
 * Writes a scene file as a DataOutputStream. The constructor emits the header at once, and each
 * record writer first checks every value the reader would reject, then writes the record.
 * References to shaders, primitives, parents and bones become positions in lists the caller
 * passes, looked up with positionOf. Float arrays go through writeArray16, which quantises them
 * against a per-component minimum and maximum. m_raw is scratch space that writePrimitive reuses
 * across calls for vertex and index bytes.
 */
#include <hgr/Camera.h>
#include <hgr/Dummy.h>
#include <hgr/KeyframeSequence.h>
#include <hgr/Light.h>
#include <hgr/Lines.h>
#include <hgr/Mesh.h>
#include <hgr/Node.h>
#include <hgr/SceneInputStream.h>
#include <hgr/SceneOutputStream.h>
#include <hgr/UserPropertySet.h>
#include <io/IOException.h>
#include <lang/Float.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cstring>

using gr::VertexFormat;

namespace hgr {

namespace {

/// The position of the first element of list that is item, or -1.
template <class T, class U>
int positionOf(const lang::Array<T*>& list, const U* item) {
  // A linear scan that compares pointers, so it finds only the same object; with duplicates in
  // list the first position wins.
  for (int i = 0; i < list.size(); ++i)
    if (list[i] == item) return i;
  return -1;
}

/// A fraction of 0..1 times 65535 as an unsigned 16-bit value; anything that is not a number gives 0.
int toU16(float fraction) {
  const float u = fraction * 65535.f;
  // The negated test also catches NaN and negative fractions, both written as 0.
  if (!(u > 0.f)) return 0;
  // Clamps fractions of 1 or more. Inside the range the value is truncated: 0.5 gives 32767.5,
  // written as 32767.
  if (u >= 65535.f) return 65535;
  return int(u);
}

}  // namespace

SceneOutputStream::SceneOutputStream(io::OutputStream* out, int dataFlags, gr::Context::PlatformType platform,
                                     int headerWord)
    : io::DataOutputStream(out), m_dataFlags(dataFlags) {
  writeChars("hgrf");
  writeShort(VERSION);
  writeInt(headerWord);
  writeShort(dataFlags);
  writeShort(platform);
}

SceneOutputStream::~SceneOutputStream() {}

// Declared noreturn, so each writer's checks need no else branch before the writing code.
void SceneOutputStream::fail(const lang::Format& message) const { lang::throwError(io::IOException(message)); }

// Values.

void SceneOutputStream::writeFloat3(const math::float3& v) {
  writeFloat(v.x);
  writeFloat(v.y);
  writeFloat(v.z);
}

void SceneOutputStream::writeFloat4(const math::float4& v) {
  writeFloat(v.x);
  writeFloat(v.y);
  writeFloat(v.z);
  writeFloat(v.w);
}

void SceneOutputStream::writeQuaternion(const math::quaternion& q) {
  writeFloat(q.x);
  writeFloat(q.y);
  writeFloat(q.z);
  writeFloat(q.w);
}

void SceneOutputStream::writeFloat3x4(const math::float3x4& m) {
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) writeFloat(SceneInputStream::snap(m.m[row][column]));
}

void SceneOutputStream::writeArray16(const float* values, int n, int dim) {
  // The count is not in the stream, so the reader must already know n; zero or negative n writes
  // nothing.
  if (n <= 0) return;
  // Quantising one or two values would cost more than plain floats. For n = 2 and dim = 3, plain
  // floats take 24 bytes, but 24 bytes of minimum and maximum plus 12 bytes of shorts would take
  // 36.
  if (n <= 2) {
    for (int i = 0; i < n * dim; ++i) writeFloat(values[i]);
    return;
  }
  // Fixed arrays of four, so dim must be at most 4; the callers pass 3 or 4.
  float low[4], high[4];
  for (int c = 0; c < dim; ++c) {
    // Start from the extremes so that the first value replaces both bounds.
    low[c] = lang::Float::MAX_VALUE;
    high[c] = -lang::Float::MAX_VALUE;
  }
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < dim; ++c) {
      const float v = values[i * dim + c];
      if (v < low[c]) low[c] = v;
      if (v > high[c]) high[c] = v;
    }
  // Guarantees a nonzero divisor below. A constant component gets a range of 1e-10 and every
  // fraction 0.
  for (int c = 0; c < dim; ++c)
    if (high[c] - low[c] < 1e-10f) high[c] = low[c] + 1e-10f;
  for (int c = 0; c < dim; ++c) writeFloat(low[c]);
  for (int c = 0; c < dim; ++c) writeFloat(high[c]);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < dim; ++c) writeShort(toU16((values[i * dim + c] - low[c]) / (high[c] - low[c])));
}

void SceneOutputStream::writeFloat3Array16(const math::float3* values, int n) {
  if (n <= 0) return;
  // Packs the vectors as x, y, z triples, because writeArray16 indexes values[i * dim + c].
  lang::Array<float> flat;
  flat.resize(n * 3, 0.f);
  for (int i = 0; i < n; ++i) {
    flat[i * 3] = values[i].x;
    flat[i * 3 + 1] = values[i].y;
    flat[i * 3 + 2] = values[i].z;
  }
  writeArray16(flat.data(), n, 3);
}

void SceneOutputStream::writeFloat4Array16(const math::float4* values, int n) {
  if (n <= 0) return;
  lang::Array<float> flat;
  flat.resize(n * 4, 0.f);
  for (int i = 0; i < n; ++i) {
    flat[i * 4] = values[i].x;
    flat[i * 4 + 1] = values[i].y;
    flat[i * 4 + 2] = values[i].z;
    flat[i * 4 + 3] = values[i].w;
  }
  writeArray16(flat.data(), n, 4);
}

// Animation records.

void SceneOutputStream::writeFloat3Anim(const TransformAnimation::Float3Anim* anim) {
  // The null form matches an empty key list, whose count of 0 is followed by no array bytes.
  if (!anim) {
    writeInt(0);
    return;
  }
  const lang::Array<math::float4>& keys = anim->keys();
  writeInt(keys.size());
  // Each key's w, its time, is quantised together with x, y and z.
  writeFloat4Array16(keys.data(), keys.size());
}

void SceneOutputStream::writeSequence(const KeyframeSequence* sequence, int dimensionWhenNull) {
  // The dimension is still written, so the reader sees the same layout as an empty sequence.
  if (!sequence) {
    writeInt(0);
    writeInt(dimensionWhenNull);
    return;
  }
  const VertexFormat::DataFormat format = sequence->format();
  const int dim = VertexFormat::getDataDim(format);
  // The check runs before any byte is written, so a refused sequence leaves no partial record.
  if (format == VertexFormat::NONE || dim <= 0)
    fail(lang::Format("writeKeyframeSequence cannot write keys of format {0} to \"{1}\"",
                      VertexFormat::toString(format), toString()));
  // Formats with fewer than three components are still written as three components, taken from the
  // decoded float4.
  const int dimension = dim >= 4 ? 4 : 3;
  const int keys = sequence->keys();
  // The decoded keys: the file keeps no scale and bias.
  lang::Array<float> flat;
  flat.resize(keys * dimension, 0.f);
  for (int i = 0; i < keys; ++i) {
    const math::float4 key = sequence->getKeyframe(i);
    for (int c = 0; c < dimension; ++c) flat[i * dimension + c] = key[c];
  }
  // The count and dimension precede the array, since writeArray16 does not write n.
  writeInt(keys);
  writeInt(dimension);
  writeArray16(flat.data(), keys, dimension);
}

void SceneOutputStream::writeKeyframeSequence(const KeyframeSequence* sequence) { writeSequence(sequence, 3); }

void SceneOutputStream::writeTransformAnimation(const TransformAnimation* animation) {
  const int behaviour = animation->endBehaviour();
  // Checked before the first byte of the record.
  if (behaviour < TransformAnimation::REPEAT || behaviour > TransformAnimation::STOP)
    fail(lang::Format("Transform animation end behaviour {0} cannot be stored in scene file \"{1}\"", behaviour,
                      toString()));
  // A compact animation holds time-keyed position and scale, as optimize leaves them. Rotation is
  // a sequence in both layouts.
  const bool compact = !animation->positionSequence() && !animation->scaleSequence();
  // Each rate is written as one byte, matching the unsigned char rates TransformAnimation keeps.
  writeByte(animation->positionKeyRate());
  writeByte(animation->rotationKeyRate());
  writeByte(animation->scaleKeyRate());
  writeByte(behaviour);
  writeBoolean(compact);
  if (compact) {
    writeFloat3Anim(animation->positionTimeKeys());
    writeSequence(animation->rotationSequence(), 4);
    writeFloat3Anim(animation->scaleTimeKeys());
    // The end time is written only in the compact layout.
    writeFloat(animation->endTime());
  } else {
    writeSequence(animation->positionSequence(), 3);
    writeSequence(animation->rotationSequence(), 4);
    writeSequence(animation->scaleSequence(), 3);
  }
}

// Geometry.

void SceneOutputStream::writeVertexFormat(const VertexFormat& format) {
  // A first pass counts the present types so the reader knows how many name pairs follow. The
  // second pass walks the same types in the same order.
  int present = 0;
  for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
    if (format.getDataFormat(VertexFormat::DataType(t)) != VertexFormat::NONE) ++present;
  writeByte(present);
  for (int t = 0; t < VertexFormat::DT_SIZE; ++t) {
    const VertexFormat::DataFormat df = format.getDataFormat(VertexFormat::DataType(t));
    if (df == VertexFormat::NONE) continue;
    // Type and format are stored by name, so the reader has to map the names back.
    writeUTF(VertexFormat::toString(VertexFormat::DataType(t)));
    writeUTF(VertexFormat::toString(df));
  }
}

void SceneOutputStream::writePrimitive(gr::Primitive* primitive, const lang::Array<gr::Shader*>& shaders) {
  // The read lock lasts the whole call and covers the data pointers fetched below. It is released
  // at scope exit, also when fail throws.
  gr::ContextObject::Lock lock(primitive, gr::ContextObject::LOCK_READ);
  const int vertices = primitive->vertices();
  const int indices = primitive->indices();
  const VertexFormat& format = primitive->vertexFormat();

  // Everything the reader would refuse, before the first byte.
  if (vertices < 0 || vertices > 65535)
    fail(lang::Format("Primitive with {0} vertices cannot be stored in scene file \"{1}\" (at most 65535)", vertices,
                      toString()));
  const int shader = positionOf(shaders, primitive->shader());
  if (shader < 0)
    fail(lang::Format("Shader which was used in primitive is not listed in global shader list of scene file \"{0}\"",
                      toString()));
  // The position is written as a short, hence the 32767 limit.
  if (shader > 32767)
    fail(lang::Format("Shader {0} of the global shader list is beyond what scene file \"{1}\" can index", shader,
                      toString()));
  const int type = primitive->type();
  if (type < gr::Primitive::PRIM_POINT || type > gr::Primitive::PRIM_TRIFAN)
    fail(lang::Format("Primitive type {0} cannot be stored in scene file \"{1}\"", type, toString()));
  unsigned short* indexData = nullptr;
  int indexSize = 0;
  primitive->getIndexDataPtr(&indexData, &indexSize);
  // Only 16-bit indices are handled; the index bytes below are copied as 2 bytes each.
  if (indexSize != 2) fail(lang::Format("Index size not 2 in scene file \"{0}\"", toString()));
  // Every index must name an existing vertex; with 0 vertices, any index at all fails.
  for (int i = 0; i < indices; ++i)
    if (indexData[i] >= vertices) fail(lang::Format("Out-of-bounds index data not written to scene file \"{0}\"", toString()));
  const int usedBones = primitive->usedBones();
  // The bone count is written as a single byte.
  if (usedBones < 0 || usedBones > 255)
    fail(lang::Format("Primitive uses {0} bones, more than scene file \"{1}\" can hold (255)", usedBones, toString()));

  writeInt(vertices);
  writeInt(indices);
  writeVertexFormat(format);
  writeShort(shader);
  writeShort(type);
  // Scale and bias are written as stored, and the raw data that follow stay packed. Vertex streams
  // come in type order, matching writeVertexFormat.
  writeFloat4(primitive->vertexPositionScaleBias());
  writeFloat4(primitive->vertexTextureCoordinateScaleBias());

  for (int t = 0; t < VertexFormat::DT_SIZE; ++t) {
    const VertexFormat::DataType dt = VertexFormat::DataType(t);
    const VertexFormat::DataFormat df = format.getDataFormat(dt);
    if (df == VertexFormat::NONE) continue;
    unsigned char* data = nullptr;
    int pitch = 0;
    primitive->getVertexDataPtr(dt, &data, &pitch);
    // The pitch may exceed the element size, so each vertex is copied to pack the data tightly.
    // With size 12 and pitch 32, vertex 2 copies source bytes 64..75 to 24..35.
    const int size = VertexFormat::getDataSize(df);
    const int bytes = size * vertices;
    // With zero vertices the buffer still gets one byte, and write receives a length of 0.
    m_raw.resize(bytes > 0 ? bytes : 1, 0);
    for (int v = 0; v < vertices; ++v) std::memcpy(m_raw.data() + v * size, data + (long long)v * pitch, size_t(size));
    // Reuses the reader's conversion over components of rawComponentSize bytes, so the stream gets
    // little-endian data on any host.
    SceneInputStream::littleEndianToHost(m_raw.data(), SceneInputStream::rawComponentSize(df), bytes);
    write(m_raw.data(), bytes);
  }

  if (indices > 0) {
    // Two bytes per index, converted in 2-byte units like the vertex data.
    m_raw.resize(indices * 2, 0);
    std::memcpy(m_raw.data(), indexData, size_t(indices) * 2);
    SceneInputStream::littleEndianToHost(m_raw.data(), 2, indices * 2);
    write(m_raw.data(), indices * 2);
  }

  // The count byte comes first, then that many bytes of the primitive's bone array.
  writeByte(usedBones);
  if (usedBones > 0) write(primitive->usedBoneArray(), usedBones);
}

// Nodes.

int SceneOutputStream::parentIndex(const Node* node, const lang::Array<Node*>& nodes) const {
  // Nodes without a parent are stored as -1. A parent missing from nodes is an error rather than a
  // dangling index.
  const Node* parent = node->parent();
  if (!parent) return -1;
  const int index = positionOf(nodes, parent);
  if (index < 0)
    fail(lang::Format("Parent node of {0} not in global node list in scene file \"{1}\"", node->name(), toString()));
  return index;
}

void SceneOutputStream::writeNodeRecord(const Node* node, int parent) {
  writeUTF(node->name());
  writeFloat3x4(node->transform());
  // Only the low 16 bits of the flags survive, sign-extended. Flags 0x18000 become 0x8000 and are
  // written as -32768.
  writeInt(int(short(node->flags())));
  writeInt(node->id());
  writeInt(parent);
}

void SceneOutputStream::writeNode(const Node* node, const lang::Array<Node*>& nodes) {
  writeNodeRecord(node, parentIndex(node, nodes));
}

void SceneOutputStream::writeMesh(const Mesh* mesh, const lang::Array<gr::Primitive*>& primitives,
                                  const lang::Array<Node*>& nodes) {
  // All lookups finish before the first byte, so a missing primitive or bone leaves no partial
  // record.
  const int parent = parentIndex(mesh, nodes);
  lang::Array<int> primitiveIndices;
  for (int i = 0; i < mesh->primitives(); ++i) {
    const int index = positionOf(primitives, mesh->getPrimitive(i));
    if (index < 0)
      fail(lang::Format("Primitive of {0} not in global primitive list in scene file \"{1}\"", mesh->name(),
                        toString()));
    primitiveIndices.add(index);
  }
  lang::Array<int> boneIndices;
  for (int i = 0; i < mesh->bones(); ++i) {
    const int index = positionOf(nodes, mesh->getBone(i));
    if (index < 0)
      fail(lang::Format("Bone of {0} not in global node list in scene file \"{1}\"", mesh->name(), toString()));
    boneIndices.add(index);
  }

  writeNodeRecord(mesh, parent);
  writeInt(primitiveIndices.size());
  for (int index : primitiveIndices) writeInt(index);
  writeInt(boneIndices.size());
  // Each bone index is followed by that bone's inverse rest transform, in bone order.
  for (int i = 0; i < boneIndices.size(); ++i) {
    writeInt(boneIndices[i]);
    writeFloat3x4(mesh->getBoneInverseRestTransform(i));
  }
}

void SceneOutputStream::writeCamera(const Camera* camera, const lang::Array<Node*>& nodes) {
  const float front = camera->front();
  const float back = camera->back();
  const float fov = camera->horizontalFov();
  // The condition is negated so that NaN, which fails every comparison, is refused too.
  if (!(front >= 0.0001f && front <= back && back <= 1e9f && fov >= 0.0261799395f && fov <= 3.12413931f))
    fail(lang::Format("Camera {0} has front/back planes ({1}/{2}) or a field of view ({3}) that scene file \"{4}\" "
                      "cannot hold",
                      camera->name(), front, back, fov, toString()));
  writeNodeRecord(camera, parentIndex(camera, nodes));
  writeFloat(front);
  writeFloat(back);
  writeFloat(fov);
}

void SceneOutputStream::writeLight(const Light* light, const lang::Array<Node*>& nodes) {
  const int type = light->type();
  if (type < Light::TYPE_DIRECT || type > Light::TYPE_SPOT)
    fail(lang::Format("Light {0} has type {1}, which scene file \"{2}\" cannot hold (1, 2 or 3)", light->name(), type,
                      toString()));
  const float inner = light->innerCone();
  const float outer = light->outerCone();
  // Both cones must lie within 0..pi, and NaN fails here as well.
  if (!(inner >= 0.f && inner <= 3.14159274f && outer >= 0.f && outer <= 3.14159274f))
    fail(lang::Format("Light {0} has cone angles ({1}/{2}) outside 0..pi, which scene file \"{3}\" cannot hold",
                      light->name(), inner, outer, toString()));
  writeNodeRecord(light, parentIndex(light, nodes));
  writeFloat3(light->color());
  writeFloat(0.f);
  writeFloat(0.f);
  writeFloat(light->farAttenStart());
  writeFloat(light->farAttenEnd());
  writeFloat(inner);
  writeFloat(outer);
  // The type was validated first but is written last, as a byte.
  writeByte(type);
}

void SceneOutputStream::writeDummy(const Dummy* dummy, const lang::Array<Node*>& nodes) {
  writeNodeRecord(dummy, parentIndex(dummy, nodes));
  // Minimum then maximum, written without checking that one lies below the other.
  writeFloat3(dummy->boxMin());
  writeFloat3(dummy->boxMax());
}

void SceneOutputStream::writeLines(const Lines* lines, const lang::Array<Node*>& nodes) {
  const int lineCount = lines->lines();
  const int pathCount = lines->paths();
  // The line count is limited to 100000, and the path count may not exceed the line count.
  if (lineCount > 100000 || pathCount > lineCount)
    fail(lang::Format("Lines {0} hold {1} lines and {2} paths, which scene file \"{3}\" cannot hold (at most 100000 "
                      "lines, no more paths than lines)",
                      lines->name(), lineCount, pathCount, toString()));
  writeNodeRecord(lines, parentIndex(lines, nodes));
  writeInt(lineCount);
  writeInt(pathCount);
  for (int i = 0; i < lineCount; ++i) {
    const Lines::Line& line = lines->getLine(i);
    writeFloat3(line.start);
    writeFloat3(line.end);
  }
  for (int i = 0; i < pathCount; ++i) {
    const Lines::Path& path = lines->getPath(i);
    // Each path's first and second values are written as ints, with no check against the line
    // count.
    writeInt(path.first);
    writeInt(path.second);
  }
}

void SceneOutputStream::writeUserPropertySet(const UserPropertySet* set) {
  if (!set) {
    writeInt(0);
    return;
  }
  // The limit is checked before the count is written.
  if (set->size() > 1000000)
    fail(lang::Format("User property set of {0} entries is larger than scene file \"{1}\" can hold", set->size(),
                      toString()));
  writeInt(set->size());
  // Entries are written in the set's iteration order, each as two UTF strings.
  for (UserPropertySet::Iterator entry = set->begin(); entry != set->end(); ++entry) {
    writeUTF(entry.key());
    writeUTF(entry.value());
  }
}

}  // namespace hgr
