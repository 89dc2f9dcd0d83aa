// The WAV writer: its files read back by sox and soxi with the same format and samples, and by the reader.

#include <audio/AudioReader.h>
#include <audio/AudioWriter.h>
#include <gtest/gtest.h>
#include <io/FileInputStream.h>
#include <lang/Exception.h>

#include <string>

#include "AudioTestSupport.h"

namespace {

using audiotest::Bytes;

// Checks the WAV writer by writing byte ramps in several layouts and reading each file back three
// ways: soxi's channels, rate, bits and sample count, sox's raw samples, and the library's own
// reader. soxi goes through capture, so a failed run gives an empty string and fails the
// comparison. Further tests pin stereo 16-bit header fields by offset and check what the writer
// refuses, and that an empty recording still makes a file.
std::string soxi(const std::string& option, const std::string& path) {
  return audiotest::capture("soxi " + option + " '" + path + "'");
}

TEST(AudioWriter, SoxReadsBackFormatAndSamples) {
  audiotest::TempDir dir;
  ASSERT_TRUE(dir.valid());
  struct Case {
    int channels, bits, rate;
  };
  for (const Case& c : {Case{2, 16, 44100}, Case{1, 16, 22050}, Case{1, 8, 8000}, Case{2, 8, 11025}}) {
    // The ramp starts at the rate so each case writes different bytes: 1000 frames of channels
    // times bits / 8 bytes, e.g. 2 x 16 / 8 = 4, giving 4000 bytes.
    const Bytes samples = audiotest::ramp(size_t(c.channels * c.bits / 8) * 1000, unsigned(c.rate));
    // Every case writes to the same path, so each one overwrites the file of the case before.
    const std::string path = dir.file("out.wav");
    audio::AudioWriter::write(path.c_str(), audio::AudioConfiguration(c.channels, c.bits, c.rate), samples.data(),
                              int(samples.size()));
    const std::string what = std::to_string(c.channels) + "ch " + std::to_string(c.bits) + "bit";
    EXPECT_EQ(std::to_string(c.channels), soxi("-c", path)) << what;
    EXPECT_EQ(std::to_string(c.rate), soxi("-r", path)) << what;
    EXPECT_EQ(std::to_string(c.bits), soxi("-b", path)) << what;
    // soxi -s counts frames, so 1000 is expected for every layout, mono or stereo.
    EXPECT_EQ("1000", soxi("-s", path)) << what;
    EXPECT_EQ(samples, audiotest::soxRaw(path, dir.file("out.raw"))) << what;

    io::FileInputStream in(path.c_str());
    audio::AudioReader reader(&in, io::FILEFORMAT_WAV);
    EXPECT_EQ(samples, audiotest::readAll(reader)) << what;
  }
}

TEST(AudioWriter, HeaderFieldsOfStereo16Bit) {
  audiotest::TempDir dir;
  ASSERT_TRUE(dir.valid());
  const std::string path = dir.file("h.wav");
  const Bytes samples(1000, 3);
  audio::AudioWriter::writeWav(path.c_str(), audio::AudioConfiguration(2, 16, 44100), samples.data(), 1000);
  const Bytes file = audiotest::readFile(path);
  // A 44-byte header plus the 1000 sample bytes makes 1044.
  ASSERT_EQ(1044u, file.size());
  // The RIFF size leaves out its own 8-byte id and size: 1044 - 8 = 1036.
  EXPECT_EQ(1036, audio::AudioReader::getUInt32LE(file.data(), 4));
  EXPECT_EQ(16, audio::AudioReader::getUInt32LE(file.data(), 16));
  // Byte rate is 44100 x 2 channels x 2 bytes = 176400; the block align below is 2 x 2 = 4.
  EXPECT_EQ(176400, audio::AudioReader::getUInt32LE(file.data(), 28));
  EXPECT_EQ(4, audio::AudioReader::getUInt16LE(file.data(), 32));
  EXPECT_EQ(1000, audio::AudioReader::getUInt32LE(file.data(), 40));
  EXPECT_EQ(Bytes(file.begin() + 44, file.end()), samples);
}

TEST(AudioWriter, RefusesOtherFormatsAndBadData) {
  audiotest::TempDir dir;
  ASSERT_TRUE(dir.valid());
  const Bytes samples(10, 0);
  try {
    audio::AudioWriter::write(dir.file("x.mp3").c_str(), audio::AudioConfiguration(1, 16, 8000), samples.data(), 10);
    FAIL() << "an MP3 name was written";
  } catch (const lang::Exception& e) {
    EXPECT_EQ("Trying to write unsupported audio fileformat", audiotest::messageOf(e));
  }
  EXPECT_THROW(audio::AudioWriter::writeWav(dir.file("n.wav").c_str(), audio::AudioConfiguration(1, 16, 8000),
                                            samples.data(), -1),
               lang::Exception);
  EXPECT_THROW(
      audio::AudioWriter::writeWav(dir.file("n.wav").c_str(), audio::AudioConfiguration(1, 16, 8000), nullptr, 10),
      lang::Exception);
  // An empty recording is a valid file without samples.
  audio::AudioWriter::writeWav(dir.file("e.wav").c_str(), audio::AudioConfiguration(1, 16, 8000), nullptr, 0);
  EXPECT_EQ(44u, audiotest::readFile(dir.file("e.wav")).size());
  EXPECT_EQ("0", soxi("-s", dir.file("e.wav")));
}

}  // namespace
