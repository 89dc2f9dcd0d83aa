#pragma once

// The quad of one sprite drawn outside the context's 2D batcher (the masked-sprite batch, the paint canvas):
// its four corners placed and turned under the context's 2D render state as the batcher places sprites, mapped
// to clip space, culled against the screen, with the sprite's sheet coordinates.

#include <math/float2.h>
#include <math/float4.h>

namespace game {
class Sprite;
}
namespace gr {
class Context;
}

class SpriteQuad {
 public:
  /// The vertex order of the quad's two triangles over the corners c0..c3: c0, c1, c2, c2, c1, c3.
  static const int ORDER[6];

  /// Clip-space corners c0 (top left), c1 (top right), c2 (bottom left), c3 (bottom right) of the sprite:
  /// x = 2 p.x / width - 1, y = 1 - 2 p.y / height, z = 0.001, w = 1, where p is the corner's pixel after the
  /// render state's turn about its pivot (measured from the sprite's top-left corner), translation and scale.
  math::float4 positions[4];
  /// Each corner's point in pixels after the turn, before the translation and the scale.
  math::float2 points[4];
  /// The sprite's rectangle in its image's texture, per corner.
  math::float2 sheetCoords[4];

  /// Builds the quad of the sprite with its pivot at (x, y) under the context's current 2D render state.
  /// False, leaving the quad unspecified, when it lies wholly off the screen: its largest x or y below -1, or
  /// its smallest x or y at 1 or beyond (a quad that only touches the left or top edge is kept).
  bool build(gr::Context* context, float x, float y, const game::Sprite* sprite);
};
