#pragma once

#include <gr/ContextObject.h>
#include <gr/SurfaceFormat.h>

namespace gr {

/// The colour table of paletted textures (class id 4).
class Palette : public ContextObject {
 public:
  Palette() : ContextObject(CLASSID_PALETTE) {}

  /// Stores count colours from data, converting from dataFormat, starting at entry first.
  virtual void setEntries(int first, const void* data, const SurfaceFormat& dataFormat, int count) = 0;
  /// Reads count colours converted to dataFormat.
  virtual void getEntries(int first, void* data, const SurfaceFormat& dataFormat, int count) = 0;
  /// Number of entries.
  virtual int entries() const = 0;
};

}  // namespace gr
