/*
 * Collects consecutive 2D items, which are lines or quads, into client arrays and draws them
 * through one pooled context primitive. render tests each new item against the batch's kind,
 * image, material and captured 2D state, and flushes on any mismatch. Quads are stored as six
 * triangle vertices, then compacted to four corners at draw time and drawn through the context's
 * quad index buffer in chunks of at most MAX_QUADS. A guard flag stops the material's begin, which
 * flushes the batcher, from re-entering a flush under way.
 */
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>
#include <gr/gles2/GLES2_Context.h>
#include <gr/gles2/GLES2_Primitive.h>
#include <gr/gles2/GLES2_RenderBatcher.h>
#include <gr/gles2/GLES2_State.h>

#include <algorithm>

namespace gr {

namespace {

/// The two triangles of a quad.
const int QUAD_ORDER[6] = {0, 1, 2, 2, 1, 3};

template <class T>
void append(lang::Array<T>& array, const T* items, bool quad) {
  // A quad expands to six entries (corners 0, 1, 2, 2, 1, 3); a line appends just its two points.
  if (quad) {
    for (int corner : QUAD_ORDER) array.add(items[corner]);
  } else {
    array.add(items[0]);
    array.add(items[1]);
  }
}

/// Moves the four corners of each quad, stored as the six vertices 0, 1, 2, 2, 1, 3, to the front of the
/// array, four per quad in corner order. Quad q's corners go to 4q to 4q + 3, before any later quad's
/// vertices (from 6q + 6 on), so that nothing is overwritten before it is read.
template <class T>
void moveCornersToFront(lang::Array<T>& array) {
  // The array keeps its size. For quad 1, entries 6, 7, 8 and 11 go to 4 to 7; entry 11 is
  // QUAD_ORDER position 5, i.e. corner 3.
  const int quads = array.size() / 6;
  for (int q = 0; q < quads; ++q) {
    const T c0 = array[6 * q], c1 = array[6 * q + 1], c2 = array[6 * q + 2], c3 = array[6 * q + 5];
    array[4 * q] = c0;
    array[4 * q + 1] = c1;
    array[4 * q + 2] = c2;
    array[4 * q + 3] = c3;
  }
}

}  // namespace

GLES2_RenderBatcher::GLES2_RenderBatcher(Context* context)
    : m_type(TEXTURED_QUADS),
      m_context(context),
      m_image(nullptr),
      m_shader(nullptr),
      m_lineWidth(1),
      m_flushingEnabled(true) {}

void GLES2_RenderBatcher::render(Type type, Shader* shader, const math::float3* positions,
                                 const math::float2* textureCoordinates, const math::float4* colors, Image* image,
                                 int lineWidth) {
  // Counted before the batch check, so every image quad counts whether or not it starts a new
  // batch.
  if (type == TEXTURED_QUADS) m_context->statistics().imageQuads += 1;
  if (!isBatchable(type, shader, image, lineWidth, m_context->getRenderState2D())) flush();
  add(type, shader, positions, textureCoordinates, colors, image, lineWidth);
}

bool GLES2_RenderBatcher::isBatchable(Type type, Shader* shader, Image* image, int lineWidth,
                                      const RenderState2D& state) const {
  // An empty batch accepts anything; add then adopts the item's properties.
  if (empty()) return true;
  return type == m_type && (type != LINES || lineWidth == m_lineWidth) && image == m_image && shader == m_shader &&
         state.clipRect == m_state.clipRect && state.alphaFactor == m_state.alphaFactor &&
         state.saturation == m_state.saturation;
}

void GLES2_RenderBatcher::add(Type type, Shader* shader, const math::float3* positions,
                              const math::float2* textureCoordinates, const math::float4* colors, Image* image,
                              int lineWidth) {
  if (empty()) {
    m_shader = shader;
    m_image = image;
    m_type = type;
    m_lineWidth = lineWidth;
    // The state is taken here, not at flush time, so later changes to the context's 2D state do
    // not affect items already pending.
    m_state = m_context->getRenderState2D();
  }
  const bool quad = type != LINES;
  append(m_positions, positions, quad);
  // Optional arrays are only filled when items bring them, so a batch must not mix items with and
  // without texture coordinates or colours to stay aligned with the positions.
  if (textureCoordinates) append(m_textureCoordinates, textureCoordinates, quad);
  if (colors) append(m_colors, colors, quad);
}

void GLES2_RenderBatcher::flush() {
  // m_flushingEnabled is false while draw runs, so the flush inside the material's begin returns
  // at once instead of recursing.
  if (!m_flushingEnabled || empty()) return;
  if (!m_shader) {
    // Nothing to draw with.
    reset();
    return;
  }
  if (m_type == TEXTURED_QUADS) m_context->statistics().imageBatches += 1;
  m_flushingEnabled = false;
  // reset also re-enables flushing, so a failed draw does not leave the batcher stuck.
  try {
    draw();
  } catch (...) {
    reset();
    throw;
  }
  reset();
}

void GLES2_RenderBatcher::draw() {
  VertexFormat format;
  format.addPosition(VertexFormat::V3_32);
  // The format holds only the data the batch brought; colours go to GL as 8-bit components.
  if (m_textureCoordinates.size()) format.addTextureCoordinate(VertexFormat::V2_32);
  if (m_colors.size()) format.addDiffuse(VertexFormat::V4_8);

  m_context->setClipRect(m_state.clipRect);
  m_context->setOrthographicProjection();
  if (m_type == LINES) GLES2_State::setLineWidth(float(m_lineWidth));

  // The drawing material comes from the context, chosen for the batch's material and saturation,
  // and the 2D parameters are set on it.
  Shader* shader = static_cast<GLES2_Context*>(m_context)->batchEffect(m_shader, m_state.saturation);
  shader->setFloat("ALPHA_FACTOR", m_state.alphaFactor);
  shader->setFloat("COLOR_SATURATION", m_state.saturation);
  if (m_image) shader->setTexture("BASEMAP", m_image->getTexture());

  if (m_type == LINES) {
    drawVertices(shader, format, 0, m_positions.size());
    return;
  }
  // Quads go to GL as their four corners, drawn through the context's index buffer of quads: two thirds of
  // the vertices to upload and transform. A batch beyond what 16-bit indices reach is drawn in parts.
  moveCornersToFront(m_positions);
  moveCornersToFront(m_textureCoordinates);
  moveCornersToFront(m_colors);
  // The size is still six per quad after compaction: 3 quads have 18 entries and 12 corners.
  const int corners = m_positions.size() / 6 * 4;
  // With MAX_QUADS of, say, 100, 250 quads would be drawn as chunks of 400, 400 and 200 corners.
  for (int first = 0; first < corners; first += 4 * GLES2_Context::MAX_QUADS)
    drawVertices(shader, format, first, std::min(corners - first, 4 * GLES2_Context::MAX_QUADS));
}

void GLES2_RenderBatcher::drawVertices(Shader* shader, const VertexFormat& format, int first, int count) {
  Primitive* primitive =
      m_context->getDynamicPrimitive(m_type == LINES ? Primitive::PRIM_LINE : Primitive::PRIM_TRI, format, count, 0);
  {
    // The lock is scoped so that the primitive is unlocked before it is drawn.
    ContextObject::Lock lock(primitive, ContextObject::LOCK_WRITE);
    primitive->setVertexData(VertexFormat::DT_POSITION, 0, m_positions.data() + first, VertexFormat::V3_32, count);
    if (m_textureCoordinates.size())
      primitive->setVertexData(VertexFormat::DT_TEX0, 0, m_textureCoordinates.data() + first, VertexFormat::V2_32,
                               count);
    if (m_colors.size())
      primitive->setVertexData(VertexFormat::DT_DIFFUSE, 0, m_colors.data() + first, VertexFormat::V4_32, count);
    primitive->setVertexRangeBegin(0);
    primitive->setVertexRangeEnd(count);
  }

  primitive->setShader(shader);
  // A disabled material reports 0 passes, in which case nothing is drawn.
  const int passes = shader->begin();
  shader->setMatrix(Shader::PROJTM, m_context->projectionTransform());
  // The nested handlers keep endPass and end paired with beginPass and begin even when a draw
  // throws.
  try {
    for (int i = 0; i < passes; ++i) {
      shader->beginPass(i);
      try {
        if (m_type == LINES)
          primitive->render();
        else
          static_cast<GLES2_Primitive*>(primitive)->renderQuads();
      } catch (...) {
        shader->endPass();
        throw;
      }
      shader->endPass();
    }
  } catch (...) {
    shader->end();
    throw;
  }
  shader->end();
}

// m_type, m_lineWidth and m_state keep their values; the next first item overwrites them.
void GLES2_RenderBatcher::reset() {
  m_positions.clear();
  m_textureCoordinates.clear();
  m_colors.clear();
  m_shader = nullptr;
  m_image = nullptr;
  m_flushingEnabled = true;
}

}  // namespace gr
