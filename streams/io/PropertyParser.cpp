/*
 * Parses a comment-stripped property text into key/value pairs sorted by key, and answers typed
 * look-ups from them. reset() strips the comments and walks the text with ConstIterator. Each
 * iterator step calls skipComments and parsePair, which write the current pair into the shared
 * mutable scratch buffer as key, NUL, value, NUL; reset() copies each pair into m_pairs. Look-ups
 * binary-search m_pairs through find() and copy the value into that same buffer through fetch().
 * The typed getters parse the copy and throw through fail().
 */
#include <io/IOException.h>
#include <io/PropertyParser.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <string.h>

#include <algorithm>
#include <climits>

namespace io {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Formats the pattern with the key as {0} and the set's name as {1}.
[[noreturn]] void fail(char const* pattern, char const* key, lang::String const& name) {
  lang::throwError(IOException(lang::Format(pattern, key, name)));
}

}  // namespace

PropertyParser::PropertyParser() : m_length(0) {}

PropertyParser::PropertyParser(lang::String const& text, lang::String const& name) : m_length(0) { reset(text, name); }

PropertyParser::~PropertyParser() {}

// Example: "a = 1 -- x\n  -- y\nb=2" becomes "a = 1 \n  b=2". The blanks before the second comment
// were already copied; that comment's newline and the blanks after it are gone.
lang::String PropertyParser::stripComments(lang::String const& text) {
  char const* in = text.c_str();
  int const n = text.length();
  lang::String out;
  out.reserve(n);
  bool quoted = false;    // inside a double-quoted span of the current line
  bool lineBlank = true;  // nothing but blanks kept since the last newline
  for (int i = 0; i < n;) {
    char c = in[i];
    if (!quoted && c == '-' && i + 1 < n && in[i + 1] == '-') {
      int j = i;
      while (j < n && in[j] != '\n') ++j;
      // A comment that reaches the end of the text ends the copy.
      if (j == n) break;
      if (lineBlank) {
        // A comment line goes away with its end of line and the blank space after it.
        ++j;
        while (j < n && isSpace(in[j])) ++j;
      }
      // After a pair the end of line stays, so the next line is not joined to the value.
      i = j;
      continue;
    }
    if (c == '\n') {
      quoted = false;
      lineBlank = true;
    } else if (c == '"') {
      quoted = !quoted;
      lineBlank = false;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      lineBlank = false;
    }
    out += c;
    ++i;
  }
  return out;
}

void PropertyParser::reset(lang::String const& text, lang::String const& name) {
  m_text = stripComments(text);
  m_length = m_text.length();
  m_name = name;
  m_pairs.clear();
  // Each step overwrites the scratch buffer, so the key and value are copied into Strings at once.
  for (ConstIterator it = begin(); it != end(); ++it) {
    Pair pair;
    pair.key = it.key();
    pair.value = it.value();
    m_pairs.add(pair);
  }
  // Stable, so that with a repeated key the first one in the text is found.
  std::stable_sort(m_pairs.begin(), m_pairs.end(),
                   [](Pair const& a, Pair const& b) { return a.key.compare(b.key) < 0; });
}

int PropertyParser::find(char const* key) const {
  // Lower-bound search that ends at the first key not less than the wanted one. With keys a, b, b,
  // c and key b: mid 2 and mid 1 move hi to 1, then mid 0 moves lo to 1, so the earlier b is
  // returned.
  int lo = 0, hi = m_pairs.size();
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (m_pairs[mid].key.compare(key) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < m_pairs.size() && m_pairs[lo].key.compare(key) == 0) return lo;
  return -1;
}

bool PropertyParser::get(char const* key, lang::Array<char>& value) const {
  int index = find(key);
  if (index < 0) return false;
  lang::String const& v = m_pairs[index].value;
  // Room for the value and its NUL; an empty value gives a one-byte array holding only the NUL.
  value.resize(v.length() + 1);
  memcpy(value.data(), v.c_str(), size_t(v.length()) + 1);
  return true;
}

bool PropertyParser::hasKey(char const* key) const { return fetch(key); }

char const* PropertyParser::getString(char const* key) const { return fetch(key) ? m_buffer.data() : nullptr; }

int PropertyParser::getInt(char const* key) const {
  if (!fetch(key)) fail("Failed to parse number, no key {0} in \"{1}\"", key, m_name);
  int error = 0;
  double number = lang::String::scanDouble(m_buffer.data(), nullptr, &error);
  if (error != 0) fail("Failed to parse integer {0} from \"{1}\"", key, m_name);
  // Range first: converting a number outside the int range is undefined.
  if (!(number >= double(INT_MIN) && number <= double(INT_MAX)) || double(int(number)) != number)
    fail("Failed to parse integer {0} from \"{1}\" (number is not integer)", key, m_name);
  // Reached only for whole numbers in range: "1e2" scans to 100.0 and gives 100. NaN fails the
  // range test because both of its comparisons are false.
  return int(number);
}

float PropertyParser::getFloat(char const* key) const {
  if (!fetch(key)) fail("Failed to parse number, no key {0} in \"{1}\"", key, m_name);
  int error = 0;
  double number = lang::String::scanDouble(m_buffer.data(), nullptr, &error);
  if (error != 0) fail("Failed to parse number {0} from \"{1}\"", key, m_name);
  return float(number);
}

void PropertyParser::scanVector(char const* key, float* components, int count, char const* message) const {
  if (!fetch(key)) fail("Failed to parse number, no key {0} in \"{1}\"", key, m_name);
  char const* p = m_buffer.data();
  for (int i = 0; i < count; ++i) {
    int error = 0;
    char const* end = p;
    // Each number starts where the previous one ended; text after the count-th number is not read.
    double number = lang::String::scanDouble(p, &end, &error);
    if (error != 0) fail(message, key, m_name);
    components[i] = float(number);
    p = end;
  }
}

math::float2 PropertyParser::getFloat2(char const* key) const {
  float v[2];
  scanVector(key, v, 2, "Failed to parse 2-vector {0} from  \"{1}\"");
  return math::float2(v[0], v[1]);
}

math::float3 PropertyParser::getFloat3(char const* key) const {
  float v[3];
  scanVector(key, v, 3, "Failed to parse 3-vector {0} from  \"{1}\"");
  return math::float3(v[0], v[1], v[2]);
}

math::float4 PropertyParser::getFloat4(char const* key) const {
  float v[4];
  scanVector(key, v, 4, "Failed to parse 4-vector {0} from  \"{1}\"");
  return math::float4(v[0], v[1], v[2], v[3]);
}

bool PropertyParser::getBoolean(char const* key) const {
  if (!fetch(key)) fail("Failed to parse boolean, no key {0} in \"{1}\"", key, m_name);
  // Lowers only the scratch copy; the value stored in m_pairs keeps its case.
  toLowerCase(m_buffer);
  char const* v = m_buffer.data();
  for (char const* word : {"enabled", "true", "1", "yes"})
    if (strcmp(v, word) == 0) return true;
  for (char const* word : {"disabled", "false", "0", "no"})
    if (strcmp(v, word) == 0) return false;
  fail("Failed to parse boolean {0} from \"{1}\"", key, m_name);
}

void PropertyParser::toLowerCase(lang::Array<char>& text) {
  for (int i = 0; i < text.size() && text[i] != 0; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') text[i] = char(c - 'A' + 'a');
  }
}

void PropertyParser::skipSpace(int& position, int& line) const {
  while (position < m_length && isSpace(at(position))) {
    if (at(position) == '\n') ++line;
    ++position;
  }
}

bool PropertyParser::isComment(int position) const {
  return position + 1 < m_length && at(position) == '-' && at(position + 1) == '-';
}

void PropertyParser::skipLine(int& position, int& line) const {
  while (position < m_length && at(position) != '\n') ++position;
  if (position < m_length) {
    ++position;
    ++line;
  }
}

// Loops until none of blanks, a "--" comment line or a ';' separator comes next, so several of
// them in a row are all passed.
void PropertyParser::skipComments(int& position, int& line) const {
  for (;;) {
    skipSpace(position, line);
    if (isComment(position)) {
      skipLine(position, line);
    } else if (at(position) == ';' && position < m_length) {
      // The ';' that ended the previous value separates it from the next pair.
      ++position;
    } else {
      break;
    }
  }
}

void PropertyParser::parseKey(int& position, int&, lang::Array<char>& buffer) const {
  while (position < m_length) {
    char c = at(position);
    // A key is empty when the position stands on '=': "=5" gives the key "" and the value "5".
    if (c == 0 || c == '=' || isSpace(c)) break;
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    buffer.add(c);
    ++position;
  }
  buffer.add(0);
}

void PropertyParser::parseValue(int& position, int&, lang::Array<char>& buffer) const {
  int start = position;
  while (position < m_length) {
    char c = at(position);
    if (c == '\n' || c == ';' || c == 0) break;
    ++position;
  }
  int end = position;
  while (end > start && isSpace(at(end - 1))) --end;
  for (int i = start; i < end; ++i) buffer.add(at(i));
  buffer.add(0);
}

void PropertyParser::parsePair(int& position, int& line, lang::Array<char>& buffer) const {
  buffer.clear();
  skipSpace(position, line);
  // Taken before the key is read, so the message names the line where the key began.
  int keyLine = line;
  parseKey(position, line, buffer);
  // The blanks skipped here may include newlines, so "a\n= 1" parses as a = 1.
  skipSpace(position, line);
  if (position < m_length && at(position) == '=') {
    ++position;
    // This also crosses newlines: in "a =\nb = 1" the value of a is "b = 1".
    skipSpace(position, line);
    parseValue(position, line, buffer);
    return;
  }
  lang::throwError(IOException(lang::Format("Missing \"{0}=<value>\" on line {1} of property set \"{2}\":\n{3}",
                                            lang::String(buffer.data()), keyLine, m_name, m_text)));
}

PropertyParser::ConstIterator::ConstIterator(PropertyParser const* parser, int position, int line)
    : m_parser(parser), m_position(position), m_line(line) {
  // Steps once so the iterator stands on the first pair; with a null parser it is the end iterator
  // as built.
  if (m_parser) ++*this;
}

PropertyParser::ConstIterator& PropertyParser::ConstIterator::operator++() {
  m_parser->skipComments(m_position, m_line);
  if (m_position < m_parser->m_length && m_parser->at(m_position) != 0) {
    m_parser->parsePair(m_position, m_line, m_parser->m_buffer);
  } else {
    m_parser = nullptr;
    // Zeroed so the exhausted iterator equals end(), which also has position 0 and no parser.
    m_position = 0;
  }
  return *this;
}

char const* PropertyParser::ConstIterator::key() const { return m_parser->m_buffer.data(); }

char const* PropertyParser::ConstIterator::value() const {
  char const* key = m_parser->m_buffer.data();
  // The value starts just past the key's NUL in the key, NUL, value, NUL layout that parsePair
  // writes.
  return key + strlen(key) + 1;
}

}  // namespace io
