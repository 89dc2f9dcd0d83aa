#pragma once

// Software rectangle fills over pixel memory; pitches in bytes, sizes in pixels.

#include <gr/RenderState2D.h>
#include <gr/SurfaceFormat.h>

namespace gr {

/// Fills a width x height rectangle of an R5G6B5 surface (fillRectR5G6B5); other formats are left as they
/// are.
void fillRect(const RenderState2D& rs, const SurfaceFormat& format, void* destination, int pitch, unsigned colour,
              int width, int height);

/// colour is A8R8G8B8 with alpha A: 255 writes the colour, 0 nothing, anything between blends each channel
/// as (A x colour + (255 - A) x pixel) >> 8 in the 5- and 6-bit scale. The render state's blend factors
/// are not read.
void fillRectR5G6B5(const RenderState2D& rs, void* destination, int pitch, unsigned colour, int width, int height);

}  // namespace gr
