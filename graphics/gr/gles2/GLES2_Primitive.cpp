/*
 * Draws client-memory vertex arrays with the current GL program. Each data type in the vertex
 * format is bound to the program's attribute location for it. render optionally sorts triangles
 * first, using the eye, world transform and bones that the material left in the context. Unindexed
 * draws stream the drawn range into the context's buffer, while renderQuads draws through the
 * context's shared quad index buffer. Every draw adds to the context's statistics when the context
 * still exists.
 */
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gr/gles2/GLES2_Context.h>
#include <gr/gles2/GLES2_Primitive.h>
#include <gr/gles2/GLES2_Shader.h>
#include <gr/gles2/GLES2_Shader_Platform.h>
#include <math/float3.h>

#include <algorithm>
#include <cstdint>

namespace gr {

namespace {

// Indexed by PrimType, so the order must follow that enum: PRIM_POINT first, PRIM_TRIFAN last.
const GLenum MODES[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};

VertexFormat alignedFormat(const VertexFormat& format) {
  VertexFormat copy(format);
  // Each data type's array elements start on a 4-byte boundary, which is the pitch later passed to
  // glVertexAttribPointer.
  copy.setAlignEach(4);
  return copy;
}

}  // namespace

GLES2_Primitive::GLES2_Primitive(GLES2_Context* context, PrimType type, const VertexFormat& format, int vertices,
                                 int indices, int /*usage*/)
    : m_link(context->link()), m_type(type), m_lockType(0) {
  setFormat(alignedFormat(format), vertices, indices);
}

GLES2_Primitive::~GLES2_Primitive() { deallocate(); }

void GLES2_Primitive::setShader(Shader* shader) { m_shader = static_cast<GLES2_Shader*>(shader); }

Shader* GLES2_Primitive::shader() const { return m_shader.ptr(); }

unsigned GLES2_Primitive::getEGLDataType(VertexFormat::DataType type) const {
  const VertexFormat::DataFormat df = vertexFormat().getDataFormat(type);
  const int dim = VertexFormat::getDataDim(df);
  // Bytes per component: V3_32 has 12 bytes over 3 components, giving 4 and hence GL_FLOAT. A zero
  // dimension yields 0 rather than dividing by zero.
  const int bytes = dim > 0 ? VertexFormat::getDataSize(df) / dim : 0;
  switch (bytes) {
    case 1:
      // Colours are unsigned so that, with the normalized flag set in bindAttributes, 255 reaches
      // the shader as 1.0.
      return type == VertexFormat::DT_DIFFUSE ? GL_UNSIGNED_BYTE : GL_BYTE;
    case 2:
      if (df == VertexFormat::V2_16F || df == VertexFormat::V3_16F || df == VertexFormat::V4_16F)
        return GL_HALF_FLOAT_OES;
      return GL_SHORT;
    case 4:
      return GL_FLOAT;
    default:
      return 0;
  }
}

// For example, a triangle strip of 5 vertices makes 3 triangles, and 7 vertices as PRIM_LINE make
// 3 lines, the odd one being dropped.
int GLES2_Primitive::primitiveCount(PrimType type, int count) {
  if (count <= 0) return 0;
  switch (type) {
    case PRIM_POINT:
      return count;
    case PRIM_LINE:
      return count / 2;
    case PRIM_LINESTRIP:
      return count - 1;
    case PRIM_TRI:
      return count / 3;
    case PRIM_TRISTRIP:
    case PRIM_TRIFAN:
      return count > 2 ? count - 2 : 0;
  }
  return 0;
}

void GLES2_Primitive::render() {
  // Sort the triangles when the material asks for it.
  GLES2_Context* context = m_link->context();
  // Sorting needs both the material's sort mode and the live context that holds the eye position,
  // transforms and scratch buffer.
  const Shader::SortType sortMode = m_shader && context ? m_shader->sort() : Shader::SORT_NONE;
  // Only triangle lists with at least one whole triangle are sorted, counting indices when there
  // are any and vertices otherwise.
  if (sortMode != Shader::SORT_NONE && m_type == PRIM_TRI && (indices() >= 1 ? indices() : vertices()) >= 3) {
    // Locked without a counted reference: render() may run on a primitive its owner holds without one.
    struct Unlock {
      GLES2_Primitive* primitive;
      ~Unlock() { primitive->unlock(); }
    } unlockAtEnd{this};
    // The unlockAtEnd guard above releases this lock even if a sort throws.
    lock(LOCK_READWRITE);
    const math::float4& eye = context->sortEyePosition();
    const math::float3 eye3(eye.x, eye.y, eye.z);
    const lang::Array<math::float4x4>& bones = context->boneMatrices();
    switch (sortMode) {
      case Shader::SORT_BACKTOFRONT:
        sortBackToFront(eye3, context->sortWorldTransform(), bones.data(), bones.size(), context->sortBuffer());
        break;
      case Shader::SORT_FRONTTOBACK:
        sortFrontToBack(eye3, context->sortWorldTransform(), bones.data(), bones.size(), context->sortBuffer());
        break;
      case Shader::SORT_INSIDEOUT:
        sortInsideOut(context->sortBuffer());
        break;
      case Shader::SORT_OUTSIDEIN:
        sortOutsideIn(context->sortBuffer());
        break;
      default:
        break;
    }
  }

  // Draws without indices take their vertices from the context's stream buffer, one upload per data type
  // of the drawn range; drawn from client memory, the driver would allocate and copy for every draw. Indexed
  // draws, and primitives that outlived their context, point into client memory.
  const GLenum mode = MODES[m_type];
  const bool indexed = indices() != 0;
  // Only unindexed draws stream. An indexed draw may reference any vertex, so its attributes point
  // at the whole client arrays.
  GLES2_Context* stream = indexed ? nullptr : context;
  const int vertexCount = vertexRangeEnd() - vertexRangeBegin();
  int locations[VertexFormat::DT_SIZE];
  bindAttributes(stream, vertexRangeBegin(), vertexCount, locations);

  if (context) context->drawing();
  // A primitive that outlives its context still draws; there is nobody to count it for.
  Context::Statistics unused;
  Context::Statistics& statistics = context ? context->statistics() : unused;
  // With no element buffer bound, glDrawElements reads the index pointer as a client-memory
  // address.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  if (indexed) {
    unsigned short* data = nullptr;
    int pitch = 0;
    getIndexDataPtr(&data, &pitch);
    const int count = indexRangeEnd() - indexRangeBegin();
    // Indices are 16-bit, so the offset is counted in elements: indexRangeBegin 6 starts 12 bytes
    // in.
    glDrawElements(mode, count, GL_UNSIGNED_SHORT, data + indexRangeBegin());
    statistics.primitives += primitiveCount(m_type, count);
  } else {
    // Streamed vertices were copied so that the range begins at 0. Client-memory vertices are
    // still addressed from the absolute range start.
    glDrawArrays(mode, stream ? 0 : vertexRangeBegin(), vertexCount);
    statistics.primitives += primitiveCount(m_type, vertexCount);
  }
  statistics.vertices += vertexCount;
  statistics.drawCalls += 1;
  releaseAttributes(locations);
}

void GLES2_Primitive::renderQuads() {
  GLES2_Context* context = m_link->context();
  // Whole quads only: a range of 10 vertices gives 2 quads, and the last 2 vertices are not drawn.
  const int quads = std::min((vertexRangeEnd() - vertexRangeBegin()) / 4, int(GLES2_Context::MAX_QUADS));
  if (!context || quads <= 0) return;
  int locations[VertexFormat::DT_SIZE];
  bindAttributes(context, vertexRangeBegin(), 4 * quads, locations);
  context->drawing();
  context->bindQuadIndices(quads);
  // A null pointer here means offset 0 into the index buffer that bindQuadIndices bound.
  glDrawElements(GL_TRIANGLES, 6 * quads, GL_UNSIGNED_SHORT, nullptr);
  // Unbinding lets later indexed draws use client-memory index pointers again.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  Context::Statistics& statistics = context->statistics();
  statistics.primitives += 2 * quads;
  statistics.vertices += 4 * quads;
  statistics.drawCalls += 1;
  releaseAttributes(locations);
}

void GLES2_Primitive::bindAttributes(GLES2_Context* stream, int first, int count, int* locations) {
  // The first pass totals the rounded size of every present data type, so the stream reserves room
  // once before any upload.
  if (stream && count > 0) {
    int bytes = 0;
    for (int t = 0; t < VertexFormat::DT_SIZE; ++t) {
      unsigned char* data = nullptr;
      int pitch = 0;
      if (vertexFormat().getDataFormat(VertexFormat::DataType(t)) == VertexFormat::NONE) continue;
      getVertexDataPtr(VertexFormat::DataType(t), &data, &pitch);
      bytes += GLES2_Context::streamBytes(count * pitch);
    }
    stream->reserveStream(bytes);
  }
  // Client pointers are only valid with no array buffer bound. Streamed pointers are byte offsets
  // into whatever buffer streamVertices leaves bound.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  const GLES2_Shader_Platform* program = GLES2_Shader_Platform::sm_currentPlatformShader;
  for (int t = 0; t < VertexFormat::DT_SIZE; ++t) {
    const VertexFormat::DataType type = VertexFormat::DataType(t);
    const VertexFormat::DataFormat df = vertexFormat().getDataFormat(type);
    // -1 marks locations that releaseAttributes must leave alone.
    locations[t] = -1;
    if (df == VertexFormat::NONE || !program) continue;
    const int location = program->getAttributeLocation(t);
    if (location < 0) continue;
    locations[t] = location;
    unsigned char* data = nullptr;
    int pitch = 0;
    getVertexDataPtr(type, &data, &pitch);
    const void* pointer = data;
    if (stream) {
      if (count <= 0) continue;
      // The copy starts at vertex first, so that vertex sits at offset 0 of the upload.
      const int offset = stream->streamVertices(data + (long long)first * pitch, count * pitch);
      pointer = reinterpret_cast<const void*>(static_cast<intptr_t>(offset));
    }
    const GLenum component = getEGLDataType(type);
    glEnableVertexAttribArray(GLuint(location));
    // Only byte components are normalized. Shorts, halves and floats reach the shader as their raw
    // values.
    glVertexAttribPointer(GLuint(location), VertexFormat::getDataDim(df), component,
                          component == GL_BYTE || component == GL_UNSIGNED_BYTE, pitch, pointer);
  }
  // Each attribute keeps the buffer that was bound when its pointer was set, so unbinding
  // afterwards does not disturb them.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Disables exactly the locations bindAttributes recorded, so no attribute array stays enabled for
// the next draw.
void GLES2_Primitive::releaseAttributes(const int* locations) {
  for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
    if (locations[t] >= 0) glDisableVertexAttribArray(GLuint(locations[t]));
}

}  // namespace gr
