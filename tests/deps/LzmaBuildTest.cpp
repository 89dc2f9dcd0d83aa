// The 7z decoder from 7-Zip's C sources is built and links: its archive reader runs over an in-memory source,
// tells a non-archive apart and opens an archive that 7zz makes.
#include <7z.h>
#include <7zCrc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The SDK's stream interface must stay the first member: the SDK is handed &vt, and self() casts
// that pointer back to the whole struct to reach bytes and pos.
struct MemorySource {
  ISeekInStream vt;
  const std::vector<unsigned char>* bytes;
  size_t pos;

  static MemorySource* self(ISeekInStreamPtr p) {
    return const_cast<MemorySource*>(reinterpret_cast<const MemorySource*>(p));
  }
  static SRes read(ISeekInStreamPtr p, void* buf, size_t* size) {
    auto* self = MemorySource::self(p);
    // The read is clamped to what is left, so pos never passes the end. For example, with 256
    // bytes, pos 250 and a request of 4096, n is 6. At the end n is 0 and the result is still
    // SZ_OK, which is how the end of the stream is reported.
    size_t n = std::min(*size, self->bytes->size() - self->pos);
    std::memcpy(buf, self->bytes->data() + self->pos, n);
    self->pos += n;
    *size = n;
    return SZ_OK;
  }
  static SRes seek(ISeekInStreamPtr p, Int64* pos, ESzSeek origin) {
    auto* self = MemorySource::self(p);
    // For SZ_SEEK_END the base is the length. For example, 256 bytes with *pos = -32 gives a
    // target of 224.
    Int64 base = origin == SZ_SEEK_SET ? 0 : origin == SZ_SEEK_CUR ? Int64(self->pos) : Int64(self->bytes->size());
    Int64 target = base + *pos;
    // A target before the start or past the end is refused with SZ_ERROR_READ, and pos is left
    // where it was.
    if (target < 0 || target > Int64(self->bytes->size())) return SZ_ERROR_READ;
    self->pos = size_t(target);
    *pos = target;
    return SZ_OK;
  }
};

void* heapAlloc(ISzAllocPtr, size_t size) { return std::malloc(size); }
void heapFree(ISzAllocPtr, void* address) { std::free(address); }

/// Opens the bytes as a 7z archive; the SDK's status and, on success, the number of entries.
SRes openArchive(const std::vector<unsigned char>& bytes, UInt32* files) {
  // The SDK's CRC table has to be filled before SzArEx_Open checks the archive's CRCs.
  CrcGenerateTable();
  MemorySource source{{&MemorySource::read, &MemorySource::seek}, &bytes, 0};
  Byte buffer[4096];
  CLookToRead2 look;
  LookToRead2_CreateVTable(&look, False);
  look.realStream = &source.vt;
  look.buf = buffer;
  look.bufSize = sizeof buffer;
  // The buffer fields are set first, then this resets the look-ahead positions, so the first read
  // goes to the memory source.
  LookToRead2_INIT(&look);
  ISzAlloc alloc = {heapAlloc, heapFree};
  CSzArEx db;
  SzArEx_Init(&db);
  SRes res = SzArEx_Open(&db, &look.vt, &alloc, &alloc);
  *files = db.NumFiles;
  SzArEx_Free(&db, &alloc);
  return res;
}

TEST(LzmaBuild, ArchiveReaderOpensArchivesAndRefusesOthers) {
  UInt32 files = 0;
  // 256 bytes of 0x5a lack the 7z signature, so the reader must report that this is not an
  // archive.
  EXPECT_EQ(openArchive(std::vector<unsigned char>(256, 0x5a), &files), SZ_ERROR_NO_ARCHIVE);

  std::string dir = testing::TempDir() + "lzmabuildXXXXXX";
  // mkdtemp rewrites the XXXXXX inside the string's own buffer, so dir then names the new
  // directory.
  ASSERT_NE(mkdtemp(&dir[0]), nullptr);
  std::string command =
      "cd '" + dir + "' && echo one > a.txt && echo two > b.txt && 7zz a -bso0 -bsp0 t.7z a.txt b.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir + "/t.7z", std::ios::binary);
  std::vector<unsigned char> archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The bytes are already in memory, so the directory can go before the checks.
  std::system(("rm -rf '" + dir + "'").c_str());
  EXPECT_EQ(openArchive(archive, &files), SZ_OK);
  // The archive lists two entries, a.txt and b.txt.
  EXPECT_EQ(files, 2u);
}

}  // namespace
