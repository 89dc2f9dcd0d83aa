// The output on SDL's real audio device, through SDL's disk driver: what the callback produced is read back
// from the driver's file and compared with what sox reads from the same sounds.

#include <SDL.h>
#include <audio/AudioClip.h>
#include <audio/AudioOutput.h>
#include <audio/audio_thread_failed.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>
#include <lang/throwError.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "audio/DiskAudio.h"

namespace {

using audiotest::Bytes;
using lang::Ptr;

// The device format of most tests: 2 channels of 16 bits at 44100 Hz.
const audio::AudioConfiguration STEREO16(2, 16, 44100);

// Reads the bytes as little-endian signed 16-bit samples and drops a trailing odd byte; 0x30, 0x75
// gives 30000, and 0xD0, 0x8A gives -30000.
std::vector<int> samplesOf(const Bytes& bytes) {
  std::vector<int> values;
  for (size_t k = 0; k + 1 < bytes.size(); k += 2) values.push_back(int(short(bytes[k] | bytes[k + 1] << 8)));
  return values;
}

// The clip's bytes in the device file: after silence, then silence to the end.
void expectAfterSilence(const Bytes& recorded, const Bytes& clip) {
  // The clip's first 256 bytes are the search key, so the clip must be longer than that.
  ASSERT_GT(clip.size(), 256u);
  const auto start = std::search(recorded.begin(), recorded.end(), clip.begin(), clip.begin() + 256);
  ASSERT_NE(recorded.end(), start) << "the clip's start is not in the output";
  const size_t at = size_t(start - recorded.begin());
  // 16-bit silence is zero bytes, so everything before the clip's start must be zero.
  EXPECT_TRUE(std::all_of(recorded.begin(), start, [](unsigned char b) { return b == 0; })) << "noise before";
  // Fatal, so that the comparison below never reads past the end of the recording.
  ASSERT_GE(recorded.size() - at, clip.size()) << "the output ends inside the clip";
  EXPECT_TRUE(std::equal(clip.begin(), clip.end(), start)) << "the samples differ";
  EXPECT_TRUE(std::all_of(start + long(clip.size()), recorded.end(), [](unsigned char b) { return b == 0; }))
      << "noise after";
}

// Each test gets a fresh directory and a DiskAudio that writes the device's output to device.raw;
// the failure flag is reset before and after each test so that one test's failure does not carry
// into the next.
class AudioOutputOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.valid());
    framework::audio_thread_failed = false;
    // Made here rather than in the member list, only after the directory is checked, which is why
    // it is optional; declared after dir, it is destroyed before it.
    disk.emplace(dir.file("device.raw"));
  }
  void TearDown() override { framework::audio_thread_failed = false; }

  audiotest::TempDir dir;
  std::optional<audiotest::DiskAudio> disk;
};

TEST_F(AudioOutputOnDisk, OneClipComesOutUnchanged) {
  const std::string wav = dir.file("s.wav");
  ASSERT_EQ(0, audiotest::run("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 0.4 sine 440 sine 660 gain -3"));
  const Bytes expected = audiotest::soxRaw(wav, dir.file("s.raw"));
  {
    // The output and the clip live only in this block, so both are released before the recording
    // is read below.
    Ptr<audio::AudioOutput> output = new audio::AudioOutput(STEREO16);
    Ptr<audio::AudioClip> clip = new audio::AudioClip(output, lang::String(wav.c_str()));
    // An output that is not yet started refuses plays with -1.
    EXPECT_EQ(-1, output->playClip(clip, 1.0f, false, 0)) << "paused after construction";
    ASSERT_TRUE(output->startOutput());
    EXPECT_FALSE(output->isStarted()) << "this platform always answers false";
    const int id = output->playClip(clip, 1.0f, false, 0);
    ASSERT_GE(id, 0);
    // The clip has ended once the play is no longer reported as playing.
    ASSERT_TRUE(audiotest::waitUntil([&] { return !output->isClipPlaying(id); }));
  }
  expectAfterSilence(disk->recorded(), expected);
}

TEST_F(AudioOutputOnDisk, MonoClipIsDuplicatedOnBothChannels) {
  const std::string wav = dir.file("m.wav");
  ASSERT_EQ(0, audiotest::run("sox -n -r 44100 -c 1 -b 16 '" + wav + "' synth 0.3 sine 300 gain -2"));
  // sox converts the mono file to two channels, giving the expected stereo bytes with each sample
  // in both channels.
  const Bytes expected = audiotest::soxRaw(wav, dir.file("m.raw"), "-c 2");
  {
    Ptr<audio::AudioOutput> output = new audio::AudioOutput(STEREO16);
    Ptr<audio::AudioClip> clip = new audio::AudioClip(output, lang::String(wav.c_str()));
    output->startOutput();
    const int id = output->playClip(clip, 1.0f, false, 0);
    ASSERT_TRUE(audiotest::waitUntil([&] { return !output->isClipPlaying(id); }));
  }
  expectAfterSilence(disk->recorded(), expected);
}

// One clip of constant samples for the overlap test.
struct Constant {
  // One 16-bit sample, written to both channels of every frame.
  int value;
  // The volume the clip is played at.
  float volume;
  int frames;
};

// Plays the clips together, so that they overlap, and waits until all have ended.
void playOverlapping(const std::vector<Constant>& clips) {
  // A new output for each call, released when the function returns.
  Ptr<audio::AudioOutput> output = new audio::AudioOutput(STEREO16);
  output->startOutput();
  std::vector<Ptr<audio::AudioClip>> made;
  for (const Constant& c : clips) {
    Bytes data;
    // Two samples per stereo frame; the mask keeps the low 16 bits of the two's complement, so
    // -30000 becomes 0x8AD0.
    for (int k = 0; k < 2 * c.frames; ++k) audiotest::put16(data, unsigned(c.value) & 0xFFFF);
    made.push_back(new audio::AudioClip(output, data.data(), int(data.size()), STEREO16));
  }
  std::vector<int> ids;
  // The device's lock keeps the callback out, so that every clip starts in the same pass, however long the
  // host takes between two plays.
  SDL_LockAudio();
  for (size_t i = 0; i < clips.size(); ++i) {
    ids.push_back(output->playClip(made[i], clips[i].volume, false, 0));
    EXPECT_GE(ids.back(), 0);
  }
  // Unlocked only after all plays are added, so the next callback mixes them from the same start.
  SDL_UnlockAudio();
  EXPECT_TRUE(audiotest::waitUntil(
      [&] { return std::none_of(ids.begin(), ids.end(), [&](int id) { return output->isClipPlaying(id); }); }));
}

// Expected values: two clips of 30000 sum to 60000, clamped to 32767 while both play; the longer
// one alone gives 30000, and silence gives 0; the negative sums clamp to -32768; 1000 at half
// volume gives 500, and -1 at half volume stays -1 rather than 0.
TEST_F(AudioOutputOnDisk, OverlappingClipsClampAndVolumesScale) {
  struct Case {
    std::vector<Constant> clips;
    std::set<int> heard;
  };
  // The second clip outlasts the first, so that it is also heard alone.
  const Case cases[] = {
      {{{30000, 1.0f, 8000}, {30000, 1.0f, 30000}}, {0, 30000, 32767}},
      {{{-30000, 1.0f, 8000}, {-30000, 1.0f, 30000}}, {0, -30000, -32768}},
      {{{1000, 0.5f, 8000}}, {0, 500}},
      {{{-1, 0.5f, 8000}}, {0, -1}},
  };
  for (const Case& c : cases) {
    playOverlapping(c.clips);
    const std::vector<int> out = samplesOf(disk->recorded());
    // Only the distinct values are compared, so the result does not depend on how much silence
    // surrounds the clips.
    const std::set<int> heard(out.begin(), out.end());
    EXPECT_EQ(c.heard, heard) << "first clip " << c.clips[0].value;
  }
}

TEST_F(AudioOutputOnDisk, TrackLimitsAndIdsThroughTheOutput) {
  Ptr<audio::AudioOutput> output = new audio::AudioOutput(STEREO16);
  // 4 bytes per frame at 44100 Hz make one second of sound.
  Bytes data(44100 * 4, 1);
  Ptr<audio::AudioClip> clip = new audio::AudioClip(output, data.data(), int(data.size()), STEREO16);
  output->startOutput();
  // Track 1 takes at most two plays at once.
  output->setClipCountLimit(1, 2);
  std::set<int> ids;
  // Looping plays, which the device never ends, however fast it runs.
  ids.insert(output->playClip(clip, 1.0f, true, 1));
  ids.insert(output->playClip(clip, 1.0f, true, 1));
  EXPECT_EQ(-1, output->playClip(clip, 1.0f, false, 1)) << "the third play on a track limited to two";
  EXPECT_EQ(2, output->getPlayingClipCount(1));
  // Stopping by clip ends both looping plays and frees the track.
  output->stopClip(clip);
  EXPECT_EQ(0, output->getPlayingClipCount(1));
  // Five more plays alternate between tracks 2 and 3, neither of them limited.
  for (int i = 0; i < 5; ++i) ids.insert(output->playClip(clip, 1.0f, false, i % 2 + 2));
  // The two looping plays and these five make seven ids, 0 to 6; the refused -1 was never
  // inserted.
  EXPECT_EQ(7u, ids.size()) << "every accepted play got an id of its own";
  EXPECT_EQ(0, *ids.begin());
  EXPECT_EQ(6, *ids.rbegin());
  output->setTrackVolume(2.0f, 7);
  EXPECT_EQ(1.0f, output->getTrackVolume(7));
  output->setMasterVolume(0.7f);
  EXPECT_EQ(0.0f, output->getMasterVolume());
  output->stopOutput();
  EXPECT_EQ(-1, output->playClip(clip, 1.0f, false, 0)) << "stopped output refuses plays";
  EXPECT_TRUE(output->startOutput());
  // Ids keep counting after a restart, so the next one is at least 7.
  EXPECT_GE(output->playClip(clip, 1.0f, false, 0), 7);
}

TEST_F(AudioOutputOnDisk, ConfigurationsAreValidated) {
  struct Case {
    audio::AudioConfiguration configuration;
    std::string message;
  };
  // Three channels, 24 bits and 44000 Hz are each refused, with the message naming the value.
  const Case cases[] = {
      {{3, 16, 44100}, "Unsupported count of channels while creating AudioOutput: 3"},
      {{2, 24, 44100}, "Unsupported bits per sample while creating AudioOutput: 24"},
      {{2, 16, 44000}, "Unsupported samples per second while creating AudioOutput: 44000"},
  };
  for (const Case& c : cases) {
    try {
      audio::AudioOutput output(c.configuration);
      ADD_FAILURE() << c.message << " was accepted";
    } catch (const lang::Exception& e) {
      EXPECT_EQ(c.message, audiotest::messageOf(e));
    }
  }
  // Every rate in SAMPLE_RATES, at 8 and at 16 bits, is accepted for mono and reported back
  // unchanged.
  for (int rate : audio::AudioOutputImpl::SAMPLE_RATES) {
    for (int bits : {8, 16}) {
      Ptr<audio::AudioOutput> output = new audio::AudioOutput(audio::AudioConfiguration(1, bits, rate));
      EXPECT_EQ(rate, output->configuration().samplesPerSecond);
      EXPECT_EQ(bits, output->configuration().bitsPerSample);
      EXPECT_EQ(1, output->configuration().channels);
    }
  }
}

// 8-bit samples are unsigned, with silence at 128; the clip alternates 56 and 200, 72 below and 72
// above it.
TEST_F(AudioOutputOnDisk, EightBitDeviceMixesUnsignedSamples) {
  const audio::AudioConfiguration mono8(1, 8, 22050);
  Bytes data(4000);
  for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<unsigned char>(k % 2 ? 200 : 56);
  {
    Ptr<audio::AudioOutput> output = new audio::AudioOutput(mono8);
    Ptr<audio::AudioClip> clip = new audio::AudioClip(output, data.data(), int(data.size()), mono8);
    output->startOutput();
    const int id = output->playClip(clip, 1.0f, false, 0);
    ASSERT_TRUE(audiotest::waitUntil([&] { return !output->isClipPlaying(id); }));
  }
  const Bytes recorded = disk->recorded();
  // The clip's first four bytes locate it in the recording.
  const Bytes start = {56, 200, 56, 200};
  const auto at = std::search(recorded.begin(), recorded.end(), start.begin(), start.end());
  ASSERT_NE(recorded.end(), at);
  EXPECT_TRUE(std::all_of(recorded.begin(), at, [](unsigned char b) { return b == 128; })) << "silence is 128";
  EXPECT_TRUE(std::equal(data.begin(), data.end(), at));
}

// A clip whose reading fails on the audio thread.
class FailingClip : public audio::AudioClip {
 public:
  // No output and four zero bytes of stereo 16-bit data, which is one frame.
  FailingClip() : audio::AudioClip(nullptr, "\0\0\0\0", 4, STEREO16) {}
  // Throws on every call; reads counts the calls and is atomic because the audio thread increments
  // it while the test reads it.
  int getData(void*, int, audio::AudioClipCursor*) override {
    ++reads;
    lang::throwError(lang::Exception("the disk is gone"));
  }
  std::atomic<int> reads{0};
};

TEST_F(AudioOutputOnDisk, MixingFailureRaisesTheFlagAndStopsMixing) {
  Ptr<audio::AudioOutput> output = new audio::AudioOutput(STEREO16);
  Ptr<FailingClip> failing = new FailingClip();
  Bytes data(44100 * 4, 1);
  Ptr<audio::AudioClip> healthy = new audio::AudioClip(output, data.data(), int(data.size()), STEREO16);
  output->startOutput();
  EXPECT_FALSE(framework::audio_thread_failed);
  output->playClip(failing, 1.0f, false, 0);
  ASSERT_TRUE(audiotest::waitUntil([] { return framework::audio_thread_failed.load(); }));
  // A later play on another track is still accepted by the host side.
  const int later = output->playClip(healthy, 1.0f, false, 1);
  // Gives the device 100 ms of callbacks, in which a mixer still running would read the failing
  // clip again or advance the later play.
  lang::Thread::sleep(100);
  EXPECT_TRUE(framework::audio_thread_failed) << "the flag stays set";
  EXPECT_EQ(1, failing->reads.load()) << "no callback touches the mixer after the failure";
  EXPECT_TRUE(output->isClipPlaying(later)) << "nothing is mixed any more, so the later play never advances";
}

}  // namespace
