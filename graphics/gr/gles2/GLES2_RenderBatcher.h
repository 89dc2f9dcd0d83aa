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

/// The 2D batch of the OpenGL ES 2.0 context: consecutive lines, coloured quads and image quads of the same
/// kind, image, clip rectangle and alpha factor, drawn together with the render state taken when the first
/// of them was added. The context flushes it before every change of what a pending batch would be drawn
/// with.
class GLES2_RenderBatcher {
 public:
  /// An empty batch of the context.
  explicit GLES2_RenderBatcher(Context* context);

  /// Draws the pending batch and empties it; does nothing when the batch is empty.
  void flush();
  /// Empties the pending batch without drawing.
  void reset();
  /// True while nothing is pending.
  bool empty() const { return m_positions.size() == 0; }

 private:
  Context* m_context;
  /// The context's 2D render state when the batch's first element was added.
  RenderState2D m_state;
  int m_type;
  Image* m_image;
  Shader* m_effect;
  int m_lineWidth;
  lang::Array<math::float3> m_positions;
  lang::Array<math::float2> m_textureCoordinates;
  lang::Array<math::float4> m_colors;
};

}  // namespace gr
