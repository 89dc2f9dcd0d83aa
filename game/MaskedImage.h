#pragma once

// The masked-sprite batch: sprites whose pixels are combined with a mask image laid over the world (one mask
// texel per world pixel, its top-left texel at world pixel (0, 0)). The world drawing queues its masked static
// blocks during the static pass and draws them right after it; the batch bypasses the context's 2D batcher and
// fills a dynamic primitive of its own, drawn with the effect "2d-sprite-alpha-masked" (OpenGL ES 2.0 and
// OpenGL 2.0) or "sprite-straightalpha" (OpenGL ES 1.1 and OpenGL 1.4) of the context's shader directory.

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

/// The masked-sprite batch (see the file comment). The game object keeps one for its life.
///
/// Queued quads share one pair of images, the mask and the sprite's sheet image: a quad whose images differ
/// from those of the quads already queued first draws the queued ones (a flush), so every quad is drawn with
/// its own images. A run of blocks that share a mask and a sheet is still one draw.
class MaskedImage : public lang::Object {
 public:
  /// Keeps the context (not owned) and loads the effect for the context's platform; on a platform without
  /// one the batch queues and empties but draws nothing. What the context throws while loading the effect
  /// passes on.
  explicit MaskedImage(gr::Context* context);
  ~MaskedImage() override;

  /// Queues one quad: the sprite at its own size with its pivot at (x, y) world pixels, turned by the 2D
  /// render state's rotation about its pivot (measured from the sprite's top-left corner), then translated and
  /// scaled by the render state, textured from the sprite's sheet image and from the mask laid over the world.
  /// A quad wholly off the screen is dropped: one whose right edge lies on the screen's left edge, or whose
  /// top edge lies on its bottom edge, is still queued; one whose left edge lies on the right edge, or whose
  /// bottom edge lies on the top edge, is dropped. So is a quad whose sprite or mask has no texture. A quad
  /// whose mask or sheet image differs from the queued quads' first draws them.
  void add(float x, float y, gr::Image* mask, game::Sprite* sprite);
  /// Draws the queued quads in one primitive and empties the batch; returns at once when nothing is queued.
  /// Leaves the context's 2D render state untouched; makes the context draw its queued 2D sprites first.
  void render();

  /// Vertices per quad: two triangles, corners top-left, top-right, bottom-left, bottom-left, top-right,
  /// bottom-right.
  static constexpr int VERTICES_PER_QUAD = 6;

  /// The rendering context (not owned).
  gr::Context* context;
  /// The effect the batch draws with; null where the platform has none.
  lang::Ptr<gr::Shader> shader;
  /// Mask image of the queued quads; null while nothing is queued.
  lang::Ptr<gr::Image> maskImage;
  /// Sheet image of the queued quads; null while nothing is queued.
  lang::Ptr<gr::Image> sheetImage;
  /// Clip-space vertex positions (x, y, 0.001, 1), six per quad.
  lang::Array<math::float4> positions;
  /// Mask texture coordinates (u, v, 0, 0), six per quad.
  lang::Array<math::float4> maskCoords;
  /// Sheet texture coordinates (u, v, 0, 0), six per quad.
  lang::Array<math::float4> sheetCoords;
  /// Number of times the batch was drawn (a render with quads queued) since construction.
  int draws;

  MaskedImage(const MaskedImage&) = delete;
  MaskedImage& operator=(const MaskedImage&) = delete;
};
