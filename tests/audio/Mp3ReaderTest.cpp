// The MP3 reader against files that lame encodes in the test and the PCM that the mpg123 command decodes
// from the same files, and many plays of one MP3 clip, each with a decoder of its own.

#include <audio/AudioClipCursor.h>
#include <audio/AudioReader.h>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <lang/Ptr.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "AudioTestSupport.h"

namespace {

using audiotest::Bytes;
using audiotest::messageOf;

struct Mp3Case {
  const char* name;
  int channels;
  int rate;
  const char* lameOptions;
};

// Names the case in test listings.
void PrintTo(const Mp3Case& c, std::ostream* os) { *os << c.name; }

class Mp3FromLame : public ::testing::TestWithParam<Mp3Case> {
 protected:
  void SetUp() override {
    const Mp3Case c = GetParam();
    ASSERT_TRUE(dir.valid());
    const std::string wav = dir.file("in.wav");
    mp3 = dir.file("in.mp3");
    ASSERT_EQ(0, audiotest::run("sox -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) +
                                " -b 16 '" + wav + "' synth 1.1 sine 440 sine 1300 gain -6"));
    ASSERT_EQ(0, audiotest::run(std::string("lame --quiet ") + c.lameOptions + " '" + wav + "' '" + mp3 + "'"));
    expected = audiotest::mpg123Raw(mp3, dir.file("out.raw"));
    ASSERT_GT(expected.size(), 20000u);
  }

  audiotest::TempDir dir;
  std::string mp3;
  Bytes expected;
};

TEST_P(Mp3FromLame, SequentialReadsEqualTheMpg123Command) {
  const Mp3Case c = GetParam();
  io::FileInputStream file(mp3.c_str());
  audiotest::SeekCountingStream in(&file);
  audio::AudioReader reader(&in, io::FILEFORMAT_MP3);
  EXPECT_EQ(0, reader.audioFormat());
  EXPECT_EQ(c.channels, reader.channels());
  EXPECT_EQ(c.rate, reader.sampleRate());
  EXPECT_EQ(16, reader.bitsPerSample());
  EXPECT_EQ(-1, reader.dataSize());
  EXPECT_EQ(0, reader.byteRate());
  EXPECT_EQ(0, reader.blockAlign());

  const Bytes got = audiotest::readAll(reader, 4096);
  ASSERT_EQ(expected.size(), got.size());
  EXPECT_TRUE(expected == got) << "decoded samples differ";
  EXPECT_EQ(0, in.seeks) << "reading in order never seeks";
}

TEST_P(Mp3FromLame, ReadsAfterSeeksEqualTheSameSlice) {
  const Mp3Case c = GetParam();
  io::FileInputStream in(mp3.c_str());
  audio::AudioReader reader(&in, io::FILEFORMAT_MP3);
  const int frameBytes = c.channels * 2;
  const int frames = int(expected.size()) / frameBytes;
  // Forward past many frames, back to the start, into the middle, back a little, and at the very end.
  const int starts[] = {frames / 2, 0, frames / 3, frames / 3 - 1000, 1152 * 3 + 17, frames - 300};
  for (int start : starts) {
    const int offset = start * frameBytes;
    Bytes piece(3000 * size_t(frameBytes));
    const int got = reader.readData(piece.data(), offset, int(piece.size()));
    const int want = std::min(int(piece.size()), int(expected.size()) - offset);
    ASSERT_EQ(want, got) << "at frame " << start;
    EXPECT_TRUE(std::equal(piece.begin(), piece.begin() + got, expected.begin() + offset)) << "at frame " << start;
  }
  Bytes past(64);
  EXPECT_EQ(0, reader.readData(past.data(), int(expected.size()) + 4 * 1152 * frameBytes, 64))
      << "a position past the end gives no data";
  Bytes again(1000);
  ASSERT_EQ(1000, reader.readData(again.data(), 0, 1000)) << "the reader recovers from a seek past the end";
  EXPECT_TRUE(std::equal(again.begin(), again.end(), expected.begin()));
}

// Readers at alternating offsets without a play of their own share the reader's decoders: each must get its
// own stretch, and the file must be decoded about once per reader, not again up to every reader's position
// on every read.
TEST_P(Mp3FromLame, StaggeredPlaysEachDecodeTheFileOnce) {
  const int fileBytes = int(audiotest::readFile(mp3).size());
  for (int plays : {2, 8}) {
    io::FileInputStream file(mp3.c_str());
    audiotest::ReadCountingStream in(&file);
    audio::AudioReader reader(&in, io::FILEFORMAT_MP3);
    constexpr int PIECE = 4096;
    const int pieces = int(expected.size()) / PIECE;
    std::vector<int> positions;
    Bytes piece(PIECE);
    // Play p starts when play 0 is p x (pieces / plays / 2) pieces in; every round each play reads on.
    for (int round = 0; positions.empty() || positions[0] < int(expected.size()); ++round) {
      if (int(positions.size()) < plays && round == int(positions.size()) * (pieces / plays / 2))
        positions.push_back(0);
      for (size_t p = 0; p < positions.size(); ++p) {
        const int at = positions[p];
        if (at >= int(expected.size())) continue;
        const int got = reader.readData(piece.data(), at, PIECE);
        ASSERT_EQ(std::min(PIECE, int(expected.size()) - at), got) << plays << " plays, play " << p << " at " << at;
        ASSERT_TRUE(std::equal(piece.begin(), piece.begin() + got, expected.begin() + at))
            << plays << " plays, play " << p << " at " << at;
        positions[p] += got;
      }
    }
    EXPECT_LE(in.bytesRead, int64_t(plays + 1) * fileBytes) << plays << " plays";
  }
}

INSTANTIATE_TEST_SUITE_P(LameEncodings, Mp3FromLame,
                         ::testing::Values(Mp3Case{"MonoCbr", 1, 22050, "-b 64"},
                                           Mp3Case{"StereoCbr", 2, 44100, "-b 128"},
                                           Mp3Case{"MonoVbr", 1, 44100, "-V 5"},
                                           Mp3Case{"StereoVbr", 2, 48000, "-V 2"}),
                         [](const ::testing::TestParamInfo<Mp3Case>& info) { return info.param.name; });

// A short MP3 made once for the tests below.
Bytes shortMp3() {
  static const Bytes bytes = audiotest::encodedMp3(44100, 2, 0.3, "-b 96");
  return bytes;
}

TEST(Mp3Reader, LibraryIsInitialisedWhileReadersLive) {
  const Bytes mp3 = shortMp3();
  ASSERT_FALSE(mp3.empty());
  io::ByteArrayInputStream a(mp3.data(), int(mp3.size())), b(mp3.data(), int(mp3.size()));
  ASSERT_EQ(0, audio::AudioReader::decoderUsers());
  Bytes reference;
  {
    lang::Ptr<audio::AudioReader> first = new audio::AudioReader(&a, io::FILEFORMAT_MP3);
    lang::Ptr<audio::AudioReader> second = new audio::AudioReader(&b, io::FILEFORMAT_MP3);
    EXPECT_EQ(2, audio::AudioReader::decoderUsers());
    first = nullptr;
    EXPECT_EQ(1, audio::AudioReader::decoderUsers());
    reference = audiotest::readAll(*second);
  }
  EXPECT_EQ(0, audio::AudioReader::decoderUsers());
  a.seek(0, io::InputStream::SEEKMODE_BEGIN);
  audio::AudioReader third(&a, io::FILEFORMAT_MP3);
  EXPECT_EQ(1, audio::AudioReader::decoderUsers());
  ASSERT_GT(reference.size(), 20000u);
  EXPECT_EQ(reference, audiotest::readAll(third)) << "the library works again after its exit";
}

TEST(Mp3Reader, FilesWithoutFramesAreRefusedAndReleaseTheDecoder) {
  const Bytes mp3 = shortMp3();
  ASSERT_FALSE(mp3.empty());
  Bytes wav;
  audiotest::putChunk(wav, "fmt ", audiotest::fmtBody(2, 16, 44100));
  audiotest::putChunk(wav, "data", audiotest::ramp(20000));
  struct NotMp3 {
    const char* name;
    Bytes bytes;
  };
  const NotMp3 cases[] = {
      {"empty", Bytes()},
      {"text", Bytes(5000, 'a')},
      {"zeros", Bytes(70000, 0)},
      {"a WAV file", audiotest::riff(wav)},
      {"cut inside the first frame", Bytes(mp3.begin(), mp3.begin() + 200)},
  };
  for (const NotMp3& c : cases) {
    io::ByteArrayInputStream in(c.bytes.data(), int(c.bytes.size()));
    try {
      audio::AudioReader reader(&in, io::FILEFORMAT_MP3);
      // A decoder may find a frame header in damaged data; then reading must simply end.
      const Bytes data = audiotest::readAll(reader);
      ADD_FAILURE() << c.name << " was accepted and gave " << data.size() << " bytes";
    } catch (const io::IOException& e) {
      EXPECT_EQ("Failed to read MP3 header while reading ByteArrayInputStream", messageOf(e)) << c.name;
    }
    EXPECT_EQ(0, audio::AudioReader::decoderUsers()) << c.name;
  }
}

// Four seconds of stereo, long enough for 32 plays started two reads apart to play at once, and what a read
// in order gives.
class Mp3Plays : public ::testing::Test {
 protected:
  void SetUp() override {
    static const Bytes made = audiotest::encodedMp3(44100, 2, 4.0, "-b 128");
    mp3 = made;
    ASSERT_GT(mp3.size(), 50000u);
    io::ByteArrayInputStream whole(mp3.data(), int(mp3.size()));
    audio::AudioReader inOrder(&whole, io::FILEFORMAT_MP3);
    expected = audiotest::readAll(inOrder);
  }
  Bytes mp3, expected;
};

// Plays of one clip, each reading through its own cursor in turns as the mixer reads them, started two reads
// apart: every play hears the clip as a read in order gives it, and each takes the file in about once,
// however many play at once. A play that took another's decoder would send that play back to decode its
// stretch again, and so on around: the file would be taken in several times per play.
TEST_F(Mp3Plays, EachPlayDecodesTheFileOnceHoweverManyPlay) {
  constexpr int PIECE = 4096, STAGGER = 2;
  ASSERT_GT(int(expected.size()) / PIECE, 32 * STAGGER + 10) << "every play starts before the first ends";

  for (int plays : {1, 16, 17, 32}) {
    audiotest::CountedMp3Clip c(mp3);
    std::vector<lang::Ptr<audio::AudioClipCursor>> cursors;
    Bytes piece(PIECE);
    for (int round = 0, playing = 1; playing > 0; ++round) {
      if (int(cursors.size()) < plays && round == int(cursors.size()) * STAGGER)
        cursors.push_back(new audio::AudioClipCursor());
      playing = plays - int(cursors.size());
      for (size_t p = 0; p < cursors.size(); ++p) {
        const int at = cursors[p]->position;
        if (at >= int(expected.size())) continue;
        const int got = c.clip->getData(piece.data(), PIECE, cursors[p]);
        ASSERT_EQ(std::min(PIECE, int(expected.size()) - at), got) << plays << " plays, play " << p << " at " << at;
        ASSERT_TRUE(std::equal(piece.begin(), piece.begin() + got, expected.begin() + at))
            << plays << " plays, play " << p << " at " << at;
        playing += 1;
      }
    }
    EXPECT_LE(c.counted->bytesRead, int64_t(plays + 1) * int64_t(mp3.size())) << plays << " plays";
  }
}

// Plays beyond the decoders a reader lends end at their first read; the plays that hold decoders keep them
// and read on as before. A decoder goes with its play's cursor, which makes room for the next play, and it
// keeps the library up while it lives, even after its clip is gone.
TEST_F(Mp3Plays, PlaysBeyondTheDecoderLimitEndAndTakeNoDecoderInUse) {
  constexpr int PIECE = 1024;
  const int limit = audio::AudioReader::MP3_PLAY_DECODERS;
  ASSERT_GT(int(expected.size()), (limit + 4) * PIECE);

  const int usersBefore = audio::AudioReader::decoderUsers();
  audiotest::CountedMp3Clip c(mp3);
  Bytes piece(PIECE);
  // Play p stands p + 1 pieces in.
  std::vector<lang::Ptr<audio::AudioClipCursor>> cursors;
  for (int p = 0; p < limit; ++p) {
    cursors.push_back(new audio::AudioClipCursor());
    for (size_t q = 0; q < cursors.size(); ++q) ASSERT_EQ(PIECE, c.clip->getData(piece.data(), PIECE, cursors[q]));
  }
  lang::Ptr<audio::AudioClipCursor> late = new audio::AudioClipCursor();
  const int64_t before = c.counted->bytesRead;
  EXPECT_EQ(0, c.clip->getData(piece.data(), PIECE, late)) << "a play beyond the limit gets no decoder";
  EXPECT_EQ(0, late->position);
  for (size_t q = 0; q < cursors.size(); ++q) {
    const int at = cursors[q]->position;
    ASSERT_EQ(PIECE, c.clip->getData(piece.data(), PIECE, cursors[q])) << "play " << q;
    ASSERT_TRUE(std::equal(piece.begin(), piece.end(), expected.begin() + at)) << "play " << q;
  }
  // A piece of decoded stereo at 128 kbit/s takes about 93 input bytes; each play may take one 2048-byte
  // input piece, none decodes its stretch again.
  EXPECT_LE(c.counted->bytesRead - before, int64_t(limit) * audio::AudioReader::MP3_INPUT_BYTES);

  cursors.front() = nullptr;
  ASSERT_EQ(PIECE, c.clip->getData(piece.data(), PIECE, late)) << "a play that ended made room";
  EXPECT_TRUE(std::equal(piece.begin(), piece.end(), expected.begin()));

  cursors.clear();
  c.clip = nullptr;
  EXPECT_EQ(usersBefore + 1, audio::AudioReader::decoderUsers()) << "the last play still decodes";
  late = nullptr;
  EXPECT_EQ(usersBefore, audio::AudioReader::decoderUsers());
}

// The frames of a CBR file that lame writes without its tag frame, each frameBytes long (rates and bit rates
// whose frames need no padding byte); empty when a tool fails.
std::vector<Bytes> lameFrames(int rate, int channels, int kbps, size_t frameBytes) {
  const Bytes mp3 = audiotest::encodedMp3(rate, channels, 1.0, "-t --nores -b " + std::to_string(kbps));
  std::vector<Bytes> frames;
  for (size_t at = 0; at + frameBytes <= mp3.size(); at += frameBytes)
    frames.push_back(Bytes(mp3.begin() + long(at), mp3.begin() + long(at + frameBytes)));
  return frames;
}

// A file whose frames change format, as a spliced or damaged file may: every change makes the decoder
// announce a new format, which carries no data, and the frame follows. A read that meets several
// announcements goes on past all of them, so that reads in order reach the end of the file whatever their
// size: ten frames of 48000 Hz stereo, mono frames of 8000 and 16000 Hz in turns, which change the format
// every 1152 decoded bytes, and ten frames of 48000 Hz stereo again.
TEST(Mp3Reader, ReadsGoOnWhereFramesChangeFormat) {
  const std::vector<Bytes> wide = lameFrames(48000, 2, 128, 384), low = lameFrames(8000, 1, 8, 72),
                           mid = lameFrames(16000, 1, 32, 144);
  ASSERT_TRUE(wide.size() >= 20 && low.size() >= 8 && mid.size() >= 8);
  Bytes spliced;
  size_t due = 0;  // decoded bytes: 1152 samples a frame at 48000 Hz, 576 at the lower rates
  const auto add = [&](const Bytes& frame, size_t bytes) {
    spliced.insert(spliced.end(), frame.begin(), frame.end());
    due += bytes;
  };
  for (int k = 0; k < 10; ++k) add(wide[size_t(k)], 1152 * 2 * 2);
  for (int k = 0; k < 8; ++k) add(k % 2 ? mid[size_t(k)] : low[size_t(k)], 576 * 2);
  for (int k = 10; k < 20; ++k) add(wide[size_t(k)], 1152 * 2 * 2);

  for (int piece : {1000, 4096, 65536}) {
    io::ByteArrayInputStream in(spliced.data(), int(spliced.size()));
    audio::AudioReader reader(&in, io::FILEFORMAT_MP3);
    EXPECT_EQ(due, audiotest::readAll(reader, piece).size()) << "pieces of " << piece;
  }
}

// Every decoder starts on a frame of silence in the file's own rate (stereo, mixed down for a mono file): at every
// rate that MPEG has, in mono and in stereo, a play's decoder started over at the start and a second play's new
// decoder read what the first round read, the mpg123 command's samples.
TEST(Mp3Reader, DecodersStartAtEveryRateAndChannelCount) {
  // Each rate, and the same in kHz as lame takes it (lame would pick a lower rate for a low bit rate).
  const std::pair<int, const char*> rates[] = {{8000, "8"},   {11025, "11.025"}, {12000, "12"},
                                               {16000, "16"}, {22050, "22.05"},  {24000, "24"},
                                               {32000, "32"}, {44100, "44.1"},   {48000, "48"}};
  for (const auto& [rate, kHz] : rates) {
    for (int channels : {1, 2}) {
      const std::string name = std::to_string(rate) + " Hz, " + std::to_string(channels) + " channel(s)";
      audiotest::TempDir dir;
      const std::string wav = dir.file("in.wav"), mp3 = dir.file("in.mp3");
      ASSERT_EQ(0, audiotest::run("sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 '" +
                                  wav + "' synth 0.3 sine 440"));
      ASSERT_EQ(0,
                audiotest::run("lame --quiet -b 32 --resample " + std::string(kHz) + " '" + wav + "' '" + mp3 + "'"));
      const Bytes expected = audiotest::mpg123Raw(mp3, dir.file("out.raw"));
      ASSERT_FALSE(expected.empty()) << name;
      io::FileInputStream in(mp3.c_str());
      lang::Ptr<audio::AudioReader> reader = new audio::AudioReader(&in, io::FILEFORMAT_MP3);
      ASSERT_EQ(rate, reader->sampleRate()) << name;
      ASSERT_EQ(channels, reader->channels()) << name;
      lang::Ptr<audio::AudioReader::PlayDecoder> first, second;
      const auto playAll = [&](lang::Ptr<audio::AudioReader::PlayDecoder>& decoder) {
        Bytes out, piece(4096);
        for (int got; (got = reader->readData(piece.data(), int(out.size()), 4096, decoder)) > 0;)
          out.insert(out.end(), piece.begin(), piece.begin() + got);
        return out;
      };
      EXPECT_TRUE(expected == playAll(first)) << name << ", the first round";
      EXPECT_TRUE(expected == playAll(first)) << name << ", the decoder started over";
      EXPECT_TRUE(expected == playAll(second)) << name << ", a new decoder";
    }
  }
}

TEST(Mp3Reader, CutFileEndsItsDataEarly) {
  const Bytes mp3 = shortMp3();
  ASSERT_GT(mp3.size(), 3000u);
  const Bytes cut(mp3.begin(), mp3.begin() + long(mp3.size() / 2));
  io::ByteArrayInputStream whole(mp3.data(), int(mp3.size())), half(cut.data(), int(cut.size()));
  audio::AudioReader full(&whole, io::FILEFORMAT_MP3), partial(&half, io::FILEFORMAT_MP3);
  const Bytes all = audiotest::readAll(full), some = audiotest::readAll(partial);
  ASSERT_GT(some.size(), 0u);
  EXPECT_LT(some.size(), all.size());
  EXPECT_TRUE(std::equal(some.begin(), some.begin() + long(some.size() / 2), all.begin()));
}

}  // namespace
