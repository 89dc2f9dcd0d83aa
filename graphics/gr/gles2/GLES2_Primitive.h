#pragma once

#include <gr/DIPrimitive.h>
#include <gr/gles2/GLES2_ContextLink.h>
#include <lang/Ptr.h>

namespace gr {

class GLES2_Context;
class GLES2_Shader;

/// The OpenGL ES 2.0 primitive: vertices and optional 16-bit indices in client memory (one array per data
/// type, each element on a 4-byte boundary), drawn with the GL program of the material pass under way. The
/// context makes them with createPrimitive and hands out pooled ones with getDynamicPrimitive; the 2D batcher
/// draws every batch through a pooled one.
///
/// Each data type the vertex format holds goes to the shader attribute of the same name ("DT_POSITION",
/// "DT_TEX0", ...), looked up in the current program; types the program lacks are left out. A primitive that
/// outlives its context still draws, unsorted and uncounted.
class GLES2_Primitive : public DIPrimitive {
 public:
  /// Client memory whatever the usage: the usage is not kept. Allocates room for the counts.
  GLES2_Primitive(GLES2_Context* context, PrimType type, const VertexFormat& format, int vertices, int indices,
                  int usage);
  ~GLES2_Primitive() override;

  /// Records the lock type.
  void lock(LockType type) override { m_lockType = type; }
  /// Clears the recorded lock type; client memory needs no upload.
  void unlock() override { m_lockType = 0; }
  /// The lock in force, 0 when unlocked.
  int locked() const override { return m_lockType; }

  /// Keeps a counted reference to the material (a GLES2_Shader), dropping the previous one.
  void setShader(Shader* shader) override;
  Shader* shader() const override;
  PrimType type() const override { return m_type; }

  /// Draws the vertex range (or the index range, with indices) with the current GL program, after sorting
  /// the triangles when the material asks for it. Must be called inside a material pass. Adds the vertices,
  /// the primitives and one draw call to the context's statistics.
  void render() override;
  /// Draws the vertex range as quads, each of four corners (top-left, top-right, bottom-left, bottom-right)
  /// making the triangles 0, 1, 2 and 2, 1, 3, through the context's index buffer of quads; the indices of
  /// the primitive play no part. At most GLES2_Context::MAX_QUADS quads; a remainder of fewer than four
  /// vertices is left out. Must be called inside a material pass; counted like render. A primitive that
  /// outlived its context draws nothing.
  void renderQuads();

  int getVertexDataPtr(VertexFormat::DataType type, unsigned char** data, int* pitch) override {
    return DIPrimitive::getVertexDataPtr(type, data, pitch);
  }
  int getIndexDataPtr(unsigned short** data, int* pitch) override { return DIPrimitive::getIndexDataPtr(data, pitch); }
  void allocate(const VertexFormat& format, int vertices, int indices) override {
    DIPrimitive::allocate(format, vertices, indices);
  }
  void deallocate() override { DIPrimitive::deallocate(); }

  /// The GL component type of the data type's format: GL_UNSIGNED_BYTE for 1-byte diffuse colours and
  /// GL_BYTE for other 1-byte components, GL_HALF_FLOAT_OES for the 16F formats and GL_SHORT for other 2-byte
  /// components, GL_FLOAT for 4-byte ones; 0 for V4_5.
  unsigned getEGLDataType(VertexFormat::DataType type) const;

  /// Primitives a draw of count vertices (or indices) makes in the GL mode of the type.
  static int primitiveCount(PrimType type, int count);

 private:
  /// Points the current program's attributes at the vertices: with a stream context, the vertices first to
  /// first + count - 1 uploaded to its stream buffer (vertex `first` becomes 0 there); without, all of them
  /// in client memory. Records the enabled attribute locations (-1 for none) for releaseAttributes.
  void bindAttributes(GLES2_Context* stream, int first, int count, int* locations);
  static void releaseAttributes(const int* locations);

  lang::Ptr<GLES2_ContextLink> m_link;
  lang::Ptr<GLES2_Shader> m_shader;
  PrimType m_type;
  int m_lockType;
};

}  // namespace gr
