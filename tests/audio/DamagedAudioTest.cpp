// Damaged sound files: cut short at many lengths, with bytes changed, and with sizes that promise more than
// the file holds. Each must either read (perhaps fewer bytes) or be refused with an engine exception; none may
// crash, read or write out of bounds (the suite runs under AddressSanitizer and UndefinedBehaviorSanitizer),
// hang, or report more data than the file holds.

#include <audio/AudioReader.h>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>

#include <algorithm>
#include <string>

#include "AudioTestSupport.h"

namespace {

using audiotest::Bytes;

enum class Outcome { READ, REFUSED, FOREIGN };

// Reads the file whole the way the asset manager decodes a sound: the data size in one request when it is
// known, else 4096-byte blocks until a short one. The declared size may never exceed the file.
Outcome decode(const Bytes& file, io::FileFormat format, size_t* bytesOut = nullptr) {
  io::ByteArrayInputStream in(file.data(), int(file.size()));
  try {
    audio::AudioReader reader(&in, format);
    size_t total = 0;
    if (reader.dataSize() >= 0) {
      EXPECT_LE(size_t(reader.dataSize()), file.size()) << "a data size the file cannot back";
      Bytes data(size_t(reader.dataSize()) + 1);
      const int got = reader.readData(data.data(), 0, reader.dataSize());
      EXPECT_TRUE(got >= 0 && got <= reader.dataSize());
      total = size_t(got);
    } else {
      Bytes block(4096);
      for (int n = 0;; n += 4096) {
        const int got = reader.readData(block.data(), n, 4096);
        EXPECT_TRUE(got >= 0 && got <= 4096);
        total += size_t(got);
        if (got != 4096 || total > 64u * 1024 * 1024) break;
      }
    }
    if (bytesOut) *bytesOut = total;
    return Outcome::READ;
  } catch (const lang::Exception&) {
    return Outcome::REFUSED;
  } catch (...) {
    return Outcome::FOREIGN;
  }
}

Bytes smallWav() {
  Bytes chunks;
  audiotest::putChunk(chunks, "fmt ", audiotest::fmtBody(2, 16, 22050));
  audiotest::putChunk(chunks, "LIST", Bytes(9, 'i'));
  audiotest::putChunk(chunks, "data", audiotest::ramp(160));
  return audiotest::riff(chunks);
}

Bytes smallMp3() { return audiotest::encodedMp3(22050, 1, 0.25, "-b 32"); }

TEST(DamagedAudio, WavCutAtEveryLength) {
  const Bytes wav = smallWav();
  ASSERT_EQ(Outcome::READ, decode(wav, io::FILEFORMAT_WAV));
  for (size_t length = 0; length < wav.size(); ++length) {
    const Bytes cut(wav.begin(), wav.begin() + long(length));
    const Outcome outcome = decode(cut, io::FILEFORMAT_WAV);
    EXPECT_NE(Outcome::FOREIGN, outcome) << "cut at " << length;
    if (length < 12) {
      EXPECT_EQ(Outcome::REFUSED, outcome) << "cut inside the RIFF header at " << length;
    }
  }
}

TEST(DamagedAudio, WavWithEveryByteChanged) {
  const Bytes wav = smallWav();
  for (size_t at = 0; at < wav.size(); ++at) {
    for (unsigned char value : {0x00, 0x7F, 0x80, 0xFF}) {
      Bytes damaged = wav;
      damaged[at] = value;
      EXPECT_NE(Outcome::FOREIGN, decode(damaged, io::FILEFORMAT_WAV)) << "byte " << at << " = " << int(value);
    }
  }
}

TEST(DamagedAudio, SizesThatPromiseMoreThanTheFile) {
  struct Case {
    const char* name;
    Bytes file;
    Outcome outcome;
  };
  Bytes hugeOther, hugeData, hugeFmt, negativeOther;
  // A 2 GB chunk in a file of a few bytes: the walk ends, nothing is allocated for it.
  audiotest::putChunk(hugeOther, "fmt ", audiotest::fmtBody(1, 16, 8000));
  audiotest::putId(hugeOther, "LIST");
  audiotest::put32(hugeOther, 0x80000000u);
  hugeOther.insert(hugeOther.end(), 2, 0);
  audiotest::putChunk(hugeData, "fmt ", audiotest::fmtBody(1, 16, 8000));
  audiotest::putId(hugeData, "data");
  audiotest::put32(hugeData, 0x7FFFFFF0u);
  hugeData.insert(hugeData.end(), 10, 1);
  audiotest::putId(hugeFmt, "fmt ");
  audiotest::put32(hugeFmt, 0xFFFFFFFFu);
  hugeFmt.insert(hugeFmt.end(), 16, 1);
  audiotest::putChunk(negativeOther, "fmt ", audiotest::fmtBody(1, 16, 8000));
  audiotest::putId(negativeOther, "junk");
  audiotest::put32(negativeOther, 0xFFFFFFF8u);
  audiotest::putChunk(negativeOther, "data", Bytes(8, 1));

  for (const Case& c : {Case{"2 GB chunk", audiotest::riff(hugeOther), Outcome::READ},
                        Case{"2 GB data", audiotest::riff(hugeData), Outcome::READ},
                        Case{"4 GB fmt", audiotest::riff(hugeFmt), Outcome::REFUSED},
                        Case{"size that wraps negative", audiotest::riff(negativeOther), Outcome::READ}}) {
    size_t bytes = 0;
    EXPECT_EQ(c.outcome, decode(c.file, io::FILEFORMAT_WAV, &bytes)) << c.name;
    EXPECT_LE(bytes, c.file.size()) << c.name;
  }
}

TEST(DamagedAudio, Mp3CutShortAndChanged) {
  const Bytes mp3 = smallMp3();
  ASSERT_GT(mp3.size(), 500u);
  size_t whole = 0;
  ASSERT_EQ(Outcome::READ, decode(mp3, io::FILEFORMAT_MP3, &whole));
  for (size_t length = 0; length < mp3.size(); length += 37) {
    const Bytes cut(mp3.begin(), mp3.begin() + long(length));
    size_t bytes = 0;
    const Outcome outcome = decode(cut, io::FILEFORMAT_MP3, &bytes);
    EXPECT_NE(Outcome::FOREIGN, outcome) << "cut at " << length;
    if (outcome == Outcome::READ) {
      EXPECT_LE(bytes, whole) << "cut at " << length;
    }
  }
  for (size_t at = 0; at < mp3.size(); at += 11) {
    Bytes damaged = mp3;
    damaged[at] ^= 0xA5;
    EXPECT_NE(Outcome::FOREIGN, decode(damaged, io::FILEFORMAT_MP3)) << "byte " << at;
  }
  EXPECT_EQ(0, audio::AudioReader::decoderUsers());
}

// Damaged MP3 data read at any offset gives what reads in order give there: a read that starts at a
// position (from the start, or from another play's place) passes the damage as a read in order does.
TEST(DamagedAudio, Mp3ReadsAtAnyOffsetEqualReadsInOrder) {
  const Bytes mp3 = audiotest::encodedMp3(44100, 2, 1.5, "-b 128");
  ASSERT_GT(mp3.size(), 20000u);
  struct Damage {
    const char* name;
    size_t at, length;
    int pattern;  // the byte written; -1 for a pseudo-random run
  };
  const size_t n = mp3.size();
  for (const Damage& d : {Damage{"zeros", n * 2 / 5, 600, 0}, Damage{"noise", n / 2, 300, -1},
                          Damage{"sync bytes", n / 3, 200, 0xFF}, Damage{"short noise", n * 3 / 5, 40, -1}}) {
    Bytes damaged = mp3;
    unsigned seed = 12345;
    for (size_t k = d.at; k < d.at + d.length; ++k) {
      seed = seed * 1103515245u + 12345u;
      damaged[k] = static_cast<unsigned char>(d.pattern >= 0 ? d.pattern : int(seed >> 16));
    }
    io::ByteArrayInputStream whole(damaged.data(), int(damaged.size()));
    audio::AudioReader inOrder(&whole, io::FILEFORMAT_MP3);
    const Bytes expected = audiotest::readAll(inOrder);
    ASSERT_GT(expected.size(), 100000u) << d.name;
    constexpr int PIECE = 4096;

    // One reader asked for pieces from the last to the first.
    io::ByteArrayInputStream in(damaged.data(), int(damaged.size()));
    audio::AudioReader backwards(&in, io::FILEFORMAT_MP3);
    Bytes piece(PIECE);
    for (int at = int(expected.size()) / PIECE * PIECE; at >= 0; at -= 3 * PIECE) {
      const int got = backwards.readData(piece.data(), at, PIECE);
      ASSERT_EQ(std::min(PIECE, int(expected.size()) - at), got) << d.name << " at " << at;
      ASSERT_TRUE(std::equal(piece.begin(), piece.begin() + got, expected.begin() + at)) << d.name << " at " << at;
    }

    // Two plays, the second started while the first is well on, reading in turns.
    io::ByteArrayInputStream shared(damaged.data(), int(damaged.size()));
    audio::AudioReader reader(&shared, io::FILEFORMAT_MP3);
    int positions[2] = {0, -1};
    for (int round = 0; positions[0] < int(expected.size()) || positions[1] < int(expected.size()); ++round) {
      if (round == 20) positions[1] = 0;
      for (int& at : positions) {
        if (at < 0 || at >= int(expected.size())) continue;
        const int got = reader.readData(piece.data(), at, PIECE);
        ASSERT_EQ(std::min(PIECE, int(expected.size()) - at), got) << d.name << " at " << at;
        ASSERT_TRUE(std::equal(piece.begin(), piece.begin() + got, expected.begin() + at)) << d.name << " at " << at;
        at += got;
      }
    }
  }
}

}  // namespace
