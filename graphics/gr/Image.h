#pragma once

#include <gr/ContextObject.h>
#include <gr/SurfaceFormat.h>

namespace math {
class float2;
}

namespace gr {

class Context;
class Texture;

/// A drawable 2D image of the context (class id 5): sprites and font glyphs are drawn through it into the
/// context's 2D batch under the context's 2D render state.
class Image : public ContextObject {
 public:
  Image() : ContextObject(CLASSID_IMAGE) {}

  /// Draws the source rectangle (sourceX, sourceY, sourceWidth, sourceHeight) of the image at (x, y),
  /// scaled to width x height.
  virtual void draw(Context* context, float x, float y, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                    float width, float height) = 0;
  /// Draws the image at (x, y) scaled to width x height with explicit texture coordinates for the four
  /// corners: top left, top right, bottom left, bottom right.
  virtual void draw(Context* context, float x, float y, float width, float height,
                    const math::float2* textureCoordinates) = 0;
  /// As Texture::blt.
  virtual void blt(int x, int y, const void* data, int pitch, int mipLevel, int width, int height,
                   const SurfaceFormat& dataFormat, const void* palette, const SurfaceFormat& paletteFormat) = 0;
  virtual void clear() = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual SurfaceFormat format() const = 0;
  /// CPU access to the pixels, where the implementation has them.
  virtual void getData(void** data, int* pitch) const = 0;
  /// The texture the image draws from; null unless the implementation has one.
  virtual Texture* getTexture() const { return nullptr; }
};

}  // namespace gr
