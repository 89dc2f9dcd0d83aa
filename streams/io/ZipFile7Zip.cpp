#include <io/ZipFile7Zip.h>

#include <io/InputStream.h>
#include <lang/Exception.h>

#include <7zCrc.h>
extern "C" {
#include <7zAlloc.h>
}

#include <climits>
#include <mutex>
#include <cstring>

namespace io {

namespace {

// An LZMA stream cannot unpack to much more than a few thousand times its packed size; a block that
// claims more than this is damaged or hostile and is refused before its buffer is allocated.
const UInt64 kMaxExpansion = 16384;
const UInt64 kSmallBlock = 1 << 20;

}  // namespace

SRes Read_QxFile(void* p, void* buffer, size_t* size) {
  QxFileSource* source = static_cast<QxFileSource*>(p);
  int wanted = *size > size_t(INT_MAX) ? INT_MAX : int(*size);
  try {
    int got = source->stream->read(buffer, wanted);
    if (got < 0) return SZ_ERROR_READ;
    *size = size_t(got);
    source->pos += got;
    return SZ_OK;
  } catch (...) {
    return SZ_ERROR_READ;
  }
}

SRes Seek_QxFile(void* p, Int64* offset, ESzSeek origin) {
  QxFileSource* source = static_cast<QxFileSource*>(p);
  if (*offset > INT_MAX || *offset < INT_MIN) return SZ_ERROR_READ;
  InputStream::SeekMode mode = origin == SZ_SEEK_CUR   ? InputStream::SEEKMODE_CURRENT
                               : origin == SZ_SEEK_END ? InputStream::SEEKMODE_END
                                                       : InputStream::SEEKMODE_BEGIN;
  try {
    if (!source->stream->seek(int(*offset), mode)) return SZ_ERROR_READ;
  } catch (...) {
    return SZ_ERROR_READ;
  }
  switch (mode) {
    case InputStream::SEEKMODE_CURRENT:
      source->pos += *offset;
      *offset = source->pos;
      break;
    case InputStream::SEEKMODE_END:
      source->pos = source->size + *offset;
      *offset = source->pos;
      break;
    default:
      source->pos = *offset;
      break;
  }
  return SZ_OK;
}

ZipFile7Zip::ZipFile7Zip()
    : m_nameBuffer(nullptr),
      m_nameCapacity(0),
      m_blockIndex(0xFFFFFFFF),
      m_block(nullptr),
      m_blockSize(0),
      m_opened(false) {
  memset(&m_source, 0, sizeof(m_source));
  m_alloc.Alloc = SzAlloc;
  m_alloc.Free = SzFree;
  m_allocTemp.Alloc = SzAllocTemp;
  m_allocTemp.Free = SzFreeTemp;
  SzArEx_Init(&m_db);
}

ZipFile7Zip::~ZipFile7Zip() {
  IAlloc_Free(&m_alloc, m_block);
  SzArEx_Free(&m_db, &m_alloc);
  SzFree(nullptr, m_nameBuffer);
}

int ZipFile7Zip::open(InputStream& source) {
  m_source.pos = 0;
  m_source.stream = &source;
  m_source.size = source.available();
  m_source.vt.Read = Read_QxFile;
  m_source.vt.Seek = Seek_QxFile;
  LookToRead_CreateVTable(&m_look, False);
  m_look.realStream = &m_source.vt;
  LookToRead_Init(&m_look);
  // The table is the same every time; building it once also keeps two threads opening archives apart.
  static std::once_flag crcTable;
  std::call_once(crcTable, CrcGenerateTable);
  SzArEx_Free(&m_db, &m_alloc);
  SzArEx_Init(&m_db);
  int res = SzArEx_Open(&m_db, &m_look.s, &m_alloc, &m_allocTemp);
  m_opened = res == SZ_OK;
  return res;
}

int ZipFile7Zip::readHeader(lang::Array<lang::String>& names) {
  for (UInt32 i = 0; i < m_db.db.NumFiles; ++i) {
    if (m_db.db.Files[i].IsDir) continue;
    size_t units = SzArEx_GetFileNameUtf16(&m_db, i, nullptr);
    if (units > m_nameCapacity) {
      SzFree(nullptr, m_nameBuffer);
      m_nameCapacity = 0;
      m_nameBuffer = static_cast<UInt16*>(SzAlloc(nullptr, units * sizeof(UInt16)));
      if (!m_nameBuffer) return SZ_ERROR_MEM;
      m_nameCapacity = units;
    }
    SzArEx_GetFileNameUtf16(&m_db, i, m_nameBuffer);
    names.add(lang::String::fromUTF16(reinterpret_cast<const short*>(m_nameBuffer)));
    m_entries.add(i);
  }
  return SZ_OK;
}

bool ZipFile7Zip::blockSizeIsPlausible(UInt32 entry) {
  UInt32 folder = m_db.FileIndexToFolderIndexMap[entry];
  if (folder == 0xFFFFFFFF) return true;  // an empty entry: nothing to decode
  UInt64 unpacked = SzFolder_GetUnpackSize(&m_db.db.Folders[folder]);
  UInt64 packed = 0;
  if (SzArEx_GetFolderFullPackSize(&m_db, folder, &packed) != SZ_OK) return false;
  if (unpacked > UInt64(INT_MAX)) return false;  // cannot be held in one byte array
  return unpacked <= packed * kMaxExpansion + kSmallBlock;
}

int ZipFile7Zip::extract(int index, lang::Array<char>& bytes) {
  if (!m_opened || index < 0 || index >= m_entries.size()) return SZ_ERROR_PARAM;
  UInt32 entry = m_entries[index];
  if (m_db.db.Files[entry].IsDir) return -1;
  if (!blockSizeIsPlausible(entry)) return ERROR_ENTRY_TOO_LARGE;
  size_t offset = 0, processed = 0;
  SRes res = SzArEx_Extract(&m_db, &m_look.s, entry, &m_blockIndex, &m_block, &m_blockSize, &offset, &processed,
                            &m_alloc, &m_allocTemp);
  if (res != SZ_OK) return res;
  bytes.resize(int(processed));
  if (processed > 0) memcpy(bytes.data(), m_block + offset, processed);
  return SZ_OK;
}

}  // namespace io
