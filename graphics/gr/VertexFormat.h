#pragma once

// The layout of one vertex: which data types (position, normal, colours, texture coordinates, ...) it has,
// each in one of sixteen data formats, and the static routines that move vertex data between data formats
// through math::float4. Primitives are created and compared by it; the OpenGL ES 2.0 primitive binds each
// present data type to the shader attribute of the same name.

#include <lang/String.h>

namespace math {
class float4;
}

namespace gr {

/// A small value (fourteen bytes) copied and compared by value. Each data type keeps its format in a byte of its
/// own: the sixteen formats and NONE take five bits, so nibbles would lose V4_16F.
class VertexFormat {
 public:
  /// Data types; the names ("DT_POSITION", ...) are also the vertex attribute names of the shaders.
  enum DataType {
    DT_POSITION,
    DT_POSITIONT,
    DT_BONEWEIGHTS,
    DT_BONEINDICES,
    DT_NORMAL,
    DT_DIFFUSE,
    DT_SPECULAR,
    DT_TEX0,
    DT_TEX1,
    DT_TEX2,
    DT_TEX3,
    DT_TANGENT,
    /// Number of data types; also the answer for a name of no type.
    DT_SIZE
  };

  /// Data formats. Integer components are stored unnormalised and read back signed; V4_5 packs four
  /// components into one 16-bit word (5, 5, 5 and 1 bits); the 16F formats hold half floats.
  enum DataFormat {
    NONE,
    S_32,
    S_16,
    S_8,
    V2_32,
    V2_16,
    V2_8,
    V3_32,
    V3_16,
    V3_8,
    V4_32,
    V4_16,
    V4_8,
    V4_5,
    V2_16F,
    V3_16F,
    V4_16F,
    /// Number of data formats; also the answer for a name of no format.
    DF_SIZE
  };

  /// No data types, align 1, alignEach 1.
  VertexFormat();

  /// Sets the format of one data type (NONE removes it).
  void setDataFormat(DataType type, DataFormat format);
  DataFormat getDataFormat(DataType type) const;

  void addPosition(DataFormat df) { setDataFormat(DT_POSITION, df); }
  void addTransformedPosition(DataFormat df) { setDataFormat(DT_POSITIONT, df); }
  void addNormal(DataFormat df) { setDataFormat(DT_NORMAL, df); }
  void addDiffuse(DataFormat df) { setDataFormat(DT_DIFFUSE, df); }
  void addSpecular(DataFormat df) { setDataFormat(DT_SPECULAR, df); }
  void addTangent(DataFormat df) { setDataFormat(DT_TANGENT, df); }
  /// Sets DT_BONEWEIGHTS and DT_BONEINDICES.
  void addWeights(DataFormat weights, DataFormat indices);
  /// Puts the format into the first free texture coordinate set (DT_TEX0 + textureCoordinates()); does
  /// nothing when all four are taken.
  void addTextureCoordinate(DataFormat df);

  /// Number of texture coordinate sets counted from DT_TEX0 up to the first absent one.
  int textureCoordinates() const;
  /// Format of set 0..3; NONE for other sets.
  DataFormat getTextureCoordinateFormat(int set) const;

  /// The whole vertex size is rounded up to a multiple of align (a power of two).
  void setAlign(int align) { m_align = (unsigned char)align; }
  int align() const { return m_align; }
  /// The size of each present data type is rounded up to a multiple of alignEach (a power of two).
  void setAlignEach(int alignEach) { m_alignEach = (unsigned char)alignEach; }
  int alignEach() const { return m_alignEach; }

  /// Bytes of one interleaved vertex: the sizes of the present types, each rounded to alignEach, summed and
  /// rounded to align.
  int vertexSize() const;

  /// True when all twelve data formats are equal; the alignments are not compared.
  bool operator==(const VertexFormat& other) const;
  bool operator!=(const VertexFormat& other) const { return !(*this == other); }

  /// "(DT_POSITION=V3_32, DT_TEX0=V2_32)": the present types in type order; "()" without types.
  lang::String toString() const;

  /// Bytes of one element; 0 for NONE and invalid values.
  static int getDataSize(DataFormat df);
  /// getDataSize(df) rounded up to a multiple of align.
  static int getDataSizeAligned(DataFormat df, int align);
  /// Components of one element.
  static int getDataDim(DataFormat df);
  /// Bytes of an array of count elements; arrays of 16- and 8-bit items are padded to a multiple of 4.
  static int getDataSize(DataFormat df, int count);

  /// Names; "" for values outside the tables.
  static const char* toString(DataFormat df);
  static const char* toString(DataType dt);
  /// Exact, case-sensitive lookups; DF_SIZE and DT_SIZE for unknown names.
  static DataFormat toDataFormat(const char* name);
  static DataType toDataType(const char* name);

  /// Decodes one element into out; components the format lacks become 0. Integers are read signed and not
  /// scaled. NONE and invalid formats write nothing.
  static void getData(DataFormat df, const void* data, math::float4* out);
  /// Encodes the components the format holds. Integer components are truncated toward zero and clamped to
  /// 0..2^32-1 (a NaN gives 0), of which the low 16 or 8 bits are stored; V4_5 stores the low five bits of
  /// x, y and z (truncated and clamped to the int range) and sets bit 15 when w truncates to nonzero.
  static void setData(DataFormat df, void* data, const math::float4& v);
  /// Converts count elements; pitches are byte distances between consecutive elements.
  static void copyData(void* dst, int dstPitch, DataFormat dstFormat, const void* src, int srcPitch,
                       DataFormat srcFormat, int count);
  /// The same with each decoded component c replaced by bias.c + c x scale.c before encoding.
  static void copyData(void* dst, int dstPitch, DataFormat dstFormat, const void* src, int srcPitch,
                       DataFormat srcFormat, const math::float4& scale, const math::float4& bias, int count);
  /// Box and bounding sphere of count packed positions (V3_16, V3_16F or V3_32; other formats write
  /// nothing). scaleBias holds a uniform scale in x and a bias in y, z and w: a stored position p stands for
  /// bias + scale x p. No positions give zero boxes and radius.
  static void getBound(const void* data, DataFormat df, int count, const math::float4& scaleBias,
                       math::float4* boundMin, math::float4* boundMax, float* radius);

 private:
  unsigned char m_formats[DT_SIZE];
  unsigned char m_align;
  unsigned char m_alignEach;
};

}  // namespace gr
