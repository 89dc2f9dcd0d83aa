// The WAV and raw readers against files that sox makes and reads, and against hand-made files for the chunk
// walk and the reader's refusals.

#include <audio/AudioReader.h>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include <string>
#include <vector>

#include "AudioTestSupport.h"

// The vector is a function-local static, so it exists on first use from either the log hook below
// or a test, whatever the order of static initialisation; tests clear it before the call they
// check and compare it afterwards.
std::vector<std::string>& audiotest::hostLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

// The suite is the host: it takes the log lines that the library hands to the host.
extern "C" void game_host_log(const char* line) { audiotest::hostLogLines().push_back(line); }

namespace {

using audiotest::Bytes;
using audiotest::messageOf;

// One format that sox is asked to write and that the reader's getters must report back.
struct WavCase {
  int channels;
  int bits;
  int rate;
};

// Names the case in test listings.
void PrintTo(const WavCase& c, std::ostream* os) {
  *os << c.channels << " channels, " << c.bits << " bits, " << c.rate << " Hz";
}

// Each instance runs the test below once, for one WavCase from the list given at the
// instantiation.
class WavFromSox : public ::testing::TestWithParam<WavCase> {};

// The expected bytes come from sox itself, converting the same file to raw, so the reader is
// judged against a separate decoder rather than against numbers written into the test.
TEST_P(WavFromSox, SamplesEqualWhatSoxReads) {
  const WavCase c = GetParam();
  audiotest::TempDir dir;
  ASSERT_TRUE(dir.valid());
  const std::string wav = dir.file("f.wav");
  // Two tones and a little noise, long enough for several reads; sox dithers nothing at these widths.
  ASSERT_EQ(0, audiotest::run("sox -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -b " +
                              std::to_string(c.bits) + " '" + wav + "' synth 0.3 sine 440 sine 1234 gain -3"));
  const Bytes expected = audiotest::soxRaw(wav, dir.file("f.raw"));
  ASSERT_FALSE(expected.empty());

  io::FileInputStream in(wav.c_str());
  audio::AudioReader reader(&in, io::FILEFORMAT_WAV);
  // 1 is the WAV format tag of integer PCM.
  EXPECT_EQ(1, reader.audioFormat());
  EXPECT_EQ(c.channels, reader.channels());
  EXPECT_EQ(c.bits, reader.bitsPerSample());
  EXPECT_EQ(c.rate, reader.sampleRate());
  // Both values are derived from the case: for 2 channels of 16 bits at 44100 Hz, blockAlign is 2
  // * 16 / 8 = 4 and byteRate is 44100 * 4 = 176400.
  EXPECT_EQ(c.channels * c.bits / 8, reader.blockAlign());
  EXPECT_EQ(c.rate * c.channels * c.bits / 8, reader.byteRate());
  // A fatal assertion, because the offsets below are taken within expected and would leave its
  // range if the sizes differed.
  ASSERT_EQ(int(expected.size()), reader.dataSize());

  // 4096 bytes per call, so the whole data takes several reads, the last one short.
  EXPECT_EQ(expected, audiotest::readAll(reader, 4096));
  // Out of order and odd-sized reads: every call seeks to its own offset.
  Bytes piece(1000);
  // A third of the data, so the 1000-byte piece lies inside it; the smallest case, mono 8-bit at
  // 8000 Hz for 0.3 s, holds 2400 bytes, giving offset 800 and an end at 1800.
  const int offset = reader.dataSize() / 3;
  ASSERT_EQ(1000, reader.readData(piece.data(), offset, 1000));
  EXPECT_EQ(Bytes(expected.begin() + offset, expected.begin() + offset + 1000), piece);
  // Reading from 0 after a read in the middle shows that the reader goes back; only the first 7
  // bytes are compared, since the rest of piece still holds the previous read.
  ASSERT_EQ(7, reader.readData(piece.data(), 0, 7));
  EXPECT_EQ(Bytes(expected.begin(), expected.begin() + 7), Bytes(piece.begin(), piece.begin() + 7));
}

// The name generator turns each case into a test name such as 2ch16bit44100, since gtest names may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(FormatsAndRates, WavFromSox,
                         ::testing::Values(WavCase{1, 8, 8000}, WavCase{2, 8, 22050}, WavCase{1, 16, 11025},
                                           WavCase{2, 16, 44100}, WavCase{1, 16, 48000}, WavCase{2, 16, 32000}),
                         [](const ::testing::TestParamInfo<WavCase>& info) {
                           return std::to_string(info.param.channels) + "ch" + std::to_string(info.param.bits) + "bit" +
                                  std::to_string(info.param.rate);
                         });

TEST(WavReader, RefusesWideAndFloatSamplesAsNotPcm) {
  audiotest::TempDir dir;
  ASSERT_TRUE(dir.valid());
  // Each refusal pairs the sox options with the format tag, in hex, that the error message must
  // name.
  struct Refused {
    std::string options;
    std::string tag;
  };
  // sox writes 24-bit stereo with the extensible tag 0xfffe, and floating point with tag 3.
  for (const Refused& r : {Refused{"-b 24 -c 2", "0xfffe"}, Refused{"-e floating-point -b 32 -c 1", "0x3"}}) {
    // The same file name serves both cases; sox writes over it.
    const std::string wav = dir.file("r.wav");
    ASSERT_EQ(0, audiotest::run("sox -n -r 44100 " + r.options + " '" + wav + "' synth 0.05 sine 440"));
    io::FileInputStream in(wav.c_str());
    try {
      audio::AudioReader reader(&in, io::FILEFORMAT_WAV);
      // FAIL() returns from the whole test, so a format wrongly accepted also ends the loop.
      FAIL() << r.options << " was accepted";
    } catch (const lang::Exception& e) {
      // The message names the tag and the path the stream was opened with.
      EXPECT_EQ("WAV was not PCM! RIFF AudioEncoding TwoCC value: " + r.tag + " while reading " + wav, messageOf(e));
    }
  }
}

// A hand-made file read whole; the reader stays for its getters.
struct LoadedWav {
  // Members are destroyed in reverse order of declaration, so this stream outlives the reader that
  // reads from it.
  lang::Ptr<io::ByteArrayInputStream> in;
  lang::Ptr<audio::AudioReader> reader;
  // Every byte readAll got from the reader's data.
  Bytes data;
};

// Builds the stream and the reader on the heap, held by Ptr so that both live on in the returned
// LoadedWav, and reads the data in 512-byte calls.
LoadedWav readWav(const Bytes& file) {
  LoadedWav w;
  w.in = new io::ByteArrayInputStream(file.data(), int(file.size()));
  w.reader = new audio::AudioReader(w.in, io::FILEFORMAT_WAV);
  w.data = audiotest::readAll(*w.reader, 512);
  return w;
}

TEST(WavReader, ChunkWalkPassesOtherChunksAndPadBytes) {
  // 600 bytes are a whole number of frames at 2 channels of 16 bits (150 frames of 4 bytes), so
  // trimming to whole frames leaves them all.
  const Bytes samples = audiotest::ramp(600);
  // An odd body size, 13, is what makes the pad byte matter.
  Bytes odd(13, 'x');
  struct Layout {
    const char* name;
    Bytes chunks;
  };
  // Five layouts of the chunks inside the RIFF body; each must yield the same 600 data bytes and
  // the same format.
  Bytes plain, listBetween, oddPadded, oddUnpadded, oddFmtNeighbour;
  audiotest::putChunk(plain, "fmt ", audiotest::fmtBody(2, 16, 22050));
  audiotest::putChunk(plain, "data", samples);
  // A tag list between fmt and data, as tagging tools write it.
  audiotest::putChunk(listBetween, "fmt ", audiotest::fmtBody(2, 16, 22050));
  audiotest::putChunk(listBetween, "LIST", Bytes(26, 'i'));
  audiotest::putChunk(listBetween, "data", samples);
  // An odd-sized chunk before data, padded with a zero byte as RIFF asks.
  audiotest::putChunk(oddPadded, "fmt ", audiotest::fmtBody(2, 16, 22050));
  audiotest::putChunk(oddPadded, "note", odd, true);
  audiotest::putChunk(oddPadded, "data", samples);
  // The same written without the pad byte: the next header follows the body directly.
  audiotest::putChunk(oddUnpadded, "fmt ", audiotest::fmtBody(2, 16, 22050));
  // The test expects the same data from this layout as from the padded one, so the walk must find
  // the data header whether or not a pad byte follows the odd body.
  audiotest::putChunk(oddUnpadded, "note", odd, false);
  audiotest::putChunk(oddUnpadded, "data", samples);
  // An odd chunk before fmt, padded.
  audiotest::putChunk(oddFmtNeighbour, "junk", Bytes(3, 1), true);
  audiotest::putChunk(oddFmtNeighbour, "fmt ", audiotest::fmtBody(2, 16, 22050));
  audiotest::putChunk(oddFmtNeighbour, "data", samples);

  for (const Layout& layout :
       {Layout{"plain", plain}, Layout{"list between", listBetween}, Layout{"odd padded", oddPadded},
        Layout{"odd unpadded", oddUnpadded}, Layout{"odd before fmt", oddFmtNeighbour}}) {
    // riff wraps the chunks in the RIFF header before the reader sees them.
    const LoadedWav w = readWav(audiotest::riff(layout.chunks));
    EXPECT_EQ(samples, w.data) << layout.name;
    // dataSize is the data chunk's length, not the file's, whatever other chunks surround it.
    EXPECT_EQ(600, w.reader->dataSize()) << layout.name;
    EXPECT_EQ(22050, w.reader->sampleRate()) << layout.name;
  }
}

TEST(WavReader, EndsAndBoundsOfTheData) {
  Bytes chunks;
  // Mono 8-bit, so a frame is one byte and no size below is trimmed to frames.
  audiotest::putChunk(chunks, "fmt ", audiotest::fmtBody(1, 8, 8000));
  audiotest::putChunk(chunks, "data", audiotest::ramp(100));
  const Bytes file = audiotest::riff(chunks);
  io::ByteArrayInputStream in(file.data(), int(file.size()));
  audio::AudioReader reader(&in, io::FILEFORMAT_WAV);
  // Filled with 0xEE so that any byte the reader writes beyond what it reports can be seen.
  Bytes buffer(300, 0xEE);
  // An offset at or past the end, or below zero, yields 0 bytes rather than an exception.
  EXPECT_EQ(0, reader.readData(buffer.data(), 100, 10)) << "offset at the data size";
  EXPECT_EQ(0, reader.readData(buffer.data(), 150, 10)) << "offset past the data";
  EXPECT_EQ(0, reader.readData(buffer.data(), -4, 10)) << "negative offset";
  EXPECT_EQ(0, reader.readData(buffer.data(), 0, 0));
  // The request 70 + 200 passes the 100 bytes of data, so only 100 - 70 = 30 come back.
  EXPECT_EQ(30, reader.readData(buffer.data(), 70, 200)) << "a request past the end gets the bytes up to it";
  // The first byte after the 30 returned still holds the fill value, so nothing was written past
  // them.
  EXPECT_EQ(0xEE, buffer[30]);

  // A data size beyond the file (a streaming writer's 0xFFFFFFFF, or damage) is cut to what the file holds.
  Bytes open;
  // The data header is written by hand, because putChunk would store the body's true size; here
  // the size field is all ones and 77 bytes follow.
  audiotest::putChunk(open, "fmt ", audiotest::fmtBody(1, 8, 8000));
  audiotest::putId(open, "data");
  audiotest::put32(open, 0xFFFFFFFFu);
  const Bytes tail = audiotest::ramp(77);
  open.insert(open.end(), tail.begin(), tail.end());
  const LoadedWav cut = readWav(audiotest::riff(open));
  EXPECT_EQ(tail, cut.data);
  // The size is cut to the 77 bytes present; with one-byte frames nothing further is trimmed.
  EXPECT_EQ(77, cut.reader->dataSize());
}

// A file cut short keeps what it holds, and its reader says in the log that the file is cut, naming it; a
// streaming writer's open size (0xFFFFFFFF) and a whole file say nothing.
TEST(WavReader, CutFilePlaysWhatIsThereAndIsLogged) {
  audiotest::TempDir dir;
  ASSERT_TRUE(dir.valid());
  const std::string made = dir.file("made.wav");
  // 0.35 seconds of mono 16-bit at 22050 Hz: a 44-byte header and 15434 bytes of samples.
  ASSERT_EQ(0, audiotest::run("sox -n -r 22050 -c 1 -b 16 '" + made + "' synth 0.35 sine 440"));
  const Bytes whole = audiotest::readFile(made);
  // 15478 = 44 + 15434, which confirms the layout the cases below assume: samples from byte 44 on.
  ASSERT_EQ(15478u, whole.size());
  Bytes open(whole);
  // Bytes 40 to 43 are the data chunk's size field in that 44-byte header; setting them all to
  // 0xFF gives the streaming writer's open size.
  for (int k = 40; k < 44; ++k) open[size_t(k)] = 0xFF;
  struct Case {
    const char* name;
    Bytes file;
    // dataSize is what the reader must report; logged is the one line expected in the host log, or
    // empty for none.
    int dataSize;
    std::string logged;
  };
  const std::string cutName = dir.file("cut.wav");
  // Worked cases: 100 bytes keep 100 - 44 = 56 data bytes; 1001 bytes keep 957, which the log
  // reports, but 957 is not a whole number of 2-byte mono frames, so dataSize is 956; the open
  // size over 1000 bytes also gives 956, with no log line.
  const Case cases[] = {
      {"cut to 100 bytes", Bytes(whole.begin(), whole.begin() + 100), 56,
       "WARN: The WAV file " + cutName + " is cut short: its data chunk declares 15434 bytes and holds 56\n"},
      {"cut inside a frame", Bytes(whole.begin(), whole.begin() + 1001), 956,
       "WARN: The WAV file " + cutName + " is cut short: its data chunk declares 15434 bytes and holds 957\n"},
      {"cut after the data chunk's header", Bytes(whole.begin(), whole.begin() + 44), 0,
       "WARN: The WAV file " + cutName + " is cut short: its data chunk declares 15434 bytes and holds 0\n"},
      {"whole", whole, 15434, ""},
      {"open size", Bytes(open.begin(), open.begin() + 1000), 956, ""},
  };
  for (const Case& c : cases) {
    // Every case is written to the same path, so the name in the expected warning is always
    // cutName.
    audiotest::writeFile(cutName, c.file);
    // Cleared before the reader is made, so the log holds only what this reader hands over.
    audiotest::hostLogLines().clear();
    io::FileInputStream in(cutName.c_str());
    audio::AudioReader reader(&in, io::FILEFORMAT_WAV);
    EXPECT_EQ(c.dataSize, reader.dataSize()) << c.name;
    // The data read back must be the start of the whole file's samples, up to the reported size.
    EXPECT_EQ(Bytes(whole.begin() + 44, whole.begin() + 44 + c.dataSize), audiotest::readAll(reader)) << c.name;
    // Exactly one warning line or none at all; a second line or a repeated one fails.
    EXPECT_EQ(c.logged.empty() ? std::vector<std::string>() : std::vector<std::string>{c.logged},
              audiotest::hostLogLines())
        << c.name;
  }
}

TEST(WavReader, DataEndsOnAWholeSampleFrame) {
  // A file cut inside a frame (or a size field that says so) keeps only its whole frames.
  struct Case {
    // bytes is how many data bytes the file holds; size is the size expected after trimming to
    // whole frames.
    int channels, bits, bytes, size;
  };
  // A frame is channels * bits / 8 bytes: 4 for stereo 16-bit, so 1001 and 1003 both become 1000
  // and 3 becomes 0; mono 8-bit frames are one byte, so 1001 stays 1001.
  for (const Case& c : {Case{2, 16, 1001, 1000}, Case{2, 16, 1003, 1000}, Case{1, 16, 1001, 1000},
                        Case{2, 8, 1001, 1000}, Case{1, 8, 1001, 1001}, Case{2, 16, 3, 0}}) {
    Bytes chunks;
    audiotest::putChunk(chunks, "fmt ", audiotest::fmtBody(c.channels, c.bits, 22050));
    // Unpadded, so the file ends right after the odd data body, and the chunk's size field gives
    // bytes.
    audiotest::putChunk(chunks, "data", audiotest::ramp(size_t(c.bytes)), false);
    const LoadedWav w = readWav(audiotest::riff(chunks));
    EXPECT_EQ(c.size, w.reader->dataSize()) << c.channels << " x " << c.bits << " bits, " << c.bytes << " bytes";
    EXPECT_EQ(size_t(c.size), w.data.size());

    const Bytes bytes = audiotest::ramp(size_t(c.bytes));
    io::ByteArrayInputStream in(bytes.data(), int(bytes.size()));
    // The raw reader, given the same format, must trim the stream's length to whole frames in the
    // same way.
    audio::AudioReader raw(&in, audio::AudioConfiguration(c.channels, c.bits, 22050));
    EXPECT_EQ(c.size, raw.dataSize()) << "raw " << c.channels << " x " << c.bits << " bits, " << c.bytes << " bytes";
  }
}

// With a fmt chunk but no data chunk, the format is still read while the data stays empty.
TEST(WavReader, FileWithoutDataChunkHasNoData) {
  Bytes chunks;
  audiotest::putChunk(chunks, "fmt ", audiotest::fmtBody(2, 16, 44100));
  audiotest::putChunk(chunks, "LIST", Bytes(10, 'a'));
  const LoadedWav w = readWav(audiotest::riff(chunks));
  EXPECT_TRUE(w.data.empty());
  EXPECT_EQ(0, w.reader->dataSize());
  EXPECT_EQ(2, w.reader->channels());
}

TEST(WavReader, RefusalsNameTheCauseAndTheStream) {
  struct Refusal {
    const char* name;
    Bytes file;
    std::string message;
    // Which of the two handlers must see the refusal: the IOException handler is listed first, so
    // it takes those before the general lang::Exception handler is tried.
    bool ioException;
  };
  Bytes dataFirst, float32, tinyFmt, hugeFmt, cutFmt;
  audiotest::putChunk(dataFirst, "data", Bytes(8, 1));
  // The data chunk comes first, so the reader meets data with no format known yet.
  audiotest::putChunk(dataFirst, "fmt ", audiotest::fmtBody(1, 16, 8000));
  // The fourth argument is the format tag, 3 here, which the message prints as 0x3.
  audiotest::putChunk(float32, "fmt ", audiotest::fmtBody(1, 32, 8000, 3));
  // Fmt bodies of 8 and of 200 bytes are both sizes the reader refuses.
  audiotest::putChunk(tinyFmt, "fmt ", Bytes(8, 1));
  audiotest::putChunk(hugeFmt, "fmt ", Bytes(200, 1));
  // The fmt header declares 16 bytes but only 6 follow, so reading the body fails on the stream.
  audiotest::putId(cutFmt, "fmt ");
  audiotest::put32(cutFmt, 16);
  cutFmt.insert(cutFmt.end(), 6, 1);
  Bytes rifx = audiotest::riff(Bytes());
  // Replaces the last letter of the first id, so the file no longer starts with RIFF.
  rifx[3] = 'X';
  Bytes avi = audiotest::riff(Bytes());
  // Byte 8 starts the form type, after the 4-byte id and the 4-byte size, so the form no longer
  // reads WAVE.
  avi[8] = 'A';

  const std::string name = "ByteArrayInputStream";
  // Each message names the cause and ends with the stream's name; the last case has 6 bytes, short
  // of the 12 that the RIFF header of id, size and form type takes.
  const Refusal refusals[] = {
      {"data before fmt", audiotest::riff(dataFirst), "Missing fmt chunk before data chunk in wav file " + name, false},
      {"float samples", audiotest::riff(float32),
       "WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x3 while reading " + name, false},
      {"not RIFF", rifx, "Only RIFF/WAVE sounds are currently supported while reading " + name, false},
      {"not WAVE", avi, "Only RIFF/WAVE sounds are currently supported while reading " + name, false},
      {"fmt of 8 bytes", audiotest::riff(tinyFmt), "Unsupported fmt chunk of 8 bytes while reading " + name, true},
      {"fmt of 200 bytes", audiotest::riff(hugeFmt), "Unsupported fmt chunk of 200 bytes while reading " + name, true},
      {"fmt cut short", audiotest::riff(cutFmt), "Failed to read 16 bytes from " + name, true},
      {"header cut short", Bytes{'R', 'I', 'F', 'F', 0, 0}, "Failed to read 12 bytes from " + name, true},
  };
  for (const Refusal& r : refusals) {
    io::ByteArrayInputStream in(r.file.data(), int(r.file.size()));
    try {
      audio::AudioReader reader(&in, io::FILEFORMAT_WAV);
      // ADD_FAILURE rather than FAIL, so the loop goes on to the remaining refusals.
      ADD_FAILURE() << r.name << " was accepted";
    } catch (const io::IOException& e) {
      EXPECT_TRUE(r.ioException) << r.name;
      EXPECT_EQ(r.message, messageOf(e)) << r.name;
    } catch (const lang::Exception& e) {
      EXPECT_FALSE(r.ioException) << r.name;
      EXPECT_EQ(r.message, messageOf(e)) << r.name;
    }
  }
}

// With a given format the whole stream is the data: blockAlign is 2 * 16 / 8 = 4, byteRate is
// 22050 * 4 = 88200, and 1000 bytes are 250 whole frames, so none are trimmed.
TEST(RawReader, TakesTheWholeStreamInTheGivenFormat) {
  const Bytes bytes = audiotest::ramp(1000);
  io::ByteArrayInputStream in(bytes.data(), int(bytes.size()));
  audio::AudioReader reader(&in, audio::AudioConfiguration(2, 16, 22050));
  EXPECT_EQ(1, reader.audioFormat());
  EXPECT_EQ(4, reader.blockAlign());
  EXPECT_EQ(88200, reader.byteRate());
  EXPECT_EQ(1000, reader.dataSize());
  // 300-byte calls: three full reads and a last one of 100.
  EXPECT_EQ(bytes, audiotest::readAll(reader, 300));
}

TEST(RawReader, UnknownFormatIsRawAndOtherFormatsAreRefused) {
  const Bytes bytes = audiotest::ramp(64);
  io::ByteArrayInputStream in(bytes.data(), int(bytes.size()));
  // FILEFORMAT_UNKNOWN gives a raw reader with no format: channels and blockAlign are 0, and the
  // 64 bytes are not trimmed.
  audio::AudioReader raw(&in, io::FILEFORMAT_UNKNOWN);
  EXPECT_EQ(64, raw.dataSize());
  EXPECT_EQ(0, raw.channels());
  EXPECT_EQ(0, raw.blockAlign());
  // A single request of 65 bytes, more than the stream holds, returns the 64 there are.
  EXPECT_EQ(bytes, audiotest::readAll(raw, 64 + 1));

  // A fresh stream, so the PNG refusal does not depend on where the first reader left its stream.
  io::ByteArrayInputStream png(bytes.data(), int(bytes.size()));
  try {
    audio::AudioReader reader(&png, io::FILEFORMAT_PNG);
    FAIL() << "PNG accepted";
  } catch (const io::IOException& e) {
    EXPECT_EQ("Unsupported audio file format while reading ByteArrayInputStream", messageOf(e));
  }
  // An empty reader has no format to read with.
  audio::AudioReader empty;
  char c;
  EXPECT_THROW(empty.readData(&c, 0, 1), io::IOException);
}

TEST(RawReader, LittleEndianHelpers) {
  const unsigned char bytes[] = {0x00, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x56};
  // At offset 1, the bytes 0x34 and 0x12 read little-endian make 0x1234.
  EXPECT_EQ(0x1234, audio::AudioReader::getUInt16LE(bytes, 1));
  EXPECT_EQ(0xFFFF, audio::AudioReader::getUInt16LE(bytes, 3));
  // Four 0xFF bytes compare equal to -1, so the 32-bit helper returns a signed value; at offset 5,
  // FF FF 78 56 gives 0x5678FFFF.
  EXPECT_EQ(-1, audio::AudioReader::getUInt32LE(bytes, 3));
  EXPECT_EQ(0x5678FFFF, audio::AudioReader::getUInt32LE(bytes, 5));
}

}  // namespace
