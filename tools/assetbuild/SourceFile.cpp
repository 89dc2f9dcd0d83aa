/*
 * Parses an asset source file into a SourceFile. read splits each line into words with splitLine,
 * which handles quotes, escapes and comments. It passes every non-empty line to Parser::statement,
 * which dispatches on the first word. The block opened last (sheet, composite, font or text)
 * decides which later statements are allowed and where they are stored. Each problem throws
 * BuildError through SourceFile::fail with the line. After the last line, finish checks the rules
 * that span the whole source.
 */
#include "SourceFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace assetbuild {

const char* const SOURCE_LANGUAGE =
    R"(Source files: one statement per line. '#' at the start of a word begins a comment; words are
separated by blanks; a word in double quotes may hold blanks and the escapes \" \\ \n \t and
\uXXXX (a character by its hex code). Paths are relative to the source file's directory. Numbers
are whole pixels. A source describes at most one sheet, one font and one text set, and any number of
composite sprites.

  sheet IMAGE.png                         a sprite sheet over an existing image (copied beside the output)
    sprite NAME X Y WIDTH HEIGHT [pivot PX PY | pivot center]
  sheet IMAGE.png pack [padding N] [width W]
                                          a sheet whose image the builder packs and writes beside the output
    sprite NAME FILE.png [pivot PX PY | pivot center]
                                          the pivot is measured from the sprite's top-left corner (default 0 0)

  compo NAME                              a composite sprite of sprites that some loaded sheet holds
    part SPRITE X Y                       the sprite's pivot X, Y pixels from the composite's pivot

  font IMAGE.png                          a bitmap font
    leading N                             line spacing value (default 0)
    tracking N                            extra advance after every character (default 0)
    truetype FILE.ttf SIZE                rasterise a TrueType font at SIZE pixels into IMAGE.png (written)
    chars "TEXT"                          characters to rasterise, added in order (default: range 32 126)
    range FIRST LAST                      the code points FIRST to LAST
  or, for a glyph image (copied beside the output):
    glyph CODE X Y WIDTH HEIGHT BASELINE  CODE a number or a one-character text; BASELINE from the top edge
    grid CELLW CELLH BASELINE COLUMNS "CHARS"
                                          fixed cells, COLUMNS per row from the top-left corner, in the order
                                          of CHARS

  texts LOCALE...                         a localised text set in these locales, in this order
    text ID                               one text id, followed by one line per locale:
      LOCALE "TEXT"
)";

namespace {

// quoted records that the word was in double quotes. Then number rejects it, and statement never
// treats it as a keyword.
struct Word {
  std::string text;
  bool quoted = false;
};

// Decodes one UTF-8 character at p; false for a malformed sequence.
bool decodeUtf8(const std::string& s, size_t& p, unsigned& code) {
  // The lead byte gives the payload bits and the number of continuation bytes. For example, "é" is
  // C3 A9: the lead gives code 3 with one extra byte, and then (3 << 6) | 0x29 = 0xE9.
  const unsigned char c = (unsigned char)s[p];
  int extra;
  if (c < 0x80) {
    code = c;
    extra = 0;
  } else if ((c & 0xE0) == 0xC0) {
    code = c & 0x1F;
    extra = 1;
  } else if ((c & 0xF0) == 0xE0) {
    code = c & 0x0F;
    extra = 2;
  } else if ((c & 0xF8) == 0xF0) {
    code = c & 0x07;
    extra = 3;
  } else {
    return false;
  }
  // The sequence must end inside the string. With two bytes and p = 0, one extra byte is allowed.
  if (p + size_t(extra) >= s.size()) return false;
  for (int i = 1; i <= extra; ++i) {
    const unsigned char d = (unsigned char)s[p + size_t(i)];
    if ((d & 0xC0) != 0x80) return false;
    code = (code << 6) | (d & 0x3F);
  }
  // Overlong forms (for example C0 80 for U+0000), values above U+10FFFF and surrogates are
  // rejected.
  static const unsigned smallest[4] = {0, 0x80, 0x800, 0x10000};
  if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  p += size_t(extra) + 1;
  return true;
}

// Turns the word lists of one line at a time into definitions in the SourceFile. m_line and
// m_words are set by statement so the helpers and fail refer to the current line.
class Parser {
 public:
  explicit Parser(SourceFile& source) : m_source(source) {}

  void statement(int line, const std::vector<Word>& words);
  void finish();

 private:
  enum Block { NONE, SHEET, COMPO, FONT, TEXT };
  SourceFile& m_source;
  // The block that later sub-statements attach to. Only sheet, compo, font and text set it to a
  // block, and texts resets it to NONE.
  Block m_block = NONE;
  int m_line = 0;
  const std::vector<Word>* m_words = nullptr;

  [[noreturn]] void fail(const std::string& message) const { m_source.fail(m_line, message); }
  const std::string& word(size_t i) const { return (*m_words)[i].text; }
  size_t count() const { return m_words->size(); }
  void expect(size_t min, size_t max, const char* form) const {
    if (count() < min || count() > max) fail(std::string("expected: ") + form);
  }
  int number(size_t i, long min, long max, const char* what) const;
  std::string name(size_t i, const char* what) const;
  std::vector<unsigned> codePoints(size_t i) const;
  void pivot(size_t i, SpriteDef& sprite) const;

  void sheet();
  void sprite();
  void compo();
  void part();
  void font();
  void fontStatement(const std::string& keyword);
  void texts();
  void text();
  void localeText();
};

// The whole unquoted word must parse as a decimal number. errno catches values beyond long, and
// the range is checked after that. For example, "12px" leaves end at 'p' and fails.
int Parser::number(size_t i, long min, long max, const char* what) const {
  const std::string& s = word(i);
  errno = 0;
  char* end = nullptr;
  const long v = strtol(s.c_str(), &end, 10);
  if (s.empty() || (*m_words)[i].quoted || *end || errno)
    fail(std::string(what) + " must be a whole number, not \"" + s + "\"");
  if (v < min || v > max)
    fail(std::string(what) + " " + s + " is outside " + std::to_string(min) + ".." + std::to_string(max));
  return int(v);
}

// Names must be non-empty, valid UTF-8 and at most 32767 bytes, so they fit the format's int16
// byte count.
std::string Parser::name(size_t i, const char* what) const {
  const std::string& s = word(i);
  if (s.empty()) fail(std::string(what) + " must not be empty");
  if (s.size() > 32767) fail(std::string(what) + " is longer than 32767 bytes");
  size_t p = 0;
  unsigned code;
  while (p < s.size())
    if (!decodeUtf8(s, p, code)) fail(std::string(what) + " is not valid UTF-8");
  return s;
}

std::vector<unsigned> Parser::codePoints(size_t i) const {
  const std::string& s = word(i);
  std::vector<unsigned> codes;
  size_t p = 0;
  unsigned code;
  while (p < s.size()) {
    if (!decodeUtf8(s, p, code)) fail("the text is not valid UTF-8");
    codes.push_back(code);
  }
  return codes;
}

// i is the index after the required words. With no more words the defaults stay. Otherwise the
// rest must be exactly "pivot center" or "pivot PX PY".
void Parser::pivot(size_t i, SpriteDef& sprite) const {
  if (i == count()) return;
  if (word(i) != "pivot") fail("expected \"pivot\" after the sprite, found \"" + word(i) + "\"");
  if (count() == i + 2 && word(i + 1) == "center") {
    sprite.pivotCenter = true;
    return;
  }
  if (count() != i + 3) fail("expected: pivot PX PY, or pivot center");
  sprite.pivotX = number(i + 1, -32768, 32767, "pivot x");
  sprite.pivotY = number(i + 2, -32768, 32767, "pivot y");
}

// While a text block is open, a first word equal to one of the set's locales is read as a locale
// line before any keyword. So a locale named like a keyword shadows that statement there. A quoted
// first word matches no keyword.
void Parser::statement(int line, const std::vector<Word>& words) {
  m_line = line;
  m_words = &words;
  const std::string& keyword = words[0].quoted ? std::string() : words[0].text;
  if (m_block == TEXT && !words[0].quoted) {
    for (const std::string& locale : m_source.texts->locales)
      if (keyword == locale) return localeText();
  }
  if (keyword == "sheet") return sheet();
  if (keyword == "sprite") return sprite();
  if (keyword == "compo") return compo();
  if (keyword == "part") return part();
  if (keyword == "font") return font();
  if (keyword == "texts") return texts();
  if (keyword == "text") return text();
  // Font sub-statements share one entry point, which checks that a font block is open.
  static const std::set<std::string> fontWords = {"leading", "tracking", "truetype", "chars", "range", "glyph", "grid"};
  if (fontWords.count(keyword)) return fontStatement(keyword);
  // Inside a text block the message also mentions locales, since an unknown word there is most
  // likely a mistyped locale.
  if (m_block == TEXT) fail("\"" + words[0].text + "\" is neither a statement nor a locale of the text set");
  fail("unknown statement \"" + words[0].text + "\"");
}

// Only one sheet is allowed. The options after the image may come in any order, but padding and
// width only after pack. For example, "sheet a.png pack padding 2 width 256" is accepted, while
// "padding" as the last word falls through to the unexpected-word error.
void Parser::sheet() {
  if (m_source.sheet)
    fail("a source describes one sheet; the first one is on line " + std::to_string(m_source.sheet->line));
  expect(2, 7, "sheet IMAGE.png [pack [padding N] [width W]]");
  SheetDef sheet;
  sheet.line = m_line;
  sheet.image = name(1, "the image name");
  for (size_t i = 2; i < count(); ++i) {
    if (word(i) == "pack") {
      sheet.pack = true;
    } else if ((word(i) == "padding" || word(i) == "width") && i + 1 < count()) {
      if (!sheet.pack) fail("\"" + word(i) + "\" applies to a packed sheet: write \"pack\" before it");
      if (word(i) == "padding")
        sheet.padding = number(i + 1, 0, 64, "the padding");
      else
        sheet.width = number(i + 1, 1, 16384, "the width");
      ++i;
    } else {
      fail("unexpected \"" + word(i) + "\"; expected: sheet IMAGE.png [pack [padding N] [width W]]");
    }
  }
  m_source.sheet = sheet;
  m_block = SHEET;
}

void Parser::sprite() {
  if (m_block != SHEET) fail("\"sprite\" belongs to a sheet: write \"sheet IMAGE.png\" first");
  SpriteDef sprite;
  sprite.line = m_line;
  if (count() < 2) fail("expected: sprite NAME ...");
  sprite.name = name(1, "the sprite name");
  if (m_source.sheet->pack) {
    if (count() < 3) fail("expected: sprite NAME FILE.png [pivot PX PY | pivot center]");
    sprite.file = name(2, "the sprite's image");
    pivot(3, sprite);
  } else {
    if (count() < 6) fail("expected: sprite NAME X Y WIDTH HEIGHT [pivot PX PY | pivot center]");
    sprite.x = number(2, 0, 32767, "x");
    sprite.y = number(3, 0, 32767, "y");
    sprite.width = number(4, 0, 32767, "the width");
    sprite.height = number(5, 0, 32767, "the height");
    pivot(6, sprite);
  }
  // Names are unique within the sheet. Together with the 32767 cap, this keeps the int16 sprite
  // count valid.
  for (const SpriteDef& other : m_source.sheet->sprites)
    if (other.name == sprite.name)
      fail("sprite \"" + sprite.name + "\" is already defined on line " + std::to_string(other.line));
  if (m_source.sheet->sprites.size() == 32767) fail("a sheet holds at most 32767 sprites");
  m_source.sheet->sprites.push_back(sprite);
}

// Opens a composite. Later part lines go to compos.back(), which stays the latest composite
// because any other block statement changes m_block.
void Parser::compo() {
  expect(2, 2, "compo NAME");
  CompoDef compo;
  compo.line = m_line;
  compo.name = name(1, "the composite's name");
  for (const CompoDef& other : m_source.compos)
    if (other.name == compo.name)
      fail("composite \"" + compo.name + "\" is already defined on line " + std::to_string(other.line));
  if (m_source.compos.size() == 32767) fail("a source holds at most 32767 composites");
  m_source.compos.push_back(compo);
  m_block = COMPO;
}

void Parser::part() {
  if (m_block != COMPO) fail("\"part\" belongs to a composite: write \"compo NAME\" first");
  expect(4, 4, "part SPRITE X Y");
  PartDef part;
  part.line = m_line;
  part.sprite = name(1, "the sprite name");
  part.x = number(2, -32768, 32767, "x");
  part.y = number(3, -32768, 32767, "y");
  CompoDef& compo = m_source.compos.back();
  if (compo.parts.size() == 32767) fail("a composite holds at most 32767 parts");
  compo.parts.push_back(part);
}

// Only one font is allowed. Its sub-statements follow until another block opens.
void Parser::font() {
  if (m_source.font)
    fail("a source describes one font; the first one is on line " + std::to_string(m_source.font->line));
  expect(2, 2, "font IMAGE.png");
  FontDef font;
  font.line = m_line;
  font.image = name(1, "the image name");
  m_source.font = font;
  m_block = FONT;
}

// Both a TrueType font and a glyph image may be described here in any order. Whether they are
// mixed is decided in finish, once the whole font is known.
void Parser::fontStatement(const std::string& keyword) {
  if (m_block != FONT) fail("\"" + keyword + "\" belongs to a font: write \"font IMAGE.png\" first");
  FontDef& font = *m_source.font;
  // Codes above U+FFFF are refused because glyph codes are uint16. The line of the first chars or
  // range is kept for the error in finish.
  auto addChars = [&](const std::vector<unsigned>& codes) {
    for (unsigned code : codes) {
      if (code > 0xFFFF) fail("the font holds UTF-16 code units: characters beyond U+FFFF cannot be glyphs");
      font.chars.push_back(code);
    }
    if (!font.charsLine) font.charsLine = m_line;
  };
  if (keyword == "leading") {
    expect(2, 2, "leading N");
    font.leading = number(1, -32768, 32767, "the leading");
  } else if (keyword == "tracking") {
    expect(2, 2, "tracking N");
    font.tracking = number(1, -32768, 32767, "the tracking");
  } else if (keyword == "truetype") {
    expect(3, 3, "truetype FILE.ttf SIZE");
    if (!font.truetype.empty()) fail("the font already has a TrueType file");
    font.truetype = name(1, "the font file");
    font.truetypeLine = m_line;
    font.size = number(2, 1, 1024, "the size");
  } else if (keyword == "chars") {
    expect(2, 2, "chars \"TEXT\"");
    addChars(codePoints(1));
  } else if (keyword == "range") {
    expect(3, 3, "range FIRST LAST");
    // Using first as the lower bound of last rejects reversed ranges. For example, "range 32 126"
    // adds 95 codes.
    const int first = number(1, 0, 0xFFFF, "the first code");
    const int last = number(2, first, 0xFFFF, "the last code");
    std::vector<unsigned> codes;
    for (int c = first; c <= last; ++c) codes.push_back(unsigned(c));
    addChars(codes);
  } else if (keyword == "glyph") {
    expect(7, 7, "glyph CODE X Y WIDTH HEIGHT BASELINE");
    GlyphDef glyph;
    glyph.line = m_line;
    // A quoted code is the character itself and a bare one is a number. So `glyph "7"` means
    // U+0037, while `glyph 7` means code 7.
    if ((*m_words)[1].quoted) {
      const std::vector<unsigned> codes = codePoints(1);
      if (codes.size() != 1 || codes[0] > 0xFFFF) fail("the glyph's code must be one character up to U+FFFF");
      glyph.code = codes[0];
    } else {
      glyph.code = unsigned(number(1, 0, 0xFFFF, "the code"));
    }
    glyph.x = number(2, 0, 32767, "x");
    glyph.y = number(3, 0, 32767, "y");
    glyph.width = number(4, 0, 32767, "the width");
    glyph.height = number(5, 0, 32767, "the height");
    glyph.baseline = number(6, -32768, 32767, "the baseline");
    font.glyphs.push_back(glyph);
  } else if (keyword == "grid") {
    expect(6, 6, "grid CELLW CELLH BASELINE COLUMNS \"CHARS\"");
    const int cellWidth = number(1, 1, 32767, "the cell width");
    const int cellHeight = number(2, 1, 32767, "the cell height");
    const int baseline = number(3, -32768, 32767, "the baseline");
    const int columns = number(4, 1, 32767, "the column count");
    const std::vector<unsigned> codes = codePoints(5);
    // Glyph i lands in column i % columns and row i / columns. For example, with 8 × 10 cells and
    // 16 columns, i = 17 gives x 8 and y 10. The products are computed as long, so they are
    // checked before they could overflow int.
    for (size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] > 0xFFFF) fail("the font holds UTF-16 code units: characters beyond U+FFFF cannot be glyphs");
      GlyphDef glyph;
      glyph.line = m_line;
      glyph.code = codes[i];
      const long x = long(i % size_t(columns)) * cellWidth;
      const long y = long(i / size_t(columns)) * cellHeight;
      if (x > 32767 || y > 32767) fail("the grid reaches beyond 32767 pixels");
      glyph.x = int(x);
      glyph.y = int(y);
      glyph.width = cellWidth;
      glyph.height = cellHeight;
      glyph.baseline = baseline;
      font.glyphs.push_back(glyph);
    }
  }
}

// Opens the one text set with its ordered locales. Duplicates and the word "ALL" are refused. The
// block becomes NONE, so locale lines are only accepted after a text line opens a text.
void Parser::texts() {
  if (m_source.texts)
    fail("a source describes one text set; the first one is on line " + std::to_string(m_source.texts->line));
  if (count() < 2) fail("expected: texts LOCALE...");
  TextsDef texts;
  texts.line = m_line;
  for (size_t i = 1; i < count(); ++i) {
    const std::string locale = name(i, "a locale code");
    for (const std::string& other : texts.locales)
      if (other == locale) fail("locale \"" + locale + "\" is listed twice");
    if (locale == "ALL") fail("\"ALL\" stands for every locale and cannot be a locale code");
    texts.locales.push_back(locale);
  }
  if (texts.locales.size() > 32767) fail("a text set holds at most 32767 locales");
  m_source.texts = texts;
  m_block = NONE;
}

// Ids are unique within the set. The new text becomes the target of the following locale lines.
void Parser::text() {
  if (!m_source.texts) fail("\"text\" belongs to a text set: write \"texts LOCALE...\" first");
  expect(2, 2, "text ID");
  TextDef text;
  text.line = m_line;
  text.id = name(1, "the text id");
  for (const TextDef& other : m_source.texts->texts)
    if (other.id == text.id) fail("text \"" + text.id + "\" is already defined on line " + std::to_string(other.line));
  if (m_source.texts->texts.size() == 32767) fail("a text set holds at most 32767 texts");
  m_source.texts->texts.push_back(text);
  m_block = TEXT;
}

// statement only calls this when word 0 is a locale of the set. Each locale may appear once per
// text, and the error names the earlier line. codePoints only checks the UTF-8, and its result is
// dropped.
void Parser::localeText() {
  expect(2, 2, "LOCALE \"TEXT\"");
  TextDef& text = m_source.texts->texts.back();
  const std::string& locale = word(0);
  auto found = text.byLocale.find(locale);
  if (found != text.byLocale.end())
    fail("text \"" + text.id + "\" already has its " + locale + " text on line " +
         std::to_string(found->second.second));
  const std::string& s = word(1);
  if (s.size() > 32767) fail("the text is longer than 32767 bytes");
  codePoints(1);
  text.byLocale[locale] = {s, m_line};
}

void Parser::finish() {
  if (m_source.font) {
    const FontDef& font = *m_source.font;
    if (!font.truetype.empty() && !font.glyphs.empty())
      m_source.fail(font.line, "a font is either rasterised from a TrueType file or cut from a glyph image, not both");
    if (font.truetype.empty() && !font.chars.empty())
      m_source.fail(font.charsLine,
                    "\"chars\" and \"range\" choose what a TrueType font rasterises; this font has none");
    if (font.glyphs.size() > 32767 || font.chars.size() > 32767)
      m_source.fail(font.line, "a font holds at most 32767 glyphs");
  }
  if (m_source.texts) {
    for (const TextDef& text : m_source.texts->texts)
      for (const std::string& locale : m_source.texts->locales)
        if (!text.byLocale.count(locale))
          m_source.fail(text.line, "text \"" + text.id + "\" has no " + locale + " text");
  }
  if (!m_source.sheet && m_source.compos.empty() && !m_source.font && !m_source.texts)
    m_source.fail(0, "the source describes nothing: no sheet, compo, font or texts");
}

// \uXXXX: four hex digits after the 'u' at p, appended as UTF-8.
bool hexCharacter(const std::string& line, size_t& p, std::string& text, std::string& error) {
  unsigned code = 0;
  for (int i = 0; i < 4; ++i) {
    const int h = p < line.size() ? (unsigned char)line[p++] : 0;
    if (!isxdigit(h)) {
      error = "\\u needs four hex digits";
      return false;
    }
    code = code * 16 + unsigned(isdigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
  }
  if (code >= 0xD800 && code <= 0xDFFF) {
    error = "\\u of a surrogate code is not a character";
    return false;
  }
  if (code < 0x80) {
    text += char(code);
  } else if (code < 0x800) {
    text += char(0xC0 | (code >> 6));
    text += char(0x80 | (code & 0x3F));
  } else {
    text += char(0xE0 | (code >> 12));
    text += char(0x80 | ((code >> 6) & 0x3F));
    text += char(0x80 | (code & 0x3F));
  }
  return true;
}

// Splits one line into words; false with a message for an unterminated quote or a bad escape.
bool splitLine(const std::string& line, std::vector<Word>& words, std::string& error) {
  words.clear();
  size_t p = 0;
  while (p < line.size()) {
    const char c = line[p];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++p;
      continue;
    }
    if (c == '#') break;
    Word word;
    if (c == '"') {
      word.quoted = true;
      ++p;
      for (;;) {
        if (p >= line.size()) {
          error = "the quoted text has no closing quote";
          return false;
        }
        const char d = line[p++];
        if (d == '"') break;
        if (d != '\\') {
          word.text += d;
          continue;
        }
        if (p >= line.size()) {
          error = "the line ends inside an escape";
          return false;
        }
        const char e = line[p++];
        switch (e) {
          case 'n':
            word.text += '\n';
            break;
          case 't':
            word.text += '\t';
            break;
          case '"':
            word.text += '"';
            break;
          case '\\':
            word.text += '\\';
            break;
          case 'u':
            if (!hexCharacter(line, p, word.text, error)) return false;
            break;
          default:
            error = std::string("unknown escape \\") + e;
            return false;
        }
      }
      if (p < line.size() && line[p] != ' ' && line[p] != '\t' && line[p] != '\r' && line[p] != '#') {
        error = "a quoted text must be followed by a blank";
        return false;
      }
    } else {
      // A bare word ends at a blank or a quote, and a quote inside it is an error rather than the
      // start of a new word.
      while (p < line.size() && line[p] != ' ' && line[p] != '\t' && line[p] != '\r' && line[p] != '"')
        word.text += line[p++];
      if (p < line.size() && line[p] == '"') {
        error = "a quote inside a word; put the whole word in quotes";
        return false;
      }
    }
    words.push_back(word);
  }
  return true;
}

}  // namespace

void SourceFile::fail(int line, const std::string& message) const {
  if (line > 0) throw BuildError(path + ":" + std::to_string(line) + ": " + message);
  throw BuildError(path + ": " + message);
}

// A name starting with '/' is used as it is. Others are appended to the source's directory, which
// already ends in '/'.
std::string SourceFile::resolve(const std::string& name) const {
  if (!name.empty() && name[0] == '/') return name;
  return directory + name;
}

// The directory keeps its trailing slash and is empty for a bare file name, so resolve works
// against the current directory. Line numbers count every line from 1, including blank and comment
// lines. bad() tells a read error from the normal end of the file. finish runs only after all
// lines have parsed.
SourceFile SourceFile::read(const std::string& path) {
  SourceFile source;
  source.path = path;
  const size_t slash = path.rfind('/');
  source.directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BuildError(path + ": cannot open: " + strerror(errno));
  Parser parser(source);
  std::string line;
  std::vector<Word> words;
  std::string error;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!splitLine(line, words, error)) source.fail(number, error);
    if (!words.empty()) parser.statement(number, words);
  }
  if (in.bad()) throw BuildError(path + ": cannot read");
  parser.finish();
  return source;
}

}  // namespace assetbuild
