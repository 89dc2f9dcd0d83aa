#pragma once

#include <game/Anchor.h>
#include <lang/Object.h>
#include <lang/String.h>

namespace gr {
class Context;
}

namespace game {

/// Draws and measures one line of text. Start and count index UTF-16 code units of the text; a range that runs
/// past either end of the text is cut to the text.
class IFont : public lang::Object {
 public:
  ~IFont() override {}

  /// Draws the whole text with its anchored point at (x, y).
  virtual void drawString(gr::Context* context, const lang::String& text, float x, float y, Anchor anchor) const = 0;
  /// Draws the code units [start, start + count) of the text with their anchored point at (x, y).
  virtual void drawString(gr::Context* context, const lang::String& text, int start, int count, float x, float y,
                          Anchor anchor) const = 0;
  /// The text without the characters the font cannot draw.
  virtual lang::String filter(const lang::String& text) const = 0;
  /// Width in pixels of the code units [start, start + count) of the text; 0 for an empty range.
  virtual int getStringWidth(const lang::String& text, int start, int count) const = 0;
  /// Largest extent above the baseline, pixels (at least 0).
  virtual int getMaxAscending() const = 0;
  /// Largest extent below the baseline, pixels (at least 0).
  virtual int getMaxDescending() const = 0;
  /// The font's line spacing value, pixels.
  virtual int getLeading() const = 0;
  /// Extra advance after every character, pixels (may be negative).
  virtual int getTracking() const = 0;
};

}  // namespace game
