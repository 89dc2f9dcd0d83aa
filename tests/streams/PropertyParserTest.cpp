// io::PropertyParser: property texts into sorted pairs, comments, the typed getters and their messages.
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <io/PropertyParser.h>

#include <string>
#include <utility>
#include <vector>

using io::PropertyParser;

namespace {

std::string message(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

std::vector<std::pair<std::string, std::string>> walk(const PropertyParser& p) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (PropertyParser::ConstIterator it = p.begin(); it != p.end(); ++it) pairs.emplace_back(it.key(), it.value());
  return pairs;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(PropertyText, PairsInTextOrderAndSortedByKey) {
  PropertyParser p(
      "  Name = Two Words  \n"
      "b=2\n"
      "-- a comment line\n"
      "\tA\t=\t1\n"
      "Ünïcode = kept\n"
      "path = \"C:\\dir\"\n",
      "set");
  EXPECT_EQ(walk(p), (Pairs{{"name", "Two Words"},
                            {"b", "2"},
                            {"a", "1"},
                            {"\xc3\x9cn\xc3\xaf"
                             "code",
                             "kept"},
                            {"path", "\"C:\\dir\""}}));
  ASSERT_EQ(p.pairs().size(), 5);
  std::vector<std::string> keys;
  for (auto const& pair : p.pairs()) keys.push_back(pair.key.c_str());
  // Byte order, bytes from 0x80 up after the ASCII letters.
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "name", "path",
                                            "\xc3\x9cn\xc3\xaf"
                                            "code"}));

  EXPECT_TRUE(p.hasKey("name"));
  EXPECT_FALSE(p.hasKey("Name"));  // callers pass lower-case keys
  EXPECT_FALSE(p.hasKey("nam"));
  EXPECT_FALSE(p.hasKey("names"));
  EXPECT_STREQ(p.getString("name"), "Two Words");
  EXPECT_EQ(p.getString("missing"), nullptr);

  lang::Array<char> out;
  out.add('x');
  EXPECT_FALSE(p.get("missing", out));
  EXPECT_EQ(out.size(), 1);  // untouched
  ASSERT_TRUE(p.get("b", out));
  EXPECT_EQ(out.size(), 2);
  EXPECT_STREQ(out.data(), "2");
}

TEST(PropertyText, CommentsAndLineBreaks) {
  struct Case {
    const char* text;
    Pairs pairs;
  } cases[] = {
      // A comment after a value ends the value; the next line stays a pair of its own.
      {"a = 1 -- one\nb = 2", {{"a", "1"}, {"b", "2"}}},
      {"a = 1--one\n  b = 2 -- two", {{"a", "1"}, {"b", "2"}}},
      // Inside double quotes "--" is text.
      {"title = \"Hello -- world\" -- greeting\nn = 3", {{"title", "\"Hello -- world\""}, {"n", "3"}}},
      {"url = \"http://h/--x\"", {{"url", "\"http://h/--x\""}}},
      // A quote does not run past its line.
      {"q = \"open\nr = 1 -- c", {{"q", "\"open"}, {"r", "1"}}},
      // Comment lines, also at the start and the end, and with blank lines after them.
      {"-- head\n\n   -- indented\nk = v\n--tail", {{"k", "v"}}},
      // A '=' followed by white space up to the end of its line takes the next non-blank line.
      {"k =   \n\n  value here\nz = 0", {{"k", "value here"}, {"z", "0"}}},
      // ';' ends a value and separates pairs.
      {"a = 1; b = 2;\nc = x y ;", {{"a", "1"}, {"b", "2"}, {"c", "x y"}}},
      // Minus signs that are not comments.
      {"v = -1 -2\nw = a-b", {{"v", "-1 -2"}, {"w", "a-b"}}},
      {"", {}},
      {"  \n\t \n", {}},
      {"-- only a comment", {}},
  };
  for (auto const& c : cases) {
    PropertyParser p(c.text, "set");
    EXPECT_EQ(walk(p), c.pairs) << c.text;
    if (c.pairs.empty()) {
      EXPECT_FALSE(p.begin() != p.end()) << c.text;
      EXPECT_EQ(p.pairs().size(), 0) << c.text;
    }
  }
}

TEST(PropertyText, NulEndsThePairs) {
  // The text holds a NUL between the pairs (appended by length: a C-string constructor would stop there).
  std::string text("a = 1\n\0b = 2", 12);
  lang::String withNul;
  withNul.append(text.data(), int(text.size()));
  ASSERT_EQ(withNul.length(), 12);
  PropertyParser p(withNul, "set");
  EXPECT_EQ(walk(p), (Pairs{{"a", "1"}}));
  EXPECT_FALSE(p.hasKey("b"));
}

TEST(PropertyText, MissingEqualsNamesKeyLineAndSet) {
  PropertyParser p;
  try {
    p.reset("a = 1\n-- comment\nb = 2\nBroken\nc = 3", "particles.txt");
    FAIL() << "no exception";
  } catch (const io::IOException& e) {
    // Line numbers count the text without its comment lines.
    EXPECT_EQ(message(e),
              "Missing \"broken=<value>\" on line 3 of property set \"particles.txt\":\n"
              "a = 1\nb = 2\nBroken\nc = 3");
  }
  // The pairs before the failing line stay.
  EXPECT_EQ(p.pairs().size(), 2);
  EXPECT_EQ(p.name(), "particles.txt");

  // A ';' after the last value is no pair.
  EXPECT_NO_THROW(PropertyParser("a = 1;", "s"));

  // reset replaces everything.
  p.reset("z = 26", "other");
  EXPECT_FALSE(p.hasKey("a"));
  EXPECT_EQ(p.getInt("z"), 26);
}

TEST(PropertyText, TypedGetters) {
  PropertyParser p(
      "i = 42\nneg = -7\nsci = 1e2\nten = 10.0\nhalf = 2.5\nbig = 3000000000\nword = abc\nbad = 1e+x\n"
      "f = 0.25\nv2 = 1 2\nv3 = 1 2.5 -3\nv4 = 0.5\t1e1  -2 4\nshort = 1 2\nbadv = 1 . 3 4\n"
      "yes = Yes\nen = ENABLED\none = 1\nno = no\noff = Disabled\nzero = 0\nf2 = FALSE\non = on\n",
      "props");
  EXPECT_EQ(p.getInt("i"), 42);
  EXPECT_EQ(p.getInt("neg"), -7);
  EXPECT_EQ(p.getInt("sci"), 100);
  EXPECT_EQ(p.getInt("ten"), 10);
  EXPECT_EQ(p.getInt("word"), 0);  // no number at all reads as 0
  EXPECT_FLOAT_EQ(p.getFloat("f"), 0.25f);
  EXPECT_FLOAT_EQ(p.getFloat("i"), 42.f);

  math::float2 v2 = p.getFloat2("v2");
  EXPECT_EQ(v2.x, 1.f);
  EXPECT_EQ(v2.y, 2.f);
  math::float3 v3 = p.getFloat3("v3");
  EXPECT_EQ(v3.x, 1.f);
  EXPECT_EQ(v3.y, 2.5f);
  EXPECT_EQ(v3.z, -3.f);
  math::float4 v4 = p.getFloat4("v4");
  EXPECT_EQ(v4.x, 0.5f);
  EXPECT_EQ(v4.y, 10.f);
  EXPECT_EQ(v4.z, -2.f);
  EXPECT_EQ(v4.w, 4.f);
  // Components that are not there read as 0.
  math::float3 s3 = p.getFloat3("short");
  EXPECT_EQ(s3.z, 0.f);

  for (const char* key : {"yes", "en", "one"}) EXPECT_TRUE(p.getBoolean(key)) << key;
  for (const char* key : {"no", "off", "zero", "f2"}) EXPECT_FALSE(p.getBoolean(key)) << key;
  // The looked-up value was lowered in the scratch buffer only; the stored value keeps its case.
  EXPECT_STREQ(p.getString("yes"), "Yes");

  struct Failure {
    std::string expected;
    void (*call)(const PropertyParser&);
  } failures[] = {
      {"Failed to parse number, no key nokey in \"props\"", [](const PropertyParser& q) { q.getInt("nokey"); }},
      {"Failed to parse integer half from \"props\" (number is not integer)",
       [](const PropertyParser& q) { q.getInt("half"); }},
      {"Failed to parse integer big from \"props\" (number is not integer)",
       [](const PropertyParser& q) { q.getInt("big"); }},
      {"Failed to parse integer bad from \"props\"", [](const PropertyParser& q) { q.getInt("bad"); }},
      {"Failed to parse number bad from \"props\"", [](const PropertyParser& q) { q.getFloat("bad"); }},
      {"Failed to parse number, no key nokey in \"props\"", [](const PropertyParser& q) { q.getFloat("nokey"); }},
      {"Failed to parse number, no key nokey in \"props\"", [](const PropertyParser& q) { q.getFloat3("nokey"); }},
      {"Failed to parse 2-vector badv from  \"props\"", [](const PropertyParser& q) { q.getFloat2("badv"); }},
      {"Failed to parse 3-vector badv from  \"props\"", [](const PropertyParser& q) { q.getFloat3("badv"); }},
      {"Failed to parse 4-vector badv from  \"props\"", [](const PropertyParser& q) { q.getFloat4("badv"); }},
      {"Failed to parse boolean, no key nokey in \"props\"", [](const PropertyParser& q) { q.getBoolean("nokey"); }},
      {"Failed to parse boolean on from \"props\"", [](const PropertyParser& q) { q.getBoolean("on"); }},
  };
  for (auto const& f : failures) {
    try {
      f.call(p);
      ADD_FAILURE() << "no exception, expected " << f.expected;
    } catch (const io::IOException& e) {
      EXPECT_EQ(message(e), f.expected);
    }
  }
}

TEST(PropertyText, RepeatedKeyFindsTheFirst) {
  PropertyParser p("k = first\nother = x\nK = second", "set");
  EXPECT_STREQ(p.getString("k"), "first");
  EXPECT_EQ(p.pairs().size(), 3);
}

}  // namespace
