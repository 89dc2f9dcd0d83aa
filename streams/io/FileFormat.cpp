/*
 * Guesses a file's kind in one of two ways. One is from the last three bytes of its name, lowered
 * to ASCII lower case and matched against a table of endings indexed by enum value. The other is
 * from its first four bytes, matched against a table of leading signatures that are tried in turn.
 */
#include <io/FileFormat.h>

#include <ctype.h>
#include <string.h>

namespace io {

namespace {

struct Magic {
  unsigned char bytes[4];
  FileFormat format;
};

// In the order they are tried.
const Magic MAGICS[] = {
    {{0x89, 0x50, 0x4E, 0x47}, FILEFORMAT_PNG}, {{0xFF, 0xD8, 0xFF, 0xE0}, FILEFORMAT_JPG},
    {{0xFF, 0xD8, 0xFF, 0xE1}, FILEFORMAT_JPG}, {{0xFF, 0xD8, 0xFF, 0xE8}, FILEFORMAT_JPG},
    {{'G', 'I', 'F', '8'}, FILEFORMAT_GIF},     {{'8', 'B', 'P', 'S'}, FILEFORMAT_PSD},
    {{0x0A, 0x02, 0x01, 0x01}, FILEFORMAT_PCX}, {{0x0A, 0x03, 0x01, 0x01}, FILEFORMAT_PCX},
    {{0x0A, 0x05, 0x01, 0x01}, FILEFORMAT_PCX}, {{'R', 'I', 'F', 'F'}, FILEFORMAT_WAV},
    {{'h', 'g', 'r', 'f'}, FILEFORMAT_HGR},
};

// Name endings by value; index 0 (unknown) has none.
const char* const ENDINGS[] = {nullptr, "bmp", "tga", "jpg", "dds", "psd", "png", "pcx",
                               "pnm",   "gif", "tif", "ntx", "pvr", "wav", "mp3", "hgr"};

}  // namespace

FileFormat guessFileFormat(lang::String const& name) {
  int length = name.length();
  // A name must have more than four bytes to be checked, so "x.png" (5 bytes) is the shortest that
  // can match.
  if (length <= 4) return FILEFORMAT_UNKNOWN;
  char const* text = name.c_str();
  char ending[4];
  // tolower takes unsigned char values, so each byte is cast first; for "a.PNG" the ending becomes
  // "png".
  for (int i = 0; i < 3; ++i) ending[i] = static_cast<char>(tolower(static_cast<unsigned char>(text[length - 3 + i])));
  ending[3] = 0;
  // ENDINGS must hold one entry per value up to FILEFORMAT_HGR, in enum order; the first ending
  // that matches wins.
  for (int value = 1; value <= FILEFORMAT_HGR; ++value) {
    if (memcmp(ending, ENDINGS[value], 3) == 0) return static_cast<FileFormat>(value);
  }
  return FILEFORMAT_UNKNOWN;
}

FileFormat guessFileFormat(lang::Array<char> const& bytes) {
  if (bytes.size() <= 4) return FILEFORMAT_UNKNOWN;
  // The first signature in table order that matches wins, and several signatures can map to the
  // same format.
  for (Magic const& magic : MAGICS) {
    if (memcmp(&bytes[0], magic.bytes, 4) == 0) return magic.format;
  }
  return FILEFORMAT_UNKNOWN;
}

}  // namespace io
