#pragma once

#include <gr/SurfaceFormat.h>
#include <lang/Array.h>
#include <lang/Object.h>

namespace gr {

/// One upload into a texture, kept in CPU memory while texture shadowing is on, so that the texture can be
/// rebuilt after the device's context has been lost. The pixels are stored tightly packed: pitch is the
/// memory use of one row of w pixels in the data's format.
class ShadowingSurfaceData : public lang::Object {
 public:
  int x = 0;
  int y = 0;
  /// The uploaded pixels: the memory use of w x h in format.
  lang::Array<unsigned char> data;
  int pitch = 0;
  int mipLevel = 0;
  int w = 0;
  int h = 0;
  SurfaceFormat format;
  SurfaceFormat paletteFormat;
};

}  // namespace gr
