#pragma once
// Writes the records of scene files in the newest form (VERSION), as SceneInputStream reads them: the header
// (in the constructor) and one writer per record kind. It is an exporter's toolkit: the caller writes the fog,
// the texture and material tables, the section counts, the check ids and the sections in their order with the
// plain data-stream operations, and passes the lists that give the file's indices (shaders, primitives and
// nodes in file order; a reference is written as the position of the same object in its list).
//
// Typed values are big-endian; raw vertex data and indices little-endian, whatever the host. A writer refuses
// what the reader would refuse (more than 65535 vertices, a light of type 0, an index beyond the vertices, a
// camera or light out of the stored ranges, ...) and checks before it writes the record's first byte. Keyframe
// keys are written decoded, their scale and bias applied, as the newest form stores no scale and bias.
//
// Every error is an io::IOException naming the stream; the bytes written before a failing record stay, so the
// caller discards an interrupted file.

#include <gr/Context.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/VertexFormat.h>
#include <hgr/TransformAnimation.h>
#include <io/DataOutputStream.h>
#include <lang/Array.h>
#include <math/float3.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/quaternion.h>

namespace hgr {

class Camera;
class Dummy;
class KeyframeSequence;
class Light;
class Lines;
class Mesh;
class Node;
class UserPropertySet;

class SceneOutputStream : public io::DataOutputStream {
 public:
  /// The version written.
  static constexpr int VERSION = 193;

  /// Writes the header to out, which is not owned and must outlive this stream: "hgrf", the version, the
  /// header word, the data flags and the platform.
  SceneOutputStream(io::OutputStream* out, int dataFlags, gr::Context::PlatformType platform, int headerWord);
  ~SceneOutputStream() override;

  /// True when mask shares a bit with the data flags given to the constructor.
  bool hasData(int mask) const { return (mask & m_dataFlags) != 0; }

  // Values.

  void writeFloat3(const math::float3& v);
  void writeFloat4(const math::float4& v);
  /// x, y, z, w.
  void writeQuaternion(const math::quaternion& q);
  /// The twelve elements row by row, each snapped as the reader snaps them.
  void writeFloat3x4(const math::float3x4& m);
  /// n values quantised to 16 bits (n is not written): n <= 2 plain; otherwise the componentwise minimum and
  /// maximum (a range narrower than 1e-10 widened to 1e-10) and one unsigned 16-bit fraction per component.
  /// A value reads back within (maximum - minimum) / 65535 below the value written.
  void writeFloat3Array16(const math::float3* values, int n);
  /// The same for four components.
  void writeFloat4Array16(const math::float4* values, int n);

  // Records.

  /// The key count and the keys as a quantised float4 array; null writes no keys.
  void writeFloat3Anim(const TransformAnimation::Float3Anim* anim);
  /// The key count, the dimension (4 when the format has a w component, else 3) and the decoded keys as a
  /// quantised array; null writes no keys of dimension 3. Keys of no format (NONE) are refused.
  void writeKeyframeSequence(const KeyframeSequence* sequence);
  /// The three key rates, the end behaviour (0..3), the compact flag and the three tracks. An animation
  /// without position and scale sequences is written compact (time-keyed position and scale, rotation
  /// sequence, end time); otherwise the three sequences. A missing track is written without keys.
  void writeTransformAnimation(const TransformAnimation* animation);
  /// The number of present data types, then each one's type and format names in type order.
  void writeVertexFormat(const gr::VertexFormat& format);
  /// A primitive record, its shader as the position in shaders.
  void writePrimitive(gr::Primitive* primitive, const lang::Array<gr::Shader*>& shaders);
  /// A node record, its parent as the position in nodes (-1 without a parent).
  void writeNode(const Node* node, const lang::Array<Node*>& nodes);
  /// A mesh record: node record, primitive positions in primitives, bones as node positions with their
  /// inverse rest transforms.
  void writeMesh(const Mesh* mesh, const lang::Array<gr::Primitive*>& primitives, const lang::Array<Node*>& nodes);
  /// A camera record: node record, front, back, horizontal field of view.
  void writeCamera(const Camera* camera, const lang::Array<Node*>& nodes);
  /// A light record: node record, colour, two unused zeros, attenuation range, cones and type.
  void writeLight(const Light* light, const lang::Array<Node*>& nodes);
  /// A dummy record: node record and box.
  void writeDummy(const Dummy* dummy, const lang::Array<Node*>& nodes);
  /// A line set record: node record, counts, segments (without colours) and paths.
  void writeLines(const Lines* lines, const lang::Array<Node*>& nodes);
  /// The entry count and each entry's node name and property text in table order; null writes no entries.
  void writeUserPropertySet(const UserPropertySet* set);

  SceneOutputStream(const SceneOutputStream&) = delete;
  SceneOutputStream& operator=(const SceneOutputStream&) = delete;

 private:
  int m_dataFlags;
  /// Scratch space for raw data.
  lang::Array<unsigned char> m_raw;

  void writeArray16(const float* values, int n, int dim);
  void writeSequence(const KeyframeSequence* sequence, int dimensionWhenNull);
  int parentIndex(const Node* node, const lang::Array<Node*>& nodes) const;
  void writeNodeRecord(const Node* node, int parent);
  [[noreturn]] void fail(const lang::Format& message) const;
};

}  // namespace hgr
