// The packer's output is what openssl and 7-Zip read back, and it reads what they make.
#include "ArchiveTestSupport.h"

using archive_test::readFile;
using archive_test::run;
using archive_test::ScratchDir;
using archive_test::writeFile;

namespace {

// The 64-hex-digit key given to openssl's -K and to datapack as --key or in a key file.
const std::string kKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
// Level text whose escaped quote and backslash-n must come back byte for byte after each round
// trip.
const std::string kText = "-- a level\nreturn { filename = \"level7\", \"quote \\\" and \\n\", blocks = { 1, 2, 3 } }\n";
// The IV given to openssl in every test, so packing and unpacking agree with openssl only if
// datapack uses the same IV.
const std::string kZeroIv = "00000000000000000000000000000000";

std::string datapack(const std::string& args, int* status) { return run(std::string(DATAPACK_PATH) + " " + args, status); }

TEST(Datapack, PackedFileOpensWithOpensslAnd7zz) {
  ScratchDir dir;
  writeFile(dir / "level7.lua", kText);
  writeFile(dir / "key.hex", kKey + "\n");
  int status = -1;
  std::string out = datapack("pack --key-file " + dir / "key.hex" + " " + dir / "level7.lua" + " " + dir / "level7.pak", &status);
  ASSERT_EQ(status, 0) << out;
  // CBC padding makes the packed size a whole number of 16-byte AES blocks.
  EXPECT_EQ(readFile(dir / "level7.pak").size() % 16, 0u);
  // -nosalt makes openssl read and write raw ciphertext with no salt header; the command runs in
  // the scratch directory, so the relative names resolve there.
  out = run("openssl enc -d -aes-256-cbc -nosalt -K " + kKey + " -iv " + kZeroIv + " -in level7.pak -out plain.7z", &status,
            dir.path());
  ASSERT_EQ(status, 0) << out;
  // -bso0 and -bsp0 silence 7zz's output and progress; -oout extracts into out/.
  out = run("7zz x -y -bso0 -bsp0 -oout plain.7z", &status, dir.path());
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(readFile(dir / "out/level7.lua"), kText);
}

TEST(Datapack, UnpacksWhatOpensslAnd7zzMake) {
  ScratchDir dir;
  writeFile(dir / "blocks.lua", kText);
  int status = -1;
  // The reverse direction: 7zz makes an LZMA2 archive and openssl encrypts it, then datapack must
  // list and unpack it.
  run("7zz a -t7z -bso0 -bsp0 -m0=LZMA2 made.7z blocks.lua", &status, dir.path());
  ASSERT_EQ(status, 0);
  run("openssl enc -aes-256-cbc -nosalt -K " + kKey + " -iv " + kZeroIv + " -in made.7z -out made.pak", &status,
      dir.path());
  ASSERT_EQ(status, 0);
  std::string listing = datapack("list --key " + kKey + " " + dir / "made.pak", &status);
  ASSERT_EQ(status, 0) << listing;
  // The listing prints one entry name per line.
  EXPECT_EQ(listing, "blocks.lua\n");
  std::string out = datapack("unpack --key " + kKey + " " + dir / "made.pak" + " " + dir / "back.lua", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(readFile(dir / "back.lua"), kText);
}

TEST(Datapack, EntryMayBeNamedLikeTheArchive) {
  ScratchDir dir;
  writeFile(dir / "a.lua", kText);
  int status = -1;
  std::string out =
      datapack("pack --key " + kKey + " --entry packed.7z " + dir / "a.lua" + " " + dir / "a.pak", &status);
  ASSERT_EQ(status, 0) << out;
  // The listing shows the name given with --entry, not the input file's name.
  EXPECT_EQ(datapack("list --key " + kKey + " " + dir / "a.pak", &status), "packed.7z\n");
  datapack("unpack --key " + kKey + " " + dir / "a.pak" + " " + dir / "back.lua", &status);
  EXPECT_EQ(readFile(dir / "back.lua"), kText);
}

TEST(Datapack, ClearErrors) {
  ScratchDir dir;
  writeFile(dir / "a.lua", kText);
  int status = -1;
  datapack("pack --key " + kKey + " " + dir / "a.lua" + " " + dir / "a.pak", &status);
  ASSERT_EQ(status, 0);
  // Fixed bytes, so that each case decrypts the same way every run: under kKey the padding is valid but the
  // bytes are no archive (as a wrong key gives about once in 256); under otherKey the padding check fails.
  std::string otherKey = std::string(63, '0') + "1";
  writeFile(dir / "plain.bin", "no archive here, only text that is long enough for two blocks\n");
  run("openssl enc -aes-256-cbc -nosalt -K " + kKey + " -iv " + kZeroIv + " -in plain.bin -out noarchive.pak", &status,
      dir.path());
  ASSERT_EQ(status, 0);
  run("openssl enc -d -aes-256-cbc -nosalt -K " + otherKey + " -iv " + kZeroIv + " -in noarchive.pak -out /dev/null",
      &status, dir.path());
  // Guards the fixture: if the padding happened to pass under otherKey, the second case would test
  // the undecodable-archive path instead of the padding failure.
  ASSERT_NE(status, 0) << "the fixture's padding must fail under the other key";
  struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"unpack --key " + otherKey + " " + dir / "a.pak" + " " + dir / "x.lua", "does not decrypt with this key"},
      {"unpack --key " + otherKey + " " + dir / "noarchive.pak" + " " + dir / "x.lua",
       "does not decrypt with this key"},
      {"unpack --key " + kKey + " " + dir / "noarchive.pak" + " " + dir / "x.lua", "does not decrypt with this key"},
      {"list --key " + kKey + " " + dir / "noarchive.pak", "does not decrypt with this key"},
      {"unpack --key " + kKey + " " + dir / "a.lua" + " " + dir / "x.lua", "does not decrypt"},
      {"pack --key abc " + dir / "a.lua" + " " + dir / "b.pak", "must be 64 hex digits"},
      {"pack --key-file " + dir / "missing.hex" + " " + dir / "a.lua" + " " + dir / "b.pak", "cannot open"},
      {"pack --key " + kKey + " " + dir / "missing.lua" + " " + dir / "b.pak", "cannot open"},
      {"pack --key " + kKey + " --entry ../up.lua " + dir / "a.lua" + " " + dir / "b.pak", "plain file name"},
  };
  // Every case must fail with a non-zero status and print its message somewhere in the output.
  for (auto& c : cases) {
    std::string out = datapack(c.args, &status);
    EXPECT_NE(status, 0) << c.args;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << " printed " << out;
  }
  // Without a key, list must fail with the usage.
  datapack("list " + dir / "a.pak", &status);  // no key: usage
  EXPECT_NE(status, 0);
}

}  // namespace
