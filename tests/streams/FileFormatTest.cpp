// io::guessFileFormat from names and from the first bytes of files made by ImageMagick and Python.
#include <gtest/gtest.h>

#include <io/FileFormat.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

using io::guessFileFormat;

namespace {

// Copies the bytes one by one, zero bytes included.
lang::Array<char> arrayOf(std::string const& bytes) {
  lang::Array<char> array;
  for (char b : bytes) array.add(b);
  return array;
}

TEST(FileFormat, GuessedFromTheLastThreeBytesOfTheName) {
  // Only the last three characters count, in either case, and only for names longer than four
  // characters: "xxbmp" and "noext_wav" need no dot, "photo.jpeg" ends in "peg", and a trailing
  // space or a directory part defeats the guess.
  const std::pair<const char*, int> cases[] = {
      {"a.png", 6},         {"A.PNG", 6},          {"png", 0},        {".png", 0},       {"photo.jpeg", 0},
      {"photo.jpg", 3},     {"xbmp", 0},           {"xxbmp", 1},      {"music.MP3", 14}, {"level.hgr", 15},
      {"readme.txt", 0},    {"sprite.tga", 2},     {"tex.dds", 4},    {"art.psd", 5},    {"old.pcx", 7},
      {"pic.pnm", 8},       {"anim.gif", 9},       {"scan.tif", 10},  {"scan.tiff", 0},  {"images/a.ntx", 11},
      {"images/b.PvR", 12}, {"audio/hit.wav", 13}, {"noext_wav", 13}, {"", 0},           {"a.png ", 0},
      {"dir.png/file", 0},
  };
  for (auto const& c : cases) EXPECT_EQ(guessFileFormat(lang::String(c.first)), c.second) << c.first;
}

TEST(FileFormat, GuessedFromTheFirstFourBytes) {
  // More than four bytes are needed, so the four-byte "\x89PNG" and "RIFF" give 0; after FF D8 FF
  // only E0, E1 and E8 are accepted, and after 0A the second byte may be 2, 3 or 5, while a fourth
  // byte of 8 is refused.
  const std::pair<std::string, int> cases[] = {
      {std::string("\x89PNG\r", 5), 6},
      {std::string("\x89PNG", 4), 0},  // only four bytes: too short to guess
      {std::string("\xFF\xD8\xFF\xE0\x00", 5), 3},
      {std::string("\xFF\xD8\xFF\xE1\x00", 5), 3},
      {std::string("\xFF\xD8\xFF\xE8\x00", 5), 3},
      {std::string("\xFF\xD8\xFF\xDB\x00", 5), 0},
      {"GIF87a", 9},
      {"GIF89a", 9},
      {std::string("8BPS\x00\x01", 6), 5},
      {std::string("\x0A\x02\x01\x01\x00", 5), 7},
      {std::string("\x0A\x03\x01\x01\x00", 5), 7},
      {std::string("\x0A\x05\x01\x01\x00", 5), 7},
      {std::string("\x0A\x05\x01\x08\x00", 5), 0},
      {"RIFF!", 13},
      {"RIFF", 0},
      {"hgrf\x01", 15},
      {"BM6\x00\x00\x00", 0},  // BMP has no magic of its own here
      {"", 0},
  };
  for (auto const& c : cases) EXPECT_EQ(guessFileFormat(arrayOf(c.first)), c.second) << c.first;
}

// Gives an empty string when the file cannot be opened, which the size check after it catches.
std::string readFile(std::string const& path) {
  std::string bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) bytes.append(chunk, n);
  fclose(f);
  return bytes;
}

TEST(FileFormat, FilesMadeByOtherProgramsAreRecognisedByNameAndContent) {
  std::string dir = ::testing::TempDir();
  struct Made {
    std::string name;
    std::string command;
    int format;
  };
  // convert chooses the output format from the extension of the name it is given; each command
  // gets the path appended in single quotes.
  const Made files[] = {
      {"guess.png", "convert -size 4x4 xc:red ", 6},
      {"guess.gif", "convert -size 4x4 xc:red ", 9},
      {"guess.jpg", "convert -size 4x4 xc:red ", 3},
      {"guess.psd", "convert -size 4x4 xc:red ", 5},
      {"guess.wav",
       "python3 -c \"import sys, wave; w = wave.open(sys.argv[1], 'wb'); w.setnchannels(1); w.setsampwidth(2); "
       "w.setframerate(8000); w.writeframes(bytes(64)); w.close()\" ",
       13},
  };
  for (Made const& m : files) {
    // The process id keeps runs that go side by side from sharing files.
    std::string path = dir + std::to_string(getpid()) + "_" + m.name;
    ASSERT_EQ(system((m.command + "'" + path + "'").c_str()), 0) << m.command;
    std::string bytes = readFile(path);
    // More than four bytes, the least a guess from content needs.
    ASSERT_GT(bytes.size(), 4u) << path;
    EXPECT_EQ(guessFileFormat(arrayOf(bytes)), m.format) << m.name;
    // The guess from the name must give the same code as the guess from the content.
    EXPECT_EQ(guessFileFormat(lang::String(path.c_str())), m.format) << m.name;
    remove(path.c_str());
  }
}

}  // namespace
