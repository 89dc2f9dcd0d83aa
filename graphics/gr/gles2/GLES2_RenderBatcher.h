#pragma once

#include <gr/RenderState2D.h>
#include <lang/Array.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>

namespace gr {

class Context;
class Image;
class Shader;
class VertexFormat;

/// The 2D batch of the OpenGL ES 2.0 context: consecutive lines, coloured quads and image quads that can
/// share one draw call are collected into client-memory vertex arrays and drawn together through a pooled
/// primitive of the context. Images submit their quads here, and so do the context's line, rectangle and
/// circle operations, with positions already in clip space.
///
/// An item joins the pending batch when its kind, line width (lines only), image, material, and the clip
/// rectangle, alpha factor and colour saturation of the context's 2D render state are those of the batch;
/// otherwise the batch is drawn first. The batch is drawn with the render state taken when its first item
/// was added. The context flushes it before every change of what it would be drawn with (viewport, clip
/// rectangle, render target, winding, clear, present), a material flushes it when it begins, and an image
/// being destroyed flushes the batch that uses it.
///
/// Holds no counted references: the image and the material of the pending batch are kept alive by their
/// owners. A steady frame allocates nothing once the arrays and the context's pool have grown.
class GLES2_RenderBatcher {
 public:
  /// The kinds of items.
  enum Type {
    /// A line: 2 vertices, drawn as GL lines.
    LINES = 0,
    /// An untextured quad with vertex colours (rectangles, circle segments): 4 corners.
    COLORED_QUADS = 1,
    /// An image quad: 4 corners with texture coordinates.
    TEXTURED_QUADS = 2
  };

  /// An empty batch of the context.
  explicit GLES2_RenderBatcher(Context* context);

  /// Adds one item, drawing the pending batch first when the item cannot join it. positions holds 2
  /// vertices for LINES and 4 corners (top left, top right, bottom left, bottom right) for quads;
  /// textureCoordinates and colors, when not null, as many entries. Image quads count one image each in the
  /// context's statistics.
  void render(Type type, Shader* shader, const math::float3* positions, const math::float2* textureCoordinates,
              const math::float4* colors, Image* image, int lineWidth);
  /// Whether an item of these properties, under the given 2D render state, may join the pending batch.
  bool isBatchable(Type type, Shader* shader, Image* image, int lineWidth, const RenderState2D& state) const;
  /// Appends the item without testing; the first item of a batch records the material, image, kind, line
  /// width and the context's current 2D render state. Quads are stored as the triangles 0, 1, 2 and 2, 1, 3.
  void add(Type type, Shader* shader, const math::float3* positions, const math::float2* textureCoordinates,
           const math::float4* colors, Image* image, int lineWidth);

  /// Draws the pending batch and empties it; does nothing when the batch is empty or while a flush is under
  /// way. After a failure while drawing the batch is dropped and the exception passes on.
  void flush();
  /// Empties the pending batch without drawing.
  void reset();
  /// While false, flush() does nothing.
  void enableFlushing(bool enabled) { m_flushingEnabled = enabled; }

  /// True while nothing is pending.
  bool empty() const { return m_positions.size() == 0; }
  /// The image of the pending batch; null when empty or untextured.
  Image* getImage() const { return m_image; }
  /// The material of the pending batch; null when empty.
  Shader* getShader() const { return m_shader; }
  Type type() const { return m_type; }
  /// Vertices pending: 2 per line, 6 per quad.
  int vertices() const { return m_positions.size(); }
  const math::float3* positions() const { return m_positions.data(); }
  /// Null when the items brought none.
  const math::float2* textureCoordinates() const {
    return m_textureCoordinates.size() ? m_textureCoordinates.data() : nullptr;
  }
  const math::float4* colors() const { return m_colors.size() ? m_colors.data() : nullptr; }
  /// The render state the pending batch will be drawn with.
  const RenderState2D& renderState() const { return m_state; }

 private:
  RenderState2D m_state;
  Type m_type;
  Context* m_context;
  Image* m_image;
  Shader* m_shader;
  int m_lineWidth;
  lang::Array<math::float3> m_positions;
  lang::Array<math::float2> m_textureCoordinates;
  lang::Array<math::float4> m_colors;
  bool m_flushingEnabled;

  void draw();
  /// Draws the pending vertices first to first + count - 1 (quad corners, four per quad, for the quad types)
  /// through a pooled primitive with the effect.
  void drawVertices(Shader* shader, const VertexFormat& format, int first, int count);

  GLES2_RenderBatcher(const GLES2_RenderBatcher&) = delete;
  GLES2_RenderBatcher& operator=(const GLES2_RenderBatcher&) = delete;
};

}  // namespace gr
