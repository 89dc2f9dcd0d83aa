// Damaged and hostile archives: every header byte of archives that 7zz and zip make is changed in turn (with
// the 7z checksums fixed again, so that the reader has to parse the damage rather than refuse a checksum),
// and the views must refuse the result with their archive error or read correct bytes, never crash, leak or
// take memory out of proportion to the file. Faults found in earlier decoders have cases of their own.
#include <io/ByteArrayInputStream.h>
#include <io/ZipEntryInputStream.h>
#include <io/ZipFile7Zip.h>
#include <io/ZipFileInputStream.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include <cstdint>
#include <map>
#include <set>

#include "AllocationMeter.h"
#include "ArchiveTestSupport.h"

using archive_test::readFile;
using archive_test::run;
using archive_test::ScratchDir;
using archive_test::writeFile;

namespace {

typedef std::map<std::string, std::string> Files;

uint32_t crc32(const std::string& s, size_t from, size_t n) {
  uint32_t c = 0xFFFFFFFF;
  for (size_t i = from; i < from + n; ++i) {
    c ^= uint8_t(s[i]);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0u - (c & 1)));
  }
  return ~c;
}

uint64_t get64(const std::string& s, size_t at) {
  uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = v << 8 | uint8_t(s[at + size_t(k)]);
  return v;
}

void put32(std::string& s, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + size_t(k)] = char(v >> (8 * k));
}

void put64(std::string& s, size_t at, uint64_t v) {
  for (int k = 0; k < 8; ++k) s[at + size_t(k)] = char(v >> (8 * k));
}

/// Where a 7z archive's header lies: after the 32-byte start header, at the offset the start header gives.
size_t headerStart(const std::string& archive) { return 32 + size_t(get64(archive, 12)); }

/// Makes the checksums agree with the bytes again: the header's (the header runs to the end of the file, as
/// 7zz writes it) and the start header's.
void refixHeader(std::string& archive) {
  size_t start = headerStart(archive);
  put64(archive, 20, archive.size() - start);
  put32(archive, 28, crc32(archive, start, archive.size() - start));
  put32(archive, 8, crc32(archive, 12, 20));
}

void refixStartHeader(std::string& archive) { put32(archive, 8, crc32(archive, 12, 20)); }

/// What reading a (possibly damaged) 7z archive gave.
struct Reading {
  int openStatus = 0;
  std::map<std::string, int> extractStatus;
  std::map<std::string, std::string> bytes;
  size_t peakMemory = 0;
};

Reading readSevenZip(const std::string& archive) {
  Reading r;
  io::ByteArrayInputStream source(archive.data(), int(archive.size()));
  io::ZipFile7Zip reader;
  r.openStatus = reader.open(source);
  if (r.openStatus == 0) {
    lang::Array<lang::String> names;
    reader.readHeader(names);
    for (int i = 0; i < names.size(); ++i) {
      lang::Array<char> bytes;
      int status = reader.extract(i, bytes);
      r.extractStatus[names[i].c_str()] = status;
      if (status == 0) r.bytes[names[i].c_str()] = std::string(bytes.data(), size_t(bytes.size()));
    }
  }
  r.peakMemory = reader.peakMemory();
  return r;
}

/// Reads every entry through the facade; "" when all went well, else the first exception's message.
std::string readThroughFacade(const std::string& archive) {
  io::ByteArrayInputStream source(archive.data(), int(archive.size()));
  try {
    io::ZipFileInputStream zip(source, io::ZipFileInputStream::FORMAT_7ZIP);
    for (int i = 0; i < zip.getEntryCount(); ++i) lang::Ptr<io::ZipEntryInputStream> entry = zip.getEntryStream(i);
  } catch (const lang::Exception& e) {
    return e.getMessage().format().c_str();
  }
  return "";
}

bool isArchiveError(const std::string& message) {
  return message.rfind("Error opening 7zip file. Error ", 0) == 0 || message.rfind("Error extracting entry ", 0) == 0;
}

struct SevenZipKind {
  const char* name;
  const char* options;
  /// Whether every block is decoded into a buffer that grows with the decoded bytes (one LZMA or LZMA2
  /// coder), so that memory follows the data rather than the header's claims.
  bool growingBlocks;
};

class SevenZipDamage : public testing::TestWithParam<SevenZipKind> {
 protected:
  Files m_files;
  std::string m_archive;

  void SetUp() override {
    ScratchDir dir;
    m_files = {{"script.lua", archive_test::sampleBytes(3000, 21)},
               {"data/level.lua", archive_test::sampleBytes(5000, 22)},
               {"data/one.txt", "1"},
               {"empty.txt", ""}};
    run("mkdir -p src/data src/emptydir", nullptr, dir.path());
    for (auto& f : m_files) writeFile(dir / ("src/" + f.first), f.second);
    int status = 0;
    std::string out =
        run(std::string("7zz a -t7z -bso0 -bsp0 ") + GetParam().options + " ../a.7z .", &status, dir / "src");
    ASSERT_EQ(status, 0) << out;
    m_archive = readFile(dir / "a.7z");
  }

  /// Checks one damaged archive: an archive error or the right bytes, and memory in proportion to the file;
  /// with throughFacade also the facade's message.
  void check(const std::string& damaged, const std::string& what, bool throughFacade = true) {
    Reading r = readSevenZip(damaged);
    for (auto& e : r.bytes) {
      bool known = false;
      for (auto& f : m_files) known = known || f.second == e.second;
      EXPECT_TRUE(known) << what << ": entry " << e.first << " read as bytes that no entry holds";
    }
    // The decoder's budget for the header and its working memory, twice (two allocators), and the decoded
    // block, which follows the data when it grows and may reach the largest a block may claim otherwise.
    size_t budget = io::ZipFile7Zip::BUDGET_BASE + io::ZipFile7Zip::BUDGET_PER_BYTE * damaged.size();
    size_t blocks = GetParam().growingBlocks ? 3 * 64 * 1024 : io::ZipFile7Zip::MAX_EXPANSION * damaged.size() * 2;
    EXPECT_LE(r.peakMemory, 2 * budget + blocks) << what;

    bool failed = r.openStatus != 0;
    for (auto& e : r.extractStatus) failed = failed || e.second != 0;
    m_failed = failed;
    if (!throughFacade) return;
    std::string message = readThroughFacade(damaged);
    if (failed) {
      EXPECT_TRUE(isArchiveError(message)) << what << ": " << message;
    } else {
      EXPECT_EQ(message, "") << what;
    }
  }

  bool m_failed = false;
};

TEST_P(SevenZipDamage, EveryHeaderByteChanged) {
  ASSERT_FALSE(m_archive.empty());
  // The undamaged archive reads back whole.
  Reading clean = readSevenZip(m_archive);
  ASSERT_EQ(clean.openStatus, 0);
  for (auto& f : m_files) EXPECT_EQ(clean.bytes[f.first], f.second) << f.first;

  size_t start = headerStart(m_archive);
  ASSERT_LT(start, m_archive.size());
  int failed = 0, cases = 0;
  for (size_t at = start; at < m_archive.size(); ++at) {
    uint8_t b = uint8_t(m_archive[at]);
    std::set<uint8_t> values = {uint8_t(b ^ 0x01), uint8_t(b ^ 0x80), 0x00, 0xFF};
    values.erase(b);
    for (uint8_t v : values) {
      std::string damaged = m_archive;
      damaged[at] = char(v);
      refixHeader(damaged);
      // The facade only turns the reader's codes into messages: every third case is enough to see it do so.
      check(damaged, "header byte " + std::to_string(at - start) + " set to " + std::to_string(v), cases % 3 == 0);
      ++cases;
      failed += m_failed;
    }
  }
  // The start header's offset and size of the header, checksum fixed.
  for (size_t at = 12; at < 28; ++at) {
    for (uint8_t v : {uint8_t(m_archive[at] ^ 0x01), uint8_t(m_archive[at] ^ 0x40), uint8_t(0xFF)}) {
      std::string damaged = m_archive;
      damaged[at] = char(v);
      refixStartHeader(damaged);
      check(damaged, "start header byte " + std::to_string(at) + " set to " + std::to_string(v));
    }
  }
  EXPECT_GT(failed, cases / 10);  // the damage did reach the parser
}

INSTANTIATE_TEST_SUITE_P(Kinds, SevenZipDamage,
                         testing::Values(SevenZipKind{"Lzma2Solid", "-m0=LZMA2 -ms=on", true},
                                         SevenZipKind{"Lzma2PlainHeader", "-m0=LZMA2 -ms=on -mhc=off", true},
                                         SevenZipKind{"LzmaFiles", "-m0=LZMA -ms=off -mhc=off", true},
                                         SevenZipKind{"BranchFilter", "-m0=BCJ -m1=LZMA2 -ms=on -mhc=off", false},
                                         SevenZipKind{"Stored", "-mx0 -mhc=off", false}),
                         [](const testing::TestParamInfo<SevenZipKind>& info) { return info.param.name; });

/// An archive of one file with an uncompressed header, to craft damage at known places.
std::string plainArchive(const std::string& name, const std::string& content) {
  ScratchDir dir;
  writeFile(dir / name, content);
  run("7zz a -t7z -bso0 -bsp0 -m0=LZMA2 -mhc=off a.7z " + name, nullptr, dir.path());
  return readFile(dir / "a.7z");
}

std::string utf16(const std::string& ascii) {
  std::string s;
  for (char c : ascii) s += std::string{c, '\0'};
  return s + std::string(2, '\0');
}

TEST(SevenZipDamage, FaultsOfEarlierDecoders) {
  const std::string text = archive_test::sampleBytes(4000, 30);
  const std::string archive = plainArchive("first.lua", text);
  ASSERT_EQ(readSevenZip(archive).bytes["first.lua"], text);
  size_t start = headerStart(archive);
  // The name table: property 0x11, its size, the "external" byte 0, then the names.
  size_t names = archive.find(utf16("first.lua"), start);
  ASSERT_NE(names, std::string::npos);
  ASSERT_EQ(archive[names - 3], '\x11');
  // The file count: the files section starts with 0x05 and the count 1, right after the streams' end.
  size_t files = archive.find(std::string("\x00\x05\x01", 3), start);
  ASSERT_NE(files, std::string::npos);

  struct Case {
    const char* what;
    std::string archive;
  } cases[] = {
      // Without a name table the entries could be neither told apart nor found.
      {"no name table", archive.substr(0, names - 3) + '\x19' + archive.substr(names - 2)},
      // A count of 2^28 entries in a file of a few hundred bytes: refused before anything is allocated for it.
      {"huge entry count",
       archive.substr(0, files + 2) + std::string("\xEF\xFF\xFF\xFF", 4) + archive.substr(files + 3)},
      // The same count where the name table would have to hold it.
      {"huge name count",
       archive.substr(0, files + 2) + std::string("\xE0\x00\x00\x01", 4) + archive.substr(files + 3)},
  };
  for (auto& c : cases) {
    std::string damaged = c.archive;
    refixHeader(damaged);
    Reading r = readSevenZip(damaged);
    EXPECT_EQ(r.openStatus, io::ZipFile7Zip::ERROR_ARCHIVE) << c.what;
    EXPECT_LE(r.peakMemory, io::ZipFile7Zip::BUDGET_BASE + io::ZipFile7Zip::BUDGET_PER_BYTE * damaged.size()) << c.what;
    EXPECT_EQ(readThroughFacade(damaged), "Error opening 7zip file. Error 16") << c.what;
  }
}

// A block that claims more than its packed bytes can hold is refused before its buffer is allocated; one that
// claims somewhat more than it holds costs memory for what it holds, then fails.
TEST(SevenZipDamage, BlockSizeClaims) {
  const std::string text(1000, 'a');
  const std::string archive = plainArchive("data.txt", text);
  // With an uncompressed header the block's unpack size follows the CodersUnpackSize id (0x0C); 1000 is the
  // 7z number 0x83 0xE8.
  size_t at = archive.find(std::string("\x0c\x83\xe8", 3), headerStart(archive));
  ASSERT_NE(at, std::string::npos);
  struct Case {
    const char* what;
    std::string number;
    size_t maxMemory;
  } cases[] = {
      {"4 GB", std::string("\xf8\x00\x00\x00\x00\x01", 6), 64 * 1024},
      {"2 GB less one", std::string("\xf0\xff\xff\xff\x7f", 5), 64 * 1024},
      {"1 MB", std::string("\xe0\x00\x00\x10", 4), 3 * 64 * 1024},
  };
  for (auto& c : cases) {
    std::string damaged = archive.substr(0, at + 1) + c.number + archive.substr(at + 3);
    refixHeader(damaged);
    // The sizes of the files within the block no longer add up, unless the file takes the whole block.
    Reading r = readSevenZip(damaged);
    if (r.openStatus == 0) {
      EXPECT_NE(r.extractStatus["data.txt"], 0) << c.what;
    }
    EXPECT_LE(r.peakMemory, c.maxMemory) << c.what;
    EXPECT_TRUE(isArchiveError(readThroughFacade(damaged))) << c.what;
  }
}

// Zip archives: entries whose declared sizes do not fit the archive are refused before their bytes are
// allocated, and damage anywhere in the directory gives an error, never a crash.
std::string zipOf(const Files& files) {
  ScratchDir dir;
  std::string list;
  for (auto& f : files) {
    run("mkdir -p \"$(dirname '" + f.first + "')\"", nullptr, dir.path());
    writeFile(dir / f.first, f.second);
    list += " '" + f.first + "'";
  }
  run("zip -q -X a.zip" + list, nullptr, dir.path());
  return readFile(dir / "a.zip");
}

std::string readZip(const std::string& archive, long long* peak) {
  alloctest::AllocationMeter meter;
  std::string message;
  {
    io::ByteArrayInputStream source(archive.data(), int(archive.size()));
    try {
      io::ZipFileInputStream zip(source, io::ZipFileInputStream::FORMAT_ZIP);
      for (int i = 0; i < zip.getEntryCount(); ++i) lang::Ptr<io::ZipEntryInputStream> entry = zip.getEntryStream(i);
    } catch (const lang::Exception& e) {
      message = e.getMessage().format().c_str();
    }
  }
  *peak = meter.peak();
  return message;
}

TEST(ZipDamage, DeclaredSizesBeyondTheArchive) {
  const Files files = {{"a.txt", std::string(3000, 'x')}};
  const std::string archive = zipOf(files);
  long long peak = 0;
  ASSERT_EQ(readZip(archive, &peak), "");
  // The central directory entry: signature PK\1\2; compressed size at +20, uncompressed at +24. The local
  // header (PK\3\4) holds them at +18 and +22.
  size_t central = archive.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  struct Case {
    const char* what;
    size_t compressedAt, uncompressedAt;
    uint32_t compressed, uncompressed;
  } cases[] = {
      {"1.8 GB from a small entry", central + 20, central + 24, 0, 1800000000u},
      {"compressed size past the end", central + 20, central + 24, 0x7FFFFFF0u, 1800000000u},
      {"local sizes past the end", 18, 22, 0x7FFFFFF0u, 1800000000u},
  };
  for (auto& c : cases) {
    std::string damaged = archive;
    if (c.compressed) put32(damaged, c.compressedAt, c.compressed);
    put32(damaged, c.uncompressedAt, c.uncompressed);
    std::string message = readZip(damaged, &peak);
    EXPECT_NE(message, "") << c.what;
    if (alloctest::AllocationMeter::available()) {
      EXPECT_LT(peak, 1 << 20) << c.what;
    }
  }
}

TEST(ZipDamage, EveryDirectoryByteChanged) {
  const Files files = {{"script.lua", archive_test::sampleBytes(3000, 31)},
                       {"dir/level.lua", archive_test::sampleBytes(6000, 32)},
                       {"empty.txt", ""}};
  const std::string archive = zipOf(files);
  long long peak = 0;
  ASSERT_EQ(readZip(archive, &peak), "");
  size_t central = archive.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  for (size_t at = central; at < archive.size(); ++at) {
    for (uint8_t v : {uint8_t(archive[at] ^ 0x80), uint8_t(0xFF)}) {
      if (char(v) == archive[at]) continue;
      std::string damaged = archive;
      damaged[at] = char(v);
      std::string message = readZip(damaged, &peak);
      if (!message.empty()) {
        EXPECT_TRUE(message == "Error" || isArchiveError(message)) << at << ": " << message;
      }
      if (alloctest::AllocationMeter::available()) {
        EXPECT_LT(peak, 64 * 1024 + 1032 * (long long)archive.size()) << "byte " << at;
      }
    }
  }
}

}  // namespace
