/*
 * Parses scene files for the loader. The constructor reads and checks the header, then the caller
 * runs the record readers in the file's section order, and each reader takes one record from the
 * current stream position. m_version is set once by the constructor and selects the layout of
 * every record. Counts are checked against available() with readCount and requireBytes before
 * anything is allocated. Format errors go through fail, and raw vertex, index and old key data
 * pass through littleEndianToHost.
 */
#include <hgr/Node.h>
#include <hgr/SceneInputStream.h>
#include <io/DataCorruptedException.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cstring>

using gr::VertexFormat;

namespace hgr {

namespace {

// Half-width of the open windows around 0, 1 and -1 inside which snap returns the exact value.
const float SNAP = 1e-4f;
// Maps an unsigned 16-bit fraction 0..65535 onto 0..1; for example, u = 32768 gives about 0.5.
const float U16_STEP = 1.f / 65535.f;

// Stores the short 1 and looks at its lowest-addressed byte: on a little-endian host that byte is
// 1, on a big-endian host it is 0.
bool hostIsBigEndian() {
  const unsigned short probe = 1;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  return first == 0;
}

}  // namespace

// The initial m_headerWord is what files older than version 191 report, since they carry no header
// word; m_platform stays 0 before version 180.
SceneInputStream::SceneInputStream(io::InputStream* in)
    : io::DataInputStream(in), m_version(0), m_headerWord(0x00020903), m_dataFlags(0), m_platform(0) {
  // A stream shorter than the tag fails the tag test, not the end-of-file test.
  char tag[4] = {};
  // read may return fewer bytes than asked for, so the loop adds them up until four have arrived
  // or the stream gives nothing more (n <= 0).
  int got = 0;
  while (got < 4) {
    const int n = read(tag + got, 4 - got);
    if (n <= 0) break;
    got += n;
  }
  if (got < 4 || std::memcmp(tag, "hgrf", 4) != 0)
    fail(lang::Format("Scene file \"{0}\" does not start with 'hgrf' tag", toString()));

  m_version = readShort();
  // The version is checked before any field that depends on it. The message splits it by hundreds,
  // so 193 prints as 1.93.
  if (m_version < MIN_VERSION || m_version > MAX_VERSION)
    fail(lang::Format("Scene file \"{0}\" is version {1}.{2}, should be {3}.{4}", toString(), m_version / 100,
                      m_version % 100, MAX_VERSION / 100, MAX_VERSION % 100));
  // The header fields must be read in this order, each only from its version: a version 185 file
  // has flags and then platform, with no word.
  if (m_version >= 191) m_headerWord = readInt();
  m_dataFlags = readShort();
  if (m_version >= 180) m_platform = readShort();
}

SceneInputStream::~SceneInputStream() {}

// Every format error passes through here, so all of them reach the caller as
// io::DataCorruptedException; being noreturn, callers go on as if the check passed.
void SceneInputStream::fail(const lang::Format& message) const {
  lang::throwError(io::DataCorruptedException(message));
}

// Checks.

int SceneInputStream::readCount(const char* what, int minBytesEach) {
  // For example, count 1000 with minBytesEach 12 needs 12000 bytes, so if available() reports 5000
  // it fails before the caller allocates. The product is 64-bit so a large count cannot wrap
  // around and pass.
  const int count = readInt();
  if (count < 0) fail(lang::Format("Failed to load scene \"{0}\". Invalid {1} count ({2,#}).", toString(), what, count));
  // A negative available() means the stream cannot tell its length, and then only the sign check
  // applies.
  const int left = available();
  if (left >= 0 && (long long)count * minBytesEach > left)
    fail(lang::Format("Failed to load scene \"{0}\". Invalid {1} count ({2,#}).", toString(), what, count));
  return count;
}

// Takes a 64-bit total so callers can add up sizes derived from 32-bit counts without overflow; it
// skips the check when available() is negative.
void SceneInputStream::requireBytes(long long bytes, const char* what) {
  const int left = available();
  if (left >= 0 && bytes > left)
    fail(lang::Format("Failed to load scene \"{0}\". {1} needs {2,#} bytes, but only {3,#} are left.", toString(), what,
                      bytes, left));
}

// Byte order and snapping.

float SceneInputStream::snap(float v) {
  // For example, 0.99995 becomes 1 and -0.00003 becomes 0, while 1.0002 is outside the window and
  // stays as it is.
  if (-SNAP < v && v < SNAP) return 0.f;
  if (-SNAP < v - 1.f && v - 1.f < SNAP) return 1.f;
  if (-SNAP < v + 1.f && v + 1.f < SNAP) return -1.f;
  return v;
}

// Groups formats by the width of the unit that must be byte-swapped. Half-floats and V4_5 count as
// 16-bit units, and every other format falls to 1, which swapBytes leaves alone.
int SceneInputStream::rawComponentSize(VertexFormat::DataFormat format) {
  switch (format) {
    case VertexFormat::S_32:
    case VertexFormat::V2_32:
    case VertexFormat::V3_32:
    case VertexFormat::V4_32:
      return 4;
    case VertexFormat::S_16:
    case VertexFormat::V2_16:
    case VertexFormat::V3_16:
    case VertexFormat::V4_16:
    case VertexFormat::V4_5:
    case VertexFormat::V2_16F:
    case VertexFormat::V3_16F:
    case VertexFormat::V4_16F:
      return 2;
    default:
      return 1;
  }
}

void SceneInputStream::swapBytes(void* data, int componentSize, int bytes) {
  // Single-byte components have no byte order to reverse.
  if (componentSize < 2) return;
  unsigned char* p = static_cast<unsigned char*>(data);
  // Only whole components are visited, so trailing bytes shorter than componentSize stay as they
  // are: with bytes 10 and size 4, two components are swapped and the last two bytes are left.
  for (int at = 0; at + componentSize <= bytes; at += componentSize)
    for (int i = 0, j = componentSize - 1; i < j; ++i, --j) {
      const unsigned char t = p[at + i];
      p[at + i] = p[at + j];
      p[at + j] = t;
    }
}

void SceneInputStream::littleEndianToHost(void* data, int componentSize, int bytes) {
  // The function-local static runs the probe once per process; on a little-endian host this call
  // does nothing.
  static const bool bigEndian = hostIsBigEndian();
  if (bigEndian) swapBytes(data, componentSize, bytes);
}

// Mirrors readArray16's layout: up to two elements are plain 4-byte floats, otherwise a float
// minimum and maximum per component plus 2 bytes per component. For example, n 10 and dim 4 give
// 32 + 80 = 112 bytes.
long long SceneInputStream::quantisedBytes(long long n, int dim) {
  if (n <= 2) return n * dim * 4;
  return 2LL * dim * 4 + n * dim * 2;
}

// Values.

math::float3 SceneInputStream::readFloat3() {
  math::float3 v;
  v.x = readFloat();
  v.y = readFloat();
  v.z = readFloat();
  return v;
}

math::float4 SceneInputStream::readFloat4() {
  math::float4 v;
  v.x = readFloat();
  v.y = readFloat();
  v.z = readFloat();
  v.w = readFloat();
  return v;
}

math::quaternion SceneInputStream::readQuaternion() {
  const math::float4 v = readFloat4();
  return math::quaternion(v.x, v.y, v.z, v.w);
}

math::float3x4 SceneInputStream::readFloat3x4() {
  math::float3x4 m;
  // Rows are the outer loop, so the file holds the three rows of four elements one after another.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) m.m[row][column] = snap(readFloat());
  return m;
}

// values must have room for n * dim floats, and dim may be at most 4, the size of low and high.
void SceneInputStream::readArray16(float* values, int n, int dim) {
  if (n <= 0) return;
  if (n <= 2) {
    for (int i = 0; i < n * dim; ++i) values[i] = readFloat();
    return;
  }
  float low[4], high[4];
  for (int c = 0; c < dim; ++c) low[c] = readFloat();
  for (int c = 0; c < dim; ++c) high[c] = readFloat();
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < dim; ++c) {
      // Masking with 0xFFFF turns the signed short into its unsigned value, so a stored -1 decodes
      // as 65535 and yields high[c].
      const float u = float(readShort() & 0xFFFF);
      // For example, low 2, high 6 and u 16384 give 2 + 0.25 * 4, about 3.0.
      values[i * dim + c] = low[c] + (u * U16_STEP) * (high[c] - low[c]);
    }
}

void SceneInputStream::readFloat3Array16(math::float3* values, int n) {
  if (n <= 0) return;
  // readArray16 fills interleaved components, so the values are decoded into a flat float buffer
  // and then repacked as float3.
  lang::Array<float> flat;
  flat.resize(n * 3, 0.f);
  readArray16(flat.data(), n, 3);
  for (int i = 0; i < n; ++i) values[i] = math::float3(flat[i * 3], flat[i * 3 + 1], flat[i * 3 + 2]);
}

void SceneInputStream::readFloat4Array16(math::float4* values, int n) {
  if (n <= 0) return;
  lang::Array<float> flat;
  flat.resize(n * 4, 0.f);
  readArray16(flat.data(), n, 4);
  for (int i = 0; i < n; ++i) values[i] = math::float4(flat[i * 4], flat[i * 4 + 1], flat[i * 4 + 2], flat[i * 4 + 3]);
}

// Records.

lang::Ptr<TransformAnimation::Float3Anim> SceneInputStream::readFloat3Anim() {
  // The keys are float4s, as dimension 4 in both quantisedBytes and readFloat4Array16 shows; the
  // byte check runs before the list is sized to keys.
  const int keys = readInt();
  if (keys < 0) fail(lang::Format("Failed to load scene \"{0}\". Invalid {1} count ({2,#}).", toString(), "key", keys));
  requireBytes(quantisedBytes(keys, 4), "Key list");
  lang::Ptr<TransformAnimation::Float3Anim> anim = new TransformAnimation::Float3Anim();
  lang::Array<math::float4>& list = anim->keys();
  list.resize(keys, math::float4(0.f, 0.f, 0.f, 0.f));
  readFloat4Array16(list.data(), keys);
  return anim;
}

// The fields are read in file order: name, transform and flags, then the id only from version 191,
// then the parent index.
void SceneInputStream::readNode(Node* node, int* parentIndex) {
  node->setName(readUTF());
  node->setTransform(readFloat3x4());
  const int flags = readInt();
  if (m_version >= 191) node->setID(readInt());
  *parentIndex = readInt();
  // The class id bits come from the node as already constructed, not from the file, so the file's
  // flags cannot change a node's class.
  const int classBits = Node::NODE_CLASSID;
  node->setFlags((unsigned short)((flags & ~classBits) | (node->flags() & classBits)));
}

void SceneInputStream::readVertexFormat(VertexFormat& format) {
  // The entry count is a single byte, and each entry is a pair of names read into fixed 256-byte
  // buffers.
  const int n = readByte();
  for (int i = 0; i < n; ++i) {
    char typeName[256];
    char formatName[256];
    readUTF(typeName, sizeof typeName);
    readUTF(formatName, sizeof formatName);
    const VertexFormat::DataType type = VertexFormat::toDataType(typeName);
    // DT_SIZE and DF_SIZE are what the name lookups return for a name they do not know.
    if (type == VertexFormat::DT_SIZE)
      fail(lang::Format("Invalid vertex data type in \"{0}\": {1}", toString(), typeName));
    const VertexFormat::DataFormat df = VertexFormat::toDataFormat(formatName);
    if (df == VertexFormat::DF_SIZE)
      fail(lang::Format("Invalid vertex data format in \"{0}\": {1}", toString(), formatName));
    format.setDataFormat(type, df);
  }
}

lang::Ptr<gr::Primitive> SceneInputStream::readPrimitive(gr::Context* context, int* materialIndex) {
  int vertices, indices;
  // Before version 190 both counts are unsigned 16-bit; from 190 they are 32-bit, with vertices
  // still limited to 65535.
  if (m_version < 190) {
    vertices = readShort() & 0xFFFF;
    indices = readShort() & 0xFFFF;
  } else {
    vertices = readInt();
    // The unsigned comparison also rejects negative counts in the same test.
    if (unsigned(vertices) > 65535u)
      fail(lang::Format("Failed to load scene \"{0}\". Invalid vertex count ({1,#}).", toString(), vertices));
    indices = readInt();
    if (indices < 0)
      fail(lang::Format("Failed to load scene \"{0}\". Invalid face index count ({1,#}).", toString(), indices));
  }

  VertexFormat format;
  readVertexFormat(format);
  *materialIndex = readShort();
  const int type = readShort();
  // The context draws with a table of the six primitive types: any other value is no primitive.
  if (type < gr::Primitive::PRIM_POINT || type > gr::Primitive::PRIM_TRIFAN)
    fail(lang::Format("Failed to load scene \"{0}\". Primitive type ({1}) invalid", toString(), type));

  // Everything the record still holds, before the context allocates room for it.
  long long needed = (m_version >= 190 ? 32 : 0) + 2LL * indices + 1;
  // The 32 bytes are the two float4 scale-biases and the 1 is the bone count byte. For example, at
  // version 190 with 36 indices and one 12-byte-per-vertex type on 100 vertices, the total is 32 +
  // 72 + 1 + 1200 = 1305.
  for (int t = 0; t < VertexFormat::DT_SIZE; ++t) {
    const VertexFormat::DataFormat df = format.getDataFormat(VertexFormat::DataType(t));
    if (df == VertexFormat::NONE) continue;
    needed += (m_version < 190 ? 20 : 0) + (long long)VertexFormat::getDataSize(df) * vertices;
  }
  requireBytes(needed, "Primitive data");

  // The byte check ran first, so a corrupt count cannot make the context allocate a huge
  // primitive.
  lang::Ptr<gr::Primitive> primitive =
      context->createPrimitive(gr::Primitive::PrimType(type), format, vertices, indices, gr::Context::USAGE_STATIC);
  if (!primitive)
    lang::throwError(io::IOException(
        lang::Format("Failed to load scene \"{0}\". The graphics context made no primitive.", toString())));
  // The loader writes raw bytes in the file's format, so a format the context changed cannot take
  // that data and is refused.
  if (primitive->vertexFormat() != format)
    fail(lang::Format("Failed to load scene \"{0}\". Primitive vertex format ({1}) should be ({2})", toString(),
                      format.toString(), primitive->vertexFormat().toString()));

  // The write lock lasts for the rest of the method, covering vertex data, bound and indices, and
  // is released on return or on a throw.
  gr::ContextObject::Lock lock(primitive, gr::ContextObject::LOCK_WRITE);
  // Files before version 190 carry no scale-bias and keep this default.
  math::float4 positionScaleBias(1.f, 0.f, 0.f, 0.f);
  if (m_version >= 190) {
    positionScaleBias = readFloat4();
    primitive->setVertexPositionScaleBias(positionScaleBias);
    primitive->setVertexTextureCoordinateScaleBias(readFloat4());
  }

  for (int t = 0; t < VertexFormat::DT_SIZE; ++t) {
    const VertexFormat::DataType dt = VertexFormat::DataType(t);
    const VertexFormat::DataFormat df = format.getDataFormat(dt);
    if (df == VertexFormat::NONE) continue;
    if (m_version < 190) {
      // Older files store a float and a float4 per data type that are discarded; they must still
      // be read so the stream stays aligned.
      readFloat();
      readFloat4();
    }
    const int bytes = VertexFormat::getDataSize(df) * vertices;
    // At least one byte is kept so data() has storage even for zero vertices; the scratch array is
    // reused from one primitive to the next.
    m_raw.resize(bytes > 0 ? bytes : 1, 0);
    readFully(m_raw.data(), bytes);
    // Swapping comes before both setVertexData and getBound, so both see host order.
    littleEndianToHost(m_raw.data(), rawComponentSize(df), bytes);
    primitive->setVertexData(dt, 0, m_raw.data(), df, vertices);
    if (dt == VertexFormat::DT_POSITION) {
      // Formats the bound does not know leave it at zero.
      math::float4 low(0.f, 0.f, 0.f, 0.f), high(0.f, 0.f, 0.f, 0.f);
      float radius = 0.f;
      VertexFormat::getBound(m_raw.data(), df, vertices, positionScaleBias, &low, &high, &radius);
      primitive->setBound(low.xyz(), high.xyz(), radius);
    }
  }

  if (indices > 0) {
    unsigned short* data = nullptr;
    int size = 0;
    // Indices are read straight into the primitive's own buffer, whose element size must be 2
    // bytes.
    primitive->getIndexDataPtr(&data, &size);
    if (size != 2 || !data)
      fail(lang::Format("Failed to load scene \"{0}\". Invalid face index size ({1}).", toString(), size));
    readFully(data, indices * 2);
    littleEndianToHost(data, 2, indices * 2);
    // Every index must name an existing vertex: with 4 vertices only 0..3 are allowed, and an
    // index of 4 fails, naming its position in the list.
    for (int i = 0; i < indices; ++i)
      if (data[i] >= vertices)
        fail(lang::Format("Failed to load scene \"{0}\". Invalid face vertex index (face {1,#}).", toString(), i));
  }

  // The used-bone list follows the indices: a byte count and that many bone bytes, passed to the
  // primitive as they are.
  const int usedBones = readByte();
  unsigned char bones[256];
  readFully(bones, usedBones);
  primitive->setUsedBones(bones, usedBones);
  return primitive;
}

lang::Ptr<KeyframeSequence> SceneInputStream::readKeyframeSequence() {
  const int keys = readInt();
  if (m_version >= 192) {
    const int dimension = readInt();
    if (dimension != 3 && dimension != 4)
      fail(lang::Format("Keyframe sequence in {0} dimension invalid ({1})", toString(), dimension));
    if (keys < 0) fail(lang::Format("Failed to load scene \"{0}\". Invalid {1} count ({2,#}).", toString(), "key", keys));
    requireBytes(quantisedBytes(keys, dimension), "Keyframe sequence");
    lang::Ptr<KeyframeSequence> sequence =
        new KeyframeSequence(keys, dimension == 4 ? VertexFormat::V4_32 : VertexFormat::V3_32);
    if (keys > 0) {
      lang::Array<float> flat;
      flat.resize(keys * dimension, 0.f);
      readArray16(flat.data(), keys, dimension);
      // The copy expects the new sequence's data to hold keys * dimension floats, matching the
      // V3_32 or V4_32 format it was given.
      std::memcpy(sequence->data(), flat.data(), size_t(keys) * dimension * sizeof(float));
    }
    return sequence;
  }

  char formatName[256];
  readUTF(formatName, sizeof formatName);
  const VertexFormat::DataFormat format = VertexFormat::toDataFormat(formatName);
  // Keys without a format would decode to nothing; a sequence without keys is none, whatever format it names
  // (exporters wrote "NONE" for empty channels).
  if (keys != 0 && (format == VertexFormat::DF_SIZE || format == VertexFormat::NONE))
    fail(lang::Format("Invalid vertex data format in \"{0}\": {1}", toString(), formatName));
  // Scale and bias are read even when there are no keys, so the stream stays aligned for the next
  // record.
  const float scale = readFloat();
  const math::float4 bias = readFloat4();
  if (keys == 0) return nullptr;
  if (keys < 0) fail(lang::Format("Failed to load scene \"{0}\". Invalid {1} count ({2,#}).", toString(), "key", keys));
  // The padded size of the key data, as gr::VertexFormat::getDataSize(format, keys) gives it, without overflow.
  const long long bytes = ((long long)VertexFormat::getDataSize(format) * keys + 3) / 4 * 4;
  requireBytes(bytes, "Keyframe sequence");
  lang::Ptr<KeyframeSequence> sequence = new KeyframeSequence(keys, format);
  sequence->setScale(scale);
  sequence->setBias(bias);
  const int size = sequence->dataSize();
  readFully(sequence->data(), size);
  // Only the sequence's own data size is swapped, in units of the format's component width.
  littleEndianToHost(sequence->data(), rawComponentSize(format), size);
  return sequence;
}

lang::Ptr<TransformAnimation> SceneInputStream::readTransformAnimation() {
  const int positionRate = readByte();
  const int rotationRate = readByte();
  const int scaleRate = readByte();
  const int behaviour = readByte();
  // A behaviour above STOP is refused before it is cast to BehaviourType.
  if (behaviour > TransformAnimation::STOP)
    fail(lang::Format("Failed to load scene \"{0}\". Invalid transform animation end behaviour ({1}).", toString(),
                      behaviour));
  // Files before version 192 have no compact flag and always use the three keyframe sequence form.
  const bool compact = m_version >= 192 ? readBoolean() : false;
  const TransformAnimation::BehaviourType end = TransformAnimation::BehaviourType(behaviour);
  if (compact) {
    lang::Ptr<TransformAnimation::Float3Anim> position = readFloat3Anim();
    lang::Ptr<KeyframeSequence> rotation = readKeyframeSequence();
    lang::Ptr<TransformAnimation::Float3Anim> scale = readFloat3Anim();
    float endTime = 0.f;
    // Before version 193 the end time is derived: 60 rotation keys at rate 30 give 2 seconds, and
    // with no rotation keys or a zero rate it stays 0.
    if (m_version >= 193)
      endTime = readFloat();
    else if (rotation && rotationRate > 0)
      endTime = float(rotation->keys()) / float(rotationRate);
    return new TransformAnimation(end, position, rotation, scale, positionRate, rotationRate, scaleRate, endTime);
  }
  lang::Ptr<KeyframeSequence> position = readKeyframeSequence();
  lang::Ptr<KeyframeSequence> rotation = readKeyframeSequence();
  lang::Ptr<KeyframeSequence> scale = readKeyframeSequence();
  return new TransformAnimation(end, position, rotation, scale, positionRate, rotationRate, scaleRate);
}

lang::Ptr<UserPropertySet> SceneInputStream::readUserPropertySet() {
  const int count = readInt();
  // The unsigned comparison also rejects negative counts, and an empty set comes back as null
  // rather than as an empty object.
  if (unsigned(count) > 1000000u)
    fail(lang::Format("Failed to load scene \"{0}\". Invalid user property set size ({1,#}).", toString(), count));
  if (count == 0) return nullptr;
  // Each pair holds two string lengths at the least.
  requireBytes(4LL * count, "User property set");
  lang::Ptr<UserPropertySet> set = new UserPropertySet(count);
  for (int i = 0; i < count; ++i) {
    // The name goes into a local before the text is read, so the name always comes first in the
    // stream.
    const lang::String name = readUTF();
    (*set)[name] = readUTF();
  }
  return set;
}

}  // namespace hgr
