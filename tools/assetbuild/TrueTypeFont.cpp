/*
 * Loads a TrueType font at one pixel size and renders each requested character once into a cell of
 * its own, then packs the cells into one image and reports where each landed. A first pass over
 * the characters finds one common cell height (the ascent and descent, widened by any glyph that
 * reaches past them). A second pass renders each glyph into its cell. The packer then places the
 * cells and they are pasted into the result. Every failure is thrown as a BuildError that names
 * the source line that asked for the font or for its characters.
 */
#include "TrueTypeFont.h"

#include <ft2build.h>

#include "Packer.h"
#include "SourceFile.h"
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>

namespace assetbuild {

namespace {

// Owns the FreeType handles; the destructor frees the face before the library, so each throw below
// releases whatever was opened.
struct Library {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Library() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

struct Rendered {
  Picture cell;
  int advance = 0;
};

// Converts a 26.6 fixed-point value to whole pixels, rounding up: 641 (10.02 px) gives (641 + 63)
// >> 6 = 11.
long roundUp26_6(long v) { return (v + 63) >> 6; }

}  // namespace

Picture rasteriseTrueType(const std::string& fontPath, int pixelSize, const std::vector<unsigned>& chars, int padding,
                          const std::string& fontOrigin, const std::string& charsOrigin,
                          std::vector<RasterGlyph>* glyphs) {
  Library ft;
  if (FT_Init_FreeType(&ft.library)) throw BuildError(fontOrigin + ": FreeType cannot start");
  if (FT_New_Face(ft.library, fontPath.c_str(), 0, &ft.face))
    throw BuildError(fontOrigin + ": FreeType cannot open the font " + fontPath);
  if (FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(pixelSize)))
    throw BuildError(fontOrigin + ": the font has no size of " + std::to_string(pixelSize) + " pixels");

  // The cells share one height: the font's ascent and descent, widened for glyphs that reach beyond them.
  long ascent = roundUp26_6(ft.face->size->metrics.ascender);
  // FreeType gives the descender as a negative value below the baseline, so it is negated to get a
  // positive pixel depth.
  long descent = roundUp26_6(-ft.face->size->metrics.descender);
  // Removes duplicate characters but keeps the order of first appearance, so "abca" yields a, b, c
  // and each glyph is rendered and packed once.
  std::vector<unsigned> codes;
  for (unsigned code : chars)
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  for (unsigned code : codes) {
    // Index 0 is the font's missing glyph; this error names the line that listed the characters
    // rather than the font line.
    if (FT_Get_Char_Index(ft.face, code) == 0) {
      char name[16];
      snprintf(name, sizeof(name), "U+%04X", code);
      throw BuildError(charsOrigin + ": the font " + fontPath + " has no glyph for " + name);
    }
    if (FT_Load_Char(ft.face, code, FT_LOAD_RENDER))
      throw BuildError(fontOrigin + ": FreeType cannot render character " + std::to_string(code));
    const FT_GlyphSlot slot = ft.face->glyph;
    // bitmap_top is the number of rows above the baseline and rows minus bitmap_top is the depth
    // below it; either can widen the shared cell.
    ascent = std::max(ascent, long(slot->bitmap_top));
    descent = std::max(descent, long(slot->bitmap.rows) - slot->bitmap_top);
  }
  if (ascent + descent > 8192) throw BuildError(fontOrigin + ": the glyphs are too tall");

  std::vector<Rendered> rendered(codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    // The first pass has already loaded every one of these codes successfully, and ascent and
    // descent are now final.
    FT_Load_Char(ft.face, codes[i], FT_LOAD_RENDER);
    const FT_GlyphSlot slot = ft.face->glyph;
    // Rounds the 26.6 advance to the nearest pixel: 600 (9.375 px) gives (600 + 32) >> 6 = 9. A
    // negative advance is clamped to a zero-wide cell.
    const int advance = int((slot->advance.x + 32) >> 6);
    Rendered& r = rendered[i];
    r.advance = std::max(0, advance);
    r.cell = Picture(r.advance, int(ascent + descent));
    const FT_Bitmap& bitmap = slot->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      // The baseline sits at row `ascent` of the cell. With ascent 12 and bitmap_top 10, bitmap
      // row 0 lands on cell row 2. Ink outside the cell is cut off.
      const int y = int(ascent - slot->bitmap_top + long(row));
      if (y < 0 || y >= r.cell.height) continue;
      for (unsigned column = 0; column < bitmap.width; ++column) {
        const int x = slot->bitmap_left + int(column);
        if (x < 0 || x >= r.cell.width) continue;
        uint8_t coverage;
        // Monochrome bitmaps hold one bit per pixel, most significant bit first; grey bitmaps hold
        // one coverage byte per pixel.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
          coverage = (bitmap.buffer[long(row) * bitmap.pitch + column / 8] & (0x80 >> (column % 8))) ? 255 : 0;
        else
          coverage = bitmap.buffer[long(row) * bitmap.pitch + column];
        uint8_t* p = r.cell.at(x, y);
        p[0] = p[1] = p[2] = 255;
        p[3] = coverage;
      }
    }
  }

  std::vector<PackItem> items(codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    items[i].width = rendered[i].cell.width;
    items[i].height = rendered[i].cell.height;
  }
  int width = 0, height = 0;
  // Width 0 lets the packer choose the image width; it fills in each item's x and y.
  if (!pack(items, padding, 0, &width, &height))
    throw BuildError(fontOrigin + ": the glyphs do not fit into a font image of 8192 x 8192 pixels");
  Picture image(width, height);
  glyphs->clear();
  for (size_t i = 0; i < codes.size(); ++i) {
    image.paste(rendered[i].cell, items[i].x, items[i].y);
    RasterGlyph glyph;
    glyph.code = codes[i];
    glyph.x = items[i].x;
    glyph.y = items[i].y;
    glyph.width = rendered[i].cell.width;
    glyph.height = rendered[i].cell.height;
    // Every glyph gets the same baseline because all cells share the ascent computed above.
    glyph.baseline = int(ascent);
    glyphs->push_back(glyph);
  }
  return image;
}

}  // namespace assetbuild
