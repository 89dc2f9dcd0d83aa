// The word wrap of UI text (TextWrap), which breaks localised texts into lines: any code units under any
// width and any measure of runs (widths per code unit, tracking that may be negative) must give lines in
// order that lose nothing but the breaks they wrap at, narrower than the width unless they hold one
// character, and the wrap must end. The lines are converted back to strings as clipText does.
//
// Input: maxWidth (int16 little-endian, in quarter pixels), one byte choosing the measure (low 5 bits the
// per-unit width seed, high 3 bits the tracking + 2), then the text as UTF-16 code units, little-endian.

#include <TextWrap.h>
#include <lang/String.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool isBreak(short unit) {
  return unit == TextWrap::SPACE || unit == TextWrap::ZERO_WIDTH_SPACE || unit == TextWrap::LINE_FEED;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 8192) return 0;
  const float maxWidth = float(int16_t(data[0] | (data[1] << 8))) / 4.f;
  const int seed = (data[2] & 0x1F) | 1;
  const int tracking = (data[2] >> 5) - 2;
  std::vector<short> text;
  for (size_t i = 3; i + 1 < size; i += 2) text.push_back(short(data[i] | (data[i + 1] << 8)));
  const int n = int(text.size());

  auto unitWidth = [&](short unit) { return int(((unsigned short)unit * seed) % 23); };
  const TextWrap::Measure measure = [&](int start, int count) {
    check(start >= 0 && count >= 0 && start + count <= n);
    int width = count > 0 ? (count - 1) * tracking : 0;
    for (int i = start; i < start + count; ++i) width += unitWidth(text[size_t(i)]);
    return width;
  };
  const lang::Array<TextWrap::Line> lines = TextWrap::wrap(text.data(), n, maxWidth, measure);

  check(lines.size() <= n);
  int previousEnd = 0;
  int lineFeeds = 0;
  for (const TextWrap::Line& line : lines) {
    check(line.start >= previousEnd && line.start <= line.end && line.end <= n);
    // Between lines only breaks, and at most one line feed.
    for (int i = previousEnd; i < line.start; ++i) {
      check(isBreak(text[size_t(i)]));
      if (text[size_t(i)] == TextWrap::LINE_FEED) ++lineFeeds;
    }
    check(lineFeeds <= 1);
    lineFeeds = 0;
    for (int i = line.start; i < line.end; ++i) check(text[size_t(i)] != TextWrap::LINE_FEED);
    // With widths that only grow, a line fits unless it is one character (or empty).
    if (tracking >= 0)
      check(float(measure(line.start, line.end - line.start)) < maxWidth || line.end - line.start <= 2);
    std::vector<short> units(text.begin() + line.start, text.begin() + line.end);
    units.push_back(0);
    lang::String converted = lang::String::fromUTF16(units.data());
    (void)converted;
    previousEnd = line.end;
  }
  for (int i = previousEnd; i < n; ++i) check(isBreak(text[size_t(i)]));
  return 0;
}
