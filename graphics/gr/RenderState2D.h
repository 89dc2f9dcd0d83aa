#pragma once

#include <gr/Rect.h>

namespace gr {

/// The state every 2D drawing operation of the context reads: clip rectangle, transform, alpha factor,
/// colour saturation and the blend factors of the software blitters. A plain value, copied whole; a
/// default-constructed record holds the values the context starts with.
class RenderState2D {
 public:
  /// Blend factors of the software blitters (bitBlt); other values leave the destination unchanged.
  enum BlendFactor { BLEND_ZERO = 0, BLEND_ONE = 1, BLEND_SRCALPHA = 4, BLEND_INVSRCALPHA = 5 };

  /// Clip rectangle of 2D drawing, in pixels.
  Rect clipRect;
  /// 2 x 2 rotation matrix row by row: cos, sin, -sin, cos.
  float rotation[4];
  /// x, y offset in pixels.
  float translation[2];
  /// x, y scale.
  float scale[2];
  /// The point the rotation turns about, in pixels.
  float pivot[2];
  /// Not read by the 2D path.
  float spare[2];
  /// Multiplies the alpha of everything drawn; below 1 the alpha-blending effect is used.
  float alphaFactor;
  /// Colour saturation passed to the 2D effects.
  float saturation;
  /// Radians. For image drawing 0 selects the axis-aligned path (translation and scale only), any other
  /// value the rotation matrix and pivot.
  float rotationAngle;
  /// Read by no operation of the rendering model.
  unsigned char flag;
  /// Source factor of the software blitters: BLEND_ONE or BLEND_SRCALPHA.
  int sourceBlend;
  /// Destination factor of the software blitters: BLEND_ZERO, BLEND_ONE or BLEND_INVSRCALPHA.
  int destinationBlend;

  /// Clip (-32000, -32000, 32000, 32000), identity rotation, no translation, scale 1, pivot and spare 0,
  /// alpha factor 1, saturation 1, angle 0, flag 1, blend factors one and one minus source alpha.
  RenderState2D()
      : clipRect(-32000, -32000, 32000, 32000),
        rotation{1.f, 0.f, 0.f, 1.f},
        translation{0.f, 0.f},
        scale{1.f, 1.f},
        pivot{0.f, 0.f},
        spare{0.f, 0.f},
        alphaFactor(1.f),
        saturation(1.f),
        rotationAngle(0.f),
        flag(1),
        sourceBlend(BLEND_ONE),
        destinationBlend(BLEND_INVSRCALPHA) {}
};

}  // namespace gr
