#pragma once

#include <game/IFont.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>

namespace gr {
class Context;
}

namespace game {

class AssetFile;

/// A font of glyph sprites over one font image. Each glyph is a sprite of the font's own sheet, named by its
/// UTF-16 code in decimal ("65" for A), whose pivot lies on the baseline at its left edge; a glyph's width is
/// also its advance, plus the font's tracking. Characters the font has no glyph for are skipped.
///
/// File layout (big-endian; see AssetFile for the container): a "FONT" chunk of version 1 holds
///
///     int16 version (1), UTF image, int16 leading, int16 tracking, int16 count,
///     count x { uint16 code, int16 x, y, width, height, baseline }
///
/// where the image's file name is relative to the directory of the font file, baseline is the distance from the
/// glyph's top edge down to the baseline, and a count of 0 or less means no glyphs. A file without the
/// container's magic holds the same fields from the image name on (the legacy layout). A second "FONT" chunk
/// adds to the first: its image makes a new sheet, its glyphs replace those of the same code, and the glyphs it
/// does not redefine keep drawing from the first image.
class BitmapFont : public IFont {
 public:
  /// Loads the font file at path, creating its image with gr::Context::createImage. Throws io::IOException for a
  /// file that cannot be read or is malformed, and what the context throws for the image.
  BitmapFont(gr::Context* context, const lang::String& path);
  ~BitmapFont() override;

  // The operations of IFont; the ranges are those of the UTF-16 forms below.
  void drawString(gr::Context* context, const lang::String& text, float x, float y, Anchor anchor) const override;
  void drawString(gr::Context* context, const lang::String& text, int start, int count, float x, float y,
                  Anchor anchor) const override;
  /// Removes every code unit without a glyph (each half of a surrogate pair is tested on its own).
  lang::String filter(const lang::String& text) const override;
  int getStringWidth(const lang::String& text, int start, int count) const override;

  /// Draws the code units [start, start + count) of an array of UTF-16 code units (of which at least
  /// start + count exist; a negative start draws from 0). Vertically TOP, VCENTER and BOTTOM place the font's
  /// whole height, the other values put the baseline at y; horizontally HCENTER and RIGHT use the range's width.
  void drawString(gr::Context* context, const unsigned short* text, int start, int count, float x, float y,
                  Anchor anchor) const;
  /// Width of the code units [start, start + count): the widths of their glyphs plus tracking between each two
  /// code units (code units without a glyph count for the tracking only); 0 for an empty range.
  int getStringWidth(const unsigned short* text, int start, int count) const;

  /// True when the font has a glyph for the code unit (taken as unsigned 16-bit).
  bool isCharacterSupported(short code) const;
  /// The glyph sprite of the code unit, or null.
  Sprite* getGlyph(unsigned short code) const { return m_glyphs.get(code); }

  /// The largest baseline of all glyphs (at least 0).
  int getMaxAscending() const override { return m_maxAscending; }
  /// The largest glyph height less its baseline (at least 0).
  int getMaxDescending() const override { return m_maxDescending; }
  /// The leading of the file; the font itself draws one line.
  int getLeading() const override { return m_leading; }
  /// The extra advance after every glyph.
  int getTracking() const override { return m_tracking; }
  /// The sheet of the last font image read.
  SpriteSheet* getSheet() const { return m_sheet.ptr(); }

  BitmapFont(const BitmapFont&) = delete;
  BitmapFont& operator=(const BitmapFont&) = delete;

 private:
  lang::Hashtable<unsigned short, lang::Ptr<Sprite>> m_glyphs;
  lang::Ptr<SpriteSheet> m_sheet;
  int m_tracking;
  int m_maxAscending;
  int m_maxDescending;
  int m_leading;

  void readFont(gr::Context* context, AssetFile& file);
  /// Converts the text to UTF-16, cuts [start, start + count) to it and hands a non-empty range to use(units,
  /// start, count).
  template <class F>
  void withRange(const lang::String& text, int start, int count, F use) const;
};

}  // namespace game
