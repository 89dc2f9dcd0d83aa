#pragma once

#include <io/ZipFile.h>

#include <7z.h>

namespace io {

/// Seekable source through which the 7z decoder reads an io::InputStream. Positions count from 0 at the
/// stream's position when the archive was opened.
struct QxFileSource {
  ISeekInStream vt;
  long long pos;
  int size;
  InputStream* stream;
};

/// Decoder read callback: reads from the source stream and advances the position. A stream error becomes
/// the decoder's read error (8); no exception crosses the decoder.
SRes Read_QxFile(void* source, void* buffer, size_t* size);
/// Decoder seek callback: origins 1 (current) and 2 (end) pass to the stream's seek, any other as 0
/// (start). Returns 8 when the stream refuses the seek or the target does not fit the stream's range.
SRes Seek_QxFile(void* source, Int64* offset, ESzSeek origin);

/// 7z archive reader over the LZMA SDK's decoder. The name list holds file entries only (directories are
/// left out); the reader keeps, for each listed name, the archive's own entry number, so list positions
/// always extract the entry of that name. The last decoded solid block is cached, so entries of one block
/// decode it once.
class ZipFile7Zip : public ZipFile {
 public:
  /// The SDK's status when an entry's size is refused before anything is allocated for it.
  static const int ERROR_ENTRY_TOO_LARGE = 2;

  ZipFile7Zip();
  ~ZipFile7Zip() override;

  int open(InputStream& source) override;
  int readHeader(lang::Array<lang::String>& names) override;
  int extract(int index, lang::Array<char>& bytes) override;

  ZipFile7Zip(const ZipFile7Zip&) = delete;
  ZipFile7Zip& operator=(const ZipFile7Zip&) = delete;

 private:
  QxFileSource m_source;
  CLookToRead m_look;
  CSzArEx m_db;
  ISzAlloc m_alloc;
  ISzAlloc m_allocTemp;
  UInt16* m_nameBuffer;
  size_t m_nameCapacity;
  UInt32 m_blockIndex;
  Byte* m_block;
  size_t m_blockSize;
  bool m_opened;
  /// Archive entry number of each listed name.
  lang::Array<UInt32> m_entries;

  bool blockSizeIsPlausible(UInt32 entry);
};

}  // namespace io
