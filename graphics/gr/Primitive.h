#pragma once

// A piece of geometry the context draws with a shader: vertex data laid out by a VertexFormat, optional
// 16-bit indices, a primitive type, vertex and index ranges, bounds, scale-bias values for packed data and
// the bones its skinned vertices use. DIPrimitive implements everything but the drawing; the backend
// derives from it.

#include <gr/ContextObject.h>
#include <gr/VertexFormat.h>

namespace math {
class float3;
class float4;
}  // namespace math

namespace gr {

class Shader;

/// Class id 0. Vertex operations take the first vertex and a count; index operations the first index and a
/// count. Staying within the primitive's vertices and indices is the caller's contract.
class Primitive : public ContextObject {
 public:
  enum PrimType {
    PRIM_POINT = 0,
    PRIM_LINE = 1,
    PRIM_LINESTRIP = 2,
    PRIM_TRI = 3,
    PRIM_TRISTRIP = 4,
    PRIM_TRIFAN = 5,
  };

  Primitive() : ContextObject(CLASSID_PRIMITIVE) {}

  virtual void setShader(Shader* shader) = 0;
  /// The base does nothing.
  virtual void setPerspectiveCorrection(int /*enabled*/) {}
  /// The base does nothing.
  virtual void setOpacity(int /*opacity*/) {}

  virtual void setVertexPositions(int first, const math::float4* data, int count) = 0;
  /// Uniform scale in x, bias in y, z, w: a packed position p stands for bias + scale x p.
  virtual void setVertexPositionScaleBias(const math::float4& scaleBias) = 0;
  virtual void setVertexTransformedPositions(int first, const math::float4* data, int count) = 0;
  virtual void setVertexNormals(int first, const math::float4* data, int count) = 0;
  virtual void setVertexDiffuseColors(int first, const math::float4* data, int count) = 0;
  virtual void setVertexSpecularColors(int first, const math::float4* data, int count) = 0;
  virtual void setVertexTangents(int first, const math::float4* data, int count) = 0;
  virtual void setVertexBoneWeights(int first, const math::float4* data, int count) = 0;
  virtual void setVertexBoneIndices(int first, const math::float4* data, int count) = 0;
  /// set 0..3 selects DT_TEX0 + set.
  virtual void setVertexTextureCoordinates(int set, int first, const math::float4* data, int count) = 0;
  virtual void setVertexTextureCoordinateScaleBias(const math::float4& scaleBias) = 0;
  /// Converts count elements of sourceFormat (tightly packed) into the stored format of the type; nothing
  /// happens when the type is absent.
  virtual void setVertexData(VertexFormat::DataType type, int first, const void* data,
                             VertexFormat::DataFormat dataFormat, int count) = 0;
  virtual void setVertexData(VertexFormat::DataType type, int first, const math::float4* data, int count) = 0;
  /// elementSize 2 copies 16-bit values, 4 stores the low 16 bits of 32-bit values, 1 widens bytes; other
  /// sizes write nothing.
  virtual void setIndexData(int first, const void* data, int elementSize, int count) = 0;
  /// Stores the low 16 bits of each value.
  virtual void setIndices(int first, const int* data, int count) = 0;
  /// Renumbers the bone indices to positions in the used-bone array.
  virtual void packBones() = 0;
  virtual void setUsedBones(const unsigned char* bones, int count) = 0;
  virtual void render() = 0;
  /// The base does nothing.
  virtual void setWireframeColor(int /*colour*/) {}

  /// The type's array and its pitch in bytes (also the result); null and 0 for an absent type.
  virtual int getVertexDataPtr(VertexFormat::DataType type, unsigned char** data, int* pitch) = 0;
  /// The 16-bit index array and pitch 2 (also the result).
  virtual int getIndexDataPtr(unsigned short** data, int* pitch) = 0;

  virtual void setVertexRangeBegin(int index) = 0;
  virtual void setVertexRangeEnd(int index) = 0;
  virtual void setIndexRangeBegin(int index) = 0;
  virtual void setIndexRangeEnd(int index) = 0;
  virtual void setBound(const math::float3& boundMin, const math::float3& boundMax, float radius) = 0;

  virtual int vertexRangeBegin() const = 0;
  virtual int vertexRangeEnd() const = 0;
  virtual int indexRangeBegin() const = 0;
  virtual int indexRangeEnd() const = 0;
  virtual const unsigned char* usedBoneArray() const = 0;
  virtual PrimType type() const = 0;
  virtual int usedBones() const = 0;
  virtual Shader* shader() const = 0;
  virtual int vertices() const = 0;
  virtual int indices() const = 0;
  virtual const VertexFormat& vertexFormat() const = 0;

  virtual void getVertexPositions(int first, math::float4* data, int count) const = 0;
  virtual void getVertexNormals(int first, math::float4* data, int count) const = 0;
  virtual void getVertexDiffuseColors(int first, math::float4* data, int count) const = 0;
  virtual void getVertexSpecularColors(int first, math::float4* data, int count) const = 0;
  virtual void getVertexTangents(int first, math::float4* data, int count) const = 0;
  virtual void getVertexBoneWeights(int first, math::float4* data, int count) const = 0;
  virtual void getVertexBoneIndices(int first, math::float4* data, int count) const = 0;
  virtual void getVertexTextureCoordinates(int set, int first, math::float4* data, int count) const = 0;
  /// An absent type yields (0, 0, 0, 0) for every vertex.
  virtual void getVertexData(VertexFormat::DataType type, int first, math::float4* data, int count) const = 0;
  /// The 16-bit indices, read unsigned.
  virtual void getIndices(int first, int* data, int count) const = 0;
  virtual bool vertexTextureCoordinateScaleBiasIsIdentity() const = 0;
  virtual const math::float4& vertexTextureCoordinateScaleBias() const = 0;
  virtual const math::float4& vertexPositionScaleBias() const = 0;
  virtual const math::float3& boundMin() const = 0;
  virtual const math::float3& boundMax() const = 0;
  virtual float boundRadius() const = 0;
};

}  // namespace gr
