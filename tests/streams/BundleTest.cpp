// The resource pack: index parsing, file input streams redirected into slices of pack files made here from a
// few ordinary files, and the life of the registration.
#include <io/DataCorruptedException.h>
#include <io/FileBundle.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lang/String.h>

#include <cerrno>
#include <map>
#include <string>

#include "FileTestSupport.h"

using filetest::message;
using filetest::ScratchDir;
using io::FileBundle;
using io::FileInputStream;
using io::InputStream;
using lang::String;

namespace {

std::string readAll(InputStream& in, int count) {
  std::string s(size_t(count > 0 ? count : 0), '\0');
  int got = count > 0 ? in.read(&s[0], count) : 0;
  s.resize(size_t(got));
  return s;
}

std::string joined(const std::string& base, const std::string& name) {
  return io::PathName(String(base.c_str()), String(name.c_str())).fullPath();
}

// Every test starts and ends with no pack registered.
class Bundle : public ::testing::Test {
 protected:
  void SetUp() override { FileInputStream::sm_fileBundle = nullptr; }
  void TearDown() override { FileInputStream::sm_fileBundle = nullptr; }
};

// A data tree whose files are also packed: the pack files hold the files' bytes with unrelated bytes before,
// between and after them, so that a read that leaves its slice shows.
class PackedTree : public Bundle {
 protected:
  ScratchDir dir;
  std::map<std::string, std::string> files = {
      {"img/x.png", filetest::bytes(100, 10)},
      {"scripts/a.lua", "return { answer = 42 }\n"},
      {"empty.txt", ""},
      {"big.bin", filetest::bytes(70000, 11)},
  };
  std::string index;

  void SetUp() override {
    Bundle::SetUp();
    std::filesystem::create_directories(dir / "img");
    std::filesystem::create_directories(dir / "scripts");
    std::string packs[2];
    int which = 0;
    for (const auto& f : files) {
      std::string& pack = packs[which];
      pack += filetest::bytes(5000, unsigned(pack.size()));  // filler
      index += std::string(which == 0 ? "a.pak" : "b.pak") + "," + f.first + "," + std::to_string(pack.size()) + "," +
               std::to_string(f.second.size()) + "\n";
      pack += f.second;
      which = 1 - which;
    }
    packs[0] += "NEIGHBOUR";
    packs[1] += "NEIGHBOUR";
    filetest::writeFile(dir / "a.pak", packs[0]);
    filetest::writeFile(dir / "b.pak", packs[1]);
    filetest::writeFile(dir / "bundleIndex.idx", index);
  }

  std::string name(const std::string& relative) const { return joined(dir.path(), relative); }
};

TEST_F(PackedTree, SlicesReadAsTheOriginalFiles) {
  lang::Ptr<FileBundle> bundle = new FileBundle;
  bundle->parseIndex(String((dir / "bundleIndex.idx").c_str()), String(dir.path().c_str()));
  EXPECT_EQ(bundle->size(), int(files.size()));
  FileInputStream::sm_fileBundle = bundle;

  for (const auto& f : files) {
    // The listed files are not on disk: every byte must come from the packs.
    ASSERT_FALSE(filetest::exists(dir / f.first));
    FileInputStream in(String(name(f.first).c_str()));
    EXPECT_EQ(in.toString(), String(name(f.first).c_str())) << "a slice is named as the listed file";
    EXPECT_EQ(in.available(), int(f.second.size())) << f.first;
    EXPECT_EQ(readAll(in, in.available()), f.second) << f.first;
    EXPECT_EQ(readAll(in, 64), "") << f.first << ": nothing after the slice";
  }
}

TEST_F(PackedTree, UnlistedNamesReadPlainFiles) {
  lang::Ptr<FileBundle> bundle = new FileBundle;
  bundle->parseIndex(String((dir / "bundleIndex.idx").c_str()), String(dir.path().c_str()));
  FileInputStream::sm_fileBundle = bundle;

  // Names are matched byte for byte: another case, a doubled slash or a "./" segment is another file.
  std::string variants[] = {
      dir.path() + "/IMG/x.png",
      dir.path() + "/img//x.png",
      dir.path() + "/./img/x.png",
      dir.path() + "/plain.txt",
  };
  std::filesystem::create_directories(dir / "IMG");
  filetest::writeFile(dir / "IMG/x.png", "upper case");
  filetest::writeFile(dir / "img/x.png", "on disk");
  filetest::writeFile(dir / "plain.txt", "plain");
  std::string expected[] = {"upper case", "on disk", "on disk", "plain"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_FALSE(bundle->containsFile(String(variants[i].c_str()))) << variants[i];
    FileInputStream in(String(variants[i].c_str()));
    EXPECT_EQ(readAll(in, in.available()), expected[i]) << variants[i];
  }
  // The listed name itself still goes to the pack, although a file of that name now exists.
  FileInputStream listed(String(name("img/x.png").c_str()));
  EXPECT_EQ(readAll(listed, 1000), files["img/x.png"]);
}

TEST_F(PackedTree, SeeksStayInsideTheSlice) {
  lang::Ptr<FileBundle> bundle = new FileBundle;
  bundle->parseIndex(String((dir / "bundleIndex.idx").c_str()), String(dir.path().c_str()));
  FileInputStream::sm_fileBundle = bundle;
  const std::string& x = files["img/x.png"];  // 100 bytes at a non-zero offset

  FileInputStream in(String(name("img/x.png").c_str()));
  EXPECT_EQ(in.available(), 100);
  EXPECT_EQ(readAll(in, 150), x) << "a read is cut at the slice's end";
  EXPECT_EQ(readAll(in, 1), "");
  EXPECT_TRUE(in.seek(10, InputStream::SEEKMODE_BEGIN));
  EXPECT_EQ(in.available(), 90);
  EXPECT_EQ(readAll(in, 5), x.substr(10, 5));
  EXPECT_TRUE(in.seek(-5, InputStream::SEEKMODE_CURRENT));
  EXPECT_EQ(readAll(in, 5), x.substr(10, 5));
  EXPECT_TRUE(in.seek(-10, InputStream::SEEKMODE_END));
  EXPECT_EQ(in.available(), 10);
  EXPECT_EQ(in.skip(50), 10);
  EXPECT_EQ(in.available(), 0);

  // Moves that would leave the slice are refused and move nothing: the stream never turns into a view of
  // the whole pack file.
  EXPECT_TRUE(in.seek(40, InputStream::SEEKMODE_BEGIN));
  struct {
    int offset;
    InputStream::SeekMode mode;
  } outside[] = {
      {-1, InputStream::SEEKMODE_BEGIN},   {101, InputStream::SEEKMODE_BEGIN}, {-41, InputStream::SEEKMODE_CURRENT},
      {61, InputStream::SEEKMODE_CURRENT}, {1, InputStream::SEEKMODE_END},     {-101, InputStream::SEEKMODE_END},
      {0, InputStream::SeekMode(3)},
  };
  for (const auto& o : outside) {
    EXPECT_FALSE(in.seek(o.offset, o.mode)) << o.offset << " mode " << int(o.mode);
    EXPECT_EQ(in.available(), 60);
  }
  EXPECT_EQ(readAll(in, 1000), x.substr(40));
  EXPECT_EQ(readAll(in, 1000), "");
  // The slice's ends themselves are reachable.
  EXPECT_TRUE(in.seek(0, InputStream::SEEKMODE_BEGIN));
  EXPECT_EQ(readAll(in, 1000), x);
  EXPECT_TRUE(in.seek(0, InputStream::SEEKMODE_END));
  EXPECT_EQ(in.available(), 0);
  EXPECT_TRUE(in.seek(-100, InputStream::SEEKMODE_END));
  EXPECT_EQ(readAll(in, 1000), x);
}

TEST_F(PackedTree, ListedFileWithMissingPackNamesTheListedFile) {
  lang::Ptr<FileBundle> bundle = new FileBundle;
  bundle->parseIndex(String((dir / "bundleIndex.idx").c_str()), String(dir.path().c_str()));
  FileInputStream::sm_fileBundle = bundle;
  std::filesystem::remove(dir / "a.pak");
  std::filesystem::remove(dir / "b.pak");
  try {
    FileInputStream in(String(name("scripts/a.lua").c_str()));
    FAIL() << "opened a slice of a missing pack";
  } catch (const io::IOException& e) {
    EXPECT_EQ(message(e), "Failed to open " + name("scripts/a.lua") + " with errno " + std::to_string(ENOENT));
  }
}

TEST_F(PackedTree, RegistrationEndsWithThePack) {
  lang::Ptr<FileBundle> other = new FileBundle;
  {
    lang::Ptr<FileBundle> bundle = new FileBundle;
    bundle->parseIndex(String((dir / "bundleIndex.idx").c_str()), String(dir.path().c_str()));
    FileInputStream::sm_fileBundle = bundle;
  }
  EXPECT_EQ(FileInputStream::sm_fileBundle, nullptr) << "a released pack must not stay registered";
  // Streams opened afterwards read the file system.
  filetest::writeFile(dir / "scripts/a.lua", "plain text");
  FileInputStream in(String(name("scripts/a.lua").c_str()));
  EXPECT_EQ(readAll(in, 100), "plain text");

  // Releasing a pack that is not the registered one leaves the registration alone.
  FileInputStream::sm_fileBundle = other;
  { lang::Ptr<FileBundle> unrelated = new FileBundle; }
  EXPECT_EQ(FileInputStream::sm_fileBundle, other.ptr());
}

// Parses the index text with the base directory "/base" and lists the entries as "name|pack|offset|size".
std::map<std::string, std::string> parse(const ScratchDir& dir, const std::string& text, FileBundle& bundle) {
  filetest::writeFile(dir / "index.idx", text);
  bundle.parseIndex(String((dir / "index.idx").c_str()), String("/base"));
  std::map<std::string, std::string> entries;
  for (FileBundle::Iterator it = bundle.begin(); it != bundle.end(); ++it) {
    const io::FileDescriptor& d = it.value();
    entries[it.key().c_str()] =
        std::string(d.bundle.c_str()) + "|" + std::to_string(d.offset) + "|" + std::to_string(d.size);
  }
  return entries;
}

TEST_F(Bundle, IndexLayouts) {
  ScratchDir dir;
  const std::map<std::string, std::string> twoEntries = {
      {"/base/img/x.png", "/base/a.pak|0|10"},
      {"/base/y.bin", "/base/b.pak|20|5"},
  };
  const char* texts[] = {
      "a.pak,img/x.png,0,10\nb.pak,y.bin,20,5\n",
      "a.pak,img/x.png,0,10,b.pak,y.bin,20,5",
      "\n\na.pak,img/x.png,0,10\n\n\nb.pak,y.bin,20,5\n\n",
      "a.pak,,img/x.png,0,,10\n,b.pak,y.bin\n20\n5,",
  };
  for (const char* text : texts) {
    FileBundle bundle;
    EXPECT_EQ(parse(dir, text, bundle), twoEntries) << text;
  }

  struct {
    const char* text;
    std::map<std::string, std::string> entries;
  } cases[] = {
      // A later record of the same name replaces the earlier one.
      {"a.pak,x,1,2\nb.pak,x,30,40\n", {{"/base/x", "/base/b.pak|30|40"}}},
      // Numbers are read as far as they go; text without digits is 0, and white space before them is skipped.
      {"p,x,12abc,abc\n", {{"/base/x", "/base/p|12|0"}}},
      {"p,x, 7,+8\r\n", {{"/base/x", "/base/p|7|8"}}},
      // Names are joined with the base and folded; spaces stay part of a name.
      {"../p, x/./y,0,1\n", {{"/base/ x/y", "/p|0|1"}}},
      {"p,/abs,0,1\n", {{"/base/abs", "/base/p|0|1"}}},
      // The largest slice whose end still fits.
      {"p,x,2147483600,47\n", {{"/base/x", "/base/p|2147483600|47"}}},
  };
  for (const auto& c : cases) {
    FileBundle bundle;
    EXPECT_EQ(parse(dir, c.text, bundle), c.entries) << c.text;
  }
}

TEST_F(Bundle, CorruptIndexes) {
  ScratchDir dir;
  struct {
    const char* text;
    int entriesLeft;
    std::string message;
  } cases[] = {
      {"", 0, "FileBundle corrupted"},
      {",\n,,\n", 0, "FileBundle corrupted"},
      {"a.pak,x,0", 0, "FileBundle corrupted"},
      {"a.pak,x,0,10,b.pak", 1, "FileBundle corrupted"},      // five fields
      {"a.pak,x,0,10,b.pak,y,1", 1, "FileBundle corrupted"},  // seven fields
      {"a.pak,x,0,10\nb.pak,y,-5,10\n", 1,                    // negative offset
       "FileBundle corrupted: /base/y has an offset or size out of range (offset -5, size 10)"},
      {"a.pak,y,5,-1\n", 0, "FileBundle corrupted: /base/y has an offset or size out of range (offset 5, size -1)"},
      {"a.pak,y,99999999999,1\n", 0,
       "FileBundle corrupted: /base/y has an offset or size out of range (offset 99999999999, size 1)"},
      {"a.pak,y,0,2147483648\n", 0,
       "FileBundle corrupted: /base/y has an offset or size out of range (offset 0, size 2147483648)"},
      {"a.pak,y,2147483600,48\n", 0,  // the slice's end does not fit in an int
       "FileBundle corrupted: /base/y has an offset or size out of range (offset 2147483600, size 48)"},
  };
  for (const auto& c : cases) {
    FileBundle bundle;
    try {
      parse(dir, c.text, bundle);
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const io::DataCorruptedException& e) {
      EXPECT_EQ(message(e), c.message) << c.text;
    }
    EXPECT_EQ(bundle.size(), c.entriesLeft) << c.text;
    EXPECT_FALSE(bundle.containsFile("/base/y")) << c.text;
  }

  // A NUL byte would end the text early and drop the records after it.
  {
    filetest::writeFile(dir / "index.idx", std::string("a.pak,x,0,1\nb.pak,y,0,1\0c.pak,z,0,1\n", 36));
    FileBundle bundle;
    try {
      bundle.parseIndex(String((dir / "index.idx").c_str()), String("/base"));
      ADD_FAILURE() << "accepted an index with a NUL byte";
    } catch (const io::DataCorruptedException& e) {
      EXPECT_EQ(message(e), "FileBundle corrupted: NUL byte in " + dir / "index.idx");
    }
  }

  // A missing index file fails as its stream does.
  FileBundle bundle;
  EXPECT_THROW(bundle.parseIndex(String((dir / "none.idx").c_str()), String("")), io::IOException);
  EXPECT_EQ(bundle.size(), 0);
}

TEST_F(Bundle, EntriesAddedDirectly) {
  FileBundle bundle;
  EXPECT_FALSE(bundle.containsFile("a"));
  bundle.addFile("a", "p.pak", 3, 4);
  bundle.addFile("a", "q.pak", 5, 6);
  EXPECT_TRUE(bundle.containsFile("a"));
  EXPECT_EQ(bundle.getBundle("a"), "q.pak");
  EXPECT_EQ(bundle.getOffset("a"), 5);
  EXPECT_EQ(bundle.getSize("a"), 6);
  EXPECT_EQ(bundle.size(), 1);

  EXPECT_THROW(bundle.addFile("b", "p.pak", -1, 4), io::DataCorruptedException);
  EXPECT_THROW(bundle.addFile("b", "p.pak", 0, -4), io::DataCorruptedException);
  EXPECT_FALSE(bundle.containsFile("b"));

  for (auto lookup : {+[](const FileBundle& b) { b.getBundle("b"); }, +[](const FileBundle& b) { b.getOffset("b"); },
                      +[](const FileBundle& b) { b.getSize("b"); }}) {
    try {
      lookup(bundle);
      ADD_FAILURE() << "found an unlisted name";
    } catch (const lang::Exception& e) {
      EXPECT_EQ(message(e), "File not found in bundle");
    }
  }
}

TEST_F(Bundle, SliceAtOffsetZeroAndSliceBeyondThePack) {
  ScratchDir dir;
  filetest::writeFile(dir / "p.pak", "0123456789");
  lang::Ptr<FileBundle> bundle = new FileBundle;
  bundle->addFile(String((dir / "first").c_str()), String((dir / "p.pak").c_str()), 0, 4);
  bundle->addFile(String((dir / "tail").c_str()), String((dir / "p.pak").c_str()), 8, 5);
  bundle->addFile(String((dir / "past").c_str()), String((dir / "p.pak").c_str()), 50, 5);
  FileInputStream::sm_fileBundle = bundle;

  FileInputStream first(String((dir / "first").c_str()));
  EXPECT_EQ(readAll(first, 100), "0123");
  // A slice that runs past the end of its pack file (a damaged index, or a pack cut short) is refused when
  // it opens, rather than read short.
  for (const char* name : {"tail", "past"}) {
    try {
      FileInputStream in(String((dir / name).c_str()));
      ADD_FAILURE() << "opened " << name;
    } catch (const io::IOException& e) {
      EXPECT_EQ(message(e), "Failed to open " + dir / name + ": its slice runs past the end of its pack file");
    }
  }
  // The slice that ends exactly at the end of the pack file is whole.
  bundle->addFile(String((dir / "end").c_str()), String((dir / "p.pak").c_str()), 8, 2);
  FileInputStream end(String((dir / "end").c_str()));
  EXPECT_EQ(readAll(end, 100), "89");
}

}  // namespace
