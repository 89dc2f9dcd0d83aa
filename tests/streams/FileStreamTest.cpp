// Plain file input and output streams: reads, skips and seeks against files written by the C++ library, and
// the messages of their failures.
#include <fcntl.h>
#include <io/FileBundle.h>
#include <io/FileInputStream.h>
#include <io/FileNotFoundException.h>
#include <io/FileOutputStream.h>
#include <io/IOException.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "FileTestSupport.h"

using filetest::message;
using filetest::ScratchDir;
using io::FileInputStream;
using io::FileOutputStream;
using io::InputStream;
using lang::String;

namespace {

std::string readAll(InputStream& in, int count) {
  std::string s(size_t(count), '\0');
  int got = in.read(&s[0], count);
  s.resize(size_t(got < 0 ? 0 : got));
  return s;
}

TEST(FileInputStream, ReadsSkipsAndSeeksAPlainFile) {
  ScratchDir dir;
  const std::string content = filetest::bytes(1000, 1);
  filetest::writeFile(dir / "data.bin", content);

  FileInputStream in(String((dir / "data.bin").c_str()));
  EXPECT_EQ(in.toString(), String((dir / "data.bin").c_str()));
  EXPECT_EQ(in.available(), 1000);
  EXPECT_EQ(readAll(in, 300), content.substr(0, 300));
  EXPECT_EQ(in.available(), 700);
  EXPECT_EQ(readAll(in, 10), content.substr(300, 10)) << "available() must not move the position";

  EXPECT_EQ(in.skip(90), 90);
  EXPECT_EQ(readAll(in, 5), content.substr(400, 5));
  EXPECT_EQ(in.skip(0), 0);

  EXPECT_TRUE(in.seek(10, InputStream::SEEKMODE_BEGIN));
  EXPECT_EQ(readAll(in, 4), content.substr(10, 4));
  EXPECT_TRUE(in.seek(-4, InputStream::SEEKMODE_CURRENT));
  EXPECT_EQ(readAll(in, 4), content.substr(10, 4));
  EXPECT_TRUE(in.seek(-6, InputStream::SEEKMODE_END));
  EXPECT_EQ(in.available(), 6);
  EXPECT_FALSE(in.seek(-1, InputStream::SEEKMODE_BEGIN));
  EXPECT_FALSE(in.seek(0, InputStream::SeekMode(3)));
  EXPECT_EQ(in.available(), 6) << "a refused seek moves nothing";

  // A skip never passes the end, and reads at the end return 0.
  EXPECT_EQ(in.skip(100), 6);
  EXPECT_EQ(in.available(), 0);
  char c;
  EXPECT_EQ(in.read(&c, 1), 0);
  EXPECT_EQ(in.skip(1), 0);
}

TEST(FileInputStream, WholeFileInOneRead) {
  // The loaders' pattern: available(), then one read of that many bytes.
  ScratchDir dir;
  for (size_t n : {size_t(0), size_t(1), size_t(70000)}) {
    const std::string content = filetest::bytes(n, 2);
    filetest::writeFile(dir / "whole.bin", content);
    FileInputStream in(String((dir / "whole.bin").c_str()));
    EXPECT_EQ(readAll(in, in.available()), content) << n;
  }
}

TEST(FileInputStream, OpenFailureNamesTheFile) {
  ScratchDir dir;
  // Names up to 128 bytes are shown whole; longer ones as "... " and their last 124 bytes.
  const std::string base = dir.path() + "/";
  const std::string name128 = base + std::string(128 - base.size(), 'm');
  const std::string name200 = base + std::string(200 - base.size(), 'n');
  ASSERT_EQ(name128.size(), 128u);
  struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {dir / "missing.bin", dir / "missing.bin"},
      {name128, name128},
      {name200, "... " + name200.substr(200 - 124)},
  };
  for (const auto& c : cases) {
    try {
      FileInputStream in(String(c.name.c_str()));
      FAIL() << "opened " << c.name;
    } catch (const io::IOException& e) {
      EXPECT_EQ(message(e), "Failed to open " + c.shown + " with errno " + std::to_string(ENOENT));
    }
  }
}

TEST(FileInputStream, ReadFailureNamesTheFileAndCount) {
  // The process's own memory opens for reading, but reading it at address 0 fails.
  FileInputStream in(String("/proc/self/mem"));
  char buf[16];
  try {
    in.read(buf, 16);
    FAIL() << "read address 0";
  } catch (const io::IOException& e) {
    EXPECT_EQ(message(e), "Failed to read 16 bytes from /proc/self/mem");
  }
}

TEST(FileInputStream, DirectoryIsNoFile) {
  // A directory opens for reading under POSIX, with no bytes and a meaningless size: it is refused as if it
  // could not be opened.
  ScratchDir dir;
  for (const std::string& name : {dir.path(), dir.path() + "/", dir.path() + "/."}) {
    try {
      FileInputStream in(String(name.c_str()));
      ADD_FAILURE() << "opened the directory " << name;
    } catch (const io::IOException& e) {
      EXPECT_EQ(message(e), "Failed to open " + name + " with errno " + std::to_string(EISDIR));
    }
  }
}

// A named pipe or a device would hold the game in the open (a pipe without a writer) or feed it without end: only
// a regular file opens, at once, also as the pack file of a listed name (whose message names the listed file).
TEST(FileInputStream, OnlyARegularFileOpens) {
  ScratchDir dir;
  const std::string pipe = dir / "pipe.lua", heldPipe = dir / "held.lua";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(heldPipe.c_str(), 0600), 0);
  // A writer holds the second pipe open, as a program feeding it would.
  const int writer = open(heldPipe.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  const std::string listed = dir / "listed.lua";
  lang::Ptr<io::FileBundle> bundle(new io::FileBundle);
  bundle->addFile(String(listed.c_str()), String(pipe.c_str()), 0, 10);
  for (const std::string& name : {pipe, heldPipe, std::string("/dev/zero"), listed}) {
    SCOPED_TRACE(name);
    io::FileInputStream::sm_fileBundle = name == listed ? bundle.ptr() : nullptr;
    try {
      FileInputStream in(String(name.c_str()));
      ADD_FAILURE() << "opened";
    } catch (const io::IOException& e) {
      EXPECT_EQ(message(e), "Failed to open " + name + ": it is not a regular file");
    }
  }
  io::FileInputStream::sm_fileBundle = nullptr;
  close(writer);
}

TEST(FileOutputStream, WritesAndTruncates) {
  ScratchDir dir;
  const std::string path = dir / "out.bin";
  filetest::writeFile(path, "old content that must go");
  {
    FileOutputStream out(String(path.c_str()));
    EXPECT_EQ(out.toString(), String(path.c_str()));
    EXPECT_EQ(filetest::readFile(path), "") << "truncated at construction, before any write";
    out.write("abc", 3);
    out.write("", 0);
    const std::string big = filetest::bytes(100000, 3);
    out.write(big.data(), int(big.size()));
  }
  EXPECT_EQ(filetest::readFile(path), "abc" + filetest::bytes(100000, 3));
}

TEST(FileOutputStream, Failures) {
  ScratchDir dir;
  const std::string path = dir / "no-such-dir/out.bin";
  try {
    FileOutputStream out(String(path.c_str()));
    FAIL() << "created " << path;
  } catch (const io::FileNotFoundException& e) {
    EXPECT_EQ(message(e), "Failed to open " + path + " for writing");
  }

  if (!filetest::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // A write bigger than the C library's buffer goes to the device at once and meets the full disk.
  FileOutputStream out(String("/dev/full"));
  const std::string big = filetest::bytes(1 << 16, 4);
  try {
    out.write(big.data(), int(big.size()));
    FAIL() << "wrote to a full device";
  } catch (const io::IOException& e) {
    EXPECT_EQ(message(e), "Failed to write 65536 bytes to /dev/full");
  }
}

}  // namespace
