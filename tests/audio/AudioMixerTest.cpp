// The mixer driven by hand, one mixing pass at a time: fixed-point gains and clamping, track volumes and
// clip-count limits, ids, the life of an instance (queued, playing, paused, stopped, dropped), loops, and the
// formats it mixes or refuses.

#include <audio/AudioClip.h>
#include <audio/AudioMixer.h>
#include <audio/AudioReader.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include <map>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "support/AllocationCount.h"

namespace {

using audiotest::Bytes;
using lang::Ptr;

const audio::AudioConfiguration STEREO16(2, 16, 44100);

Bytes samples16(const std::vector<int>& values) {
  Bytes b;
  for (int v : values) audiotest::put16(b, unsigned(v) & 0xFFFF);
  return b;
}

// A 16-bit clip of n frames of the given channel count, every sample the value.
Ptr<audio::AudioClip> constant16(int value, int frames, int channels = 2, int rate = 44100) {
  const Bytes b = samples16(std::vector<int>(size_t(frames * channels), value));
  return new audio::AudioClip(nullptr, b.data(), int(b.size()), audio::AudioConfiguration(channels, 16, rate));
}

Ptr<audio::AudioClip> clip16(const std::vector<int>& values, int channels = 2) {
  const Bytes b = samples16(values);
  return new audio::AudioClip(nullptr, b.data(), int(b.size()), audio::AudioConfiguration(channels, 16, 44100));
}

Ptr<audio::AudioClip> clip8(const Bytes& bytes, int channels = 1) {
  return new audio::AudioClip(nullptr, bytes.data(), int(bytes.size()), audio::AudioConfiguration(channels, 8, 44100));
}

// One pass of 16-bit output, as signed samples.
std::vector<int> mix16(audio::AudioMixer& mixer, int samples, const audio::AudioConfiguration& c = STEREO16) {
  Bytes out(size_t(samples) * 2 + 2, 0xEE);
  mixer.mixUnlimited16(c, out.data(), samples * 2);
  EXPECT_EQ(0xEE, out[size_t(samples) * 2]) << "written past the buffer";
  std::vector<int> values;
  for (int k = 0; k < samples; ++k) values.push_back(int(short(out[2 * k] | out[2 * k + 1] << 8)));
  return values;
}

Bytes mix8(audio::AudioMixer& mixer, int bytes, const audio::AudioConfiguration& c) {
  Bytes out(size_t(bytes) + 1, 0xEE);
  mixer.mixUnlimited8(c, out.data(), bytes);
  EXPECT_EQ(0xEE, out[size_t(bytes)]) << "written past the buffer";
  out.pop_back();
  return out;
}

class Mixer : public ::testing::Test {
 protected:
  void SetUp() override { mixer.start(); }
  audio::AudioMixer mixer;
};

TEST_F(Mixer, SumsAreClampedOncePerSample) {
  struct Case {
    int a, b, expected;
  };
  for (const Case& c : {Case{30000, 30000, 32767}, Case{-30000, -30000, -32768}, Case{30000, -30000, 0},
                        Case{20000, 10000, 30000}, Case{-32768, 0, -32768}}) {
    audio::AudioMixer m;
    m.start();
    m.playClip(constant16(c.a, 100), 1.0f, false, 0);
    m.playClip(constant16(c.b, 100), 1.0f, false, 1);
    const std::vector<int> out = mix16(m, 200);
    EXPECT_EQ(std::vector<int>(200, c.expected), out) << c.a << " + " << c.b;
  }
}

TEST_F(Mixer, GainsFollowTheFixedPointScale) {
  // At volume 0.5 the gain is 2048: 1000 gives 500 and -1 gives -1 (the shift rounds down).
  mixer.playClip(clip16({1000, -1, 32767, -32768}), 0.5f, false, 0);
  EXPECT_EQ((std::vector<int>{500, -1, 16383, -16384}), mix16(mixer, 4));

  // Instance volume times track volume: 0.5 x 0.5 is a gain of 1024.
  mixer.setTrackVolume(0.5f, 2);
  mixer.playClip(clip16({4000, -4000}), 0.5f, false, 2);
  EXPECT_EQ((std::vector<int>{1000, -1000}), mix16(mixer, 2));

  // An instance volume above 1 is not limited: 2.0 doubles.
  mixer.playClip(clip16({1000, -7}), 2.0f, false, 0);
  EXPECT_EQ((std::vector<int>{2000, -14}), mix16(mixer, 2));

  // An 8-bit sample of 200 alone at volume 1 comes out as 200; at 0.5 as 164.
  audio::AudioMixer eight;
  eight.start();
  eight.playClip(clip8({200, 56, 128, 0}), 1.0f, false, 0);
  EXPECT_EQ((Bytes{200, 56, 128, 0}), mix8(eight, 4, audio::AudioConfiguration(1, 8, 44100)));
  eight.playClip(clip8({200, 56}), 0.5f, false, 0);
  EXPECT_EQ((Bytes{164, 92}), mix8(eight, 2, audio::AudioConfiguration(1, 8, 44100)));
}

TEST_F(Mixer, MonoClipsSoundOnBothChannelsOfAStereoOutput) {
  mixer.playClip(clip16({100, 200, -300}, 1), 1.0f, false, 0);
  EXPECT_EQ((std::vector<int>{100, 100, 200, 200, -300, -300, 0, 0}), mix16(mixer, 8));

  audio::AudioMixer eight;
  eight.start();
  eight.playClip(clip8({10, 250}), 1.0f, false, 0);
  EXPECT_EQ((Bytes{10, 10, 250, 250, 128, 128}), mix8(eight, 6, audio::AudioConfiguration(2, 8, 44100)));
}

TEST_F(Mixer, EightAndSixteenBitClipsMixIntoEitherWidth) {
  // 8-bit into 16-bit: (u - 128) x 256 at volume 1.
  mixer.playClip(clip8({200, 0, 255, 128}, 2), 1.0f, false, 0);
  EXPECT_EQ((std::vector<int>{72 * 256, -128 * 256, 127 * 256, 0}), mix16(mixer, 4));
  mixer.playClip(clip8({200, 0, 255, 128}, 2), 1.0f, false, 0);
  std::vector<int> same(4);
  Bytes out(8);
  mixer.mixUnlimited8to16(STEREO16, out.data(), 8);
  for (int k = 0; k < 4; ++k) same[size_t(k)] = int(short(out[2 * k] | out[2 * k + 1] << 8));
  EXPECT_EQ((std::vector<int>{72 * 256, -128 * 256, 127 * 256, 0}), same);

  // 16-bit into 8-bit: the top byte, around 128.
  audio::AudioMixer eight;
  eight.start();
  eight.playClip(clip16({0x4800, -0x8000}), 1.0f, false, 0);
  EXPECT_EQ((Bytes{128 + 0x48, 0}), mix8(eight, 2, audio::AudioConfiguration(2, 8, 44100)));
}

TEST_F(Mixer, EveryRateAndLayoutPlaysAndOnlyUnplayableClipsAreRefused) {
  mixer.setOutputConfiguration(STEREO16);
  struct Case {
    int channels, bits, rate;
    bool accepted;
  };
  for (const Case& c :
       {Case{2, 16, 44100, true}, Case{1, 16, 44100, true}, Case{2, 8, 44100, true}, Case{2, 16, 22050, true},
        Case{1, 8, 8000, true}, Case{2, 16, 48000, true}, Case{2, 24, 44100, false}, Case{3, 16, 44100, false},
        Case{0, 16, 44100, false}, Case{2, 16, 0, false}, Case{1, 16, 999, false}, Case{1, 16, 2000000, false}}) {
    Bytes data(12, 0);
    Ptr<audio::AudioClip> clip = new audio::AudioClip(nullptr, data.data(), int(data.size()),
                                                      audio::AudioConfiguration(c.channels, c.bits, c.rate));
    const std::string what =
        std::to_string(c.channels) + " ch " + std::to_string(c.bits) + " bit " + std::to_string(c.rate);
    // A clip that cannot play is refused like a play over the track's limit, never with an exception.
    int id = -2;
    EXPECT_NO_THROW(id = mixer.playClip(clip, 1.0f, false, 0)) << what;
    if (c.accepted)
      EXPECT_GE(id, 0) << what;
    else
      EXPECT_EQ(-1, id) << what;
  }
}

TEST_F(Mixer, StereoClipsSoundAsTheMeanOfTheirChannelsOnAMonoOutput) {
  const audio::AudioConfiguration mono16(1, 16, 44100);
  mixer.setOutputConfiguration(mono16);
  mixer.playClip(clip16({1000, 3000, -500, -1500, 32767, 32767}), 1.0f, false, 0);
  EXPECT_EQ((std::vector<int>{2000, -1000, 32767, 0}), mix16(mixer, 4, mono16));
}

TEST_F(Mixer, ClipsOfAnotherRateLastTheirTimeAtTheOutputsRate) {
  // 11025 frames a second on an output of 44100: every frame becomes four, and the play ends after them.
  mixer.setOutputConfiguration(STEREO16);
  const int id = mixer.playClip(constant16(8000, 1000, 1, 11025), 1.0f, false, 0);
  ASSERT_GE(id, 0);
  std::vector<int> heard;
  for (int pass = 0; pass < 10 && mixer.isClipPlaying(id); ++pass) {
    const std::vector<int> out = mix16(mixer, 2 * 1000);
    heard.insert(heard.end(), out.begin(), out.end());
  }
  EXPECT_FALSE(mixer.isClipPlaying(id));
  int last = -1;
  for (int k = 0; k < int(heard.size()); ++k)
    if (heard[size_t(k)] != 0) last = k;
  EXPECT_EQ(2 * 4000 - 1, last) << "4000 stereo frames";
  // Away from its two ends, the constant comes through the resampler unchanged but for rounding.
  for (int k = 1000; k < 7000; ++k) ASSERT_NEAR(8000, heard[size_t(k)], 8) << "sample " << k;
}

TEST_F(Mixer, HundredsOfLoudInstancesSaturateWithoutOverflow) {
  // Track 0 has no limit: 300 plays at volume 1000 each add the most one instance may add.
  for (int value : {32767, -32768}) {
    audio::AudioMixer m;
    m.start();
    Ptr<audio::AudioClip> clip = constant16(value, 100);
    for (int i = 0; i < 300; ++i) ASSERT_GE(m.playClip(clip, 1000.0f, false, 0), 0);
    EXPECT_EQ(std::vector<int>(200, value), mix16(m, 200)) << value;

    audio::AudioMixer eight;
    eight.start();
    for (int i = 0; i < 300; ++i) eight.playClip(clip8(Bytes(100, value > 0 ? 255 : 0)), 1000.0f, false, 0);
    EXPECT_EQ(Bytes(100, value > 0 ? 255 : 0), mix8(eight, 100, audio::AudioConfiguration(1, 8, 44100))) << value;
  }
}

TEST_F(Mixer, PlaysAreAcceptedOnlyWhileStartedAndIdsAreNeverReused) {
  audio::AudioMixer m;
  Ptr<audio::AudioClip> clip = constant16(1, 10);
  EXPECT_EQ(-1, m.playClip(clip, 1.0f, false, 0)) << "before start";
  m.start();
  EXPECT_EQ(0, m.playClip(clip, 1.0f, false, 0));
  m.setClipCountLimit(4, 0);
  EXPECT_EQ(-1, m.playClip(clip, 1.0f, false, 4)) << "a refused play takes no id";
  EXPECT_EQ(1, m.playClip(clip, 1.0f, false, 0));
  m.stop();
  EXPECT_EQ(-1, m.playClip(clip, 1.0f, false, 0)) << "after stop";
  EXPECT_EQ(-1, m.playClip(nullptr, 1.0f, false, 0));
  m.start();
  mix16(m, 100);
  EXPECT_EQ(2, m.playClip(clip, 1.0f, false, 0)) << "ids of ended plays are not reused";
}

TEST_F(Mixer, TrackLimitsCountInstancesThatAreNotStopped) {
  Ptr<audio::AudioClip> clip = constant16(1, 10000);
  mixer.setClipCountLimit(2, 1);
  const int first = mixer.playClip(clip, 1.0f, false, 2);
  ASSERT_GE(first, 0);
  EXPECT_EQ(-1, mixer.playClip(clip, 1.0f, false, 2)) << "queued instance counts";
  mix16(mixer, 100);
  mixer.pauseClip(first);
  EXPECT_EQ(-1, mixer.playClip(clip, 1.0f, false, 2)) << "paused instance counts";
  EXPECT_EQ(1, mixer.getPlayingClipCount(2));
  mixer.stopClip(first);
  EXPECT_EQ(0, mixer.getPlayingClipCount(2));
  EXPECT_GE(mixer.playClip(clip, 1.0f, false, 2), 0) << "a stopped instance frees its place before the next pass";
  EXPECT_GE(mixer.playClip(clip, 1.0f, false, 3), 0) << "other tracks are not limited";

  mixer.setClipCountLimit(5, -1);
  for (int i = 0; i < 20; ++i) EXPECT_GE(mixer.playClip(clip, 1.0f, false, 5), 0);
  EXPECT_EQ(20, mixer.getPlayingClipCount(5));
}

TEST_F(Mixer, TracksOutsideTheRangeAreRefused) {
  Ptr<audio::AudioClip> clip = constant16(1, 10);
  for (int track : {8, -1}) {
    const std::string message = "Track " + std::to_string(track) + " out of bounds! Range [0-7]";
    auto expectRefused = [&](auto call, const char* what) {
      try {
        call();
        ADD_FAILURE() << what << " took track " << track;
      } catch (const lang::Exception& e) {
        EXPECT_EQ(message, audiotest::messageOf(e)) << what;
      }
    };
    expectRefused([&] { mixer.getPlayingClipCount(track); }, "getPlayingClipCount");
    expectRefused([&] { mixer.getTrackVolume(track); }, "getTrackVolume");
    expectRefused([&] { mixer.setClipCountLimit(track, 1); }, "setClipCountLimit");
    expectRefused([&] { mixer.setTrackVolume(0.5f, track); }, "setTrackVolume");
    expectRefused([&] { mixer.playClip(clip, 1.0f, false, track); }, "playClip");
  }
}

TEST_F(Mixer, TrackVolumesAreLimitedToZeroToOne) {
  struct Case {
    float set, stored;
  };
  for (const Case& c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.25f, 0.25f}}) {
    mixer.setTrackVolume(c.set, 3);
    EXPECT_EQ(c.stored, mixer.getTrackVolume(3));
  }
  EXPECT_EQ(1.0f, mixer.getTrackVolume(0));
}

TEST_F(Mixer, StoppedInstancesEndAtOnceAndGoAtTheNextPass) {
  Ptr<audio::AudioClip> clip = constant16(1000, 1000);
  const int id = mixer.playClip(clip, 1.0f, false, 0);
  EXPECT_TRUE(mixer.isClipPlaying(id));
  EXPECT_TRUE(mixer.isClipPlaying(clip));
  mixer.stopClip(id);
  EXPECT_FALSE(mixer.isClipPlaying(id)) << "stopped while still queued";
  const int references = clip->references();
  EXPECT_EQ(std::vector<int>(4, 0), mix16(mixer, 4));
  EXPECT_LT(clip->references(), references) << "the pass dropped the instance";
  EXPECT_FALSE(mixer.isClipPlaying(clip));
  EXPECT_FALSE(mixer.isClipPlaying(12345)) << "an id never given";
}

TEST_F(Mixer, PausedInstancesKeepTheirPosition) {
  const int id = mixer.playClip(clip16({1, 2, 3, 4, 5, 6, 7, 8}), 1.0f, false, 0);
  EXPECT_EQ((std::vector<int>{1, 2}), mix16(mixer, 2));
  mixer.pauseClip(id);
  EXPECT_EQ((std::vector<int>{0, 0}), mix16(mixer, 2));
  EXPECT_TRUE(mixer.isClipPlaying(id)) << "a paused instance counts as playing";
  mixer.resumeClip(id);
  EXPECT_EQ((std::vector<int>{3, 4}), mix16(mixer, 2));
  mixer.pauseClips();
  EXPECT_EQ((std::vector<int>{0, 0}), mix16(mixer, 2));
  mixer.resumeClips();
  EXPECT_EQ((std::vector<int>{5, 6}), mix16(mixer, 2));
}

TEST_F(Mixer, ByClipOperationsReachEveryInstanceOfTheClip) {
  Ptr<audio::AudioClip> a = constant16(100, 100), b = constant16(10, 100);
  mixer.playClip(a, 1.0f, false, 0);
  mixer.playClip(a, 1.0f, false, 1);
  mixer.playClip(b, 1.0f, false, 2);
  EXPECT_EQ(std::vector<int>(2, 210), mix16(mixer, 2));
  mixer.setClipVolume(a, 0.5f);
  EXPECT_EQ(std::vector<int>(2, 110), mix16(mixer, 2));
  mixer.pauseClip(a);
  EXPECT_EQ(std::vector<int>(2, 10), mix16(mixer, 2));
  mixer.stopClip(b);
  EXPECT_EQ(std::vector<int>(2, 0), mix16(mixer, 2));
  EXPECT_TRUE(mixer.isClipPlaying(a));
  mixer.stopClips();
  EXPECT_FALSE(mixer.isClipPlaying(a));
}

TEST_F(Mixer, SilentInstancesEndOnTime) {
  const int loud = mixer.playClip(constant16(5, 300), 1.0f, false, 0);
  const int quiet = mixer.playClip(constant16(5, 300), 0.0f, false, 1);
  mixer.setTrackVolume(0.0f, 2);
  const int muted = mixer.playClip(constant16(5, 300), 1.0f, false, 2);
  for (int pass = 0; pass < 3; ++pass) mix16(mixer, 200);
  EXPECT_TRUE(mixer.isClipPlaying(loud)) << "data ends inside pass 3; the read of 0 comes in pass 4";
  EXPECT_TRUE(mixer.isClipPlaying(quiet));
  EXPECT_TRUE(mixer.isClipPlaying(muted));
  mix16(mixer, 200);
  EXPECT_FALSE(mixer.isClipPlaying(loud));
  EXPECT_FALSE(mixer.isClipPlaying(quiet));
  EXPECT_FALSE(mixer.isClipPlaying(muted));
}

TEST_F(Mixer, ShortReadLeavesTheRestOfThePassSilent) {
  mixer.playClip(clip16({7, 7, 7}, 1), 1.0f, false, 0);
  EXPECT_EQ((std::vector<int>{7, 7, 7, 7, 7, 7, 0, 0, 0, 0}), mix16(mixer, 10));
}

TEST_F(Mixer, LoopsFillEveryPassAndEmptyLoopsEnd) {
  // 3000 bytes = 750 stereo frames looped in passes of 4410 bytes.
  std::vector<int> values;
  for (int i = 0; i < 1500; ++i) values.push_back(i);
  const int id = mixer.playClip(clip16(values), 1.0f, true, 0);
  std::vector<int> heard;
  for (int pass = 0; pass < 4; ++pass) {
    const std::vector<int> out = mix16(mixer, 2205);
    heard.insert(heard.end(), out.begin(), out.end());
  }
  for (size_t k = 0; k < heard.size(); ++k) ASSERT_EQ(int(k % 1500), heard[k]) << "sample " << k;
  EXPECT_TRUE(mixer.isClipPlaying(id));

  // A clip cut inside a sample frame loops on whole frames: 1001 bytes are 250 stereo frames.
  Bytes cut = samples16(std::vector<int>(values.begin(), values.begin() + 500));
  cut.push_back(0x7F);
  const int cutId = mixer.playClip(new audio::AudioClip(nullptr, cut.data(), int(cut.size()), STEREO16), 1.0f, true, 2);
  mixer.stopClip(id);
  heard.clear();
  for (int pass = 0; pass < 3; ++pass) {
    const std::vector<int> out = mix16(mixer, 2205);
    heard.insert(heard.end(), out.begin(), out.end());
  }
  for (size_t k = 0; k < heard.size(); ++k) ASSERT_EQ(int(k % 500), heard[k]) << "sample " << k;
  mixer.stopClip(cutId);

  // A looping clip without data would start over for ever; it ends instead.
  const int empty = mixer.playClip(clip16({}), 1.0f, true, 1);
  mix16(mixer, 100);
  EXPECT_FALSE(mixer.isClipPlaying(empty));
}

// Looping plays of one streamed MP3 clip on a track without a limit, started two passes apart as a game may
// start them: each play takes in as much of the MP3 per pass as a play alone does, however many play. A play
// that took another's decoder would send that one back to decode its stretch again, and so on around.
TEST(MixerMp3Plays, EachPlayTakesInWhatOnePlayAloneDoes) {
  const Bytes mp3 = audiotest::encodedMp3(44100, 2, 8.0, "-b 128");
  ASSERT_GT(mp3.size(), 100000u);
  // Passes of a tenth of a second; 32 plays start within 6.4 of the clip's 8 seconds.
  constexpr int PASS_SAMPLES = 4410 * 2, STAGGER = 2, MEASURED = 20;
  std::map<int, double> perPlayPass;
  for (int plays : {1, 16, 17, 32}) {
    audiotest::CountedMp3Clip c(mp3);
    audio::AudioMixer mixer;
    mixer.setOutputConfiguration(STEREO16);
    mixer.start();
    for (int p = 0; p < plays; ++p) {
      ASSERT_GE(mixer.playClip(c.clip, 0.05f, true, 0), 0);
      for (int pass = 0; pass < STAGGER; ++pass) mix16(mixer, PASS_SAMPLES);
    }
    const int64_t before = c.counted->bytesRead;
    for (int pass = 0; pass < MEASURED; ++pass) mix16(mixer, PASS_SAMPLES);
    EXPECT_TRUE(mixer.isClipPlaying(c.clip));
    perPlayPass[plays] = double(c.counted->bytesRead - before) / double(plays * MEASURED);
  }
  ASSERT_GT(perPlayPass[1], 0.0);
  for (int plays : {16, 17, 32})
    EXPECT_LE(perPlayPass[plays], 1.5 * perPlayPass[1]) << plays << " plays: MP3 bytes per play and pass";
}

// A play of an MP3 file that already plays as often as one file may ends at once. The log says so once for
// the file, however many plays end so, and once for each other file; it says so when the host next controls
// the mixer, never while the mixer mixes (on the audio thread, where nothing logs).
TEST(MixerMp3Plays, PlaysBeyondTheDecoderLimitAreLoggedOncePerFile) {
  audiotest::TempDir dir;
  ASSERT_TRUE(dir.valid());
  const Bytes mp3 = audiotest::encodedMp3(44100, 2, 0.5, "-b 128");
  ASSERT_FALSE(mp3.empty());
  const int limit = audio::AudioReader::MP3_PLAY_DECODERS;
  audio::AudioMixer mixer;
  mixer.setOutputConfiguration(STEREO16);
  mixer.start();
  audiotest::hostLogLines().clear();
  std::vector<std::string> logged;
  for (const char* name : {"first.mp3", "second.mp3"}) {
    const std::string file = dir.file(name);
    audiotest::writeFile(file, mp3);
    Ptr<audio::AudioClip> clip = new audio::AudioClip(nullptr, lang::String(file.c_str()));
    for (int p = 0; p < limit; ++p) ASSERT_GE(mixer.playClip(clip, 0.01f, true, 0), 0);
    mix16(mixer, 256);
    for (int round = 0; round < 3; ++round) {
      const int beyond[] = {mixer.playClip(clip, 0.01f, false, 0), mixer.playClip(clip, 0.01f, true, 0)};
      mix16(mixer, 256);
      EXPECT_EQ(logged, audiotest::hostLogLines()) << name << ", round " << round << ": nothing logged while mixing";
      for (int id : beyond) EXPECT_FALSE(mixer.isClipPlaying(id)) << name << ", round " << round;
      if (round == 0)
        logged.push_back("WARN: The MP3 file " + file + " plays " + std::to_string(limit) +
                         " times at once, as many as one file may: a further play of it ends at once, silent\n");
      EXPECT_EQ(logged, audiotest::hostLogLines()) << name << ", round " << round;
    }
    EXPECT_EQ(limit * int(logged.size()), mixer.getPlayingClipCount(0)) << name << ": the plays within the limit go on";
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The play beyond the decoders of an MP3 file meets the limit while the mixer mixes, on the audio thread, where
// nothing may allocate: that pass allocates nothing, and the host's next control call writes the line, once.
TEST(MixerMp3Plays, MeetingTheDecoderLimitAllocatesNothingWhileMixing) {
  audiotest::TempDir dir;
  ASSERT_TRUE(dir.valid());
  const std::string file = dir.file("limit.mp3");
  audiotest::writeFile(file, audiotest::encodedMp3(44100, 2, 0.5, "-b 128"));
  Ptr<audio::AudioClip> clip = new audio::AudioClip(nullptr, lang::String(file.c_str()));
  const int limit = audio::AudioReader::MP3_PLAY_DECODERS;
  audio::AudioMixer mixer;
  mixer.setOutputConfiguration(STEREO16);
  mixer.start();
  for (int p = 0; p < limit; ++p) ASSERT_GE(mixer.playClip(clip, 0.01f, true, 0), 0);
  // One play more than the limit, of a clip that ends at once, so that the mixer's list of plays has room for
  // the play beyond the limit before the pass that is counted.
  ASSERT_GE(mixer.playClip(constant16(0, 1), 1.0f, false, 1), 0);
  mix16(mixer, 256);
  mix16(mixer, 256);
  audiotest::hostLogLines().clear();

  const int beyond = mixer.playClip(clip, 0.01f, false, 0);
  ASSERT_GE(beyond, 0);
  Bytes out(256 * 2);
  EXPECT_EQ(0, testsupport::allocationsDuring([&] { mixer.mixUnlimited16(STEREO16, out.data(), int(out.size())); }));
  EXPECT_TRUE(audiotest::hostLogLines().empty()) << "nothing logged while mixing";
  EXPECT_FALSE(mixer.isClipPlaying(beyond));
  const std::vector<std::string> line{"WARN: The MP3 file " + file + " plays " + std::to_string(limit) +
                                      " times at once, as many as one file may: a further play of it ends at once, "
                                      "silent\n"};
  EXPECT_EQ(line, audiotest::hostLogLines());
  mixer.playClip(clip, 0.01f, false, 0);
  mix16(mixer, 256);
  EXPECT_EQ(limit, mixer.getPlayingClipCount(0));
  EXPECT_EQ(line, audiotest::hostLogLines()) << "once for the file";
}
#endif

}  // namespace
