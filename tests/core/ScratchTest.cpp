// The scratch heap: buffers carved from the top in 16-byte steps, reclaimed in reverse order, and served by the
// general allocator once the heap or its records run out; the compacting memory pool.
#include <gtest/gtest.h>

#include <lang/ByteTempBuffer.h>
#include <lang/GlobalStorage.h>
#include <lang/MemoryPool.h>
#include <lang/OutOfMemoryException.h>
#include <lang/lang_Globals.h>

#include <string.h>

#include <memory>
#include <vector>

using lang::ByteTempBuffer;
using lang::lang_Globals;
using lang::MemoryPool;

namespace {

// Each test gets a fresh scratch heap from init and drops it in cleanup, so tops and record counts
// start at zero.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override { heap = lang_Globals::init(); }
  void TearDown() override { lang_Globals::cleanup(); }

  // Byte distance of a buffer's memory from the start of the heap; it only means something for
  // scratch buffers.
  int offset(ByteTempBuffer const& b) const { return int(b.data() - heap->heap()); }

  lang_Globals* heap = nullptr;
};

TEST(ScratchHeap, FirstBufferCreatesTheHeapInSlotOne) {
  // The fixture is not used here; cleanup first so that no heap exists before the first buffer.
  lang_Globals::cleanup();
  ASSERT_EQ(lang::GlobalStorage::sm_instance.langGlobals, nullptr);
  { ByteTempBuffer nothing; }
  EXPECT_EQ(lang::GlobalStorage::sm_instance.langGlobals, nullptr);  // an empty buffer touches nothing
  {
    ByteTempBuffer one(1);
    ASSERT_NE(lang::GlobalStorage::sm_instance.langGlobals, nullptr);
    EXPECT_EQ(lang::GlobalStorage::sm_instance.langGlobals->size(), 65536);
    EXPECT_EQ(one.size(), 16);
    EXPECT_TRUE(one.isScratch());
  }
  lang_Globals::cleanup();
}

TEST_F(Scratch, BuffersAreCarvedInSixteenByteSteps) {
  // Sizes round up to the next multiple of 16 (10→16, 20→32, 30→32), and each buffer starts where
  // the one before ended: 0, 16, 48, giving top 48+32=80.
  ByteTempBuffer a(10), b(20), c(30), d(0);
  EXPECT_EQ(a.size(), 16);
  EXPECT_EQ(b.size(), 32);
  EXPECT_EQ(c.size(), 32);
  EXPECT_EQ(d.size(), 0);
  EXPECT_EQ(offset(a), 0);
  EXPECT_EQ(offset(b), 16);
  EXPECT_EQ(offset(c), 48);
  EXPECT_EQ(heap->top(), 80);
  // The zero-byte d still takes a record, so four buffers give four records.
  EXPECT_EQ(heap->slotCount(), 4);
  for (ByteTempBuffer* buffer : {&a, &b, &c}) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer->data()) % 16, 0u);
  }
}

TEST_F(Scratch, OutOfOrderFreeIsReclaimedWhenEverythingAboveIsFreed) {
  auto a = std::make_unique<ByteTempBuffer>(10);
  auto b = std::make_unique<ByteTempBuffer>(20);
  auto c = std::make_unique<ByteTempBuffer>(30);
  // Freeing b, which is not on top, drops its record but keeps its bytes until c above it goes
  // too.
  b.reset();
  EXPECT_EQ(heap->top(), 80);
  EXPECT_EQ(heap->slotCount(), 3);
  c.reset();
  // Freeing c reclaims both c and the freed b below it, so top falls back to the end of a.
  EXPECT_EQ(heap->top(), 16);
  EXPECT_EQ(heap->slotCount(), 1);
  {
    ByteTempBuffer again(5);  // the reclaimed room is handed out again
    EXPECT_EQ(offset(again), 16);
  }
  a.reset();
  EXPECT_EQ(heap->top(), 0);
  EXPECT_EQ(heap->slotCount(), 0);
}

TEST_F(Scratch, RequestTooLargeForTheHeapComesFromTheGeneralAllocator) {
  struct Case {
    int taken;  // bytes already in use
    int request;
  };
  // Each case overflows the 65536-byte heap: 65504 taken plus 33 rounded to 48 exceeds the 32
  // left, and 60000 plus 10000 exceeds 5536.
  for (Case c : {Case{0, 65537}, Case{0, 1 << 20}, Case{65536 - 32, 33}, Case{60000, 10000}}) {
    ByteTempBuffer held(c.taken);
    int top = heap->top();
    {
      ByteTempBuffer big(c.request);
      EXPECT_FALSE(big.isScratch()) << c.taken << "+" << c.request;
      EXPECT_GE(big.size(), c.request);
      EXPECT_EQ(heap->top(), top);
      // The one record is held, which takes a record even when its size is zero.
      EXPECT_EQ(heap->slotCount(), 1);
      memset(big.data(), 0x5A, big.size());  // the whole buffer is usable
    }
    EXPECT_EQ(heap->top(), top);
  }
  // After the loop held is gone and the heap is empty, so a request of the whole heap size fits
  // exactly.
  ByteTempBuffer last(65536);  // exactly the heap still fits in it
  EXPECT_TRUE(last.isScratch());
  EXPECT_EQ(heap->top(), 65536);
}

TEST_F(Scratch, RecordsBeyondThirtyTwoComeFromTheGeneralAllocator) {
  std::vector<std::unique_ptr<ByteTempBuffer>> buffers;
  // Thirty-two 16-byte buffers use only 512 bytes of the heap but every record.
  for (int i = 0; i < lang_Globals::MAX_SLOTS; ++i) buffers.push_back(std::make_unique<ByteTempBuffer>(16));
  EXPECT_EQ(heap->slotCount(), 32);
  EXPECT_EQ(heap->top(), 32 * 16);
  {
    ByteTempBuffer extra(16);
    // Room is left, yet with no record free the buffer must come from the general allocator.
    EXPECT_FALSE(extra.isScratch());
    EXPECT_EQ(heap->slotCount(), 32);
    EXPECT_EQ(heap->top(), 32 * 16);
  }
  while (!buffers.empty()) buffers.pop_back();
  EXPECT_EQ(heap->slotCount(), 0);
  EXPECT_EQ(heap->top(), 0);
}

TEST_F(Scratch, BufferOfAReplacedHeapLeavesTheNewHeapAlone) {
  auto a = std::make_unique<ByteTempBuffer>(16);
  auto b = std::make_unique<ByteTempBuffer>(16);
  // A second init replaces the heap while a and b still point into the old one.
  lang_Globals* fresh = lang_Globals::init();
  ByteTempBuffer inFresh(16);
  b.reset();
  a.reset();
  // Freeing a and b afterwards leaves the counters of the fresh heap untouched: it still has only
  // inFresh.
  EXPECT_EQ(fresh->slotCount(), 1);
  EXPECT_EQ(fresh->top(), 16);
}

TEST(ScratchMemoryPool, BlocksSitBehindEightByteHeadersAtMultiplesOfFour) {
  MemoryPool pool(100, 0, "pool");
  int first = pool.allocate(10);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(pool.get(first), pool.data() + 8);
  // used is the 8-byte header plus the 10 bytes; the next header starts at 20, that is 18 rounded
  // up to a multiple of 4.
  EXPECT_EQ(pool.used(), 18);
  int second = pool.allocate(10);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(pool.get(second), pool.data() + 20 + 8);
  int header[2];
  memcpy(header, pool.data() + 20, sizeof(header));
  EXPECT_EQ(header[0], 1);
  EXPECT_EQ(header[1], 18);
  EXPECT_EQ(pool.blocksAllocated(), 2);
}

TEST(ScratchMemoryPool, FreedHandleIsReusedAndCompactionMovesBlocksDown) {
  MemoryPool pool(100, 0, "pool");
  int a = pool.allocate(10);
  int b = pool.allocate(10);
  memcpy(pool.get(b), "0123456789", 10);
  pool.unalloc(a);
  EXPECT_EQ(pool.get(a), nullptr);
  EXPECT_EQ(pool.blocksAllocated(), 1);
  // Compaction slides b down into a's old place, keeping its bytes.
  EXPECT_EQ(pool.compact(), 2);
  EXPECT_EQ(pool.get(b), pool.data() + 8);
  EXPECT_EQ(memcmp(pool.get(b), "0123456789", 10), 0);
  EXPECT_EQ(pool.used(), 18);
  // The freed handle a is handed out again.
  EXPECT_EQ(pool.allocate(4), a);
}

TEST(ScratchMemoryPool, FreeingTheLastBlockGivesItsRoomBack) {
  MemoryPool pool(100, 0, "pool");
  pool.allocate(10);
  int b = pool.allocate(6);
  // 34 is the second block's start 20, plus its header 8, plus 6.
  EXPECT_EQ(pool.used(), 34);
  pool.unalloc(b);
  // Only the room after the first block's aligned end stays in use.
  EXPECT_EQ(pool.used(), 20);
}

TEST(ScratchMemoryPool, GrowsUpToItsMaximumKeepingTheBlocks) {
  MemoryPool pool(64, 200, "a pool with a name longer than thirty-one characters");
  // The name is cut to its first 31 characters.
  EXPECT_STREQ(pool.name(), "a pool with a name longer than ");
  int a = pool.allocate(40);
  memset(pool.get(a), 'a', 40);
  int b = pool.allocate(40);  // needs more than 64 bytes: the pool grows and the blocks move with it
  EXPECT_GE(pool.dataSize(), 100);
  EXPECT_EQ(pool.get(a), pool.data() + 8);
  // After growing, a still sits at 8 and b follows at 48+8; 48 is a's header plus its 40 bytes.
  EXPECT_EQ(pool.get(b), pool.data() + 56);
  EXPECT_EQ(std::string(pool.get(a), 40), std::string(40, 'a'));
  // 150 more bytes would pass the 200-byte maximum, so the pool throws and keeps its two blocks.
  EXPECT_THROW(pool.allocate(150), lang::OutOfMemoryException);
  EXPECT_EQ(pool.blocksAllocated(), 2);
}

}  // namespace
