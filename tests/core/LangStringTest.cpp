// lang::String: growth, byte-wise queries, derived copies, UTF conversion and the decimal scanner.
#include <gtest/gtest.h>
#include <lang/Array.h>
#include <lang/Character.h>
#include <lang/String.h>
#include <lang/UTFConverter.h>

#include <climits>
#include <cmath>
#include <string>

using lang::String;
using lang::UTFConverter;

namespace {

// The inline buffer holds 15 bytes. The expectations follow the larger of the needed length and
// 1.5 times the old capacity: 16 needed gives 22 (15 * 1.5 rounded down), 23 needed gives 33 (22 *
// 1.5), and 123 needed beats 33 * 1.5 = 49, so it gets exactly 123.
TEST(String, InlineBufferAndGrowth) {
  String s;
  EXPECT_EQ(s.length(), 0);
  EXPECT_EQ(s.capacity(), 15);
  EXPECT_STREQ(s.c_str(), "");
  s = "123456789012345";  // 15 bytes still fit inline
  EXPECT_EQ(s.capacity(), 15);
  s.append(1, 'x');
  EXPECT_EQ(s.capacity(), 22);
  s.append("123456", 6);
  EXPECT_EQ(s.capacity(), 22);
  s.append(1, 'y');
  EXPECT_EQ(s.capacity(), 33);
  s.append(String(std::string(100, 'z').c_str()));  // the need wins over 1.5 times
  EXPECT_EQ(s.capacity(), 123);
  EXPECT_EQ(s.length(), 123);
  // A terminating zero sits one past the length, also after moving to the heap, so c_str() stays a
  // C string.
  EXPECT_EQ(s.c_str()[123], 0);
  s = "short";  // the capacity never shrinks
  EXPECT_EQ(s.capacity(), 123);
  EXPECT_EQ(s, "short");
}

// assign with an explicit length keeps the embedded zero byte, and the copy owns its own bytes, so
// appending to b leaves a at 3.
TEST(String, CopiesAreDeepAndMayHoldZeroBytes) {
  String a;
  a.assign("a\0b", 3);
  String b = a;
  b.append(1, 'c');
  EXPECT_EQ(a.length(), 3);
  EXPECT_EQ(b.length(), 4);
  EXPECT_EQ(std::string(b.c_str(), 4), std::string("a\0bc", 4));
  EXPECT_FALSE(a == "a");  // equality compares all bytes and the length
}

TEST(String, AssignAndAppendFromItself) {
  String s("0123456789abcdefghij");
  // A count of ~0u takes the rest of the text from the start, here dropping "01".
  s.assign(s, 2, ~0u);
  EXPECT_EQ(s, "23456789abcdefghij");
  // Applied to the result above, start 1 and count 3 give "345".
  s.assign(s, 1, 3);
  EXPECT_EQ(s, "345");
  String t("abcdefghijklmno");  // full inline buffer: appending itself moves it to the heap first
  t.append(t);
  EXPECT_EQ(t, "abcdefghijklmnoabcdefghijklmno");
  String u("hello world");
  u.assign(u.c_str() + 6, 5);  // a pointer into the own buffer
  EXPECT_EQ(u, "world");
  // erase(pos, count) removes count bytes from pos: "world" loses "or". erase(pos) alone removes
  // everything from pos on.
  u.erase(1, 2);
  EXPECT_EQ(u, "wld");
  u.erase(1);
  EXPECT_EQ(u, "w");
}

TEST(String, Searches) {
  String abc("abcabc");
  struct {
    const char* needle;
    int from;
    int first;
    int last;
  } cases[] = {
      {"bc", 0, 1, -1}, {"bc", 2, 4, 1}, {"x", 0, -1, -1}, {"abcabc", 0, 0, 0}, {"abcabcd", 0, -1, -1},
  };
  for (auto& c : cases) {
    // indexOf searches forward from `from`; lastIndexOf looks for a match starting at or before
    // `from`. For "bc" from 0 no match can start at 0, so lastIndexOf gives -1; from 2 the forward
    // match is at 4 and the backward one at 1.
    EXPECT_EQ(abc.indexOf(String(c.needle), c.from), c.first) << c.needle;
    EXPECT_EQ(abc.lastIndexOf(String(c.needle), c.from), c.last) << c.needle;
  }
  EXPECT_EQ(abc.lastIndexOf(String("bc")), 4);
  // An empty needle is not found forward, but backward from 10 on "abc" it is found at 3, the
  // length, so the start is clamped to the end.
  EXPECT_EQ(abc.indexOf(String("")), -1);
  EXPECT_EQ(String("").indexOf(String("a")), -1);
  EXPECT_EQ(String("abc").lastIndexOf(String(""), 10), 3);
  EXPECT_EQ(String("abc").lastIndexOf(String("a"), -1), -1);
  EXPECT_EQ(abc.indexOf('c', 3), 5);
  EXPECT_EQ(abc.lastIndexOf('a'), 3);
  // Starts near INT_MAX find nothing (and overflow nothing on the way).
  for (int from : {INT_MAX, INT_MAX - 1, INT_MAX - 6}) {
    EXPECT_EQ(abc.indexOf(String("bc"), from), -1) << from;
    EXPECT_EQ(abc.indexOf('c', from), -1) << from;
  }
}

TEST(String, PrefixSuffixAndRegions) {
  EXPECT_TRUE(String("abc").startsWith(String("ab")));
  // startsWith("") is false while endsWith("") is true, even on an empty text; callers must not
  // treat the two as mirror images.
  EXPECT_FALSE(String("abc").startsWith(String("")));
  EXPECT_FALSE(String("ab").startsWith(String("abc")));
  EXPECT_TRUE(String("abc").endsWith(String("bc")));
  EXPECT_TRUE(String("abc").endsWith(String("")));
  EXPECT_TRUE(String("").endsWith(String("")));
  EXPECT_FALSE(String("c").endsWith(String("bc")));
  String s("hello world");
  // Compares count bytes of this string from pos with the other from off: "world" at 6 against
  // "world" at 4 of "the world". A count of 6 runs past both ends.
  EXPECT_TRUE(s.regionMatches(6, String("the world"), 4, 5));
  EXPECT_FALSE(s.regionMatches(6, String("the world"), 4, 6));  // runs past the end
  EXPECT_FALSE(s.regionMatches(-1, String("h"), 0, 1));
  // A zero count matches at any position inside the string.
  EXPECT_TRUE(s.regionMatches(3, String("x"), 0, 0));
  // Starts and counts near INT_MAX are out of range, not overflows that wrap into range.
  struct {
    int pos, off, count;
  } far[] = {{INT_MAX, 0, 1}, {0, INT_MAX, 1}, {1, 0, INT_MAX}, {INT_MAX, INT_MAX, INT_MAX}, {5, 2, INT_MAX - 3}};
  for (auto& f : far)
    EXPECT_FALSE(s.regionMatches(f.pos, String("the world"), f.off, f.count)) << f.pos << " " << f.count;
  // Position 11 is the length of "hello world" and offset 1 the length of "x": an empty region
  // exactly at the end still counts as in range.
  EXPECT_TRUE(s.regionMatches(11, String("x"), 1, 0));  // empty regions at both ends
}

TEST(String, CompareAndOrdering) {
  // When one string is a prefix of the other the result is exactly -1 or 1 by length.
  EXPECT_EQ(String("ab").compare("abc"), -1);
  EXPECT_EQ(String("abcd").compare("abc"), 1);
  EXPECT_EQ(String("abc").compare("abc"), 0);
  EXPECT_GT(String("abd").compare("abc\xff"), 0);  // the first difference decides
  EXPECT_GT(String("\xc3").compare("a"), 0);  // bytes compare unsigned
  EXPECT_TRUE(String("ab") < String("abc"));
  EXPECT_TRUE(String("b") > String("abc"));
}

TEST(String, DerivedCopies) {
  // trim strips ASCII white space such as tab and newline at both ends; an all-blank string
  // becomes empty.
  EXPECT_EQ(String("  \t a b \n").trim(), "a b");
  EXPECT_EQ(String("   ").trim(), "");
  EXPECT_EQ(String("\xc3\xa4 ").trim(), "\xc3\xa4");  // a UTF-8 lead byte is not white space
  // Case mapping touches only ASCII letters, so the two UTF-8 bytes pass through unchanged.
  EXPECT_EQ(String("\xc3\xa4" "b").toUpperCase(), "\xc3\xa4" "B");
  EXPECT_EQ(String("MiXeD 1").toLowerCase(), "mixed 1");
  EXPECT_EQ(String("a/b/c").replace('/', '\\'), "a\\b\\c");
  EXPECT_EQ(String("ab") + String("cd"), "abcd");
}

TEST(String, Split) {
  struct {
    const char* text;
    const char* sep;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a,,b", ",", {"a", "", "b"}},
      {",", ",", {"", ""}},
      {"abc", "", {"abc"}},
      {"", ",", {""}},
      {"a::b::", "::", {"a", "b", ""}},
  };
  for (auto& c : cases) {
    // The pieces number one more than the separators found: "a,,b" gives 3, "," gives 2 empty
    // ones, an empty text gives one empty piece, and an empty separator returns the text whole.
    lang::Array<String> got = String(c.text).split(String(c.sep));
    ASSERT_EQ(got.size(), int(c.pieces.size())) << c.text;
    for (int i = 0; i < got.size(); ++i) EXPECT_EQ(std::string(got[i].c_str()), c.pieces[i]) << c.text;
  }
}

TEST(String, Export) {
  char buf[8];
  memset(buf, 'x', sizeof(buf));
  // With size 4, get writes 3 bytes and a terminating zero, truncating the longer text.
  String("abcdefghij").get(buf, 4);
  EXPECT_STREQ(buf, "abc");
  // getChars copies bytes from 1 up to but not including 3, and only those 2 bytes are checked.
  String("abcdef").getChars(1, 3, buf);
  EXPECT_EQ(std::string(buf, 2), "bc");
  short units[4];
  // The result counts UTF-16 units written, leaving room for a terminating zero in the last slot.
  EXPECT_EQ(String("abcd").getUTF16(units, 4), 3);
  EXPECT_EQ(units[0], 'a');
  EXPECT_EQ(units[2], 'c');
  EXPECT_EQ(units[3], 0);
  // The byte count of the whole conversion is returned even when the buffer is short.
  unsigned char be[4];
  // The euro sign and "ab" make 3 UTF-16 units, 6 bytes big-endian, though only the first 4 fit
  // into be.
  EXPECT_EQ(String("\xe2\x82\xac" "ab").getBytes(be, 4, UTFConverter(UTFConverter::UTF16BE)), 6);
  EXPECT_EQ(be[0], 0x20);
  EXPECT_EQ(be[1], 0xAC);
}

TEST(String, UTF16RoundTrip) {
  const char* text = "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";  // A, é, €, U+1F600
  short units[16];
  int n = String(text).getUTF16(units, 16);
  // A, é and € take one unit each and U+1F600 two, giving 5.
  EXPECT_EQ(n, 5);  // the emoji needs a surrogate pair
  EXPECT_EQ(uint16_t(units[3]), 0xD83D);
  EXPECT_EQ(uint16_t(units[4]), 0xDE00);
  EXPECT_EQ(String::fromUTF16(units), text);
}

TEST(UTFConverter, DecodesEveryEncoding) {
  struct {
    UTFConverter::EncodingType enc;
    std::string bytes;
    int used;
    int cp;
  } cases[] = {
      {UTFConverter::ASCII, "\xe9", 1, 0xE9},
      {UTFConverter::UTF8, "\xe2\x82\xac", 3, 0x20AC},
      {UTFConverter::UTF8, "\xf0\x9f\x98\x80", 4, 0x1F600},
      {UTFConverter::UTF16BE, std::string("\x20\xac", 2), 2, 0x20AC},
      {UTFConverter::UTF16LE, std::string("\xac\x20", 2), 2, 0x20AC},
      {UTFConverter::UTF16, std::string("\x3d\xd8\x00\xde", 4), 4, 0x1F600},
      {UTFConverter::UTF32BE, std::string("\x00\x01\xf6\x00", 4), 4, 0x1F600},
      {UTFConverter::UTF32, std::string("\x00\xf6\x01\x00", 4), 4, 0x1F600},
  };
  for (auto& c : cases) {
    UTFConverter conv(c.enc);
    int used = -1, cp = -1;
    ASSERT_TRUE(conv.decode(c.bytes.data(), c.bytes.data() + c.bytes.size(), &used, &cp)) << c.enc;
    EXPECT_EQ(used, c.used) << c.enc;
    EXPECT_EQ(cp, c.cp) << c.enc;
    // Encoding the code point again gives the same bytes (ASCII cannot express 0xE9).
    char out[8];
    int written = 0;
    if (c.enc != UTFConverter::ASCII) {
      ASSERT_TRUE(conv.encode(out, out + 8, &written, cp));
      EXPECT_EQ(std::string(out, written), c.bytes);
    }
  }
}

TEST(UTFConverter, RefusesMalformedUTF8) {
  UTFConverter utf8(UTFConverter::UTF8);
  const char* bad[] = {
      "\x80",          // continuation byte as a lead
      "\xc3(",         // bad continuation byte
      "\xc0\xaf",      // overlong '/'
      "\xe0\x80\xaf",  // overlong '/'
      "\xf0\x82\x82\xac",  // overlong euro sign
      "\xe2\x82",      // truncated
      "\xff",
  };
  for (const char* b : bad) {
    int used = -1, cp = -1;
    EXPECT_FALSE(utf8.decode(b, b + strlen(b), &used, &cp)) << b;
    // Every refused sequence reports one byte used, the truncated three-byte sequence included.
    EXPECT_EQ(used, 1);  // the caller skips the lead byte and looks again
  }
  // A string built from such bytes keeps only what decodes.
  const char text[] = "a\x80" "b\xc0\xaf" "c";
  // Both bytes of "\xc0\xaf" are dropped: the first is refused as a lead with one byte used, then
  // the second is refused in turn.
  EXPECT_EQ(String(text, int(sizeof(text) - 1), utf8), "abc");
}

TEST(UTFConverter, EncodingLimits) {
  char out[4];
  int written = 7;
  EXPECT_FALSE(UTFConverter(UTFConverter::ASCII).encode(out, out + 4, &written, 0xE9));
  // A failed encode sets written to 0, replacing the 7 stored before.
  EXPECT_EQ(written, 0);
  EXPECT_FALSE(UTFConverter(UTFConverter::UTF8).encode(out, out + 2, &written, 0x20AC));  // no room
  EXPECT_FALSE(UTFConverter(UTFConverter::UTF8).encode(out, out + 4, &written, 0x200000));
  int used = 3, cp = 0;
  UTFConverter none(static_cast<UTFConverter::EncodingType>(9));
  // With an encoding outside the enum, decode fails without writing used, which stays 3.
  EXPECT_FALSE(none.decode("a", "a" + 1, &used, &cp));
  EXPECT_EQ(used, 3);  // untouched
  EXPECT_EQ(UTFConverter(UTFConverter::UTF16).encoding(), UTFConverter::UTF16LE);
}

TEST(String, ScanString) {
  char word[4];
  const char* end = nullptr;
  // Leading white space is skipped and the whole word is read, but only size - 1 bytes plus a zero
  // are copied; end lands after "hello", not after "hel".
  EXPECT_EQ(String::scanString("  hello world", word, 4, &end), 3);
  EXPECT_STREQ(word, "hel");
  EXPECT_STREQ(end, " world");
  // For text with no word the result is 0 and end points at the terminating zero.
  EXPECT_EQ(String::scanString("   ", word, 4, &end), 0);
  EXPECT_EQ(*end, 0);
}

TEST(String, ScanDouble) {
  struct {
    const char* text;
    double value;
    int error;
    int endOffset;
  } cases[] = {
      {"  -12.5e2x", -1250, 0, 9},
      {"12", 12, 0, 2},  // a number that ends the text leaves end after its last digit
      {"12.", 12, 0, 3},
      {"3.25", 3.25, 0, 4},
      {"1e3", 1000, 0, 3},
      {".5", 0.5, 0, 2},
      {".", 0, 0, 0},
      {".x", 0, 623, 1},
      {"1ex", 0, 648, 2},
      {"1e", 0, 0, 1},
      {"1e+", 0, 0, 2},
      {"2.5D-1", 0.25, 0, 6},
      {"abc", 0, 0, 0},
      {"", 0, 0, 0},
      {"+7 rest", 7, 0, 2},
      {"5.x", 5, 0, 2},
  };
  for (auto& c : cases) {
    const char* end = nullptr;
    int error = -1;
    double v = String::scanDouble(c.text, &end, &error);
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(end - c.text, c.endOffset) << c.text;
  }
  // Exponents or digit runs too large for a double give a signed infinity, while a zero mantissa
  // stays 0 whatever the exponent.
  EXPECT_TRUE(std::isinf(String::scanDouble("1e999", nullptr, nullptr)));
  EXPECT_LT(String::scanDouble("-1e400", nullptr, nullptr), 0);
  EXPECT_EQ(String::scanDouble("0e999", nullptr, nullptr), 0);
  EXPECT_TRUE(std::isinf(String::scanDouble(std::string(400, '9').c_str(), nullptr, nullptr)));
}

TEST(Character, Classes) {
  EXPECT_TRUE(lang::Character::isDigit('7'));
  // Only ASCII classes count: vertical tab is white space, but 0xA0 is not, and 0xE9 is no letter.
  EXPECT_TRUE(lang::Character::isWhitespace('\v'));
  EXPECT_FALSE(lang::Character::isWhitespace(0xA0));
  EXPECT_FALSE(lang::Character::isLetter(0xE9));
  EXPECT_TRUE(lang::Character::isLetterOrDigit('Z'));
  EXPECT_TRUE(lang::Character::isUpperCase('Q'));
  EXPECT_TRUE(lang::Character::isLowerCase('q'));
}

}  // namespace
