#pragma once

// What the game's fuzz targets share: the targets' test key and the input as the byte array the game's
// readers take.

#include <lang/Array.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gamefuzz {

/// The test key 00 01 .. 1f that the seeds are encrypted with.
inline lang::Array<unsigned char> testKey() {
  lang::Array<unsigned char> key;
  for (int i = 0; i < 32; ++i) key.add(static_cast<unsigned char>(i));
  return key;
}

/// A copy of the input.
inline lang::Array<unsigned char> bytesOf(const uint8_t* data, size_t size) {
  lang::Array<unsigned char> bytes;
  bytes.resize(int(size));
  if (size > 0) memcpy(bytes.data(), data, size);
  return bytes;
}

}  // namespace gamefuzz
