// The default skip of io::InputStream, the counting filter streams and the stream exception family.
#include <gtest/gtest.h>

#include <io/DataCorruptedException.h>
#include <io/FileNotFoundException.h>
#include <io/FilterInputStream.h>
#include <io/FilterOutputStream.h>
#include <io/IOException.h>
#include <io/InputStream.h>
#include <io/OutputStream.h>
#include <lang/throwError.h>

#include <string.h>

#include <string>
#include <vector>

using io::InputStream;

namespace {

// A source that delivers a fixed number of bytes, records every read request, and whose seek succeeds or
// fails as the test says. Only the default skip of io::InputStream is used.
class RecordingSource : public InputStream {
 public:
  // m_left is how many bytes the source still has to give; it only goes down, and only through
  // read.
  explicit RecordingSource(int bytes) : m_left(bytes) {}

  // Records the size asked for, not the size delivered, then fills up to that many bytes with 'x'.
  // Once m_left is 0 it returns 0, and the default skip takes that as the end of the stream.
  int read(void* data, int count) override {
    requests.push_back(count);
    int n = count < m_left ? count : m_left;
    memset(data, 'x', n);
    m_left -= n;
    return n;
  }
  // Records the call and answers with seekWorks, but never touches m_left. Any change in the
  // filter's counter after a seek therefore comes from the filter alone.
  bool seek(int offset, SeekMode mode) override {
    seeks.push_back({offset, mode});
    return seekWorks;
  }
  int available() const override { return m_left; }
  lang::String toString() const override { return "recording source"; }

  std::vector<int> requests;
  std::vector<std::pair<int, SeekMode>> seeks;
  bool seekWorks = true;

 private:
  int m_left;
};

// Appends what it is given to bytes. With failNext set, write throws before anything is appended,
// and the flag stays set afterwards.
class RecordingSink : public io::OutputStream {
 public:
  void write(void const* data, int count) override {
    // The placeholders are numbered by argument, so this reads "Failed to write 2 bytes to sink"
    // for a 2-byte write.
    if (failNext) lang::throwError(io::IOException(lang::Format("Failed to write {1} bytes to {0}", "sink", count)));
    bytes.append(static_cast<char const*>(data), count);
  }
  lang::String toString() const override { return "recording sink"; }

  std::string bytes;
  bool failNext = false;
};

TEST(StreamSkip, DefaultSkipReadsInPiecesOfAtMost256Bytes) {
  RecordingSource source(300);
  EXPECT_EQ(source.skip(1000), 300);
  EXPECT_EQ(source.requests, (std::vector<int>{256, 256, 256}));  // got 256, 44 and 0

  // Each request is capped by what is left of the skip count, not by what the source holds: 600 -
  // 2 * 256 leaves 88, so no fourth read is made.
  RecordingSource exact(600);
  EXPECT_EQ(exact.skip(600), 600);
  EXPECT_EQ(exact.requests, (std::vector<int>{256, 256, 88}));
}

// Zero and negative counts return 0 before any read is issued.
TEST(StreamSkip, DefaultSkipOfNothingReadsNothing) {
  for (int count : {0, -1, -1000}) {
    RecordingSource source(300);
    EXPECT_EQ(source.skip(count), 0) << count;
    EXPECT_TRUE(source.requests.empty()) << count;
  }
}

// The filter counts the 30 bytes read and the 70 bytes skipped, so its counter reaches 100. A read
// at the end returns 0 and adds nothing.
TEST(StreamFilter, CountsWhatPassesAndFollowsSuccessfulSeeks) {
  RecordingSource source(100);
  io::FilterInputStream filter(&source);
  char buffer[64];
  EXPECT_EQ(filter.read(buffer, 30), 30);
  EXPECT_EQ(filter.skip(300), 70);  // the source's own (default) skip
  EXPECT_EQ(filter.bytesRead(), 100);
  EXPECT_EQ(filter.read(buffer, 10), 0);
  EXPECT_EQ(filter.bytesRead(), 100);

  struct Case {
    int offset;
    InputStream::SeekMode mode;
    bool works;
    // The value bytesRead() must report after this step's seek.
    int counterAfter;
  };
  // Each step starts from the counter the previous one left.
  const Case steps[] = {
      {10, InputStream::SEEKMODE_BEGIN, false, 100}, {10, InputStream::SEEKMODE_BEGIN, true, 10},
      {-4, InputStream::SEEKMODE_CURRENT, true, 6},  {-4, InputStream::SEEKMODE_CURRENT, false, 6},
      {-20, InputStream::SEEKMODE_END, true, 6},     {25, InputStream::SEEKMODE_CURRENT, true, 31},
  };
  // A failed seek leaves the counter alone. BEGIN sets the counter to the offset, and CURRENT adds
  // the offset to it. A successful END seek also leaves it at 6, so 25 from CURRENT then gives 31.
  for (Case const& step : steps) {
    source.seekWorks = step.works;
    EXPECT_EQ(filter.seek(step.offset, step.mode), step.works);
    EXPECT_EQ(filter.bytesRead(), step.counterAfter) << step.offset << " mode " << step.mode;
    EXPECT_EQ(source.seeks.back(), std::make_pair(step.offset, step.mode));
  }
  // available() and toString() are handed through to the source, which is exhausted by now.
  EXPECT_EQ(filter.available(), 0);
  EXPECT_EQ(filter.toString(), "recording source");
}

// A write is counted only once the sink's write has returned. The failing write throws past the
// filter, leaving the count at 8 and the sink's bytes unchanged.
TEST(StreamFilter, OutputCountsEveryWriteThatReturns) {
  RecordingSink sink;
  io::FilterOutputStream filter(&sink);
  filter.write("abc", 3);
  filter.write("defgh", 5);
  EXPECT_EQ(filter.bytesWritten(), 8);
  sink.failNext = true;
  EXPECT_THROW(filter.write("ij", 2), io::IOException);
  EXPECT_EQ(filter.bytesWritten(), 8);
  EXPECT_EQ(sink.bytes, "abcdefgh");
  EXPECT_EQ(filter.toString(), "recording sink");
}

// Catching by the base class shows that FileNotFoundException and DataCorruptedException are kinds
// of IOException. The third block shows that IOException is a kind of lang::Exception. Each
// message comes out with its placeholders filled in.
TEST(StreamExceptions, IOExceptionCatchesItsTwoKindsWithTheirMessages) {
  try {
    lang::throwError(io::FileNotFoundException(lang::Format("Failed to open {0} for writing", "a.txt")));
  } catch (io::IOException const& e) {
    EXPECT_EQ(e.getMessage().format(), "Failed to open a.txt for writing");
  }
  try {
    lang::throwError(io::DataCorruptedException(lang::Format("FileBundle corrupted")));
  } catch (io::IOException const& e) {
    EXPECT_EQ(e.getMessage().format(), "FileBundle corrupted");
  }
  try {
    lang::throwError(io::IOException(lang::Format("Unexpected end of file in {0}.", "x")));
  } catch (lang::Exception const& e) {
    EXPECT_EQ(e.getMessage().format(), "Unexpected end of file in x.");
  }
}

}  // namespace
