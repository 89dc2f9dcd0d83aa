#pragma once

#include <lang/Array.h>

#include <functional>

/// The word wrap of UI text: breaks a text of UTF-16 code units into lines narrower than a width, as a font
/// measures them. Breaks come at line feeds (which end a line and are consumed), spaces and zero-width spaces
/// (dropped at a wrap; spaces before a line feed stay when they fit) and after hyphens; a word wider than the
/// line is split where it stops fitting. Every line holds at least one character unless it is empty by a line
/// feed or a space that not even an empty run fits beside, so the wrap always ends, whatever the width.
class TextWrap {
 public:
  /// One line: the code units [start, end) of the text.
  struct Line {
    int start = 0;
    int end = 0;
  };

  /// Width in pixels of the code units [start, start + count) of the text.
  typedef std::function<int(int start, int count)> Measure;

  /// The lines of the n code units of text, each narrower than maxWidth by the measure (a run fits when its
  /// width is strictly below maxWidth), in order.
  static lang::Array<Line> wrap(const short* text, int n, float maxWidth, const Measure& measure);

  /// Line feed, space, hyphen-minus and zero-width space: the code units that break lines.
  static const short LINE_FEED = 10;
  static const short SPACE = 32;
  static const short HYPHEN = 45;
  static const short ZERO_WIDTH_SPACE = short(0x200B);
};
