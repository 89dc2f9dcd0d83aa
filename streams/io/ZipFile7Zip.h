#pragma once

#include <7z.h>
#include <io/ZipFile.h>

#include <cstddef>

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
SRes Read_QxFile(ISeekInStreamPtr source, void* buffer, size_t* size);
/// Decoder seek callback: origins 1 (current) and 2 (end) pass to the stream's seek, any other as 0
/// (start). Returns 8 when the stream refuses the seek or the target does not fit the stream's range.
SRes Seek_QxFile(ISeekInStreamPtr source, Int64* offset, ESzSeek origin);

/// One of the decoder's allocators: plain heap blocks, counted, and refused (null) once the bytes it holds
/// would pass its limit. `base` must stay the first member: the decoder passes its address back.
struct QxAllocator {
  ISzAlloc base;
  /// Bytes this allocator holds now, and the most it may hold.
  size_t held;
  size_t limit;
  /// Set when a request was refused for the limit (not for a real shortage of memory).
  bool refused;
  /// Bytes held by this allocator and its partner together, and the most they ever held (shared).
  size_t* total;
  size_t* peak;
};

/// 7z archive reader over the C decoder of 7-Zip's LZMA SDK. The name list holds file entries only
/// (directories are left out); the reader keeps, for each listed name, the archive's own entry number, so
/// list positions always extract the entry of that name. The last decoded solid block is cached, so entries
/// of one block decode it once.
///
/// A damaged or hostile archive is refused with an error code, never trusted with memory: everything the
/// header describes, and the decoder's working memory, must fit in a budget that grows with the archive's
/// size (BUDGET_BASE + BUDGET_PER_BYTE bytes per archive byte); a solid block may claim at most
/// MAX_EXPANSION times its packed size, and a block of one LZMA or LZMA2 coder gets its memory as its bytes
/// are decoded, not as its header claims.
class ZipFile7Zip : public ZipFile {
 public:
  /// The SDK's status for a header or block that claims more than the archive can hold.
  static constexpr int ERROR_ARCHIVE = SZ_ERROR_ARCHIVE;
  /// Fixed part of the memory budget, in bytes.
  static constexpr size_t BUDGET_BASE = 64 * 1024;
  /// Bytes of budget per byte of archive.
  static constexpr size_t BUDGET_PER_BYTE = 32;
  /// The most a solid block may unpack to per packed byte (LZMA reaches about 7000 on runs of zeros).
  static constexpr unsigned MAX_EXPANSION = 16384;

  ZipFile7Zip();
  ~ZipFile7Zip() override;

  /// Opens the archive; 0, or the SDK's error code (17 not a 7z archive, 3 CRC error, 8 read error, 16 a
  /// damaged header, also one whose tables would not fit the budget or that has no name table).
  int open(InputStream& source) override;
  /// Lists the file entries' names; 0.
  int readHeader(lang::Array<lang::String>& names) override;
  /// Extracts the listed entry; 0, or the SDK's error code (16 for sizes that disagree with their block or
  /// claim more than the packed data can hold, 1 for damaged data, 3 for a CRC mismatch).
  int extract(int index, lang::Array<char>& bytes) override;

  /// The most heap memory the decoder held at once since the reader was made, in bytes.
  size_t peakMemory() const { return m_peak; }

  ZipFile7Zip(const ZipFile7Zip&) = delete;
  ZipFile7Zip& operator=(const ZipFile7Zip&) = delete;

 private:
  QxFileSource m_source;
  CLookToRead2 m_look;
  Byte m_lookBuffer[16384];
  CSzArEx m_db;
  /// The database and the decoded block come from m_alloc, the decoder's working memory from m_allocTemp.
  QxAllocator m_alloc;
  QxAllocator m_allocTemp;
  size_t m_total;
  size_t m_peak;
  UInt32 m_blockIndex;
  Byte* m_block;
  size_t m_blockSize;
  bool m_opened;
  /// Archive entry number of each listed name.
  lang::Array<UInt32> m_entries;

  size_t budget() const;
  SRes checkEntry(UInt32 entry, UInt32* folder, UInt64* folderSize) const;
  SRes decodeGrowing(UInt32 folder, UInt64 folderSize, bool* done);
  SRes refusedAsArchiveError(SRes res);
};

}  // namespace io
