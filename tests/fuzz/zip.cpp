// Zip archives through the archive view: the directory listed, every entry extracted.

#include <io/ByteArrayInputStream.h>
#include <io/ZipEntryInputStream.h>
#include <io/ZipFileInputStream.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>

#include <climits>
#include <cstddef>
#include <cstdint>

// Opens the fuzz bytes as a zip archive and gets an entry stream for each index the archive
// reports; any lang::Throwable counts as a refusal.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The byte stream takes an int length, so larger inputs are skipped.
  if (size > INT_MAX) return 0;
  io::ByteArrayInputStream source(data, static_cast<int>(size));
  try {
    io::ZipFileInputStream zip(source, io::ZipFileInputStream::FORMAT_ZIP);
    for (int i = 0; i < zip.getEntryCount(); ++i) lang::Ptr<io::ZipEntryInputStream> entry = zip.getEntryStream(i);
  } catch (const lang::Throwable&) {
  }
  return 0;
}
