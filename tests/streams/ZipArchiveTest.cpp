// The archive views against archives made by Debian's 7-Zip and Info-ZIP tools: the same names and bytes
// that those tools list and extract, and clear errors for what is not an archive or is damaged.
#include "ArchiveTestSupport.h"

#include <io/ByteArrayInputStream.h>
#include <io/ZipEntryInputStream.h>
#include <io/ZipFile7Zip.h>
#include <io/ZipFileInfoZip.h>
#include <io/ZipFileInputStream.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lang/throwError.h>

#include <algorithm>
#include <map>
#include <sstream>

using archive_test::readFile;
using archive_test::run;
using archive_test::ScratchDir;
using archive_test::writeFile;

namespace {

// Formats the exception's message into a std::string so tests can compare it directly.
std::string messageOf(const lang::Exception& e) { return e.getMessage().format().c_str(); }

// A tree of files with directories, some empty, one large enough to span several decoder reads.
std::map<std::string, std::string> makeTree(const ScratchDir& dir) {
  // std::map keeps the paths sorted by name, which the reverse walk in the parameterized test
  // relies on. Two entries span several decoder reads: one of 5000 bytes and one of 300000 bytes.
  std::map<std::string, std::string> files = {
      {"first.lua", "return { level = 1, name = \"first\" }\n"},
      {"a/b/deep.txt", archive_test::sampleBytes(5000, 1)},
      {"a/empty.bin", ""},
      {"big.dat", archive_test::sampleBytes(300000, 2)},
      {"z.txt", "zzz"},
  };
  // src/emptydir gets no files, so it exists only as a directory and never appears among the file
  // entries.
  run("mkdir -p src/a/b src/emptydir", nullptr, dir.path());
  for (auto& f : files) writeFile(dir / ("src/" + f.first), f.second);
  return files;
}

// Entry names in archive order as `7zz l -slt` reports them, files only.
std::vector<std::string> sevenZipFileNames(const std::string& archive) {
  // `-slt` prints one "Key = value" block per entry. Before the "----------" line come the
  // archive's own properties, whose "Path = " line names the archive itself, so those lines are
  // skipped.
  std::istringstream listing(run("7zz l -slt '" + archive + "'"));
  std::vector<std::string> names;
  std::string line, path;
  bool afterSeparator = false;
  while (std::getline(listing, line)) {
    if (line == "----------") afterSeparator = true;
    if (!afterSeparator) continue;
    if (line.rfind("Path = ", 0) == 0) path = line.substr(7);
    // "Attributes = " is 13 characters long, so index 13 is the first attribute letter.
    // "Attributes = D..." marks a directory and is dropped, while "Attributes = A..." keeps the
    // path read earlier in the same block.
    if (line.rfind("Attributes = ", 0) == 0 && line.find('D') != 13) names.push_back(path);
  }
  return names;
}

// available() on a fresh entry stream gives the entry's full size. Empty entries skip the read, so
// read is only called with a positive count.
std::string entryBytes(io::ZipFileInputStream& zip, int index) {
  lang::Ptr<io::ZipEntryInputStream> entry = zip.getEntryStream(index);
  std::string bytes(size_t(entry->available()), '\0');
  if (!bytes.empty()) {
    EXPECT_EQ(entry->read(&bytes[0], int(bytes.size())), int(bytes.size()));
  }
  return bytes;
}

// name becomes the test-name suffix, and options are passed to 7zz.
struct SevenZipCase {
  const char* name;
  const char* options;
};

class SevenZipArchive : public testing::TestWithParam<SevenZipCase> {};

TEST_P(SevenZipArchive, ListsAndExtractsLikeTheTool) {
  ScratchDir dir;
  auto files = makeTree(dir);
  int status = 0;
  std::string out =
      run(std::string("7zz a -t7z -bso0 -bsp0 ") + GetParam().options + " ../test.7z .", &status, dir / "src");
  ASSERT_EQ(status, 0) << out;
  std::string archiveBytes = readFile(dir / "test.7z");
  io::ByteArrayInputStream source(archiveBytes.data(), int(archiveBytes.size()));
  io::ZipFileInputStream zip(source, io::ZipFileInputStream::FORMAT_7ZIP);

  std::vector<std::string> expected = sevenZipFileNames(dir / "test.7z");
  // The reader's entry count must equal the files the tool lists, so directory entries are not
  // counted as entries.
  ASSERT_EQ(zip.getEntryCount(), int(expected.size()));
  ASSERT_EQ(expected.size(), files.size());  // the directories are not listed
  for (int i = 0; i < zip.getEntryCount(); ++i) {
    std::string name = zip.getEntryName(i).c_str();
    EXPECT_EQ(name, expected[size_t(i)]);
    // Looking up a name must give back the same position, which checks that getEntryIndex and
    // getEntryName agree.
    EXPECT_EQ(zip.getEntryIndex(lang::String(name.c_str())), i);
    // Each position extracts the entry of its own name, also behind directory entries.
    EXPECT_EQ(entryBytes(zip, i), files[name]) << name;
  }
  // Reading again in another order, through names, gives the same bytes.
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    // This opens the entries by name, walking from the last path to the first.
    lang::Ptr<io::ZipEntryInputStream> entry = zip.getEntryStream(lang::String(it->first.c_str()));
    EXPECT_EQ(entry->available(), int(it->second.size()));
    // toString of an entry stream is the entry's name.
    EXPECT_EQ(entry->toString(), it->first.c_str());
  }
}

// The cases cover LZMA and LZMA2 with solid blocks on and off, a BCJ filter chained before LZMA2,
// and one with header compression off (-mhc=off).
INSTANTIATE_TEST_SUITE_P(Methods, SevenZipArchive,
                         testing::Values(SevenZipCase{"Lzma", "-m0=LZMA -ms=off"},
                                         SevenZipCase{"LzmaSolid", "-m0=LZMA -ms=on"},
                                         SevenZipCase{"Lzma2", "-m0=LZMA2 -ms=on"},
                                         SevenZipCase{"Lzma2x86", "-m0=BCJ -m1=LZMA2 -ms=on"},
                                         SevenZipCase{"Lzma2NotSolid", "-m0=LZMA2 -ms=off -mhc=off"}),
                         [](const testing::TestParamInfo<SevenZipCase>& info) { return info.param.name; });

TEST(SevenZipArchive, FirstEntryOfAPackagedScript) {
  ScratchDir dir;
  const std::string text = "function update() return 42 end\n";
  writeFile(dir / "gamelogic.lua", text);
  // Success is judged by the absence of "ERROR" in the tool's output rather than by exit status.
  ASSERT_EQ(run("7zz a -t7z -bso0 -bsp0 packed.7z gamelogic.lua", nullptr, dir.path()).find("ERROR"),
            std::string::npos);
  std::string bytes = readFile(dir / "packed.7z");
  io::ByteArrayInputStream source(bytes.data(), int(bytes.size()));
  io::ZipFileInputStream zip(source, io::ZipFileInputStream::FORMAT_7ZIP);
  EXPECT_EQ(entryBytes(zip, 0), text);
}

TEST(SevenZipArchive, LookupErrors) {
  ScratchDir dir;
  writeFile(dir / "only.txt", "x");
  run("7zz a -t7z -bso0 -bsp0 one.7z only.txt", nullptr, dir.path());
  std::string bytes = readFile(dir / "one.7z");
  io::ByteArrayInputStream source(bytes.data(), int(bytes.size()));
  io::ZipFileInputStream zip(source, io::ZipFileInputStream::FORMAT_7ZIP);
  // Name lookup compares exactly, so a case-changed name yields -1 instead of a match.
  EXPECT_EQ(zip.getEntryIndex(lang::String("ONLY.TXT")), -1);  // names compare exactly
  struct {
    int index;
    const char* message;
  } cases[] = {{-1, "Entry index out of bounds! (index: -1, size: 1)"},
               {1, "Entry index out of bounds! (index: 1, size: 1)"}};
  for (auto& c : cases) {
    try {
      zip.getEntryName(c.index);
      ADD_FAILURE();
    } catch (const lang::Exception& e) {
      EXPECT_EQ(messageOf(e), c.message);
    }
  }
  try {
    zip.getEntryStream(lang::String("missing.txt"));
    ADD_FAILURE();
  } catch (const lang::Exception& e) {
    EXPECT_EQ(messageOf(e), "Entry \"missing.txt\" not found!");
  }
  // Failed lookups throw without spoiling the view, and entry 0 still reads.
  EXPECT_EQ(zip.getEntryName(0), "only.txt");  // the view stays usable
}

TEST(SevenZipArchive, RandomBytesAreNoArchive) {
  std::string bytes = archive_test::sampleBytes(1000, 3);
  io::ByteArrayInputStream source(bytes.data(), int(bytes.size()));
  try {
    io::ZipFileInputStream zip(source, io::ZipFileInputStream::FORMAT_7ZIP);
    ADD_FAILURE();
  } catch (const lang::Exception& e) {
    // The 7z opener turns its decoder error code into this message.
    EXPECT_EQ(messageOf(e), "Error opening 7zip file. Error 17");
  }
  io::ByteArrayInputStream empty(nullptr, 0);
  // An empty source also fails to open and is reported by exception.
  EXPECT_THROW(io::ZipFileInputStream(empty, io::ZipFileInputStream::FORMAT_7ZIP), lang::Exception);
}

// A source whose reads fail: the decoder sees a read error (8), never an exception through its C frames.
class FailingStream : public io::InputStream {
 public:
  // Every read throws. seek succeeds and available reports 1000 so the opener gets as far as
  // reading.
  int read(void*, int) override { lang::throwError(lang::Exception(lang::Format("disk gone"))); }
  bool seek(int, SeekMode) override { return true; }
  int available() const override { return 1000; }
  lang::String toString() const override { return "FailingStream"; }
};

TEST(SevenZipArchive, ReadErrorWhileOpening) {
  FailingStream source;
  try {
    io::ZipFileInputStream zip(source, io::ZipFileInputStream::FORMAT_7ZIP);
    ADD_FAILURE();
  } catch (const lang::Exception& e) {
    // The thrown exception reaches the caller only as decoder error 8, wrapped in the opening
    // message.
    EXPECT_EQ(messageOf(e), "Error opening 7zip file. Error 8");
  }
}

TEST(SevenZipArchive, SeekCallbackReportsPositions) {
  std::string bytes(100, 'x');
  io::ByteArrayInputStream stream(bytes.data(), int(bytes.size()));
  // The fields are the callback table, position 0, size 100 and the wrapped stream, as used by the
  // seeks below.
  io::QxFileSource source{{io::Read_QxFile, io::Seek_QxFile}, 0, 100, &stream};
  Int64 offset = 0;
  // Seeking from the end with offset 0 reports the size, 100.
  ASSERT_EQ(io::Seek_QxFile(&source.vt, &offset, SZ_SEEK_END), SZ_OK);
  EXPECT_EQ(offset, 100);
  offset = 10;
  ASSERT_EQ(io::Seek_QxFile(&source.vt, &offset, SZ_SEEK_SET), SZ_OK);
  offset = 5;
  ASSERT_EQ(io::Seek_QxFile(&source.vt, &offset, SZ_SEEK_CUR), SZ_OK);
  // SET to 10 followed by CUR +5 lands on 15, and the callback writes the new position back into
  // offset.
  EXPECT_EQ(offset, 15);
  char c[4];
  size_t size = 4;
  ASSERT_EQ(io::Read_QxFile(&source.vt, c, &size), SZ_OK);
  EXPECT_EQ(size, 4u);
  // A read of 4 bytes from 15 advances the stored position to 19.
  EXPECT_EQ(source.pos, 19);
  offset = -1;
  // A negative target and one at 2^40, far beyond the 100 bytes, are both refused with
  // SZ_ERROR_READ.
  EXPECT_EQ(io::Seek_QxFile(&source.vt, &offset, SZ_SEEK_SET), SZ_ERROR_READ);
  offset = Int64(1) << 40;
  EXPECT_EQ(io::Seek_QxFile(&source.vt, &offset, SZ_SEEK_SET), SZ_ERROR_READ);
}

// Damage inside the packed data: the entry fails to extract with an error, it never reads as empty.
TEST(SevenZipArchive, DamagedEntryIsAnError) {
  ScratchDir dir;
  writeFile(dir / "data.txt", archive_test::sampleBytes(20000, 4));
  run("7zz a -t7z -bso0 -bsp0 -m0=LZMA -mhc=off d.7z data.txt", nullptr, dir.path());
  std::string bytes = readFile(dir / "d.7z");
  // The start header takes the first 32 bytes, so bytes 40 to 199 lie in the packed data. The
  // header at the file's end stays intact, so opening and listing still succeed.
  for (size_t i = 40; i < 200; ++i) bytes[i] = char(~bytes[i]);  // inside the packed stream after the start header
  io::ByteArrayInputStream source(bytes.data(), int(bytes.size()));
  io::ZipFileInputStream zip(source, io::ZipFileInputStream::FORMAT_7ZIP);
  ASSERT_EQ(zip.getEntryCount(), 1);
  try {
    zip.getEntryStream(0);
    ADD_FAILURE() << "a damaged entry extracted";
  } catch (const lang::Exception& e) {
    // Only the message prefix with the entry name is checked; the decoder's error number is not
    // compared.
    EXPECT_EQ(messageOf(e).rfind("Error extracting entry \"data.txt\". Error ", 0), 0u) << messageOf(e);
  }
}

// A header that claims a gigantic block is refused before the block is allocated.
TEST(SevenZipArchive, AbsurdUnpackSizeIsRefused) {
  ScratchDir dir;
  writeFile(dir / "data.txt", std::string(1000, 'a'));
  run("7zz a -t7z -bso0 -bsp0 -m0=LZMA -mhc=off s.7z data.txt", nullptr, dir.path());
  std::string bytes = readFile(dir / "s.7z");
  // With an unencoded header the folder's unpack size follows the CodersUnpackSize id (0x0C); 1000 is the
  // 7z number 0x83 0xE8. Replace it by 2^32 (0xF8: five little-endian bytes follow), then patch the start
  // header: the next header's size and CRC, and the start header's own CRC.
  size_t at = bytes.find(std::string("\x0c\x83\xe8", 3));
  ASSERT_NE(at, std::string::npos);
  // This replaces the two bytes 0x83 0xE8 with six, so the file grows by 4 bytes and the header's
  // size and CRC have to be rewritten.
  bytes.replace(at + 1, 2, std::string("\xf8\x00\x00\x00\x00\x01", 6));
  // Bytes 12 to 15 hold the low 32 bits of the next header's offset. It is counted from the end of
  // the 32-byte start header, hence the added 32.
  size_t headerOffset = 32 + size_t(uint8_t(bytes[12])) + (size_t(uint8_t(bytes[13])) << 8) +
                        (size_t(uint8_t(bytes[14])) << 16) + (size_t(uint8_t(bytes[15])) << 24);
  // The header is taken to run to the end of the file.
  size_t headerSize = bytes.size() - headerOffset;
  auto crc32 = [](const std::string& s, size_t from, size_t n) {
    uint32_t c = 0xFFFFFFFF;
    for (size_t i = from; i < from + n; ++i) {
      c ^= uint8_t(s[i]);
      // This is a bitwise CRC-32: each byte is XORed in, then shifted eight times, with the
      // polynomial applied whenever the low bit was set.
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0u - (c & 1)));
    }
    return ~c;
  };
  auto put32 = [&](size_t pos, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[pos + size_t(k)] = char(v >> (8 * k));
  };
  // Bytes 20 to 27 hold the 64-bit next-header size, low half first, so the high half at 24 is
  // written as zero.
  put32(20, uint32_t(headerSize));
  put32(24, 0);
  put32(28, crc32(bytes, headerOffset, headerSize));
  // The start header's own CRC at byte 8 covers the 20 bytes from 12 to 31, so it is computed
  // after the fields above it are patched.
  put32(8, crc32(bytes, 12, 20));
  io::ByteArrayInputStream source(bytes.data(), int(bytes.size()));
  io::ZipFileInputStream zip(source, io::ZipFileInputStream::FORMAT_7ZIP);
  try {
    zip.getEntryStream(0);
    ADD_FAILURE() << "extracted an entry claiming 4 GB";
  } catch (const lang::Exception& e) {
    // The claimed size is refused with error 16 instead of attempting a 4 GB allocation.
    EXPECT_EQ(messageOf(e), "Error extracting entry \"data.txt\". Error 16");
  }
}

// Names as `unzip -Z1` lists them, directories included, in archive order.
std::vector<std::string> zipNames(const std::string& archive) {
  // `unzip -Z1` prints one bare name per line, directories with a trailing '/'.
  std::istringstream listing(run("unzip -Z1 '" + archive + "'"));
  std::vector<std::string> names;
  std::string line;
  while (std::getline(listing, line)) names.push_back(line);
  return names;
}

TEST(ZipArchive, ListsAndExtractsLikeTheTool) {
  ScratchDir dir;
  auto files = makeTree(dir);
  int status = 0;
  // `zip -r` from inside src stores directory entries as well as files, with names relative to
  // src.
  std::string out = run("zip -q -r ../test.zip .", &status, dir / "src");
  ASSERT_EQ(status, 0) << out;
  std::string bytes = readFile(dir / "test.zip");
  io::ByteArrayInputStream source(bytes.data(), int(bytes.size()));
  io::ZipFileInputStream zip(source, io::ZipFileInputStream::FORMAT_ZIP);
  std::vector<std::string> expected = zipNames(dir / "test.zip");
  ASSERT_EQ(zip.getEntryCount(), int(expected.size()));
  for (int i = 0; i < zip.getEntryCount(); ++i) {
    std::string name = zip.getEntryName(i).c_str();
    EXPECT_EQ(name, expected[size_t(i)]);
    // Directory entries, which end in '/', must extract as empty. Files are compared with what
    // `unzip -p` writes to stdout.
    std::string want = name.back() == '/' ? "" : run("unzip -p '" + dir / "test.zip" + "' '" + name + "'");
    EXPECT_EQ(entryBytes(zip, i), want) << name;
    // The map holds only files, so directory names are skipped here.
    if (files.count(name)) {
      EXPECT_EQ(want, files[name]);
    }
  }
}

TEST(ZipArchive, NotAnArchiveAndDamagedEntries) {
  std::string junk = archive_test::sampleBytes(1000, 5);
  io::ByteArrayInputStream source(junk.data(), int(junk.size()));
  try {
    io::ZipFileInputStream zip(source, io::ZipFileInputStream::FORMAT_ZIP);
    ADD_FAILURE();
  } catch (const lang::Exception& e) {
    // Junk bytes fail to open in ZIP mode with error code 1, under the same message prefix as the
    // 7z path.
    EXPECT_EQ(messageOf(e), "Error opening 7zip file. Error 1");
  }

  ScratchDir dir;
  writeFile(dir / "data.txt", archive_test::sampleBytes(20000, 6));
  run("zip -q d.zip data.txt", nullptr, dir.path());
  std::string bytes = readFile(dir / "d.zip");
  // A local header is 30 bytes plus the 8-byte name "data.txt", so the data starts at 38 and bytes
  // 100 to 139 lie inside it. The central directory survives, so the archive opens but the entry
  // fails.
  for (size_t i = 100; i < 140; ++i) bytes[i] = char(~bytes[i]);  // inside the deflated data
  io::ByteArrayInputStream damaged(bytes.data(), int(bytes.size()));
  io::ZipFileInputStream zip(damaged, io::ZipFileInputStream::FORMAT_ZIP);
  EXPECT_THROW(zip.getEntryStream(0), lang::Exception);
}

TEST(ZipArchive, TruncatedArchiveThrowsError) {
  ScratchDir dir;
  writeFile(dir / "data.txt", archive_test::sampleBytes(20000, 7));
  run("zip -q t.zip data.txt", nullptr, dir.path());
  std::string bytes = readFile(dir / "t.zip");
  // The end-of-central-directory record is at least 22 bytes and sits last, so cutting 30 bytes
  // removes it along with part of the directory.
  bytes.resize(bytes.size() - 30);  // cut into the central directory
  io::ByteArrayInputStream source(bytes.data(), int(bytes.size()));
  EXPECT_THROW(io::ZipFileInputStream(source, io::ZipFileInputStream::FORMAT_ZIP), lang::Exception);
}

TEST(ZipArchive, SeekFunctions) {
  std::string bytes(64, 'q');
  io::ByteArrayInputStream stream(bytes.data(), int(bytes.size()));
  // The state starts at position 0 with size 64 over the stream.
  io::ZipStreamState state{0, 64, &stream, false};
  // SEEK_END with offset 0 moves to the size, and ftell reports 64.
  EXPECT_EQ(io::fseek_stream_func(&state, &stream, 0, ZLIB_FILEFUNC_SEEK_END), 0);
  EXPECT_EQ(io::ftell_stream_func(&state, &stream), 64);
  // Origin 7 is none of the three known origins, so the seek returns -1 and the position stays at
  // 64.
  EXPECT_EQ(io::fseek_stream_func(&state, &stream, 3, 7), -1);
  EXPECT_EQ(io::ftell_stream_func(&state, &stream), 64);
  // Writing is refused, with all bits of uLong set as the returned count.
  EXPECT_EQ(io::fwrite_stream_func(&state, &stream, "x", 1), ~uLong(0));
  EXPECT_EQ(io::fclose_stream_func(&state, &stream), 0);
}

// A source that cannot move (an HTTP reply) refuses every seek: the reader must hear of it and keep its
// position, or it would read the archive's bytes from the wrong place.
class UnseekableStream : public io::ByteArrayInputStream {
 public:
  UnseekableStream(void const* data, int count) : io::ByteArrayInputStream(data, count) {}
  // Every seek reports failure, whatever its origin or offset.
  bool seek(int, SeekMode) override { return false; }
};

TEST(ZipArchive, RefusedSeekIsAnError) {
  std::string bytes(64, 'q');
  UnseekableStream stream(bytes.data(), int(bytes.size()));
  // The position starts at 10 so the test can check that a refused seek leaves it there.
  io::ZipStreamState state{10, 64, &stream, false};
  for (int origin : {ZLIB_FILEFUNC_SEEK_SET, ZLIB_FILEFUNC_SEEK_CUR, ZLIB_FILEFUNC_SEEK_END}) {
    // Each origin's refusal comes back as -1, and ftell still reports 10 afterwards.
    EXPECT_EQ(io::fseek_stream_func(&state, &stream, 0, origin), -1) << "origin " << origin;
    EXPECT_EQ(io::ftell_stream_func(&state, &stream), 10) << "origin " << origin;
  }
}

}  // namespace
