// 7z archives as the game opens its packaged scripts and levels: the archive view over the bytes, every
// entry extracted.

#include <io/ByteArrayInputStream.h>
#include <io/ZipEntryInputStream.h>
#include <io/ZipFileInputStream.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>

#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  io::ByteArrayInputStream source(data, static_cast<int>(size));
  try {
    io::ZipFileInputStream zip(source, io::ZipFileInputStream::FORMAT_7ZIP);
    for (int i = 0; i < zip.getEntryCount(); ++i) {
      lang::Ptr<io::ZipEntryInputStream> entry = zip.getEntryStream(i);
      zip.getEntryIndex(zip.getEntryName(i));
    }
  } catch (const lang::Throwable&) {
  }
  return 0;
}
