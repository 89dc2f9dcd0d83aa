#pragma once

#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/String.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>

namespace io {

/// A property set read from text: lines of the form "key = value" with comments that begin with "--".
/// Keys are lowered when read; values keep their case and inner blanks, lose their trailing blanks and end
/// at a newline or a ';'. The typed getters fail with an io::IOException that names the key and the set.
///
/// Comments: a "--" starts a comment that runs to the end of its line, except inside a double-quoted span
/// of a line (quotes stay part of the value). A comment on a line of its own disappears together with its
/// end of line and the blank space after it; a comment after a pair leaves the end of its line in place.
///
/// Look-ups and iteration write the parser's scratch buffer: a text from getString() or from an iterator is
/// valid until the next look-up or iterator step on the same parser. One thread at a time.
class PropertyParser : public lang::Object {
 public:
  /// One key (lower case) and its value.
  struct Pair {
    lang::String key;
    lang::String value;
  };

  /// Walks the pairs in text order; the current pair lives in the parser's scratch buffer.
  class ConstIterator {
   public:
    /// With a parser, parses the first pair at or after the position (or becomes the end iterator).
    ConstIterator(PropertyParser const* parser, int position, int line);
    /// Passes white space and comments and parses the next pair, or becomes the end iterator.
    ConstIterator& operator++();
    /// True when the positions or the parsers differ.
    bool operator!=(ConstIterator const& other) const {
      return m_position != other.m_position || m_parser != other.m_parser;
    }
    bool operator==(ConstIterator const& other) const { return !(*this != other); }
    /// The current key.
    char const* key() const;
    /// The current value.
    char const* value() const;

   private:
    PropertyParser const* m_parser;
    int m_position;
    int m_line;
  };

  /// An empty set.
  PropertyParser();
  /// Loads the text as reset() does.
  PropertyParser(lang::String const& text, lang::String const& name);
  ~PropertyParser() override;

  /// Strips the comments, keeps the text and the name (used in messages), parses every pair and sorts the
  /// pairs by key. Throws io::IOException with the "Missing" message for a key without '='; the pairs found
  /// before it stay, unsorted.
  void reset(lang::String const& text, lang::String const& name);

  /// Finds the key (lower case; compared byte for byte) and copies its value and a NUL into the array.
  /// False, leaving the array alone, when the key is absent.
  bool get(char const* key, lang::Array<char>& value) const;
  bool hasKey(char const* key) const;
  /// The value, or null when the key is absent; valid until the next look-up.
  char const* getString(char const* key) const;
  /// The value read as one number that must be a 32-bit integer ("1e2" and "10.0" are fine, "2.5" is not).
  int getInt(char const* key) const;
  float getFloat(char const* key) const;
  /// Two, three or four numbers separated by white space.
  math::float2 getFloat2(char const* key) const;
  math::float3 getFloat3(char const* key) const;
  math::float4 getFloat4(char const* key) const;
  /// "enabled", "true", "1", "yes" or "disabled", "false", "0", "no" in any case.
  bool getBoolean(char const* key) const;

  /// The pairs in text order, as parsed.
  ConstIterator begin() const { return ConstIterator(this, 0, 1); }
  ConstIterator end() const { return ConstIterator(nullptr, 0, -1); }

  /// The pairs sorted by key (for callers that want them all).
  lang::Array<Pair> const& pairs() const { return m_pairs; }
  /// The text after stripping the comments.
  lang::String const& text() const { return m_text; }
  /// The name of the set.
  lang::String const& name() const { return m_name; }

  /// Lowers the ASCII upper-case letters of the NUL-terminated text in the array.
  static void toLowerCase(lang::Array<char>& text);

  PropertyParser(PropertyParser const&) = delete;
  PropertyParser& operator=(PropertyParser const&) = delete;

 private:
  lang::String m_text;
  int m_length;
  lang::String m_name;
  mutable lang::Array<char> m_buffer;
  lang::Array<Pair> m_pairs;

  static lang::String stripComments(lang::String const& text);

  char at(int position) const { return position < m_length ? m_text.c_str()[position] : 0; }
  void skipSpace(int& position, int& line) const;
  void skipComments(int& position, int& line) const;
  void skipLine(int& position, int& line) const;
  bool isComment(int position) const;
  void parseKey(int& position, int& line, lang::Array<char>& buffer) const;
  void parseValue(int& position, int& line, lang::Array<char>& buffer) const;
  void parsePair(int& position, int& line, lang::Array<char>& buffer) const;
  int find(char const* key) const;
  bool fetch(char const* key) const { return get(key, m_buffer); }
  void scanVector(char const* key, float* components, int count, char const* message) const;
};

}  // namespace io
