/*
 * Implements an owning byte string. It keeps short contents in an inline buffer and moves to a
 * heap buffer once m_cap exceeds INLINE_CAPACITY, so m_cap decides which union member is live.
 * Editing methods call grow() before writing and setLength() after. Byte conversions decode
 * through a Converter into UTF-8 and back. Searching, comparison, splitting and the decimal
 * scanner scanDouble work on raw bytes.
 */
#include <lang/String.h>

#include <lang/Array.h>
#include <lang/UTFConverter.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <utility>

namespace lang {

namespace {

// Only ASCII bytes count as space, so bytes of multi-byte UTF-8 sequences are never trimmed.
bool isAsciiSpace(unsigned char c) { return c < 0x80 && isspace(c); }

}  // namespace

String::String() : m_len(0), m_cap(INLINE_CAPACITY) { m_buf.inl[0] = 0; }

String::String(const char* s) : String() {
  if (s) assign(s, unsigned(strlen(s)));
}

String::String(const String& other) : String() { assign(other.c_str(), unsigned(other.m_len)); }

// The union is copied as a whole, so a heap buffer changes owner. The source is reset to an empty
// inline string, so its destructor frees nothing.
String::String(String&& other) noexcept : m_len(other.m_len), m_cap(other.m_cap) {
  m_buf = other.m_buf;
  other.m_cap = INLINE_CAPACITY;
  other.m_len = 0;
  other.m_buf.inl[0] = 0;
}

// Works in two passes. The first pass counts the UTF-8 bytes the decoded text needs; the second
// pass encodes into a buffer of exactly that size. Bytes that do not decode are skipped one at a
// time, and code points that do not encode are dropped.
String::String(const void* bytes, int count, const Converter& from) : String() {
  const UTFConverter utf8(UTFConverter::UTF8);
  const char* src = static_cast<const char*>(bytes);
  char scratch[32];
  int total = 0;
  for (int offset = 0; offset < count;) {
    int used = 0, cp = 0, written = 0;
    if (!from.decode(src + offset, src + count, &used, &cp)) {
      ++offset;
      continue;
    }
    if (utf8.encode(scratch, scratch + sizeof(scratch), &written, cp)) total += written;
    offset += used;
  }
  // Input with nothing decodable leaves the string empty.
  if (total == 0) return;
  resize(total);
  char* out = data();
  int pos = 0;
  for (int offset = 0; offset < count;) {
    int used = 0, cp = 0, written = 0;
    if (!from.decode(src + offset, src + count, &used, &cp)) {
      ++offset;
      continue;
    }
    if (utf8.encode(out + pos, out + total, &written, cp)) pos += written;
    offset += used;
  }
}

String::~String() {
  if (m_cap > INLINE_CAPACITY) delete[] m_buf.heap;
}

String& String::operator=(const String& other) {
  if (this != &other) assign(other.c_str(), unsigned(other.m_len));
  return *this;
}

String& String::operator=(String&& other) noexcept {
  if (this != &other) {
    // The string's own heap buffer is freed before the other's buffer is taken over.
    if (m_cap > INLINE_CAPACITY) delete[] m_buf.heap;
    m_buf = other.m_buf;
    m_len = other.m_len;
    m_cap = other.m_cap;
    other.m_cap = INLINE_CAPACITY;
    other.m_len = 0;
    other.m_buf.inl[0] = 0;
  }
  return *this;
}

String& String::operator=(const char* s) {
  if (s)
    assign(s, unsigned(strlen(s)));
  else
    setLength(0);
  return *this;
}

// Counts 16-bit units up to the terminating zero. The converter receives twice that many bytes,
// without the zero.
String String::fromUTF16(const short* s) {
  int units = 0;
  while (s[units] != 0) ++units;
  return String(s, units * 2, UTFConverter(UTFConverter::UTF16));
}

// Capacity grows to 1.5 times its current value, or to needed if that is larger. For example, 20
// with needed 25 gives 30, while 20 with needed 40 gives 40. One extra byte holds the terminator,
// and the copy includes it. Capacity never shrinks.
void String::grow(int needed) {
  if (needed <= m_cap) return;
  int newCap = m_cap + m_cap / 2;
  if (newCap < needed) newCap = needed;
  char* buf = new char[size_t(newCap) + 1];
  memcpy(buf, c_str(), size_t(m_len) + 1);
  if (m_cap > INLINE_CAPACITY) delete[] m_buf.heap;
  m_buf.heap = buf;
  m_cap = newCap;
}

void String::reserve(int n) { grow(n); }

void String::resize(int n) {
  grow(n);
  // Bytes added by enlarging the string are zero-filled.
  if (n > m_len) memset(data() + m_len, 0, size_t(n - m_len));
  setLength(n);
}

// The count is clamped to the bytes available from start. Assigning from the string itself trims
// in place. For example, "abcdef" with start 2 and n 3 becomes "abcde" after the first erase, then
// "cde" after the second.
String& String::assign(const String& s, int start, unsigned int n) {
  unsigned avail = unsigned(s.m_len - start);
  unsigned count = avail < n ? avail : n;
  if (&s == this) {
    erase(start + int(count));
    erase(0, unsigned(start));
    return *this;
  }
  return assign(s.c_str() + start, count);
}

String& String::assign(const char* p, unsigned int n) {
  const char* own = c_str();
  // A pointer into the string's own buffer is redirected to the substring path, because grow()
  // could free that buffer before the copy.
  if (p >= own && p <= own + m_len) return assign(*this, int(p - own), n);
  grow(int(n));
  memcpy(data(), p, n);
  setLength(int(n));
  return *this;
}

String& String::assign(int n, char c) {
  grow(n);
  memset(data(), c, size_t(n));
  setLength(n);
  return *this;
}

String& String::append(const String& s, int start, unsigned int n) {
  unsigned avail = unsigned(s.m_len - start);
  unsigned count = avail < n ? avail : n;
  // The count is clamped to the bytes available after start, and nothing happens when none remain.
  if (count == 0) return *this;
  grow(m_len + int(count));  // may move s's buffer when s is this string: read it afterwards
  memmove(data() + m_len, s.c_str() + start, count);
  setLength(m_len + int(count));
  return *this;
}

String& String::append(const char* p, unsigned int n) {
  if (n == 0) return *this;
  grow(m_len + int(n));
  memcpy(data() + m_len, p, n);
  setLength(m_len + int(n));
  return *this;
}

String& String::append(int n, char c) {
  if (n <= 0) return *this;
  grow(m_len + n);
  memset(data() + m_len, c, size_t(n));
  setLength(m_len + n);
  return *this;
}

// The count is clamped to the bytes after pos. The tail is moved down over the erased range; for
// example, "hello" with erase(1, 2) becomes "hlo".
String& String::erase(int pos, unsigned int n) {
  unsigned avail = unsigned(m_len - pos);
  unsigned count = avail < n ? avail : n;
  if (count == 0) return *this;
  char* d = data();
  memmove(d + pos, d + pos + count, size_t(m_len) - pos - count);
  setLength(m_len - int(count));
  return *this;
}

int String::indexOf(const String& s, int from) const {
  // An empty string or an empty needle never matches. A negative from is treated as 0.
  if (m_len == 0 || s.m_len == 0) return -1;
  if (from < 0) from = 0;
  const char* d = c_str();
  // Compared as m_len - s.m_len, so that a start near INT_MAX cannot overflow.
  for (int i = from; i <= m_len - s.m_len; ++i)
    if (d[i] == s.c_str()[0] && memcmp(d + i, s.c_str(), size_t(s.m_len)) == 0) return i;
  return -1;
}

int String::indexOf(char c, int from) const {
  if (from < 0) from = 0;
  const char* d = c_str();
  for (int i = from; i < m_len; ++i)
    if (d[i] == c) return i;
  return -1;
}

int String::lastIndexOf(const String& s, int from) const {
  // An empty needle matches at from, clamped to the length. A negative from gives -1.
  if (s.m_len == 0) {
    int r = from < m_len ? from : m_len;
    return r >= 0 ? r : -1;
  }
  // The backward scan starts at the last position where the needle still fits, or at from if that
  // is smaller.
  int start = m_len - s.m_len;
  if (from < start) start = from;
  const char* d = c_str();
  for (int i = start; i >= 0; --i)
    if (memcmp(d + i, s.c_str(), size_t(s.m_len)) == 0) return i;
  return -1;
}

int String::lastIndexOf(char c, int from) const {
  // The start is clamped to the last index, so an empty string scans nothing and returns -1.
  int start = from < m_len - 1 ? from : m_len - 1;
  const char* d = c_str();
  for (int i = start; i >= 0; --i)
    if (d[i] == c) return i;
  return -1;
}

bool String::regionMatches(int pos, const String& s, int off, int count) const {
  if (pos < 0 || off < 0) return false;
  // A negative count compares zero bytes. It therefore returns true whenever both positions lie
  // within their strings.
  int n = count > 0 ? count : 0;
  // Compared as lengths left, so that a start or count near INT_MAX cannot overflow.
  if (pos > m_len || n > m_len - pos || off > s.m_len || n > s.m_len - off) return false;
  return memcmp(c_str() + pos, s.c_str() + off, size_t(n)) == 0;
}

bool String::startsWith(const String& s) const {
  // Unlike endsWith, an empty string or an empty prefix gives false. strncmp stops at a zero byte,
  // so bytes after an embedded zero are not compared.
  if (m_len < s.m_len || m_len == 0 || s.m_len == 0) return false;
  return strncmp(c_str(), s.c_str(), size_t(s.m_len)) == 0;
}

bool String::endsWith(const String& s) const {
  if (s.m_len == 0) return true;
  if (m_len < s.m_len) return false;
  return strncmp(c_str() + m_len - s.m_len, s.c_str(), size_t(s.m_len)) == 0;
}

namespace {

// Compares the common length with memcmp; if those bytes are equal, the shorter string is smaller.
// For example, "ab" against "abc" gives -1.
int compareBytes(const char* a, int alen, const char* b, int blen) {
  int n = alen < blen ? alen : blen;
  int r = memcmp(a, b, size_t(n));
  if (r != 0) return r;
  return alen < blen ? -1 : alen > blen ? 1 : 0;
}

}  // namespace

int String::compare(const char* p) const { return compareBytes(c_str(), m_len, p, int(strlen(p))); }

int String::compare(const String& s) const { return compareBytes(c_str(), m_len, s.c_str(), s.m_len); }

String String::trim() const {
  const unsigned char* d = reinterpret_cast<const unsigned char*>(c_str());
  int b = 0, e = m_len;
  while (b < e && isAsciiSpace(d[b])) ++b;
  while (e > b && isAsciiSpace(d[e - 1])) --e;
  return substring(b, unsigned(e - b));
}

// Only ASCII bytes are case-mapped, so UTF-8 multi-byte sequences pass through unchanged.
String String::toUpperCase() const {
  String r(*this);
  char* d = r.data();
  for (int i = 0; i < r.m_len; ++i)
    if (static_cast<unsigned char>(d[i]) < 0x80) d[i] = char(toupper(static_cast<unsigned char>(d[i])));
  return r;
}

String String::toLowerCase() const {
  String r(*this);
  char* d = r.data();
  for (int i = 0; i < r.m_len; ++i)
    if (static_cast<unsigned char>(d[i]) < 0x80) d[i] = char(tolower(static_cast<unsigned char>(d[i])));
  return r;
}

String String::replace(char a, char b) const {
  String r(*this);
  char* d = r.data();
  for (int i = 0; i < r.m_len; ++i)
    if (d[i] == a) d[i] = b;
  return r;
}

String String::substring(int start, unsigned int count) const {
  String r;
  // assign() clamps the count, so a count past the end yields the rest of the string.
  r.assign(*this, start, count);
  return r;
}

Array<String> String::split(const String& sep) const {
  Array<String> pieces;
  // An empty separator or an empty string yields one piece, a copy of this string.
  if (sep.m_len == 0 || m_len == 0) {
    pieces.add(*this);
    return pieces;
  }
  int from = 0;
  // Adjacent separators give empty pieces, and a trailing separator gives an empty last piece. For
  // example, "a,,b" split at "," gives "a", "" and "b".
  for (int at = indexOf(sep, 0); at >= 0; at = indexOf(sep, from)) {
    pieces.add(substring(from, unsigned(at - from)));
    from = at + sep.m_len;
  }
  pieces.add(substring(from));
  return pieces;
}

void String::get(char* buf, int size) const {
  if (size <= 0) return;
  // At most size - 1 bytes are copied, and a terminator always follows.
  int n = m_len < size - 1 ? m_len : size - 1;
  memcpy(buf, c_str(), size_t(n));
  buf[n] = 0;
}

void String::getChars(int begin, int end, char* buf) const {
  // No terminator is written.
  if (begin < end) memcpy(buf, c_str() + begin, size_t(end - begin));
}

// Decodes the string's UTF-8 and re-encodes each code point with `to`. Only bytes that fit in size
// are written, but all are counted, so the result is the full encoded length and may exceed size.
// Undecodable bytes and code points `to` rejects are skipped.
int String::getBytes(void* buf, int size, const Converter& to) const {
  if (m_len == 0) return 0;
  const UTFConverter utf8(UTFConverter::UTF8);
  const char* d = c_str();
  char* out = static_cast<char*>(buf);
  char scratch[8];
  int total = 0;
  for (int offset = 0; offset < m_len;) {
    int used = 0, cp = 0, written = 0;
    if (!utf8.decode(d + offset, d + m_len, &used, &cp)) {
      ++offset;
      continue;
    }
    offset += used;
    if (!to.encode(scratch, scratch + sizeof(scratch), &written, cp)) continue;
    for (int i = 0; i < written && total + i < size; ++i) out[total + i] = scratch[i];
    total += written;
  }
  return total;
}

int String::getUTF16(short* buf, int n) const {
  int bytes = getBytes(buf, 2 * n, UTFConverter(UTFConverter::UTF16));
  // The unit count is limited to n - 1, so the terminator always fits in the buffer of n units.
  int units = bytes / 2 < n - 1 ? bytes / 2 : n - 1;
  buf[units] = 0;
  return units;
}

// Skips leading space and copies one space-delimited word, cut to size - 1 bytes and terminated.
// end goes past the whole word even when the copy was cut. The result is the number of bytes
// copied.
int String::scanString(const char* src, char* dst, int size, const char** end) {
  const char* p = src;
  while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
  const char* word = p;
  while (*p && !isspace(static_cast<unsigned char>(*p))) ++p;
  int len = int(p - word);
  int n = len < size - 1 ? len : size - 1;
  memcpy(dst, word, size_t(n));
  dst[n] = 0;
  if (end) *end = p;
  return n;
}

// Powers 10^-1 .. 10^-18 as exact decimal constants; further fraction digits multiply by 0.1.
static const double kFractionScale[18] = {1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,
                                          1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18};

double String::scanDouble(const char* text, const char** endOut, int* errorOut) {
  const char* endLocal;
  int errorLocal;
  const char*& end = endOut ? *endOut : endLocal;
  int& error = errorOut ? *errorOut : errorLocal;
  error = 0;
  end = text;
  const char* p = text;
  if (*p == 0) return 0;

  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // A magnitude not below DBL_MAX, including infinity and NaN, becomes HUGE_VAL with the sign.
  auto finish = [](double sign, double value) {
    if (!(std::fabs(value) < DBL_MAX)) return sign * HUGE_VAL;
    return sign * value;
  };
  // The number ends at the last character of the text: end goes just after it.
  auto endsText = [&](const char* q) {
    if (q[1] != 0) return false;
    end = q + 1;
    return true;
  };
  // end always follows p, so it marks the first unconsumed character.
  auto advance = [&]() { end = ++p; };

  while (isspace(static_cast<unsigned char>(*p))) {
    // Text that is only space, or only a sign, returns 0.
    if (p[1] == 0) return 0;
    advance();
  }
  double sign = 1;
  if (*p == '+' || *p == '-') {
    sign = *p == '-' ? -1 : 1;
    if (p[1] == 0) return 0;
    advance();
  }

  bool digits = false;
  double sum = 0;
  if (isDigit(*p)) {
    digits = true;
    double value = 0;
    for (;;) {
      // Digits accumulate as value * 10 + digit. For example, "42" gives sum 4, then value 40,
      // then sum 42.
      sum = value + (*p - '0');
      if (endsText(p)) return finish(sign, sum);
      advance();
      if (!isDigit(*p)) break;
      value = sum * 10;
    }
  }

  if (*p == '.') {
    // A trailing '.' ends the number after the dot when integer digits came before it. A lone '.'
    // returns 0 with end still at its start.
    if (p[1] == 0) {
      if (!digits) return 0;
      end = p + 1;
      return finish(sign, sum);
    }
    advance();
    if (!isDigit(*p)) {
      if (!digits) {
        // A '.' with no digits on either side sets error 623.
        error = 623;
        return 0;
      }
    } else {
      double scale = 1;
      for (int k = 0;; ++k) {
        // The first 18 fraction digits are scaled from the table, and later ones by repeated
        // multiplication by 0.1. For example, ".25" gives 0.2 + 0.05.
        scale = k < 18 ? kFractionScale[k] : scale * 0.1;
        sum += (*p - '0') * scale;
        if (endsText(p)) return finish(sign, sum);
        advance();
        if (!isDigit(*p)) break;
      }
      digits = true;
    }
  }

  if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
    // The text ending right after the exponent letter or its sign returns 0.
    if (p[1] == 0) return 0;
    advance();
    double expSign = 1;
    if (*p == '+' || *p == '-') {
      expSign = *p == '-' ? -1 : 1;
      if (p[1] == 0) return 0;
      advance();
    }
    if (!isDigit(*p)) {
      // An exponent letter without digits sets error 648.
      error = 648;
      return 0;
    }
    double e = 0;
    for (;;) {
      e += *p - '0';
      if (endsText(p)) break;
      advance();
      if (!isDigit(*p)) break;
      e *= 10;
    }
    // An exponent too large to hold gives HUGE_VAL for a positive exponent and a nonzero mantissa,
    // and 0 otherwise.
    if (!(e < DBL_MAX)) return expSign > 0 && sum != 0 ? sign * HUGE_VAL : 0;
    double power = pow(10.0, expSign * e);
    // An overflowing power of ten gives HUGE_VAL when the mantissa is nonzero, otherwise 0. A tiny
    // power may underflow the product to 0.
    if (!(power < DBL_MAX)) return sum != 0 ? sign * HUGE_VAL : 0;
    return finish(sign, sum * power);
  }

  if (!digits) return 0;
  return finish(sign, sum);
}

bool operator==(const String& a, const char* b) {
  size_t n = strlen(b);
  // Lengths are compared first, so a String holding a zero byte never equals the shorter C string.
  return size_t(a.length()) == n && memcmp(a.c_str(), b, n) == 0;
}

bool operator==(const String& a, const String& b) {
  return a.length() == b.length() && memcmp(a.c_str(), b.c_str(), size_t(a.length())) == 0;
}

String operator+(const String& a, const String& b) {
  // The result starts as a copy of a, and b's bytes are appended to it.
  String r(a);
  r.append(b);
  return r;
}

}  // namespace lang
