#pragma once

namespace util {

/// Base64 with the standard alphabet of RFC 4648 and "=" padding. Results are allocated with malloc and
/// freed by the caller with free; a decoded result is followed by a NUL byte that it does not count.
class Base64 {
 public:
  /// The encoding of size bytes as NUL-terminated text; null for a size of 0.
  static char* encode(char const* data, int size);
  /// The encoding of the text's bytes up to its NUL.
  static char* encode(char const* text);

  /// Decodes up to size bytes of text (stopping early at a NUL byte), passing over blanks, tabs and line
  /// ends. Padding may be left out, but "=" that is there must complete the last group of two or three
  /// symbols. Null for a character outside the alphabet, a "=" anywhere else, text after the padding, or a
  /// last group of one symbol. When length is not null it receives the number of bytes decoded, which is how
  /// to tell a decoded NUL from the end.
  static char* decode(char const* text, int size, int* length = nullptr);
  /// Decodes the text up to its NUL.
  static char* decode(char const* text);
};

}  // namespace util
