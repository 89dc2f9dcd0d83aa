#include <7zCrc.h>
#include <Lzma2Dec.h>
#include <LzmaDec.h>
#include <io/InputStream.h>
#include <io/ZipFile7Zip.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace io {

namespace {

const UInt32 kMethodLzma = 0x30101;
const UInt32 kMethodLzma2 = 0x21;
const UInt32 kNoFolder = 0xFFFFFFFF;
// Every block the allocators hand out is preceded by its size, in a slot that keeps the block aligned.
const size_t kSizeSlot = 16;
// Packed data that small may still unpack to this much (a short run of zeros).
const UInt64 kSmallBlock = 1 << 16;
// The first buffer of a growing block: enough for most blocks that small packed data gives.
const size_t kFirstGrowth = 1 << 16;

QxAllocator* allocatorOf(ISzAllocPtr p) { return const_cast<QxAllocator*>(reinterpret_cast<QxAllocator const*>(p)); }

void* qxAlloc(ISzAllocPtr p, size_t size) {
  QxAllocator* a = allocatorOf(p);
  if (a->held > a->limit || size > a->limit - a->held) {
    a->refused = true;
    return nullptr;
  }
  if (size > SIZE_MAX - kSizeSlot) return nullptr;
  unsigned char* block = static_cast<unsigned char*>(malloc(size + kSizeSlot));
  if (!block) return nullptr;
  memcpy(block, &size, sizeof size);
  a->held += size;
  *a->total += size;
  if (*a->total > *a->peak) *a->peak = *a->total;
  return block + kSizeSlot;
}

void qxFree(ISzAllocPtr p, void* address) {
  if (!address) return;
  QxAllocator* a = allocatorOf(p);
  unsigned char* block = static_cast<unsigned char*>(address) - kSizeSlot;
  size_t size;
  memcpy(&size, block, sizeof size);
  a->held -= size;
  *a->total -= size;
  free(block);
}

QxFileSource* sourceOf(ISeekInStreamPtr p) {
  return const_cast<QxFileSource*>(reinterpret_cast<QxFileSource const*>(p));
}

}  // namespace

SRes Read_QxFile(ISeekInStreamPtr p, void* buffer, size_t* size) {
  QxFileSource* source = sourceOf(p);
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

SRes Seek_QxFile(ISeekInStreamPtr p, Int64* offset, ESzSeek origin) {
  QxFileSource* source = sourceOf(p);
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
    : m_total(0), m_peak(0), m_blockIndex(kNoFolder), m_block(nullptr), m_blockSize(0), m_opened(false) {
  memset(&m_source, 0, sizeof(m_source));
  m_source.vt.Read = Read_QxFile;
  m_source.vt.Seek = Seek_QxFile;
  LookToRead2_CreateVTable(&m_look, False);
  m_look.realStream = &m_source.vt;
  m_look.buf = m_lookBuffer;
  m_look.bufSize = sizeof m_lookBuffer;
  LookToRead2_INIT(&m_look);
  for (QxAllocator* a : {&m_alloc, &m_allocTemp}) {
    a->base.Alloc = qxAlloc;
    a->base.Free = qxFree;
    a->held = 0;
    a->limit = BUDGET_BASE;
    a->refused = false;
    a->total = &m_total;
    a->peak = &m_peak;
  }
  SzArEx_Init(&m_db);
}

ZipFile7Zip::~ZipFile7Zip() {
  ISzAlloc_Free(&m_alloc.base, m_block);
  SzArEx_Free(&m_db, &m_alloc.base);
}

size_t ZipFile7Zip::budget() const {
  size_t size = m_source.size > 0 ? size_t(m_source.size) : 0;
  return BUDGET_BASE + BUDGET_PER_BYTE * size;
}

SRes ZipFile7Zip::refusedAsArchiveError(SRes res) {
  // The decoder says "out of memory" when an allocator refused a request for its limit: the archive claims
  // more than its size allows, which is damage, not a shortage.
  if (res == SZ_ERROR_MEM && (m_alloc.refused || m_allocTemp.refused)) res = SZ_ERROR_ARCHIVE;
  m_alloc.refused = m_allocTemp.refused = false;
  return res;
}

int ZipFile7Zip::open(InputStream& source) {
  m_source.pos = 0;
  m_source.stream = &source;
  m_source.size = source.available();
  LookToRead2_INIT(&m_look);
  // The table is the same every time; building it once also keeps two threads opening archives apart.
  static std::once_flag crcTable;
  std::call_once(crcTable, [] { CrcGenerateTable(); });
  ISzAlloc_Free(&m_alloc.base, m_block);
  m_block = nullptr;
  m_blockSize = 0;
  m_blockIndex = kNoFolder;
  m_entries.clear();
  SzArEx_Free(&m_db, &m_alloc.base);
  SzArEx_Init(&m_db);

  // Everything the header describes must fit the budget; the decoder asks before it trusts a count.
  m_alloc.limit = m_allocTemp.limit = budget();
  SRes res = refusedAsArchiveError(SzArEx_Open(&m_db, &m_look.vt, &m_alloc.base, &m_allocTemp.base));
  // Entries without names could not be told apart or found by name.
  if (res == SZ_OK && m_db.NumFiles > 0 && !m_db.FileNameOffsets) {
    SzArEx_Free(&m_db, &m_alloc.base);
    res = SZ_ERROR_ARCHIVE;
  }
  m_opened = res == SZ_OK;
  return res;
}

int ZipFile7Zip::readHeader(lang::Array<lang::String>& names) {
  lang::Array<short> name;
  for (UInt32 i = 0; i < m_db.NumFiles; ++i) {
    if (SzArEx_IsDir(&m_db, i)) continue;
    size_t units = SzArEx_GetFileNameUtf16(&m_db, i, nullptr);
    name.resize(int(units));
    SzArEx_GetFileNameUtf16(&m_db, i, reinterpret_cast<UInt16*>(name.data()));
    names.add(lang::String::fromUTF16(name.data()));
    m_entries.add(i);
  }
  return SZ_OK;
}

SRes ZipFile7Zip::checkEntry(UInt32 entry, UInt32* folder, UInt64* folderSize) const {
  UInt64 start = m_db.UnpackPositions[entry];
  UInt64 end = m_db.UnpackPositions[entry + 1];
  if (end < start || end - start > UInt64(INT_MAX)) return SZ_ERROR_ARCHIVE;
  *folder = m_db.FileToFolder[entry];
  *folderSize = 0;
  if (*folder == kNoFolder) return end == start ? SZ_OK : SZ_ERROR_ARCHIVE;
  if (*folder >= m_db.db.NumFolders) return SZ_ERROR_ARCHIVE;

  // The entry must lie inside its block, and the block must be one that its packed bytes can give.
  UInt64 size = SzAr_GetFolderUnpackSize(&m_db.db, *folder);
  UInt64 blockStart = m_db.UnpackPositions[m_db.FolderToFile[*folder]];
  if (start < blockStart || end - blockStart > size) return SZ_ERROR_ARCHIVE;
  const CSzAr& ar = m_db.db;
  UInt64 packed =
      ar.PackPositions[ar.FoStartPackStreamIndex[*folder + 1]] - ar.PackPositions[ar.FoStartPackStreamIndex[*folder]];
  if (size > UInt64(INT_MAX) || size > packed * MAX_EXPANSION + kSmallBlock) return SZ_ERROR_ARCHIVE;
  *folderSize = size;
  return SZ_OK;
}

SRes ZipFile7Zip::decodeGrowing(UInt32 folderIndex, UInt64 folderSize, bool* done) {
  *done = false;
  const CSzAr& ar = m_db.db;
  const Byte* coders = ar.CodersData + ar.FoCodersOffsets[folderIndex];
  CSzData sd = {coders, ar.FoCodersOffsets[folderIndex + 1] - ar.FoCodersOffsets[folderIndex]};
  CSzFolder folder;
  // Anything but one LZMA or LZMA2 coder goes to the SDK's decoder, which also reports a damaged description.
  if (SzGetNextFolderItem(&folder, &sd) != SZ_OK || sd.Size != 0 || folder.NumCoders != 1 ||
      folder.NumPackStreams != 1 || folder.NumBonds != 0 || folder.Coders[0].NumStreams != 1 ||
      ar.FoToMainUnpackSizeIndex[folderIndex] != 0 || folderSize == 0)
    return SZ_OK;
  const CSzCoderInfo& coder = folder.Coders[0];
  const bool lzma2 = coder.MethodID == kMethodLzma2;
  if (!lzma2 && coder.MethodID != kMethodLzma) return SZ_OK;
  *done = true;

  const Byte* props = coders + coder.PropsOffset;
  const UInt32 packIndex = ar.FoStartPackStreamIndex[folderIndex];
  const UInt64 packStart = ar.PackPositions[packIndex];
  UInt64 inSize = ar.PackPositions[packIndex + 1] - packStart;
  RINOK(LookInStream_SeekTo(&m_look.vt, m_db.dataPos + packStart))

  CLzma2Dec state2;
  CLzmaDec state;
  CLzmaDec* dec = lzma2 ? &state2.decoder : &state;
  Lzma2Dec_CONSTRUCT(&state2);
  LzmaDec_CONSTRUCT(&state);
  if (lzma2) {
    if (coder.PropsSize != 1) return SZ_ERROR_DATA;
    RINOK(Lzma2Dec_AllocateProbs(&state2, props[0], &m_allocTemp.base))
  } else {
    RINOK(LzmaDec_AllocateProbs(&state, props, coder.PropsSize, &m_allocTemp.base))
  }

  // The block is decoded into a buffer that doubles as the bytes arrive, up to the size the header gives, so
  // that a header claiming more than the data holds costs no more memory than the data. The decoder's window
  // is the buffer itself and it never wraps, so moving it to a larger buffer keeps every match distance.
  const size_t outSize = size_t(folderSize);
  size_t capacity = outSize;
  if (capacity > kFirstGrowth && capacity / 4 > inSize)
    capacity = inSize * 4 > kFirstGrowth ? size_t(inSize * 4) : kFirstGrowth;
  Byte* out = static_cast<Byte*>(ISzAlloc_Alloc(&m_alloc.base, capacity));
  SRes res = out ? SZ_OK : SZ_ERROR_MEM;
  if (res == SZ_OK) {
    dec->dic = out;
    dec->dicBufSize = capacity;
    if (lzma2)
      Lzma2Dec_Init(&state2);
    else
      LzmaDec_Init(&state);
  }
  while (res == SZ_OK) {
    if (dec->dicPos == capacity && capacity < outSize) {
      size_t larger = capacity > outSize / 2 ? outSize : capacity * 2;
      Byte* moved = static_cast<Byte*>(ISzAlloc_Alloc(&m_alloc.base, larger));
      if (!moved) {
        res = SZ_ERROR_MEM;
        break;
      }
      memcpy(moved, out, dec->dicPos);
      ISzAlloc_Free(&m_alloc.base, out);
      out = moved;
      capacity = larger;
      dec->dic = out;
      dec->dicBufSize = capacity;
    }
    const void* input = nullptr;
    size_t lookahead = inSize < (1 << 18) ? size_t(inSize) : size_t(1) << 18;
    res = ILookInStream_Look(&m_look.vt, &input, &lookahead);
    if (res != SZ_OK) break;
    SizeT used = lookahead;
    const SizeT before = dec->dicPos;
    const ELzmaFinishMode finish = capacity == outSize ? LZMA_FINISH_END : LZMA_FINISH_ANY;
    ELzmaStatus status;
    res = lzma2 ? Lzma2Dec_DecodeToDic(&state2, capacity, static_cast<const Byte*>(input), &used, finish, &status)
                : LzmaDec_DecodeToDic(&state, capacity, static_cast<const Byte*>(input), &used, finish, &status);
    inSize -= used;
    if (res != SZ_OK) break;
    if (status == LZMA_STATUS_FINISHED_WITH_MARK) {
      if (dec->dicPos != outSize || inSize != 0) res = SZ_ERROR_DATA;
      break;
    }
    if (!lzma2 && dec->dicPos == outSize && inSize == 0 && status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK) break;
    if (used == 0 && dec->dicPos == before) {
      res = SZ_ERROR_DATA;  // no progress: the packed data ended before the block
      break;
    }
    res = ILookInStream_Skip(&m_look.vt, used);
  }
  if (lzma2)
    Lzma2Dec_FreeProbs(&state2, &m_allocTemp.base);
  else
    LzmaDec_FreeProbs(&state, &m_allocTemp.base);

  if (res == SZ_OK && SzBitWithVals_Check(&ar.FolderCRCs, folderIndex) &&
      CrcCalc(out, outSize) != ar.FolderCRCs.Vals[folderIndex])
    res = SZ_ERROR_CRC;
  if (res != SZ_OK) {
    ISzAlloc_Free(&m_alloc.base, out);
    return res;
  }
  m_block = out;
  m_blockSize = outSize;
  m_blockIndex = folderIndex;
  return SZ_OK;
}

int ZipFile7Zip::extract(int index, lang::Array<char>& bytes) {
  if (!m_opened || index < 0 || index >= m_entries.size()) return SZ_ERROR_PARAM;
  UInt32 entry = m_entries[index];
  if (SzArEx_IsDir(&m_db, entry)) return -1;
  UInt32 folder;
  UInt64 folderSize;
  SRes res = checkEntry(entry, &folder, &folderSize);
  if (res != SZ_OK) return res;
  if (folder == kNoFolder) {
    bytes.clear();
    return SZ_OK;
  }

  if (!m_block || m_blockIndex != folder) {
    ISzAlloc_Free(&m_alloc.base, m_block);
    m_block = nullptr;
    m_blockSize = 0;
    m_blockIndex = kNoFolder;
    // The block may take its checked size (twice over while a growing buffer moves); the decoder's working
    // memory stays within the budget.
    m_alloc.limit = m_alloc.held + 2 * size_t(folderSize) + kSizeSlot;
    m_allocTemp.limit = budget();
    bool done = false;
    res = refusedAsArchiveError(decodeGrowing(folder, folderSize, &done));
    if (res != SZ_OK) return res;
  }
  size_t offset = 0, processed = 0;
  res = refusedAsArchiveError(SzArEx_Extract(&m_db, &m_look.vt, entry, &m_blockIndex, &m_block, &m_blockSize, &offset,
                                             &processed, &m_alloc.base, &m_allocTemp.base));
  if (res != SZ_OK) {
    // A failed decoding leaves a buffer that must not serve as the cached block.
    ISzAlloc_Free(&m_alloc.base, m_block);
    m_block = nullptr;
    m_blockSize = 0;
    m_blockIndex = kNoFolder;
    return res;
  }
  bytes.resize(int(processed));
  if (processed > 0) memcpy(bytes.data(), m_block + offset, processed);
  return SZ_OK;
}

}  // namespace io
