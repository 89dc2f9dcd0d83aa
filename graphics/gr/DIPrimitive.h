#pragma once

#include <gr/Primitive.h>
#include <gr/SortBuffer.h>
#include <lang/Array.h>
#include <math/float3.h>
#include <math/float4.h>

namespace math {
class float4x4;
}

namespace gr {

/// The device-independent primitive: all vertex and index data in one zero-filled CPU block, converted
/// between the callers' data formats and the stored ones. Leaves setShader, render, type and shader to the
/// backend.
///
/// The block starts with a header of sixteen pointer slots (one per data type in type order, then the index
/// pointer), followed by the vertex data (one array per present type, each of vertices x the type's aligned
/// element size) and the 16-bit indices. A later setFormat discards all data.
class DIPrimitive : public Primitive {
 public:
  /// Bytes of the block's header.
  static const int HEADER_SIZE = 16 * int(sizeof(void*));

  DIPrimitive();
  ~DIPrimitive() override;

  DIPrimitive(const DIPrimitive&) = delete;
  DIPrimitive& operator=(const DIPrimitive&) = delete;

  /// reset(), then takes the format and the counts (vertex range 0..vertices, index range 0..indices) and
  /// calls allocate. Counts are kept whole; negative counts throw GraphicsException.
  void setFormat(const VertexFormat& format, int vertices, int indices);
  /// Builds the data block from the stored vertex format and count; the type pointers follow the given
  /// format. Does not free an earlier block (setFormat has done so through reset). Throws
  /// lang::OutOfMemoryException when the block cannot be had.
  virtual void allocate(const VertexFormat& format, int vertices, int indices);
  /// Frees the data block.
  virtual void deallocate();
  /// No bones, default format, no vertices or indices, empty ranges; frees the used-bone array and calls
  /// deallocate.
  void reset();

  /// vertexFormat().vertexSize() x vertices().
  int vertexDataSize() const;
  /// Index bytes + vertexDataSize() + HEADER_SIZE.
  int memoryUsed() const;
  /// 2: indices are 16-bit.
  int indexSize() const { return 2; }
  /// Sum of the unaligned element sizes of the present types.
  int vertexSize() const;
  /// Midpoint of the component-wise minimum and maximum of the stored positions (without the scale-bias);
  /// (0, 0, 0) without vertices.
  math::float3 center() const;

  void setVertexPositions(int first, const math::float4* data, int count) override;
  void setVertexPositionScaleBias(const math::float4& scaleBias) override;
  void setVertexTransformedPositions(int first, const math::float4* data, int count) override;
  void setVertexNormals(int first, const math::float4* data, int count) override;
  void setVertexDiffuseColors(int first, const math::float4* data, int count) override;
  void setVertexSpecularColors(int first, const math::float4* data, int count) override;
  void setVertexTangents(int first, const math::float4* data, int count) override;
  void setVertexBoneWeights(int first, const math::float4* data, int count) override;
  void setVertexBoneIndices(int first, const math::float4* data, int count) override;
  void setVertexTextureCoordinates(int set, int first, const math::float4* data, int count) override;
  void setVertexTextureCoordinateScaleBias(const math::float4& scaleBias) override;
  void setVertexData(VertexFormat::DataType type, int first, const void* data, VertexFormat::DataFormat dataFormat,
                     int count) override;
  void setVertexData(VertexFormat::DataType type, int first, const math::float4* data, int count) override;
  void setIndexData(int first, const void* data, int elementSize, int count) override;
  void setIndices(int first, const int* data, int count) override;

  /// Renumbers bone indices: the bones that some vertex uses with a weight above 0 become the used-bone
  /// array in increasing order, and every vertex's four bone indices are rewritten as positions in it (0
  /// for bones no vertex uses). Nothing happens without DT_BONEINDICES. A used bone index outside 0..254
  /// throws GraphicsException before anything changes.
  void packBones() override;
  /// Copies count bone numbers (none when count is not positive).
  void setUsedBones(const unsigned char* bones, int count) override;

  int getVertexDataPtr(VertexFormat::DataType type, unsigned char** data, int* pitch) override;
  int getIndexDataPtr(unsigned short** data, int* pitch) override;

  void setVertexRangeBegin(int index) override { m_vertexRangeBegin = index; }
  void setVertexRangeEnd(int index) override { m_vertexRangeEnd = index; }
  void setIndexRangeBegin(int index) override { m_indexRangeBegin = index; }
  void setIndexRangeEnd(int index) override { m_indexRangeEnd = index; }
  void setBound(const math::float3& boundMin, const math::float3& boundMax, float radius) override;

  int vertexRangeBegin() const override { return m_vertexRangeBegin; }
  int vertexRangeEnd() const override { return m_vertexRangeEnd; }
  int indexRangeBegin() const override { return m_indexRangeBegin; }
  int indexRangeEnd() const override { return m_indexRangeEnd; }
  const unsigned char* usedBoneArray() const override { return m_usedBoneArray; }
  int usedBones() const override { return m_usedBones; }
  int vertices() const override { return m_vertices; }
  int indices() const override { return m_indices; }
  const VertexFormat& vertexFormat() const override { return m_format; }

  void getVertexPositions(int first, math::float4* data, int count) const override;
  void getVertexNormals(int first, math::float4* data, int count) const override;
  void getVertexDiffuseColors(int first, math::float4* data, int count) const override;
  void getVertexSpecularColors(int first, math::float4* data, int count) const override;
  void getVertexTangents(int first, math::float4* data, int count) const override;
  void getVertexBoneWeights(int first, math::float4* data, int count) const override;
  void getVertexBoneIndices(int first, math::float4* data, int count) const override;
  void getVertexTextureCoordinates(int set, int first, math::float4* data, int count) const override;
  void getVertexData(VertexFormat::DataType type, int first, math::float4* data, int count) const override;
  void getIndices(int first, int* data, int count) const override;
  bool vertexTextureCoordinateScaleBiasIsIdentity() const override { return m_texCoordScaleBiasIdentity; }
  const math::float4& vertexTextureCoordinateScaleBias() const override { return m_texCoordScaleBias; }
  const math::float4& vertexPositionScaleBias() const override { return m_positionScaleBias; }
  const math::float3& boundMin() const override { return m_boundMin; }
  const math::float3& boundMax() const override { return m_boundMax; }
  float boundRadius() const override { return m_boundRadius; }

  /// Picks triangles that fit a budget of maxBones bones, greedily: each step takes the triangle of rest
  /// that adds the fewest bones not yet taken (the earliest on ties), until the next one would pass the
  /// budget. split receives the chosen triangle numbers in order, rest the others. Bone indices must be
  /// packed; one outside 0..254 throws GraphicsException.
  void findSplit(int maxBones, lang::Array<int>& split, lang::Array<int>& rest) const;

  /// Sorts the indexed triangle list, farthest triangle from the eye first. Positions go through world,
  /// or through their two bones when the format has bone weights and bones are given (world is then not
  /// applied). A primitive without indices is left as it is.
  void sortBackToFront(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones, int boneCount,
                       SortBuffer& buffer);
  /// The same, nearest first.
  void sortFrontToBack(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones, int boneCount,
                       SortBuffer& buffer);
  /// Distances from the primitive's own center(), farthest first.
  void sortOutsideIn(SortBuffer& buffer);
  /// Distances from center(), nearest first.
  void sortInsideOut(SortBuffer& buffer);

  /// For each triangle i: order[i] = i and distances[i] = the squared distance of its centroid from the
  /// eye. A bone index outside 0..boneCount-1 throws GraphicsException. Bone matrices are engine transforms
  /// (translation in the fourth column).
  void getTriangleDistances(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones,
                            int boneCount, unsigned* order, float* distances, int triangles) const;
  /// Rewrites the indices of the indices() / 3 whole triangles in the given order of triangles, using
  /// scratch (room for as many indices); indices after the last whole triangle keep their place.
  void reorderTriangles(const unsigned* order, unsigned short* scratch);

 protected:
  /// Selects the layout of the next allocate: one interleaved array of whole vertices instead of one array
  /// per data type. Every primitive of the system uses separate arrays.
  bool m_interleaved;

 private:
  math::float4 m_positionScaleBias;
  math::float4 m_texCoordScaleBias;
  bool m_texCoordScaleBiasIdentity;
  math::float3 m_boundMin;
  math::float3 m_boundMax;
  float m_boundRadius;
  unsigned char* m_data;
  unsigned char* m_usedBoneArray;
  int m_usedBones;
  int m_vertices;
  int m_indices;
  int m_vertexRangeBegin;
  int m_vertexRangeEnd;
  int m_indexRangeBegin;
  int m_indexRangeEnd;
  VertexFormat m_format;

  unsigned char* headerSlot(int slot) const;
  void sort(const math::float3& eye, const math::float4x4& world, const math::float4x4* bones, int boneCount,
            SortBuffer& buffer, bool farthestFirst);
};

}  // namespace gr
