#pragma once

#include <gr/BaseTexture.h>
#include <gr/Rect.h>
#include <lang/String.h>

namespace gr {

/// A 2D texture of the context (class id 2): loaded from an image file, filled by blt, or a render target.
class Texture : public BaseTexture {
 public:
  Texture() : BaseTexture(CLASSID_TEXTURE) {}

  /// Copies a width x height rectangle of pixels in dataFormat (rows pitch bytes apart; paletted data with
  /// palette entries in paletteFormat) to (x, y) of the mip level, converting to the texture's format.
  virtual void blt(int x, int y, const void* data, int pitch, int mipLevel, int width, int height,
                   const SurfaceFormat& dataFormat, const void* palette, const SurfaceFormat& paletteFormat) = 0;
  /// Clears the texture.
  virtual void clear() = 0;
  /// (0, 0, width, height).
  virtual Rect rect() const = 0;
  /// CPU access to the pixels: the data pointer and the row pitch in bytes, where the implementation has
  /// them.
  virtual void getData(void** data, int* pitch) const = 0;
  /// The name the texture was loaded under.
  virtual const lang::String& getName() const = 0;
  virtual void setName(const lang::String& name) = 0;
};

}  // namespace gr
