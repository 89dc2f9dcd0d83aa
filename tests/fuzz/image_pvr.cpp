// PVR files through the image reader (header, then every surface).
#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzImageReader(data, size, io::FILEFORMAT_PVR);
}
