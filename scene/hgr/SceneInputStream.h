#pragma once
// Reads scene files: the header (in the constructor) and one reader per composite record of the body
// (nodes, vertex formats, primitives, keyframe sequences, transform animations, user property sets). The
// Scene's loading constructor drives the reading section by section; SceneOutputStream writes the same
// records.
//
// Encoding: every typed value (counts, flags, floats, names) is big-endian as io::DataInputStream reads it.
// Raw data (vertex data, 16-bit indices and the key data of old keyframe sequences) is little-endian, whatever
// the host: each 16- or 32-bit component is swapped on a big-endian host.
//
// The file's version (MIN_VERSION to MAX_VERSION) selects the form of each record:
//
// | from | change                                                                                          |
// |------|-------------------------------------------------------------------------------------------------|
// | 170  | oldest form: no platform, no header word, 16-bit primitive counts, an unused float and float4 before |
// |      | each vertex data type, no node id, keyframe sequences with a named format, scale, bias and raw keys |
// | 180  | the header carries the platform                                                                 |
// | 190  | 32-bit primitive counts; position and texture-coordinate scale-biases                           |
// | 191  | the header carries the header word; node records carry the node id                              |
// | 192  | keyframe sequences as dimension plus quantised keys; transform animations carry the compact flag |
// | 193  | compact transform animations carry their end time                                               |
//
// Every count read from the file is checked before anything is allocated for it: it must not be negative,
// and the bytes its records take at the least must still be in the stream (when the stream can tell its
// length). Every error is an io::DataCorruptedException naming the stream, apart from the data stream's own
// io::IOException for a file that ends early or a string that does not fit.

#include <gr/Context.h>
#include <gr/Primitive.h>
#include <gr/VertexFormat.h>
#include <hgr/KeyframeSequence.h>
#include <hgr/TransformAnimation.h>
#include <hgr/UserPropertySet.h>
#include <io/DataInputStream.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <math/float3.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/quaternion.h>

namespace hgr {

class Node;

class SceneInputStream : public io::DataInputStream {
 public:
  /// Oldest version read.
  static constexpr int MIN_VERSION = 170;
  /// Newest version read.
  static constexpr int MAX_VERSION = 193;

  /// Reads and checks the header from in, which is not owned and must outlive this stream: the tag "hgrf",
  /// the version, and the header word, data flags and platform as the version has them.
  explicit SceneInputStream(io::InputStream* in);
  ~SceneInputStream() override;

  /// The file's version, MIN_VERSION to MAX_VERSION.
  int version() const { return m_version; }
  /// The header's 32-bit word (version 191 on); 0x00020903 for older files. Nothing interprets it.
  int headerWord() const { return m_headerWord; }
  /// The header's 16-bit data flags, sign-extended. No bit has a meaning here.
  int dataFlags() const { return m_dataFlags; }
  /// The gr::Context::PlatformType the file was made for; 0 for files older than version 180.
  int platform() const { return m_platform; }
  /// True when mask shares a bit with the data flags.
  bool hasData(int mask) const { return (mask & m_dataFlags) != 0; }

  // Values.

  math::float3 readFloat3();
  math::float4 readFloat4();
  /// x, y, z, w.
  math::quaternion readQuaternion();
  /// Twelve floats row by row, each snapped (snap).
  math::float3x4 readFloat3x4();
  /// n values quantised to 16 bits (n is not stored): n <= 2 plain values; otherwise the minimum, the maximum
  /// and one unsigned 16-bit fraction per component, value = min + u / 65535 * (max - min).
  void readFloat3Array16(math::float3* values, int n);
  /// The same for four components.
  void readFloat4Array16(math::float4* values, int n);

  // Records.

  /// A key count and that many time-stamped keys as a quantised float4 array.
  lang::Ptr<TransformAnimation::Float3Anim> readFloat3Anim();
  /// A node record into node: name, transform, flags (the node's class id kept), id from version 191, and the
  /// parent's index in the file's node order (negative: directly under the scene) through parentIndex.
  void readNode(Node* node, int* parentIndex);
  /// A count and that many pairs of data type and data format names into format (a count of 0 leaves it).
  void readVertexFormat(gr::VertexFormat& format);
  /// A primitive record: the primitive is created with the context (static data) and filled; its index into
  /// the file's material list goes out through materialIndex, unchecked. Refuses more than 65535 vertices, a
  /// negative index count, a type outside gr::Primitive::PrimType, a format the context changes, indices of
  /// another size than 2 bytes and indices not below the vertex count.
  lang::Ptr<gr::Primitive> readPrimitive(gr::Context* context, int* materialIndex);
  /// A keyframe sequence record: from version 192 "V3_32" or "V4_32" keys (also when there are none); before,
  /// keys of the named format with scale and bias, or null when the sequence has no keys.
  lang::Ptr<KeyframeSequence> readKeyframeSequence();
  /// A transform animation record (end behaviour 0..3; compact from version 192 with time-keyed position and
  /// scale).
  lang::Ptr<TransformAnimation> readTransformAnimation();
  /// A user property set record: at most 1000000 pairs of node name and property text; null for none.
  lang::Ptr<UserPropertySet> readUserPropertySet();

  // Checks shared with the loader.

  /// Reads a 32-bit count of records of which each takes at least minBytesEach bytes of the stream. A
  /// negative count, or one whose records cannot fit in the bytes left, throws io::DataCorruptedException
  /// "Failed to load scene \"{0}\". Invalid {1} count ({2})." with what naming the records.
  int readCount(const char* what, int minBytesEach);
  /// Throws io::DataCorruptedException when fewer than bytes bytes are left in the stream (nothing when the
  /// stream cannot tell): "Failed to load scene \"{0}\". {1} needs {2} bytes, but only {3} are left.".
  void requireBytes(long long bytes, const char* what);

  // Byte order and snapping, shared with the writer.

  /// A matrix element as files hold it: values within 1e-4 (exclusive) of 0, 1 or -1 become exactly that.
  static float snap(float value);
  /// The bytes of one swapped component of format's raw data: 4 for the 32-bit formats, 2 for the 16-bit,
  /// half-float and V4_5 ones, 1 otherwise (nothing to swap).
  static int rawComponentSize(gr::VertexFormat::DataFormat format);
  /// Reverses the byte order of every componentSize-byte component of the first bytes bytes of data.
  static void swapBytes(void* data, int componentSize, int bytes);
  /// Turns little-endian raw data into host order, or back (swapBytes on a big-endian host, else nothing).
  static void littleEndianToHost(void* data, int componentSize, int bytes);
  /// Bytes a quantised array of n elements of dim (3 or 4) components takes in a file.
  static long long quantisedBytes(long long n, int dim);

  SceneInputStream(const SceneInputStream&) = delete;
  SceneInputStream& operator=(const SceneInputStream&) = delete;

 private:
  int m_version;
  int m_headerWord;
  int m_dataFlags;
  int m_platform;
  /// Scratch space for raw vertex data.
  lang::Array<unsigned char> m_raw;

  void readArray16(float* values, int n, int dim);
  [[noreturn]] void fail(const lang::Format& message) const;
};

}  // namespace hgr
