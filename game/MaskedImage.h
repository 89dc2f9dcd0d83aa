#pragma once

#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <math/float4.h>

namespace game {
class Sprite;
}
namespace gr {
class Context;
class Image;
class Shader;
}  // namespace gr

/// The masked-sprite batch: sprites combined with a mask image laid over the world, queued during the world
/// drawing and drawn in one primitive with an effect of their own. The game object keeps one for its life.
class MaskedImage : public lang::Object {
 public:
  /// Keeps the context (not owned).
  explicit MaskedImage(gr::Context* context);
  ~MaskedImage() override;

  /// Queues one quad: the sprite with its pivot at (x, y) world pixels, transformed by the context's 2D render
  /// state, textured from the sprite's sheet and from the mask laid over the world.
  void add(float x, float y, gr::Image* mask, game::Sprite* sprite);
  /// Draws the queued quads and empties the batch; nothing when the batch is empty.
  void render();

  /// The rendering context (not owned).
  gr::Context* context;
  /// The effect the batch draws with; null where the platform has none.
  lang::Ptr<gr::Shader> shader;
  /// Mask image of the last accepted quad (not owned); null after render.
  gr::Image* maskImage;
  /// Sheet image of the last accepted quad (not owned); null after render.
  gr::Image* sheetImage;
  /// Clip-space vertex positions, six per quad.
  lang::Array<math::float4> positions;
  /// Mask texture coordinates, six per quad.
  lang::Array<math::float4> maskCoords;
  /// Sheet texture coordinates, six per quad.
  lang::Array<math::float4> sheetCoords;

  MaskedImage(const MaskedImage&) = delete;
  MaskedImage& operator=(const MaskedImage&) = delete;
};
