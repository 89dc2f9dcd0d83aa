// The asset manager's sounds: what needs an output, clips decoded whole or streamed (their samples compared with
// what sox and the mpg123 command decode from the same files), keys replaced and released while they play, and
// the output replaced. SDL's dummy driver stands for the device.
#include <audio/AudioClipCursor.h>
#include <game/Resources.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include <string>

#include "RecordingContext.h"
#include "ResourcesTestSupport.h"
#include "ToolkitTestSupport.h"
#include "audio/AudioTestSupport.h"

using audiotest::Bytes;
using game::Resources;
using lang::Ptr;
using toolkittest::message;
using toolkittest::ScratchDir;

namespace {

// Two channels, 16 bits and 44100 Hz: the output configuration and the format of every clip made
// from raw bytes here.
const audio::AudioConfiguration STEREO16(2, 16, 44100);

/// Every byte the clip gives from its start.
Bytes clipData(audio::AudioClip* clip) {
  Bytes data;
  // A new cursor starts at the clip's first byte, and the loop appends up to 3000 bytes per call
  // until getData returns zero or less.
  Ptr<audio::AudioClipCursor> cursor = new audio::AudioClipCursor();
  unsigned char buffer[3000];
  for (int n; (n = clip->getData(buffer, int(sizeof buffer), cursor)) > 0;) data.insert(data.end(), buffer, buffer + n);
  return data;
}

// Members are built in the order declared, so the scratch directory and the context exist before
// the Resources that takes the context.
class ResourcesAudioTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  Ptr<toolkittest::RecordingContext> context = new toolkittest::RecordingContext();
  Ptr<Resources> res = new Resources(context);

  // File names given to res below, such as "s.wav", are the files tone writes into this directory.
  void SetUp() override { res->setPath(dir.path().c_str()); }
  /// A sox tone file in the scratch directory.
  void tone(const std::string& name, const std::string& format, double seconds) {
    // Example: tone("mono8.wav", "-r 22050 -c 1 -b 8", 0.1) runs sox -n -r 22050 -c 1 -b 8
    // '<dir>/mono8.wav' synth 0.100000 sine 440 gain -3; callers wrap it in
    // ASSERT_NO_FATAL_FAILURE so a failed run ends the test.
    ASSERT_EQ(0, audiotest::run("sox -n " + format + " '" + dir / name + "' synth " + std::to_string(seconds) +
                                " sine 440 gain -3"));
  }
};

TEST_F(ResourcesAudioTest, WithoutAnOutputPlayingFailsAndQueriesAnswerNothing) {
  // Each case pairs the exact message with the call that should raise it; the file form and the
  // bytes form of createAudio share one message.
  const std::vector<toolkittest::Failure> cases = {
      {"Trying to play audio clip but no audio output has been created",
       [](Resources& r) { r.playAudio("k", 1.f, false, 0); }},
      {"Trying to stop audio clip but no audio output has been created", [](Resources& r) { r.stopAudio("k"); }},
      {"Trying to create audio but no audio output has been created",
       [](Resources& r) { r.createAudio("s.wav", "k", true); }},
      {"Trying to create audio but no audio output has been created",
       [](Resources& r) { r.createAudio("k", "\0\0\0\0", 4, STEREO16); }},
      {"Trying to start audio output but no audio output has been created", [](Resources& r) { r.startAudioOutput(); }},
      {"Trying to start audio input but no audio input has been created", [](Resources& r) { r.startAudioInput(); }},
      {"Trying to pause all audio clips but no audio output has been created", [](Resources& r) { r.pauseAllAudio(); }},
      {"Trying to resume all audio clips but no audio output has been created",
       [](Resources& r) { r.resumeAllAudio(); }},
      {"Trying to stop all audio clips but no audio output has been created", [](Resources& r) { r.stopAllAudio(); }},
  };
  toolkittest::expectFailures(*res, cases);
  // Queries and the stop and release calls below raise nothing without an output: they answer
  // false or zero, or do nothing.
  EXPECT_FALSE(res->getAudioClip("k"));
  EXPECT_FALSE(res->isAudioPlaying("k"));
  EXPECT_FALSE(res->isAudioPlaying(0));
  EXPECT_EQ(res->getMasterVolume(), 0.f);
  res->setMasterVolume(1.f);
  res->stopAudioOutput();
  res->stopAudioInput();
  res->releaseAudio("k");
  res->releaseAudioOutput();

  // A composite needs no output.
  Ptr<audio::AudioClip> part = new audio::AudioClip(nullptr, "\1\2\3\4", 4, STEREO16);
  lang::Array<Ptr<audio::AudioClip>> parts;
  parts.add(part);
  parts.add(part);
  audio::CompositeAudioClip* twice = res->createCompositeAudio("twice", parts);
  ASSERT_TRUE(twice);
  EXPECT_EQ(res->getAudioClip("twice"), twice);
  EXPECT_EQ(clipData(twice), (Bytes{1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST_F(ResourcesAudioTest, ClipsDecodedWholeOrStreamedGiveTheSamplesOfTheFile) {
  ASSERT_NO_FATAL_FAILURE(tone("stereo.wav", "-r 44100 -c 2 -b 16", 0.2));
  ASSERT_NO_FATAL_FAILURE(tone("mono8.wav", "-r 22050 -c 1 -b 8", 0.1));
  // The MP3 is encoded from the same WAV, and its reference samples come from mpg123 rather than
  // sox.
  ASSERT_EQ(0, audiotest::run("lame --quiet -b 128 '" + dir / "stereo.wav" + "' '" + dir / "stereo.mp3" + "'"));
  const Bytes stereo = audiotest::soxRaw(dir / "stereo.wav", dir / "stereo.raw");
  const Bytes mono8 = audiotest::soxRaw(dir / "mono8.wav", dir / "mono8.raw");
  const Bytes mp3 = audiotest::mpg123Raw(dir / "stereo.mp3", dir / "mp3.raw");
  // 0.2 s of 16-bit stereo at 44100 Hz is 0.2 × 44100 × 4 = 35280 bytes, above the 16384 this
  // requires.
  ASSERT_GT(mp3.size(), 4096u * 4) << "the MP3 is read in several blocks";

  // createAudio needs an output, so it is created before any clip.
  res->createAudioOutput(STEREO16);
  struct Case {
    const char* file;
    bool streamed;
    const Bytes* samples;
    int channels, bits, rate;
  };
  const Case cases[] = {
      {"stereo.wav", false, &stereo, 2, 16, 44100}, {"stereo.wav", true, &stereo, 2, 16, 44100},
      {"mono8.wav", false, &mono8, 1, 8, 22050},    {"stereo.mp3", false, &mp3, 2, 16, 44100},
      {"stereo.mp3", true, &mp3, 2, 16, 44100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.streamed ? " streamed" : " whole"));
    // Every case uses the key "k", so each clip replaces the one before.
    audio::AudioClip* clip = res->createAudio(c.file, "k", c.streamed);
    ASSERT_EQ(res->getAudioClip("k"), clip);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->bitsPerSample(), c.bits);
    EXPECT_EQ(clip->sampleRate(), c.rate);
    // A whole clip knows its size, a streamed MP3 does not.
    EXPECT_EQ(clip->dataSize(), c.streamed && c.samples == &mp3 ? -1 : int(c.samples->size()));
    EXPECT_TRUE(clipData(clip) == *c.samples);
  }

  // A clip of bytes copies them.
  unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  audio::AudioClip* copied = res->createAudio("bytes", bytes, 8, STEREO16);
  // Changing the caller's buffer after creation must not reach the clip's bytes.
  bytes[0] = 99;
  EXPECT_EQ(clipData(copied), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));

  // A file that cannot be read keeps the key's clip.
  audio::AudioClip* kept = res->getAudioClip("k");
  EXPECT_THROW(res->createAudio("missing.wav", "k", false), lang::Exception);
  EXPECT_THROW(res->createAudio("missing.wav", "k", true), lang::Exception);
  audiotest::writeFile(dir / "text.wav", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'});
  EXPECT_THROW(res->createAudio("text.wav", "k", false), lang::Exception);
  EXPECT_EQ(res->getAudioClip("k"), kept);
}

TEST_F(ResourcesAudioTest, AKeyReplacedOrReleasedStopsItsClipFirst) {
  ASSERT_NO_FATAL_FAILURE(tone("s.wav", "-r 44100 -c 2 -b 16", 0.2));
  res->createAudioOutput(STEREO16);
  res->startAudioOutput();
  // Held by a Ptr so the first clip stays alive and its address cannot be reused by the
  // replacement compared below.
  Ptr<audio::AudioClip> first = res->createAudio("s.wav", "loop", false);
  const int a = res->playAudio("loop", 1.f, true, 0);
  const int b = res->playAudio("loop", 0.5f, true, 1);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_TRUE(res->isAudioPlaying("loop"));
  // b plus 1000 is past every id handed out so far.
  EXPECT_FALSE(res->isAudioPlaying(b + 1000)) << "an id never handed out";

  // Creating a streamed clip under the playing key must stop both of its plays first.
  res->createAudio("s.wav", "loop", true);
  EXPECT_FALSE(res->isAudioPlaying(a));
  EXPECT_FALSE(res->isAudioPlaying(b));
  EXPECT_NE(res->getAudioClip("loop"), first.ptr());

  const int c = res->playAudio("loop", 1.f, true, 2);
  ASSERT_GE(c, 0);
  res->releaseAudio("loop");
  EXPECT_FALSE(res->isAudioPlaying(c));
  EXPECT_FALSE(res->getAudioClip("loop"));
  // A released key has no clip: playing it answers -1, and stopping it raises nothing.
  EXPECT_EQ(res->playAudio("loop", 1.f, false, 0), -1);
  res->stopAudio("loop");

  // The queue creates streamed sounds under their keys.
  res->queueCreateAudio("s.wav", "queued");
  res->loadAllQueued();
  ASSERT_TRUE(res->getAudioClip("queued"));
  const int d = res->playAudio("queued", 1.f, true, 0);
  EXPECT_TRUE(res->isAudioPlaying(d));
  res->pauseAllAudio();
  // Pausing keeps the play counted; only stopAllAudio makes it answer false.
  EXPECT_TRUE(res->isAudioPlaying(d)) << "a paused play counts";
  res->resumeAllAudio();
  res->stopAllAudio();
  EXPECT_FALSE(res->isAudioPlaying(d));
}

TEST_F(ResourcesAudioTest, ANewOutputReplacesTheOldDevice) {
  // The system has one device: the second output opens only because the first was closed before.
  audio::AudioOutput* first = res->createAudioOutput(STEREO16);
  ASSERT_TRUE(first);
  // The second configuration is mono at 22050 Hz, so its channel count shows which output is
  // current.
  audio::AudioOutput* second = res->createAudioOutput(audio::AudioConfiguration(1, 16, 22050));
  ASSERT_TRUE(second);
  EXPECT_EQ(res->getAudioOutput(), second);
  EXPECT_EQ(second->configuration().channels, 1);
  res->releaseAudioOutput();
  EXPECT_FALSE(res->getAudioOutput());
  // 12 bits per sample is refused, and the failed create leaves no output behind.
  EXPECT_THROW(res->createAudioOutput(audio::AudioConfiguration(2, 12, 44100)), lang::Exception);
  EXPECT_FALSE(res->getAudioOutput());

  // The input is independent of the output released above and is taken through start, stop and
  // release.
  EXPECT_TRUE(res->createAudioInput(audio::AudioConfiguration(1, 16, 22050)));
  res->startAudioInput();
  res->stopAudioInput();
  res->releaseAudioInput();
  EXPECT_FALSE(res->getAudioInput());
}

}  // namespace
