// Save-data streams: files under the save directory root, their messages, and names that would leave the
// directory.
#include <fcntl.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/AppDataRoot.h>
#include <io/FileBundle.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <support/SharedTestSupport.h>
#include <support/SystemFaults.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "FileTestSupport.h"

using filetest::message;
using filetest::ScratchDir;
using io::AppDataInputStream;
using io::AppDataOutputStream;
using io::InputStream;
using lang::String;

namespace {

std::string readAll(InputStream& in, int count) {
  std::string s(size_t(count > 0 ? count : 0), '\0');
  int got = count > 0 ? in.read(&s[0], count) : 0;
  s.resize(size_t(got));
  return s;
}

// The save directory is <scratch>/save, so that <scratch> is the place a name must never reach.
class AppData : public ::testing::Test {
 protected:
  ScratchDir scratch;
  std::string save;

  void SetUp() override {
    save = scratch / "save";
    std::filesystem::create_directories(save + "/sub");
    io::AppDataRoot::set(String(save.c_str()));
  }
  void TearDown() override { io::AppDataRoot::reset(); }
  std::string joined(const std::string& name) const {
    return io::PathName(String(save.c_str()), String(name.c_str())).fullPath();
  }
};

TEST_F(AppData, WritesAndReadsUnderTheRoot) {
  const std::string content = filetest::bytes(40, 5);
  {
    AppDataOutputStream out("settings.lua");
    EXPECT_EQ(out.toString(), String(joined("settings.lua").c_str()));
    out.write(content.data(), 40);
    // Each write is in the file when it returns.
    EXPECT_EQ(filetest::readFile(save + "/settings.lua"), content);
  }
  EXPECT_EQ(filetest::readFile(save + "/settings.lua"), content);

  AppDataInputStream in("settings.lua");
  EXPECT_EQ(in.toString(), String(joined("settings.lua").c_str())) << "named by the joined path, not the bare name";
  EXPECT_EQ(in.available(), 40);
  EXPECT_EQ(readAll(in, 10), content.substr(0, 10));
  EXPECT_EQ(in.available(), 30);
  EXPECT_EQ(in.skip(300), 30) << "the default skip reads to the end";
  EXPECT_TRUE(in.seek(-4, InputStream::SEEKMODE_END));
  EXPECT_EQ(in.available(), 4);
  EXPECT_TRUE(in.seek(2, InputStream::SEEKMODE_BEGIN));
  EXPECT_TRUE(in.seek(3, InputStream::SEEKMODE_CURRENT));
  EXPECT_EQ(readAll(in, 3), content.substr(5, 3));
  EXPECT_FALSE(in.seek(0, InputStream::SeekMode(3)));
  EXPECT_FALSE(in.seek(-1, InputStream::SEEKMODE_BEGIN));
  EXPECT_EQ(in.available(), 32) << "refused seeks move nothing";

  // Names in sub-directories and names that merely hold dots stay inside.
  for (const char* name : {"sub/x.lua", "sub\\y.lua", "a..b.lua", "..hidden", "./z.lua", "sub/./w.lua"}) {
    { AppDataOutputStream out(name); }
    EXPECT_TRUE(filetest::exists(joined(name))) << name;
    AppDataInputStream in(name);
    EXPECT_EQ(in.available(), 0) << name;
  }
}

TEST_F(AppData, OutputTruncatesAtConstruction) {
  filetest::writeFile(save + "/highscores.lua", "previous scores");
  AppDataOutputStream out("highscores.lua");
  EXPECT_EQ(filetest::readFile(save + "/highscores.lua"), "");
}

TEST_F(AppData, TheResourcePackNeverApplies) {
  filetest::writeFile(save + "/settings.lua", "saved");
  filetest::writeFile(scratch / "p.pak", "packed");
  lang::Ptr<io::FileBundle> bundle = new io::FileBundle;
  bundle->addFile(String(joined("settings.lua").c_str()), String((scratch / "p.pak").c_str()), 0, 6);
  io::FileInputStream::sm_fileBundle = bundle;
  AppDataInputStream in("settings.lua");
  EXPECT_EQ(readAll(in, 100), "saved");
  io::FileInputStream::sm_fileBundle = nullptr;
}

TEST_F(AppData, OpenFailures) {
  try {
    AppDataInputStream in("missing.lua");
    FAIL();
  } catch (const io::IOException& e) {
    EXPECT_EQ(message(e), "Failed to open " + joined("missing.lua") + " with errno " + std::to_string(ENOENT));
  }
  // A directory under the save name is no save file.
  std::filesystem::create_directory(save + "/folder.lua");
  try {
    AppDataInputStream in("folder.lua");
    FAIL() << "opened a directory";
  } catch (const io::IOException& e) {
    EXPECT_EQ(message(e), "Failed to open " + joined("folder.lua") + " with errno " + std::to_string(EISDIR));
  }
  try {
    AppDataOutputStream out("no-dir/x.lua");
    FAIL();
  } catch (const io::IOException& e) {
    EXPECT_EQ(message(e),
              "Failed to open " + joined("no-dir/x.lua") + " for writing, with errno " + std::to_string(ENOENT));
  }
  // A long path is shown as "... " and its last 124 bytes when it cannot be opened for reading.
  const std::string longName = std::string(150, 'q') + ".lua";
  try {
    AppDataInputStream in(longName.c_str());
    FAIL();
  } catch (const io::IOException& e) {
    const std::string full = joined(longName);
    ASSERT_GT(full.size(), 128u);
    EXPECT_EQ(message(e),
              "Failed to open ... " + full.substr(full.size() - 124) + " with errno " + std::to_string(ENOENT));
  }
}

// A save file that is a named pipe (with no writer, which would hold the open for good) or a device is refused at
// once.
TEST_F(AppData, OnlyARegularFileOpens) {
  ASSERT_EQ(mkfifo((save + "/pipe.lua").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", (save + "/zero.lua").c_str()), 0);
  for (const char* name : {"pipe.lua", "zero.lua"}) {
    SCOPED_TRACE(name);
    try {
      AppDataInputStream in(name);
      ADD_FAILURE() << "opened";
    } catch (const io::IOException& e) {
      EXPECT_EQ(message(e), "Failed to open " + joined(name) + ": it is not a regular file");
    }
  }
}

// Given the open save directory, the streams go by it: when its path comes to name another directory (the
// player moved the saves and made a new folder under the old name), the files are still read and written in
// the directory that was given.
TEST_F(AppData, WithTheOpenDirectoryTheFilesStayInIt) {
  const int directory = open(save.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  io::AppDataRoot::set(String(save.c_str()), directory);
  filetest::writeFile(save + "/settings.lua", "old");
  const std::string moved = scratch / "save.old";
  std::filesystem::rename(save, moved);
  std::filesystem::create_directory(save);
  {
    AppDataInputStream in("settings.lua");
    EXPECT_EQ(readAll(in, 100), "old");
    AppDataOutputStream out("sub/settings.lua");
    out.write("new", 3);
    EXPECT_EQ(out.toString(), String(joined("sub/settings.lua").c_str())) << "messages show the path given";
  }
  EXPECT_EQ(filetest::readFile(moved + "/sub/settings.lua"), "new");
  EXPECT_TRUE(std::filesystem::is_empty(save));
  // Without it, the path again.
  io::AppDataRoot::set(String(save.c_str()));
  close(directory);
  try {
    AppDataInputStream in("settings.lua");
    ADD_FAILURE() << "opened in the new directory";
  } catch (const io::IOException& e) {
    EXPECT_EQ(message(e), "Failed to open " + joined("settings.lua") + " with errno " + std::to_string(ENOENT));
  }
}

TEST_F(AppData, NamesThatLeaveTheDirectoryAreRefused) {
  filetest::writeFile(scratch / "victim.lua", "must survive");
  const char* refused[] = {
      "../victim.lua", "..",        "sub/../../victim.lua", "..\\victim.lua", "sub\\..\\..\\victim.lua",
      "sub/..",        "../save/x", "/tmp/victim.lua",      "\\victim.lua",   "//victim.lua",
  };
  for (const char* name : refused) {
    const std::string expected = "Save-data name \"" + std::string(name) + "\" leaves the save directory";
    try {
      AppDataOutputStream out(name);
      ADD_FAILURE() << "writing " << name << " was allowed";
    } catch (const io::IOException& e) {
      EXPECT_EQ(message(e), expected);
    }
    try {
      AppDataInputStream in(name);
      ADD_FAILURE() << "reading " << name << " was allowed";
    } catch (const io::IOException& e) {
      EXPECT_EQ(message(e), expected);
    }
  }
  EXPECT_EQ(filetest::readFile(scratch / "victim.lua"), "must survive");
  EXPECT_FALSE(filetest::exists(scratch / "x"));
  EXPECT_FALSE(filetest::exists(scratch / "save/x"));
}

TEST_F(AppData, EmptyRootResolvesAgainstTheWorkingDirectory) {
  io::AppDataRoot::reset();
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
  ASSERT_EQ(chdir(save.c_str()), 0);
  try {
    {
      AppDataOutputStream out("bare.lua");
      EXPECT_EQ(out.toString(), "bare.lua");
      out.write("xy", 2);
    }
    AppDataInputStream in("bare.lua");
    EXPECT_EQ(readAll(in, 10), "xy");
    EXPECT_THROW(AppDataOutputStream("/bare.lua"), io::IOException) << "still no absolute names";
  } catch (...) {
    ADD_FAILURE() << "unexpected exception";
  }
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(filetest::readFile(save + "/bare.lua"), "xy");
}

// A write that fails as on a full card is reported by the write itself: a save far smaller than the C library's
// buffer would show its loss only when the file is closed. A file size limit of 4 bytes makes the write fail.
TEST_F(AppData, AFailedWriteIsReportedByTheWrite) {
  AppDataOutputStream out("limited.lua");
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  void (*oldSignal)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = old;
  limit.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  try {
    out.write("0123456789", 10);
    ADD_FAILURE() << "a write past the limit succeeded";
  } catch (const io::IOException& e) {
    EXPECT_EQ(message(e), "Failed to write 10 bytes to " + joined("limited.lua"));
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldSignal);
}

// Only a regular file is written, and the open never waits: a named pipe without a reader would hold the game
// in the open for good, one with a reader or a device would swallow the bytes. Nothing is written to them.
TEST_F(AppData, OnlyARegularFileIsWritten) {
  ASSERT_EQ(mkfifo((save + "/pipe.png").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((save + "/held.png").c_str(), 0600), 0);
  // A reader holds the second pipe open, as a program draining it would.
  const int reader = open((save + "/held.png").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(symlink("/dev/null", (save + "/null.png").c_str()), 0);
  for (const char* name : {"pipe.png", "held.png", "null.png"}) {
    SCOPED_TRACE(name);
    try {
      AppDataOutputStream out(name);
      ADD_FAILURE() << "opened";
    } catch (const io::IOException& e) {
      EXPECT_EQ(message(e), "Failed to open " + joined(name) + " for writing: it is not a regular file");
      EXPECT_EQ(e.systemError(), 0);
    }
  }
  char byte;
  EXPECT_EQ(read(reader, &byte, 1), 0) << "a byte reached the pipe";
  close(reader);
  EXPECT_EQ(std::filesystem::symlink_status(save + "/pipe.png").type(), std::filesystem::file_type::fifo);
}

// A failure says whether the system failed a call (its error number, as systemError: the same file may read
// later) or the file is of a kind that is refused (systemError 0). The failures of the system are put into its
// calls.
TEST_F(AppData, AFailureSaysWhetherTheSystemOrTheFileIsItsCause) {
  filetest::writeFile(save + "/good.lua", "volume = 1");
  std::filesystem::create_directory(save + "/folder.lua");
  ASSERT_EQ(mkfifo((save + "/pipe.lua").c_str(), 0600), 0);
  ASSERT_EQ(symlink("loop.lua", (save + "/loop.lua").c_str()), 0);
  ASSERT_TRUE(testsupport::makeSocket(save + "/socket.lua"));
  using testsupport::Faults;
  struct Case {
    const char* name;
    Faults::Call call;
    int error;            // put into the call
    std::string message;  // after the path
    int systemError;
  };
  const std::string notRegular = ": it is not a regular file";
  const std::string read5 = "Failed to read 5 bytes from ";
  const Case cases[] = {
      {"missing.lua", Faults::NONE, 0, " with errno " + std::to_string(ENOENT), ENOENT},
      {"good.lua", Faults::OPEN, EACCES, " with errno " + std::to_string(EACCES), EACCES},
      {"good.lua", Faults::OPEN, EMFILE, " with errno " + std::to_string(EMFILE), EMFILE},
      {"good.lua", Faults::STATUS, EIO, " with errno " + std::to_string(EIO), EIO},
      {"good.lua", Faults::READ, EIO, "", EIO},
      {"good.lua", Faults::READ, ENOMEM, "", ENOMEM},
      {"folder.lua", Faults::NONE, 0, " with errno " + std::to_string(EISDIR), 0},
      {"pipe.lua", Faults::NONE, 0, notRegular, 0},
      {"socket.lua", Faults::NONE, 0, notRegular, 0},
      {"loop.lua", Faults::NONE, 0, notRegular, 0},
      {"good.lua", Faults::OPEN, ELOOP, notRegular, 0},
      {"good.lua", Faults::OPEN, ENXIO, notRegular, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.call) + " " + std::to_string(c.error));
    testsupport::Faults faults;
    faults.file = c.name;
    faults.call = c.call;
    faults.error = c.error;
    testsupport::SystemFaults inForce(faults);
    try {
      AppDataInputStream in(c.name);
      char bytes[5];
      in.read(bytes, 5);
      ADD_FAILURE() << "read";
    } catch (const io::IOException& e) {
      const std::string expected =
          c.call == Faults::READ ? read5 + joined(c.name) : "Failed to open " + joined(c.name) + c.message;
      EXPECT_EQ(message(e), expected);
      EXPECT_EQ(e.systemError(), c.systemError);
    }
  }
}

// A seek that the system fails is a failure of available(), with its error number: a size made up from a
// failed position would read a save short.
TEST_F(AppData, ASizeTheSystemCannotTellFailsWithItsErrorNumber) {
  filetest::writeFile(save + "/good.lua", "volume = 1");
  testsupport::Faults faults;
  faults.file = "good.lua";
  faults.call = testsupport::Faults::SEEK;
  faults.error = EIO;
  testsupport::SystemFaults inForce(faults);
  AppDataInputStream in("good.lua");
  try {
    in.available();
    ADD_FAILURE() << "a size";
  } catch (const io::IOException& e) {
    EXPECT_EQ(message(e), "Failed to seek " + joined("good.lua"));
    EXPECT_EQ(e.systemError(), EIO);
  }
}

}  // namespace
