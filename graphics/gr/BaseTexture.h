#pragma once

#include <gr/ContextObject.h>
#include <gr/SurfaceFormat.h>

namespace gr {

/// What shaders bind: a texture or a cube texture. The class id comes from the subclass.
class BaseTexture : public ContextObject {
 public:
  explicit BaseTexture(ClassId id) : ContextObject(id) {}

  /// Size of mip level 0 in pixels.
  virtual int width() const = 0;
  virtual int height() const = 0;
  /// Pixel format of the texture.
  virtual SurfaceFormat format() const = 0;
};

}  // namespace gr
