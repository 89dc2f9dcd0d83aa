// Damaged sound files: cut short at many lengths, with bytes changed, and with sizes that promise more than
// the file holds. Each must either read (perhaps fewer bytes) or be refused with an engine exception; none may
// crash, read or write out of bounds (the suite runs under AddressSanitizer and UndefinedBehaviorSanitizer),
// hang, or report more data than the file holds.

#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioClipInstance.h>
#include <audio/AudioReader.h>
#include <audio/CompositeAudioClip.h>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Array.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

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

// A stretch of an MP3 file overwritten.
struct Damage {
  const char* name;
  size_t at, length;
  int pattern;  // the byte written; -1 for a pseudo-random run

  Bytes applyTo(const Bytes& file) const {
    Bytes damaged = file;
    unsigned seed = 12345;
    for (size_t k = at; k < at + length && k < damaged.size(); ++k) {
      seed = seed * 1103515245u + 12345u;
      damaged[k] = static_cast<unsigned char>(pattern >= 0 ? pattern : int(seed >> 16));
    }
    return damaged;
  }
};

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
  const size_t n = mp3.size();
  for (const Damage& d : {Damage{"zeros", n * 2 / 5, 600, 0}, Damage{"noise", n / 2, 300, -1},
                          Damage{"sync bytes", n / 3, 200, 0xFF}, Damage{"short noise", n * 3 / 5, 40, -1}}) {
    const Bytes damaged = d.applyTo(mp3);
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

namespace {

// Everything one play of the clip hears, read as the mixer reads it, in pieces of the given size; a looping
// play stops after the given number of bytes.
Bytes play(audio::AudioClip* clip, int piece, bool loop = false, size_t bytes = 0) {
  audio::AudioClipInstance instance;
  instance.clip = clip;
  instance.cursor = new audio::AudioClipCursor();
  instance.loop = loop;
  Bytes heard, buffer(size_t(piece), 0);
  while (!instance.stopped && (!loop || heard.size() < bytes)) {
    const int got = instance.fetchData(buffer.data(), piece);
    heard.insert(heard.end(), buffer.begin(), buffer.begin() + got);
  }
  if (loop) heard.resize(bytes);
  return heard;
}

// Whether two plays heard the same bytes; if not, how long each was and where they part.
::testing::AssertionResult sameBytes(const Bytes& expected, const Bytes& heard) {
  if (expected == heard) return ::testing::AssertionSuccess();
  const size_t common = std::min(expected.size(), heard.size());
  const size_t at =
      size_t(std::mismatch(expected.begin(), expected.begin() + long(common), heard.begin()).first - expected.begin());
  return ::testing::AssertionFailure() << "heard " << heard.size() << " bytes where " << expected.size()
                                       << " are due, the same up to byte " << at;
}

// The bytes given, over and over, cut to the length.
Bytes repeated(const Bytes& once, size_t bytes) {
  Bytes out;
  while (out.size() < bytes) out.insert(out.end(), once.begin(), once.end());
  out.resize(bytes);
  return out;
}

// Where a damaged stretch is longer than the decoder's search for the next frame, the decoder reports an
// error and finds the next frame when it is asked again. A play hears the same samples however its reads fall
// on the damage: in other pieces, on the second round of a loop, and as the second part of a composite of
// the clip twice, where it starts over on the decoder it played the first part with.
TEST(DamagedAudio, Mp3PlaysHearTheSameSamplesHoweverTheyRead) {
  const Bytes mp3 = audiotest::encodedMp3(44100, 2, 1.0, "-b 128");
  ASSERT_GT(mp3.size(), 15000u);
  const size_t n = mp3.size();
  constexpr int PASS = 17640;  // a tenth of a second, as the device asks for it
  for (const Damage& d : {Damage{"2500 zeros", n * 3 / 10, 2500, 0}, Damage{"2500 bytes of noise", n / 2, 2500, -1},
                          Damage{"short noise", n * 3 / 5, 40, -1}}) {
    const Bytes damaged = d.applyTo(mp3);
    const auto clipOf = [&] {
      return lang::Ptr<audio::AudioClip>(new audio::AudioClip(
          nullptr, new io::ByteArrayInputStream(damaged.data(), int(damaged.size())), io::FILEFORMAT_MP3));
    };
    const Bytes fresh = play(clipOf(), PASS);
    ASSERT_GT(fresh.size(), size_t(PASS)) << d.name;
    for (int piece : {1000, 4096, 4 * PASS})
      EXPECT_TRUE(sameBytes(fresh, play(clipOf(), piece))) << d.name << ", pieces of " << piece;

    lang::Ptr<audio::AudioClip> clip = clipOf();
    const size_t looped = fresh.size() * 5 / 2;
    EXPECT_TRUE(sameBytes(repeated(fresh, looped), play(clip, PASS, true, looped))) << d.name << ", looping";
    lang::Array<lang::Ptr<audio::AudioClip>> parts;
    parts.add(clip);
    parts.add(clip);
    lang::Ptr<audio::CompositeAudioClip> twice = new audio::CompositeAudioClip(nullptr, parts);
    EXPECT_TRUE(sameBytes(repeated(fresh, 2 * fresh.size()), play(twice, PASS))) << d.name << ", the clip twice";
  }
}

// Small files with damaged frames, as found, and each again with a loud tail: white noise in the files' format at
// 128 kbit/s, cut off halfway, so that the last frame a round decodes holds sound at every frequency. Each file
// has a damaged short block whose bits run out inside a group of four values, and the decoder leaves a line or
// two of that block's spectrum as they were: a new decoder, as the heap it was made on held them; a decoder
// started over, as its last frame left them, which the loud tail makes other than silence. A loop's second
// round, the second part of a composite of the clip twice and a later play of the clip on a decoder of its own
// hear what the first play of the clip heard.
TEST(DamagedAudio, Mp3PlaysStartedOverHearWhatAFreshPlayHears) {
  constexpr int PASS = 17640;
  Bytes tail = audiotest::encodedMp3(22050, 1, 0.3, "-t -b 128", "whitenoise");
  ASSERT_GT(tail.size(), 4000u);
  tail.resize(tail.size() / 2);
  for (const char* name : {"damaged-1.mp3", "damaged-2.mp3", "damaged-3.mp3"}) {
    const std::string path = std::string(GAME_TEST_FIXTURES) + "/audio/" + name;
    const Bytes found = audiotest::readFile(path);
    ASSERT_FALSE(found.empty()) << path;
    Bytes loudEnd = found;
    loudEnd.insert(loudEnd.end(), tail.begin(), tail.end());
    struct Variant {
      const char* what;
      const Bytes& file;
    };
    for (const Variant& variant : {Variant{"as found", found}, Variant{"with a loud tail", loudEnd}}) {
      const char* what = variant.what;
      const Bytes& file = variant.file;
      const auto clipOf = [&] {
        return lang::Ptr<audio::AudioClip>(new audio::AudioClip(
            nullptr, new io::ByteArrayInputStream(file.data(), int(file.size())), io::FILEFORMAT_MP3));
      };
      const Bytes fresh = play(clipOf(), PASS);
      ASSERT_FALSE(fresh.empty()) << name << " " << what;

      lang::Ptr<audio::AudioClip> clip = clipOf();
      const size_t looped = fresh.size() * 5 / 2;
      EXPECT_TRUE(sameBytes(repeated(fresh, looped), play(clip, PASS, true, looped)))
          << name << " " << what << ", looping";
      lang::Array<lang::Ptr<audio::AudioClip>> parts;
      parts.add(clip);
      parts.add(clip);
      lang::Ptr<audio::CompositeAudioClip> twice = new audio::CompositeAudioClip(nullptr, parts);
      EXPECT_TRUE(sameBytes(repeated(fresh, 2 * fresh.size()), play(twice, PASS)))
          << name << " " << what << ", the clip twice";
      EXPECT_TRUE(sameBytes(fresh, play(clip, PASS))) << name << " " << what << ", a later play";
    }
  }
}

}  // namespace
