#pragma once

#include <lang/Array.h>
#include <lang/String.h>

namespace io {

/// Kind of a file, by which loaders choose their decoder. The values are stored and compared as numbers
/// elsewhere and never change.
enum FileFormat {
  FILEFORMAT_UNKNOWN = 0,
  FILEFORMAT_BMP = 1,
  FILEFORMAT_TGA = 2,
  FILEFORMAT_JPG = 3,
  FILEFORMAT_DDS = 4,
  FILEFORMAT_PSD = 5,
  FILEFORMAT_PNG = 6,
  FILEFORMAT_PCX = 7,
  FILEFORMAT_PNM = 8,
  FILEFORMAT_GIF = 9,
  FILEFORMAT_TIF = 10,
  FILEFORMAT_NTX = 11,
  FILEFORMAT_PVR = 12,
  FILEFORMAT_WAV = 13,
  FILEFORMAT_MP3 = 14,
  FILEFORMAT_HGR = 15,
};

/// The kind from a file name's last three bytes, in any ASCII case ("a.PNG" is FILEFORMAT_PNG). The dot is
/// not looked at; names of 4 bytes or fewer, and longer endings such as "jpeg", give FILEFORMAT_UNKNOWN.
FileFormat guessFileFormat(lang::String const& name);

/// The kind from a file's first four bytes (PNG, JPEG, GIF, PSD, PCX, RIFF/WAV, "hgrf"); the array must hold
/// more than four bytes, else FILEFORMAT_UNKNOWN.
FileFormat guessFileFormat(lang::Array<char> const& bytes);

}  // namespace io
