#pragma once

#include <cstring>

namespace lang {

template <class T>
class Array;
class Converter;

/// The engine's byte string: UTF-8 by convention, always NUL-terminated, with a 16-byte inline buffer for
/// texts of up to 15 bytes and a heap buffer beyond. Used by value; copies are deep. Apart from the
/// conversion members every operation works on bytes, and the case and white-space operations touch only
/// ASCII bytes.
///
/// Offsets and counts are the caller's contract: they are not checked. A count of -1 (the largest unsigned
/// value) means "all the rest".
class String {
 public:
  /// Capacity of the inline buffer.
  static constexpr int INLINE_CAPACITY = 15;

  String();
  /// Copies the bytes up to the terminator; null gives the empty string.
  String(const char* s);
  /// Decodes count bytes with the source converter and stores the characters as UTF-8; undecodable bytes
  /// are skipped one at a time.
  String(const void* bytes, int count, const Converter& from);
  String(const String& other);
  String(String&& other) noexcept;
  ~String();

  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  String& operator=(const char* s);

  /// Converts native-order UTF-16 up to the first 0 unit.
  static String fromUTF16(const short* s);

  /// Content := min(s.length - start, n) bytes of s from start. Works when s is this string.
  String& assign(const String& s, int start = 0, unsigned int n = ~0u);
  /// Content := n bytes from p; p may point into this string's own buffer.
  String& assign(const char* p, unsigned int n);
  String& assign(const char* p, int n) { return assign(p, unsigned(n)); }
  /// Content := n copies of c.
  String& assign(int n, char c);
  /// Appends min(s.length - start, n) bytes of s from start.
  String& append(const String& s, int start = 0, unsigned int n = ~0u);
  /// Appends n bytes from p (p must not point into this string).
  String& append(const char* p, unsigned int n);
  String& append(const char* p, int n) { return append(p, unsigned(n)); }
  /// Appends n copies of c.
  String& append(int n, char c);
  /// Removes min(length - pos, n) bytes at pos.
  String& erase(int pos, unsigned int n = ~0u);

  String& operator+=(const String& s) { return append(s); }
  String& operator+=(const char* s) { return append(s, unsigned(strlen(s))); }
  String& operator+=(char c) { return append(1, c); }

  /// First position at or after from where s occurs; -1 when not found or either string is empty.
  int indexOf(const String& s, int from = 0) const;
  /// First position at or after from of the byte c; -1 when not found.
  int indexOf(char c, int from = 0) const;
  /// Last position at or before min(from, length - s.length) where s occurs; -1 when not found.
  int lastIndexOf(const String& s, int from = 0x7fffffff) const;
  /// Last position of the byte c at or before from; -1 when not found.
  int lastIndexOf(char c, int from = 0x7fffffff) const;
  /// True when count bytes at pos equal count bytes of s at off; false when a range leaves its string.
  bool regionMatches(int pos, const String& s, int off, int count) const;
  /// False for an empty s or a shorter string; else the first s.length bytes compared as texts.
  bool startsWith(const String& s) const;
  /// True for an empty s; false for a shorter string; else the last s.length bytes compared as texts.
  bool endsWith(const String& s) const;
  /// memcmp over the common prefix; with an equal prefix the shorter text sorts first (-1, 0 or 1).
  int compare(const char* p) const;
  int compare(const String& s) const;

  /// Copy without leading and trailing ASCII white space.
  String trim() const;
  String toUpperCase() const;
  String toLowerCase() const;
  /// Copy with every byte a replaced by b.
  String replace(char a, char b) const;
  /// Copy of count bytes from start (count -1: the rest).
  String substring(int start, unsigned int count = ~0u) const;
  /// The pieces between occurrences of sep; at least one piece, empty pieces kept.
  Array<String> split(const String& sep) const;

  /// Copies min(length, size - 1) bytes and a terminator.
  void get(char* buf, int size) const;
  /// Copies the bytes [begin, end) without a terminator.
  void getChars(int begin, int end, char* buf) const;
  /// Converts the content from UTF-8 with the converter into at most size bytes; returns the bytes the whole
  /// conversion needs.
  int getBytes(void* buf, int size, const Converter& to) const;
  /// Native-order UTF-16 into n units with a terminating 0 unit; returns the units written (at most n - 1).
  int getUTF16(short* buf, int n) const;

  int length() const { return m_len; }
  int capacity() const { return m_cap; }
  bool isEmpty() const { return m_len == 0; }
  const char* c_str() const { return m_cap > INLINE_CAPACITY ? m_buf.heap : m_buf.inl; }
  char* data() { return m_cap > INLINE_CAPACITY ? m_buf.heap : m_buf.inl; }
  char charAt(int i) const { return c_str()[i]; }
  char operator[](int i) const { return c_str()[i]; }
  /// Makes room for n bytes without changing the content.
  void reserve(int n);
  /// Sets the length to n; new bytes are 0.
  void resize(int n);

  /// Skips white space and copies the following word (at most size - 1 bytes and a terminator) into dst;
  /// end is set after the word. Returns the bytes copied.
  static int scanString(const char* src, char* dst, int size, const char** end);
  /// Scans a decimal number: optional white space and sign, digits, fraction, exponent (e, E, d or D).
  /// end is set just after the number's last character; error is 0, or 623 for a '.' without digits on
  /// either side, or 648 for an exponent without digits. Text that does not start with a number gives 0.
  static double scanDouble(const char* text, const char** end, int* error);

 private:
  union Buffer {
    char inl[INLINE_CAPACITY + 1];
    char* heap;
  } m_buf;
  int m_len;
  int m_cap;

  void grow(int needed);
  void setLength(int n) {
    m_len = n;
    data()[n] = 0;
  }
};

bool operator==(const String& a, const char* b);
inline bool operator==(const char* a, const String& b) { return b == a; }
inline bool operator!=(const String& a, const char* b) { return !(a == b); }
bool operator==(const String& a, const String& b);
inline bool operator!=(const String& a, const String& b) { return !(a == b); }
inline bool operator<(const String& a, const String& b) { return a.compare(b) < 0; }
inline bool operator>(const String& a, const String& b) { return a.compare(b) > 0; }
inline bool operator<=(const String& a, const String& b) { return a.compare(b) <= 0; }
inline bool operator>=(const String& a, const String& b) { return a.compare(b) >= 0; }
String operator+(const String& a, const String& b);

}  // namespace lang
