// Huffman-packed NTX pixel data: the code description and the bits come from the image file.

#include <lang/Huffman16.h>

#include <climits>
#include <cstdint>
#include <cstddef>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  lang::Huffman16 decoder;
  unsigned short output[4096];
  decoder.decompress(data, static_cast<int>(size), output, 4096);
  lang::Array<unsigned short> grown;
  decoder.decompress(data, static_cast<int>(size), &grown);
  return 0;
}
