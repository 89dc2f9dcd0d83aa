// Joining, normalising and splitting paths, and the limits of the fixed buffer.
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/String.h>

#include <string>

using io::PathName;
using lang::String;

namespace {

std::string message(const io::IOException& e) { return e.getMessage().format().c_str(); }

struct Parts {
  const char* full;
  const char* prefix;
  const char* directory;
  const char* basename;
  const char* extension;
};

void expectParts(const PathName& p, const Parts& want, const std::string& what) {
  EXPECT_STREQ(p.fullPath(), want.full) << what;
  EXPECT_STREQ(p.prefix(), want.prefix) << what;
  EXPECT_STREQ(p.directory(), want.directory) << what;
  EXPECT_STREQ(p.basename(), want.basename) << what;
  EXPECT_STREQ(p.extension(), want.extension) << what;
}

TEST(PathName, SplitsOnePath) {
  struct {
    const char* path;
    Parts parts;
  } cases[] = {
      {"", {"", "", "", "", ""}},
      {"a\\b\\c.TXT", {"a/b/c.TXT", "", "a/b/", "c", ".TXT"}},
      {"C:/x/y.png", {"C:/x/y.png", "C:", "/x/", "y", ".png"}},
      {"archive.tar.gz", {"archive.tar.gz", "", "", "archive.tar", ".gz"}},
      {"dir.d/file", {"dir.d/file", "", "dir.d/", "file", ""}},
      {".hidden", {".hidden", "", "", "", ".hidden"}},
      {"/abs/x", {"/abs/x", "", "/abs/", "x", ""}},
      {"a/b/", {"a/b/", "", "a/b/", "", ""}},
      {"dev:file.bin", {"dev:file.bin", "dev:", "", "file", ".bin"}},
      {"a:b:c/d", {"a:b:c/d", "a:", "b:c/", "d", ""}},  // only the first ':' ends the prefix
      {"a//b", {"a//b", "", "a//", "b", ""}},           // repeated slashes stay
  };
  for (auto& c : cases) expectParts(PathName(c.path), c.parts, c.path);
}

TEST(PathName, FoldsDotComponents) {
  struct {
    const char* path;
    const char* full;
  } cases[] = {
      {"a/./b", "a/b"},     {"./a", "a"},          {"a/b/../c", "a/c"},      {"a/../b", "b"},
      {"a/b/../../c", "c"}, {"a/../../b", "../b"}, {"../a/./b", "../a/./b"},  // a leading '..' ends the folding: the
                                                                              // rest stays as it is
      {"/../b", "b"},       {"a/b/..", "a/b/.."},                             // a '..' that ends the path stays
      {"a/.", "a/."},       {"x//../b", "x/b"},    {"old./b", "old./b"},      // not a '.' component
      {".../b", ".../b"},   {"a..b/../c", "c"},    {"a\\..\\b", "b"},  // backslashes become slashes before folding
  };
  for (auto& c : cases) EXPECT_STREQ(PathName(c.path).fullPath(), c.full) << c.path;
}

TEST(PathName, JoinsBaseAndName) {
  struct {
    const char* base;
    const char* name;
    Parts parts;
  } cases[] = {
      {"data", "/x.lua", {"data/x.lua", "", "data/", "x", ".lua"}},  // one leading separator dropped
      {"data", "\\x.lua", {"data/x.lua", "", "data/", "x", ".lua"}},
      {"data", "//x.lua", {"data//x.lua", "", "data//", "x", ".lua"}},  // only one
      {"", "/x.lua", {"/x.lua", "", "/", "x", ".lua"}},                 // kept with an empty base
      {"data/", "x", {"data/x", "", "data/", "x", ""}},
      {"data\\", "x", {"data/x", "", "data/", "x", ""}},
      {"data", "", {"data/", "", "data/", "", ""}},
      {"data/levels", "../scripts/a.lua", {"data/scripts/a.lua", "", "data/scripts/", "a", ".lua"}},
      {"save", "../../etc/passwd", {"../etc/passwd", "", "../etc/", "passwd", ""}},
  };
  for (auto& c : cases) {
    std::string what = std::string(c.base) + " + " + c.name;
    expectParts(PathName(c.base, c.name), c.parts, what);
    expectParts(PathName(String(c.base), String(c.name)), c.parts, what + " (strings)");
    expectParts(PathName(PathName(c.base), PathName(c.name)), c.parts, what + " (paths)");
  }
  // A null name is the one-argument form: no separator is added.
  EXPECT_STREQ(PathName("data", nullptr).fullPath(), "data");
}

TEST(PathName, ParentAndFilename) {
  struct {
    const char* path;
    const char* parent;
    const char* filename;
  } cases[] = {
      {"a/b/c.txt", "a/b", "c.txt"}, {"a/b/", "a", ""},  {"abc", "", "abc"},
      {"/abc", "", "abc"},           {"", "", ""},       {"C:/x/y.png", "C:/x", "y.png"},
      {".hidden", "", ".hidden"},    {"a\\b", "a", "b"},
  };
  for (auto& c : cases) {
    PathName p(c.path);
    EXPECT_STREQ(p.parent().fullPath(), c.parent) << c.path;
    EXPECT_STREQ(p.filename().c_str(), c.filename) << c.path;
  }
  PathName empty = PathName("abc").parent();
  EXPECT_STREQ(empty.basename(), "");
  EXPECT_STREQ(empty.directory(), "");
}

TEST(PathName, CopiesOwnTheirText) {
  PathName* source = new PathName("dir/sub/file.ext");
  PathName copy(*source);
  PathName assigned;
  assigned = *source;
  *source = PathName("other/x.y");
  EXPECT_STREQ(copy.fullPath(), "dir/sub/file.ext");
  delete source;
  for (const PathName* p : {&copy, &assigned}) {
    EXPECT_STREQ(p->fullPath(), "dir/sub/file.ext");
    EXPECT_STREQ(p->directory(), "dir/sub/");
    EXPECT_STREQ(p->basename(), "file");
    EXPECT_STREQ(p->extension(), ".ext");
    EXPECT_STREQ(p->prefix(), "");
  }
  assigned = assigned;
  EXPECT_STREQ(assigned.fullPath(), "dir/sub/file.ext");
}

TEST(PathName, LengthLimits) {
  // One component without a '.' fits with 248 bytes: the full path and its copy as base name fill the buffer.
  std::string fits(248, 'a');
  EXPECT_STREQ(PathName(String(fits.c_str())).basename(), fits.c_str());

  // 249 bytes pass the String check but not the buffer.
  std::string over(249, 'a');
  try {
    PathName p{String(over.c_str())};
    FAIL() << "no exception";
  } catch (const io::IOException& e) {
    EXPECT_EQ(message(e), "Path name buffer overflow, 502 bytes. Initial path name was \"" + over + "\".");
  }

  std::string tooLong(250, 'a');
  try {
    PathName p{String(tooLong.c_str())};
    FAIL() << "no exception";
  } catch (const io::IOException& e) {
    EXPECT_EQ(message(e), "Too long path name: \"" + tooLong + "\"");
  }

  // The String join checks the base alone and both together.
  std::string base(200, 'b'), name(53, 'n');
  try {
    PathName p(String(base.c_str()), String(name.c_str()));
    FAIL() << "no exception";
  } catch (const io::IOException& e) {
    EXPECT_EQ(message(e), "Too long path name: \"" + base + "\" and \"" + name + "\"");
  }
  EXPECT_THROW(PathName(String(tooLong.c_str()), String("")), io::IOException);

  // The char const* form relies on the buffer alone; a path far beyond it fails while the full path is being
  // reserved, before any byte is copied.
  std::string huge(5000, 'x');
  try {
    PathName p(huge.c_str());
    FAIL() << "no exception";
  } catch (const io::IOException& e) {
    EXPECT_EQ(message(e), "Path name buffer overflow, 5003 bytes. Initial path name was \"\".");
  }
  EXPECT_THROW(PathName(huge.c_str(), huge.c_str()), io::IOException);
}

}  // namespace
