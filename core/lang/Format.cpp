/*
 * Expands message patterns: Format::format copies literal characters and hands each placeholder to
 * its argument's Formattable::format, which prints a string or a number into the remaining room.
 * Both return the full length the text needs while writing only what fits, so a caller can format
 * into a small buffer and retry with the exact size, as String Format::format() does from 512
 * bytes. Malformed placeholders throw FormatException.
 */
#include <lang/Format.h>

#include <lang/Character.h>
#include <lang/FormatException.h>
#include <lang/throwError.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lang {

namespace {

// Copies a text into dst as far as room allows (always terminated when room > 0); returns its length.
int copyText(char* dst, int room, const char* text, int len) {
  // With no room nothing is written, but the length still comes back so the caller's position
  // keeps counting.
  if (room <= 0) return len;
  if (len < room) {
    memcpy(dst, text, size_t(len));
    dst[len] = 0;
  } else {
    memcpy(dst, text, size_t(room));
    dst[room - 1] = 0;
  }
  return len;
}

// The number's integer truncation for the integer conversions; NaN gives 0 and values outside the int
// range saturate, so that no conversion is undefined.
int truncateToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= double(INT_MAX)) return INT_MAX;
  if (v <= double(INT_MIN)) return INT_MIN;
  return int(v);
}

}  // namespace

int Formattable::format(char* dst, int room, const String& pattern, int optionsStart) const {
  if (m_type == NONE) return 0;
  if (m_type == STRING) return copyText(dst, room, m_text.c_str(), m_text.length());

  const char* p = pattern.c_str();
  int len = pattern.length();
  int optionsEnd = optionsStart;
  while (optionsEnd < len && p[optionsEnd] != '}') ++optionsEnd;

  char letter = 0;
  int width = 0, decimals = 0;
  bool fixed = false, afterDot = false;
  for (int i = optionsStart; i < optionsEnd; ++i) {
    char c = p[i];
    // The first letter ends the scan, so options after it are ignored; unknown characters anywhere
    // are skipped.
    if (c == 'x' || c == 'X' || c == 'd' || c == 'i') {
      letter = c;
      break;
    }
    if (c == '.') {
      afterDot = true;
    } else if (c == '0' || c == '#') {
      if (afterDot)
        ++decimals;
      else if (c == '0')
        ++width;
      else
        fixed = true;
    }
  }

  // For options "00.##" the counts are width 2 and decimals 2, giving "%02.2f"; a letter outranks
  // all other options.
  char conversion[32];
  if (letter)
    snprintf(conversion, sizeof(conversion), "%%%c", letter);
  else if (decimals == 0 && width == 0 && !fixed && m_integer)
    snprintf(conversion, sizeof(conversion), "%%.0f");
  else if (decimals == 0 && width == 0 && !fixed)
    snprintf(conversion, sizeof(conversion), "%%g");
  else if (width == 0)
    snprintf(conversion, sizeof(conversion), "%%.%if", decimals);
  else
    snprintf(conversion, sizeof(conversion), "%%0%i.%if", width, decimals);

  // Fixed notation of large values or widths has no small bound: measure first, then print whole.
  auto print = [&](char* out, size_t size) {
    // The hex conversions take the truncated int as unsigned, so a negative value prints in two's
    // complement.
    if (letter == 'x' || letter == 'X') return snprintf(out, size, conversion, unsigned(truncateToInt(m_number)));
    if (letter) return snprintf(out, size, conversion, truncateToInt(m_number));
    return snprintf(out, size, conversion, m_number);
  };
  char small[128];
  int n = print(small, sizeof(small));
  // An encoding error from snprintf yields an empty text of length 0.
  if (n < 0) return copyText(dst, room, "", 0);
  // Output that does not fit the 128 bytes is printed again into a vector of exactly n + 1 bytes.
  if (size_t(n) < sizeof(small)) return copyText(dst, room, small, n);
  std::vector<char> big(size_t(n) + 1);
  print(big.data(), big.size());
  return copyText(dst, room, big.data(), n);
}

int Format::format(char* buffer, int size) const {
  // A size below 1 returns 1 without reading the pattern or writing anything.
  if (size < 1) return 1;
  const char* p = m_pattern.c_str();
  const int len = m_pattern.length();
  if (len == 0) {
    buffer[0] = 0;
    return 1;
  }
  int pos = 0;
  bool escape = false;
  for (int i = 0; i < len; ++i) {
    char c = p[i];
    if (c == '{' && !escape && i + 1 < len) {
      int close = i + 1;
      while (close < len && p[close] != '}') ++close;
      if (close >= len)
        throwError(
            FormatException(Format("Failed to format \"{0}\", '}' not found after {1}", m_pattern, i + 1)));
      if (close == i + 1)
        throwError(
            FormatException(Format("Failed to format \"{0}\", argument index not found at {1}", m_pattern, i + 1)));
      if (!Character::isDigit(p[i + 1]))
        throwError(FormatException(Format("Failed to format \"{0}\", digit expected at {1}", m_pattern, i + 1)));
      // Only one digit is read, so indices run 0 to 9; in "{12}" the '2' becomes the options and
      // is ignored.
      int index = p[i + 1] - '0';
      if (index >= m_count)
        throwError(
            FormatException(Format("Failed to format \"{0}\", invalid argument index at {1}", m_pattern, i + 1)));
      int options = i + 2 < len && p[i + 2] == ',' ? i + 3 : i + 2;
      // Once pos passes size the room is 0 and a null destination goes in; the argument still
      // returns its full length.
      int room = size - pos > 0 ? size - pos : 0;
      pos += m_args[index].format(room > 0 ? buffer + pos : nullptr, room, m_pattern, options);
      i = close;
      escape = false;
    } else if (c == '\\' && !escape) {
      // The backslash itself is not copied, so a backslash before "{0}" prints "{0}" literally.
      escape = true;
    } else {
      if (pos < size) buffer[pos] = c;
      ++pos;
      escape = false;
    }
  }
  // Terminates at pos, or at the last byte when the text was cut; the result counts the
  // terminator, so one above size tells the caller how many bytes a retry needs.
  buffer[pos < size ? pos : size - 1] = 0;
  return pos + 1;
}

String Format::format() const {
  char buffer[512];
  int count = format(buffer, int(sizeof(buffer)));
  // A count under 512 means the whole message, terminator included, fit; otherwise a second pass
  // uses the exact size.
  if (count < int(sizeof(buffer))) return String(buffer);
  std::vector<char> big(size_t(count) + 2, 0);
  format(big.data(), int(big.size()));
  return String(big.data());
}

}  // namespace lang
