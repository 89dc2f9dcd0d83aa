// The LZMA SDK's 7z decoder is built and links: its archive reader runs over an in-memory source and tells a
// non-archive apart.
#include <gtest/gtest.h>

#include <7z.h>
#include <7zCrc.h>
extern "C" {
#include <7zAlloc.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct MemorySource {
  ISeekInStream vt;
  const std::vector<unsigned char>* bytes;
  size_t pos;

  static SRes read(void* p, void* buf, size_t* size) {
    auto* self = static_cast<MemorySource*>(p);
    size_t n = std::min(*size, self->bytes->size() - self->pos);
    std::memcpy(buf, self->bytes->data() + self->pos, n);
    self->pos += n;
    *size = n;
    return SZ_OK;
  }
  static SRes seek(void* p, Int64* pos, ESzSeek origin) {
    auto* self = static_cast<MemorySource*>(p);
    Int64 base = origin == SZ_SEEK_SET ? 0 : origin == SZ_SEEK_CUR ? Int64(self->pos) : Int64(self->bytes->size());
    Int64 target = base + *pos;
    if (target < 0 || target > Int64(self->bytes->size())) return SZ_ERROR_READ;
    self->pos = size_t(target);
    *pos = target;
    return SZ_OK;
  }
};

TEST(LzmaBuild, ArchiveReaderRefusesNonArchive) {
  CrcGenerateTable();
  std::vector<unsigned char> bytes(256, 0x5a);
  MemorySource source{{&MemorySource::read, &MemorySource::seek}, &bytes, 0};
  CLookToRead look;
  LookToRead_CreateVTable(&look, False);
  look.realStream = &source.vt;
  LookToRead_Init(&look);
  ISzAlloc alloc = {SzAlloc, SzFree};
  ISzAlloc allocTemp = {SzAllocTemp, SzFreeTemp};
  CSzArEx db;
  SzArEx_Init(&db);
  EXPECT_EQ(SzArEx_Open(&db, &look.s, &alloc, &allocTemp), SZ_ERROR_NO_ARCHIVE);
  SzArEx_Free(&db, &alloc);
}

}  // namespace
