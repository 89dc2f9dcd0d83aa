#include <TextWrap.h>

namespace {

bool isHighSurrogate(short unit) { return (unsigned short)unit >= 0xD800 && (unsigned short)unit <= 0xDBFF; }
bool isLowSurrogate(short unit) { return (unsigned short)unit >= 0xDC00 && (unsigned short)unit <= 0xDFFF; }

class Wrapper {
 public:
  Wrapper(const short* text, int n, float maxWidth, const TextWrap::Measure& measure)
      : m_text(text), m_n(n), m_maxWidth(maxWidth), m_measure(measure) {}

  short at(int i) const { return m_text[i]; }

  /// Where the word at i ends: before the first line feed, space or zero-width space, after the first hyphen,
  /// or at the end of the text.
  int wordEnd(int i) const {
    for (; i < m_n; ++i) {
      const short c = m_text[i];
      if (c == TextWrap::LINE_FEED || c == TextWrap::SPACE || c == TextWrap::ZERO_WIDTH_SPACE) return i;
      if (c == TextWrap::HYPHEN) return i + 1;
    }
    return m_n;
  }

  bool fits(int start, int end) const { return float(m_measure(start, end - start)) < m_maxWidth; }

  /// The line that starts at pos, and where the text goes on after it (*next; a line feed there is the
  /// line's end, which the caller consumes).
  TextWrap::Line line(int pos, int* next) const {
    int end = wordEnd(pos);
    bool extended = false;
    int lineEnd = pos;
    int wordStart = pos;
    for (;;) {
      if (fits(pos, end)) {
        if (end == m_n || at(end) == TextWrap::LINE_FEED) {
          *next = end;
          return {pos, end};
        }
        int skip = end;
        while (skip < m_n && (at(skip) == TextWrap::SPACE || at(skip) == TextWrap::ZERO_WIDTH_SPACE)) ++skip;
        if (skip == m_n) {
          *next = m_n;
          return {pos, end};
        }
        // Try the next word on this line too, with the spaces before it.
        extended = true;
        lineEnd = end;
        wordStart = skip;
        end = wordEnd(skip);
        continue;
      }
      if (extended) {
        *next = wordStart;
        return {pos, lineEnd};
      }
      // Not even an empty run fits (a width of 0 or less): a line feed ends an empty line, a space is dropped.
      if (end == pos) {
        *next = at(pos) == TextWrap::LINE_FEED ? pos : pos + 1;
        return {pos, pos};
      }
      // One word wider than the line: split it before the first unit that no longer fits, keeping at least
      // one character on the line and a surrogate pair whole.
      int k = 1;
      while (pos + k < end && fits(pos, pos + k)) ++k;
      int cut = pos + k - 1;
      if (cut <= pos) cut = pos + 1;
      if (cut < m_n && isHighSurrogate(at(cut - 1)) && isLowSurrogate(at(cut))) cut = cut - 1 > pos ? cut - 1 : cut + 1;
      *next = cut;
      return {pos, cut};
    }
  }

 private:
  const short* m_text;
  int m_n;
  float m_maxWidth;
  const TextWrap::Measure& m_measure;
};

}  // namespace

lang::Array<TextWrap::Line> TextWrap::wrap(const short* text, int n, float maxWidth, const Measure& measure) {
  lang::Array<Line> lines;
  const Wrapper wrapper(text, n, maxWidth, measure);
  for (int pos = 0; pos < n;) {
    int next = pos;
    lines.add(wrapper.line(pos, &next));
    if (next < n && text[next] == LINE_FEED) ++next;
    pos = next;
  }
  return lines;
}
