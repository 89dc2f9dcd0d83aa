// Glyphs of a TrueType font rasterised through FreeType into one font image.
#pragma once

#include <string>
#include <vector>

#include "Png.h"

namespace assetbuild {

/// One rasterised glyph: its cell in the font image. The cell is the glyph's advance wide and the font's
/// ascent plus descent high, with the baseline `baseline` pixels below its top edge; the glyph's ink sits in it
/// as FreeType places it on the pen line, cut at the cell's edges.
struct RasterGlyph {
  unsigned code = 0;
  int x = 0, y = 0, width = 0, height = 0, baseline = 0;
};

/// Rasterises the characters (in order) at the pixel size into white pixels whose alpha is the glyph's
/// coverage, packed with padding into one image. Throws BuildError with the given origin ("file:line") for a
/// font FreeType cannot open and for a character the font has no glyph for.
Picture rasteriseTrueType(const std::string& fontPath, int pixelSize, const std::vector<unsigned>& chars, int padding,
                          const std::string& fontOrigin, const std::string& charsOrigin,
                          std::vector<RasterGlyph>* glyphs);

}  // namespace assetbuild
