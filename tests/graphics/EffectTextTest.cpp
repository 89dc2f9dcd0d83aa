// The text side of effect files: tokens with their lines, include expansion and the directive lines put in
// front of GLSL sources. No GL needed: the files are written into a scratch directory.
#include <gr/GraphicsException.h>
#include <gr/gles2/GLES2_EffectParser.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <streams/FileTestSupport.h>

#include <cerrno>
#include <string>
#include <vector>

using gr::GLES2_EffectParser;
using lang::Array;
using lang::String;

namespace {

// The two vectors run in parallel: words[i] was found on line lines[i].
struct Tokens {
  std::vector<std::string> words;
  std::vector<int> lines;
};

Tokens tokenize(std::string text) {
  Array<String> tokens;
  Array<int> lines;
  // The text is copied into a zero-terminated buffer because tokenize reads up to the first zero
  // byte. A std::string may hold zeros before that point, as the zero-byte test uses.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  GLES2_EffectParser::tokenize(buffer.data(), tokens, lines);
  Tokens out;
  for (int i = 0; i < tokens.size(); ++i) {
    // c_str gives a byte of 0x80 or above back as two UTF-8 bytes, as the 0xE4 case in the table
    // shows.
    out.words.push_back(tokens[i].c_str());
    out.lines.push_back(lines[i]);
  }
  // Each token must come with one line number; a length mismatch would show as this failure rather
  // than as a bad index above.
  EXPECT_EQ(tokens.size(), lines.size());
  return out;
}

std::string toStd(const Array<char>& text) {
  EXPECT_GT(text.size(), 0);
  // The parser's text arrays end with a zero byte, which is dropped so the comparisons see only
  // the text.
  EXPECT_EQ(text[text.size() - 1], 0) << "text must end with one zero byte";
  return std::string(text.data(), size_t(text.size() - 1));
}

std::string message(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

/// Expands the includes of the named file of the scratch directory.
std::string expand(const filetest::ScratchDir& dir, const std::string& file) {
  // The file is loaded, then its includes are expanded in place. Names resolve against this file's
  // directory, which is why the full path is passed.
  Array<char> text;
  String path((dir / file).c_str());
  GLES2_EffectParser::loadFileContent(path, text);
  GLES2_EffectParser::parseIncludes(text, path);
  return toStd(text);
}

}  // namespace

TEST(EffectTokenizer, SplitsPunctuationAndBlanks) {
  const Tokens t = tokenize("technique T{pass P{VertexShader=a.vs;PixelShader = a.fs ;}}");
  const std::vector<std::string> expected = {"technique",    "T", "{",    "pass", "P",           "{",
                                             "VertexShader", "=", "a.vs", ";",    "PixelShader", "=",
                                             "a.fs",         ";", "}",    "}"};
  EXPECT_EQ(t.words, expected);
}

TEST(EffectTokenizer, TableOfTexts) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
    std::vector<int> lines;
  };
  const Case cases[] = {
      {"", {}, {}},
      {" \t\r\n ", {}, {}},
      // '#' is a token of its own, so a directive word follows it as a second token.
      {"#define SKINNING", {"#", "define", "SKINNING"}, {1, 1, 1}},
      // Quotes, slashes and stars are ordinary bytes: no strings, no comments.
      {"\"a b\" // c", {"\"a", "b\"", "//", "c"}, {1, 1, 1, 1}},
      // Line feeds count lines; a carriage return before each does not count again.
      {"a\r\nb\r\n\r\nc", {"a", "b", "c"}, {1, 2, 4}},
      {"a\rb", {"a", "b"}, {1, 1}},
      {"x=1;y", {"x", "=", "1", ";", "y"}, {1, 1, 1, 1, 1}},
      // Bytes from 0x80 up belong to tokens, one character each.
      {"n\xe4me", {"n\xc3\xa4me"}, {1}},
  };
  for (const Case& c : cases) {
    const Tokens t = tokenize(c.text);
    EXPECT_EQ(t.words, c.words) << c.text;
    EXPECT_EQ(t.lines, c.lines) << c.text;
  }
}

TEST(EffectTokenizer, ZeroByteEndsTheText) {
  // The explicit length keeps "c d" after the zero byte, but tokenize never reaches it.
  const Tokens t = tokenize(std::string("a b\0c d", 7));
  EXPECT_EQ(t.words, (std::vector<std::string>{"a", "b"}));
}

TEST(EffectIncludes, FindsTheFirstDirectiveOutsideComments) {
  struct Case {
    const char* text;
    bool found;
    const char* name;
    int begin;  // offset of the '#'
    int end;    // offset of the line end
  };
  // The end offset is that of the '\r' or '\n' ending the line, or the text's end. For example, in
  // the second case the '#' sits at 4 and the '\r' after " tail" at 32. The name is the first
  // quoted text, spaces included, even after other words. A line comment hides the rest of its
  // line, and a block comment hides directives across lines. "#includes" is still taken as a
  // directive.
  const Case cases[] = {
      {"#include \"a.h\"\nx", true, "a.h", 0, 14},
      {"x\n  #include <junk> \"b c.h\" tail\r\ny", true, "b c.h", 4, 32},
      {"#include \"last.h\"", true, "last.h", 0, 17},
      {"no directive", false, "", 0, 0},
      {"// #include \"a.h\"\n#include \"b.h\"", true, "b.h", 18, 32},
      {"/* #include \"a.h\"\n #include \"b.h\" */", false, "", 0, 0},
      {"/* x */#include \"c.h\"", true, "c.h", 7, 21},
      {"// only a comment #include \"a.h\"", false, "", 0, 0},
      {"#includes \"d.h\"\n", true, "d.h", 0, 15},
  };
  for (const Case& c : cases) {
    String name;
    const char* begin = nullptr;
    const char* end = nullptr;
    const bool found = GLES2_EffectParser::findIncludeFilename(c.text, name, begin, end);
    EXPECT_EQ(found, c.found) << c.text;
    // Positions are checked only when both sides report a find, so a mismatch in found is reported
    // once.
    if (!found || !c.found) continue;
    EXPECT_STREQ(name.c_str(), c.name) << c.text;
    EXPECT_EQ(begin - c.text, c.begin) << c.text;
    EXPECT_EQ(end - c.text, c.end) << c.text;
  }
}

TEST(EffectIncludes, MalformedDirectiveNamesTheFileThatHoldsIt) {
  // The three texts are: a name without quotes (a quoted name on the next line does not count), a
  // quote left open at the line end, and no name at all. The last argument is the file name the
  // message carries.
  for (const char* text : {"#include a.h\n\"b.h\"", "#include \"a.h\n\"", "#include"}) {
    String name;
    const char* begin = nullptr;
    const char* end = nullptr;
    try {
      GLES2_EffectParser::findIncludeFilename(text, name, begin, end, "shaders/x.fx");
      ADD_FAILURE() << "no exception for " << text;
    } catch (const gr::GraphicsException& e) {
      EXPECT_EQ(message(e), "File shaders/x.fx: Malformed #include!") << text;
    }
  }

  filetest::ScratchDir dir;
  filetest::writeFile(dir / "top.fx", "#include \"good.h\"\nrest\n");
  filetest::writeFile(dir / "good.h", "ok\n#include bad.h\n");
  try {
    expand(dir, "top.fx");
    ADD_FAILURE() << "no exception";
  } catch (const gr::GraphicsException& e) {
    // The message names good.h, the file that holds the bad directive, not top.fx.
    EXPECT_EQ(message(e), "File " + (dir / "good.h") + ": Malformed #include!");
  }
}

TEST(EffectIncludes, ExpandsNestedFilesInPlace) {
  filetest::ScratchDir dir;
  std::filesystem::create_directory(dir / "lib");
  filetest::writeFile(dir / "main.vs", "first\n#include \"lib/a.h\"\r\nlast\n");
  // Names inside included files resolve against the directory of the file being expanded, not their own.
  filetest::writeFile(dir / "lib/a.h", "a1\n#include \"b.h\"\na2");
  filetest::writeFile(dir / "b.h", "b\n");
  // Directives in comments stay as they are.
  filetest::writeFile(dir / "c.vs", "// #include \"missing.h\"\n/* #include \"missing.h\" */\n#include \"b.h\"\n");

  // The directive text up to its line end is replaced by the file's text, and the line end stays.
  // "#include \"b.h\"" in a.h becomes "b\n" followed by a.h's own "\n", and the "\r\n" after
  // main.vs's directive stays after a2.
  EXPECT_EQ(expand(dir, "main.vs"), "first\na1\nb\n\na2\r\nlast\n");
  EXPECT_EQ(expand(dir, "c.vs"), "// #include \"missing.h\"\n/* #include \"missing.h\" */\nb\n\n");
}

TEST(EffectIncludes, SecondInclusionOfANameIsRefused) {
  filetest::ScratchDir dir;
  filetest::writeFile(dir / "twice.vs", "#include \"b.h\"\n#include \"b.h\"\n");
  filetest::writeFile(dir / "self.vs", "#include \"self.vs\"\n");
  filetest::writeFile(dir / "loop.vs", "#include \"c.h\"\n");
  filetest::writeFile(dir / "c.h", "#include \"d.h\"\n");
  filetest::writeFile(dir / "d.h", "#include \"c.h\"\n");
  filetest::writeFile(dir / "b.h", "b\n");
  // The message always names the file being expanded, not the one holding the repeated directive.
  // In loop.vs the refused name is c.h, reached a second time through d.h. In twice.vs b.h is
  // refused on its second inclusion though no cycle exists.
  const std::pair<const char*, const char*> cases[] = {{"twice.vs", "b.h"}, {"self.vs", "self.vs"}, {"loop.vs", "c.h"}};
  for (const auto& c : cases) {
    try {
      expand(dir, c.first);
      ADD_FAILURE() << "no exception for " << c.first;
    } catch (const gr::GraphicsException& e) {
      EXPECT_EQ(message(e), "File " + (dir / c.first) + " contains cyclic dependencies (" + c.second +
                                ") which are not supported!");
    }
  }
}

TEST(EffectIncludes, MissingFileIsAnIOException) {
  filetest::ScratchDir dir;
  filetest::writeFile(dir / "a.vs", "#include \"nowhere.h\"\n");
  // A missing include raises the IOException itself, not a GraphicsException.
  EXPECT_THROW(expand(dir, "a.vs"), io::IOException);
}

TEST(EffectIncludes, DirectoryIsAnIOException) {
  // An include that names the effect's own directory, and an effect file that is a directory, fail as an
  // unreadable file does.
  filetest::ScratchDir dir;
  filetest::writeFile(dir / "empty.vs", "#include \"\"\n");
  filetest::writeFile(dir / "dot.vs", "#include \".\"\n");
  std::filesystem::create_directory(dir / "folder.fx");
  for (const char* file : {"empty.vs", "dot.vs", "folder.fx"}) {
    try {
      Array<char> text;
      GLES2_EffectParser::loadAndPreProcess((dir / file).c_str(), Array<String>(), text);
      ADD_FAILURE() << file << " read as " << toStd(text);
    } catch (const io::IOException& e) {
      // The check looks only for the errno value in the message, so the rest of the message's
      // wording is free.
      EXPECT_NE(message(e).find("with errno " + std::to_string(EISDIR)), std::string::npos) << message(e);
    }
  }
}

TEST(EffectIncludes, EntriesGoInFrontInOrderAndIncludesAreExpanded) {
  filetest::ScratchDir dir;
  filetest::writeFile(dir / "s.vs", "#include \"b.h\"\nmain\n");
  filetest::writeFile(dir / "b.h", "b\n");
  Array<String> entries;
  entries.add("#version 100");
  entries.add("#define A");
  Array<char> text;
  GLES2_EffectParser::loadAndPreProcess((dir / "s.vs").c_str(), entries, text);
  // Each entry goes in front followed by a line feed, in the order added, and the included text is
  // expanded after them. With no entries only the expansion remains.
  EXPECT_EQ(toStd(text), "#version 100\n#define A\nb\n\nmain\n");

  Array<char> plain;
  GLES2_EffectParser::loadAndPreProcess((dir / "s.vs").c_str(), Array<String>(), plain);
  EXPECT_EQ(toStd(plain), "b\n\nmain\n");
}
