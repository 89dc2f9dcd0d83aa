#pragma once

// Software blitters: copy a rectangle of pixel memory onto another on the CPU with the blend factors of the
// 2D render state. A software context can be built on them; the routines for the pairs a 16-bit screen
// needs work with per-format integer arithmetic, everything else goes through SurfaceFormat::copyPixels.
// Pitches are in bytes, width and height in pixels.

#include <gr/RenderState2D.h>
#include <gr/SurfaceFormat.h>

namespace gr {

/// Dispatches by the two formats: R5G6B5 destinations from R5G6B5, B8G8R8 and A8B8G8R8 sources, and
/// A8B8G8R8 destinations from A8R8G8B8 sources take their blending routines below; any other pair is a
/// plain conversion without palettes (paletted sources convert nothing) that ignores the blend factors.
void bitBlt(const RenderState2D& rs, const SurfaceFormat& destinationFormat, void* destination, int destinationPitch,
            const SurfaceFormat& sourceFormat, const void* source, int sourcePitch, int width, int height);

/// Factors (1, 5), (4, 5) and (1, 0) copy; (1, 1) adds with each channel saturating.
void bitBltR5G6B5toR5G6B5(const RenderState2D& rs, void* destination, int destinationPitch, const void* source,
                          int sourcePitch, int width, int height);

/// Source bytes red, green, blue. Factors (1, 5), (4, 5) and (1, 0) convert; (1, 1) adds, saturating.
void bitBltB8G8R8toR5G6B5(const RenderState2D& rs, void* destination, int destinationPitch, const void* source,
                          int sourcePitch, int width, int height);

/// Source pixels hold red in bits 0-7 and alpha in bits 24-31. (4, 5) blends by the source alpha, (1, 5)
/// blends premultiplied colour, (1, 1) adds (alpha ignored), (1, 0) converts (alpha ignored). Blended
/// channels are computed in the 5- and 6-bit scale; sums saturate.
void bitBltA8B8G8R8toR5G6B5(const RenderState2D& rs, void* destination, int destinationPitch, const void* source,
                            int sourcePitch, int width, int height);

/// Red and blue change places. (4, 5) blends by the source alpha and writes alpha 255; (1, 5) blends
/// premultiplied colour (saturating) and writes the source alpha; other factor pairs leave the destination.
void bitBltA8R8G8B8toA8B8G8R8(const RenderState2D& rs, void* destination, int destinationPitch, const void* source,
                              int sourcePitch, int width, int height);

}  // namespace gr
