// io::ByteArrayInputStream over its own copy of bytes (reads, skips, seeks inside and past the end, reset,
// copying another stream) and io::ByteArrayOutputStream into its own or a caller's array.
#include <gtest/gtest.h>

#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>

#include <string.h>

#include <string>
#include <vector>

using io::ByteArrayInputStream;
using io::ByteArrayOutputStream;
using io::InputStream;

namespace {

// Ten digit characters; every stream is built with length 10, so the terminating zero of the
// literal is never part of the content.
const char TEN[] = "0123456789";

// Reads in pieces of at most 7 bytes until read returns 0 or less, so ten bytes arrive as reads of
// 7 and 3 and a last read of 0, which exercises reads shorter than the buffer.
std::string readAll(InputStream& in) {
  std::string out;
  char buffer[7];
  int n;
  while ((n = in.read(buffer, sizeof(buffer))) > 0) out.append(buffer, n);
  return out;
}

// A source of a given length that may hide its length (available() -1, like an HTTP reply without one) and
// records the size of every read.
class Source : public InputStream {
 public:
  // tellsLength picks whether available() reports the bytes left or -1.
  Source(int bytes, bool tellsLength) : m_bytes(bytes), m_tellsLength(tellsLength) {}
  int read(void* data, int count) override {
    requests.push_back(count);
    // n is the smaller of count and the bytes left, so once m_pos reaches m_bytes every read
    // returns 0.
    int n = count < m_bytes - m_pos ? count : m_bytes - m_pos;
    // The byte at position p is 'a' + p % 26, so the content repeats the alphabet and position 26
    // is 'a' again.
    for (int i = 0; i < n; ++i) static_cast<char*>(data)[i] = char('a' + (m_pos + i) % 26);
    m_pos += n;
    // got holds what each read delivered, including a final 0 at the end, while requests holds
    // what was asked for.
    got.push_back(n);
    return n;
  }
  bool seek(int, SeekMode) override { return false; }
  int available() const override { return m_tellsLength ? m_bytes - m_pos : -1; }
  // The copying constructor is expected to take over this name, which the tests check through
  // toString().
  lang::String toString() const override { return "data/levels/level1.lua"; }

  std::vector<int> requests, got;

 private:
  int m_bytes, m_pos = 0;
  bool m_tellsLength;
};

TEST(ByteArrayInput, ReadsAndSkipsStopAtTheEnd) {
  ByteArrayInputStream in(TEN, 10);
  char buffer[16] = {};
  EXPECT_EQ(in.read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(in.available(), 6);
  // Asking to skip 100 skips only the 6 bytes left.
  EXPECT_EQ(in.skip(100), 6);
  // The '#' fill shows that a read at the end writes nothing into the buffer.
  memset(buffer, '#', sizeof(buffer));
  EXPECT_EQ(in.read(buffer, 4), 0);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(in.skip(5), 0);
  EXPECT_EQ(in.available(), 0);
  EXPECT_EQ(std::string(in.data(), 10), TEN);  // data() is the first byte, not the position
  // A stream built from bytes reports its class name as its name.
  EXPECT_EQ(in.toString(), "ByteArrayInputStream");
}

TEST(ByteArrayInput, SeeksFromStartCurrentAndEnd) {
  struct Case {
    int offset;
    InputStream::SeekMode mode;
    bool moved;
    std::string rest;  // what reads from there deliver
  };
  // Every case starts at position 3, so SEEKMODE_CURRENT offsets count from there and a refused
  // seek leaves "3456789" to read.
  const Case cases[] = {
      {-3, InputStream::SEEKMODE_END, true, "789"},
      {4, InputStream::SEEKMODE_BEGIN, true, "456789"},
      {2, InputStream::SEEKMODE_CURRENT, true, "56789"},  // from position 3
      {-3, InputStream::SEEKMODE_CURRENT, true, "0123456789"},
      {0, InputStream::SEEKMODE_END, true, ""},
      {10, InputStream::SEEKMODE_BEGIN, true, ""},
      {-1, InputStream::SEEKMODE_BEGIN, false, "3456789"},  // refused: before the first byte
      {-4, InputStream::SEEKMODE_CURRENT, false, "3456789"},
      {-11, InputStream::SEEKMODE_END, false, "3456789"},
      {5, InputStream::SeekMode(7), true, "3456789"},  // unknown mode: nothing moves
  };
  // A fresh stream for each case keeps one case's position out of the next.
  for (Case const& c : cases) {
    ByteArrayInputStream in(TEN, 10);
    in.skip(3);
    EXPECT_EQ(in.seek(c.offset, c.mode), c.moved) << c.offset << " mode " << c.mode;
    // available() must match exactly what the following reads deliver.
    EXPECT_EQ(in.available(), int(c.rest.size())) << c.offset << " mode " << c.mode;
    EXPECT_EQ(readAll(in), c.rest) << c.offset << " mode " << c.mode;
  }
}

TEST(ByteArrayInput, PositionPastTheEndReadsNothingAndNeverMovesBack) {
  ByteArrayInputStream in(TEN, 10);
  // Five past the end puts the position at 15, and the seek still succeeds.
  ASSERT_TRUE(in.seek(5, InputStream::SEEKMODE_END));
  char buffer[8];
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(in.read(buffer, 8), 0);
    EXPECT_EQ(in.skip(8), 0);
    EXPECT_EQ(in.available(), 0);
  }
  // Still 15: two back from there is 13, past the end too.
  ASSERT_TRUE(in.seek(-2, InputStream::SEEKMODE_CURRENT));
  EXPECT_EQ(in.read(buffer, 8), 0);
  // From 13, seven back is 6, which shows that the reads and skips at 15 never pulled the position
  // back to 10.
  ASSERT_TRUE(in.seek(-7, InputStream::SEEKMODE_CURRENT));
  EXPECT_EQ(readAll(in), "6789");
}

TEST(ByteArrayInput, ResetReplacesTheContentAndKeepsTheStorage) {
  ByteArrayInputStream in(TEN, 10);
  in.skip(4);
  // The storage pointer is taken before reset so that it can be compared after.
  char const* storage = in.data();
  in.reset("abc", 3);
  EXPECT_EQ(in.data(), storage);
  EXPECT_EQ(in.available(), 3);
  EXPECT_EQ(readAll(in), "abc");

  in.reset(nullptr, 5);  // five zero bytes, to be filled through data()
  EXPECT_EQ(std::string(in.data(), 5), std::string(5, '\0'));
  memcpy(in.data(), "hello", 5);
  EXPECT_EQ(readAll(in), "hello");

  // A default-built stream holds no bytes until reset gives it some.
  ByteArrayInputStream empty;
  EXPECT_EQ(empty.available(), 0);
  EXPECT_EQ(readAll(empty), "");
  empty.reset(TEN, 10);
  EXPECT_EQ(readAll(empty), TEN);
}

TEST(ByteArrayInput, CopiesAnotherStreamWholeUnderItsName) {
  Source told(2500, true);
  ByteArrayInputStream fromTold(told);
  // When the source reports its length, the copy asks for all 2500 bytes in one read.
  EXPECT_EQ(told.requests, (std::vector<int>{2500}));
  EXPECT_EQ(fromTold.available(), 2500);
  EXPECT_EQ(fromTold.toString(), "data/levels/level1.lua");

  Source untold(2500, false);
  ByteArrayInputStream fromUntold(untold);
  // With the length hidden, the copy reads in pieces of 1024 until a short read: 2500 = 1024 +
  // 1024 + 452.
  EXPECT_EQ(untold.got, (std::vector<int>{1024, 1024, 452}));
  EXPECT_EQ(fromUntold.available(), 2500);
  std::string alphabet;
  for (int i = 0; i < 2500; ++i) alphabet += char('a' + i % 26);
  EXPECT_EQ(readAll(fromUntold), alphabet);
  EXPECT_EQ(readAll(fromTold), alphabet);

  Source exact(2048, false);
  ByteArrayInputStream fromExact(exact);
  // An exact multiple of 1024 gives no short piece, so a third read returning 0 is what ends the
  // copy.
  EXPECT_EQ(exact.got, (std::vector<int>{1024, 1024, 0}));
  EXPECT_EQ(fromExact.available(), 2048);
}

TEST(ByteArrayOutput, AppendsInOrderIntoItsOwnArray) {
  // The int argument is the capacity reserved in advance, as reserved(100) below shows; 0 reserves
  // nothing and writes still grow the array.
  ByteArrayOutputStream out(0);
  EXPECT_EQ(out.size(), 0);
  out.write("abc", 3);
  out.write("defgh", 5);
  EXPECT_EQ(out.size(), 8);
  EXPECT_EQ(std::string(reinterpret_cast<char const*>(out.array().data()), 8), "abcdefgh");
  EXPECT_EQ(out.toString(), "ByteArrayOutputStream");
  // reset empties the stream, so the next write lands at index 0 again.
  out.reset();
  EXPECT_EQ(out.size(), 0);
  out.write("z", 1);
  EXPECT_EQ(out.array()[0], 'z');

  ByteArrayOutputStream reserved(100);
  EXPECT_EQ(reserved.size(), 0);
  EXPECT_GE(reserved.array().capacity(), 100);
  std::string big(5000, 'q');
  // 5000 bytes go far past the 100 reserved, so the array has to grow while keeping every byte in
  // order.
  reserved.write(big.data(), int(big.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char const*>(reserved.array().data()), reserved.size()), big);
}

TEST(ByteArrayOutput, WritesIntoTheCallersArrayAndLeavesItAlive) {
  lang::Array<unsigned char> array;
  array.add('o');
  array.add('l');
  array.add('d');
  {
    // Built on a caller's array, the stream empties it at once (the size is 0 before any write),
    // writes into it, and leaves it with its content when the stream is destroyed.
    ByteArrayOutputStream out(&array);
    EXPECT_EQ(array.size(), 0);
    out.write("new", 3);
  }
  ASSERT_EQ(array.size(), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char const*>(array.data()), 3), "new");
}

}  // namespace
