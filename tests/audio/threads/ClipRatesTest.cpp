// Clips of every common rate, WAV and MP3, mono and stereo, played on outputs of 22050, 44100 and 48000
// samples per second through SDL's disk driver: each must sound at its pitch (the frequency of a sox sine,
// measured in the device file), last as long as it does at its own rate and be as loud as its own samples.

#include <audio/AudioClip.h>
#include <audio/AudioOutput.h>
#include <audio/audio_thread_failed.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "audio/DiskAudio.h"

namespace {

using audiotest::Bytes;
using lang::Ptr;

// The tones: the left (or only) channel, and the right channel of stereo clips.
constexpr double LEFT_HZ = 1000.0, RIGHT_HZ = 1500.0;
constexpr double SECONDS = 0.5;
// A sample louder than this belongs to the clip.
constexpr int HEARD = 1500;

struct Heard {
  int frames = 0;
  double leftHz = 0, rightHz = 0;
  int peak = 0;
};

// The frequency of one channel from its rising zero crossings (placed between samples by interpolation)
// inside the frames [from, to).
double frequencyOf(const std::vector<int>& s, int channels, int channel, int from, int to, int rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (int f = from; f + 1 < to; ++f) {
    const int a = s[size_t(f * channels + channel)], b = s[size_t((f + 1) * channels + channel)];
    if (a < 0 && b >= 0) {
      const double at = f + double(-a) / double(b - a);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

// The sound in a device file of 16-bit frames: its length from the first to the last loud frame, the
// frequency of each channel in its middle, and its peak.
Heard listen(const Bytes& bytes, int channels, int rate) {
  std::vector<int> s;
  for (size_t k = 0; k + 1 < bytes.size(); k += 2) s.push_back(int(short(bytes[k] | bytes[k + 1] << 8)));
  const int frames = int(s.size()) / channels;
  int first = -1, last = -1;
  Heard heard;
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      const int v = std::abs(s[size_t(f * channels + c)]);
      if (v > heard.peak) heard.peak = v;
      if (v > HEARD) {
        if (first < 0) first = f;
        last = f;
      }
    }
  }
  if (first < 0) return heard;
  heard.frames = last - first + 1;
  const int margin = heard.frames / 10;
  heard.leftHz = frequencyOf(s, channels, 0, first + margin, last - margin, rate);
  heard.rightHz = frequencyOf(s, channels, channels - 1, first + margin, last - margin, rate);
  return heard;
}

struct Sound {
  std::string path;
  int rate, channels;
  bool mp3;
  // The largest magnitude of the clip's own samples, as sox reads the WAV file and the mpg123 command decodes
  // the MP3 file. The tones are about half of full scale, but lame's encoding of their abrupt start and end
  // overshoots them, at times by more than a tenth, as the dither of each tone that sox makes falls.
  int peak;
};

// The largest magnitude of 16-bit little-endian samples.
int peakOf(const Bytes& samples) {
  int peak = 0;
  for (size_t k = 0; k + 1 < samples.size(); k += 2)
    peak = std::max(peak, std::abs(int(short(samples[k] | samples[k + 1] << 8))));
  return peak;
}

class ClipRates : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.valid());
    framework::audio_thread_failed = false;
  }
  void TearDown() override { framework::audio_thread_failed = false; }

  // A sox sine of the rate and channel count, as a WAV file or encoded by lame.
  Sound make(int rate, int channels, bool mp3) {
    const std::string name = std::to_string(rate) + "-" + std::to_string(channels);
    const std::string wav = dir.file(name + ".wav");
    std::string tones = "sine " + std::to_string(int(LEFT_HZ));
    if (channels == 2) tones += " sine " + std::to_string(int(RIGHT_HZ));
    EXPECT_EQ(0, audiotest::run("sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 '" +
                                wav + "' synth " + std::to_string(SECONDS) + " " + tones + " gain -6"));
    if (!mp3) return {wav, rate, channels, false, peakOf(audiotest::soxRaw(wav, dir.file("samples.raw")))};
    const std::string encoded = dir.file(name + ".mp3");
    EXPECT_EQ(0, audiotest::run("lame --quiet -b 64 '" + wav + "' '" + encoded + "'"));
    return {encoded, rate, channels, true, peakOf(audiotest::mpg123Raw(encoded, dir.file("samples.raw")))};
  }

  audiotest::TempDir dir;
};

TEST_P(ClipRates, EveryClipPlaysAtItsPitchAndLength) {
  const int outputRate = GetParam();
  for (int outputChannels : {2, 1}) {
    for (bool mp3 : {false, true}) {
      for (int channels : {1, 2}) {
        for (int rate : {8000, 11025, 22050, 44100, 48000}) {
          const Sound sound = make(rate, channels, mp3);
          const std::string what = std::string(mp3 ? "MP3 " : "WAV ") + std::to_string(channels) + " ch " +
                                   std::to_string(rate) + " Hz on " + std::to_string(outputChannels) + " ch " +
                                   std::to_string(outputRate) + " Hz";
          std::optional<audiotest::DiskAudio> disk;
          disk.emplace(dir.file("device.raw"));
          {
            Ptr<audio::AudioOutput> output =
                new audio::AudioOutput(audio::AudioConfiguration(outputChannels, 16, outputRate));
            Ptr<audio::AudioClip> clip = new audio::AudioClip(output, lang::String(sound.path.c_str()));
            output->startOutput();
            const int id = output->playClip(clip, 1.0f, false, 0);
            ASSERT_GE(id, 0) << what;
            ASSERT_TRUE(audiotest::waitUntil([&] { return !output->isClipPlaying(id); })) << what;
          }
          ASSERT_FALSE(framework::audio_thread_failed) << what;
          const Heard heard = listen(disk->recorded(), outputChannels, outputRate);
          const double due = SECONDS * outputRate;
          // The MP3 encoder's filters and frames blur the ends by a little more than the resampler does.
          EXPECT_NEAR(due, heard.frames, mp3 ? due * 0.02 : due * 0.004) << what;
          // A mono output hears the mean of a stereo clip's two tones: only its length is measured.
          if (outputChannels == 1 && channels == 2) continue;
          const double rightHz = channels == 2 ? RIGHT_HZ : LEFT_HZ;
          EXPECT_NEAR(LEFT_HZ, heard.leftHz, LEFT_HZ * 0.002) << what;
          EXPECT_NEAR(rightHz, heard.rightHz, rightHz * 0.002) << what;
          ASSERT_GT(sound.peak, HEARD) << what;
          EXPECT_NEAR(sound.peak, heard.peak, sound.peak * 0.1) << what;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, ClipRates, ::testing::Values(22050, 44100, 48000),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
