// Code shared between threads: the host thread controlling plays while the device's callback thread mixes
// them, the prefetch pump's thread, and MP3 readers made and destroyed on several threads. These tests run
// under ThreadSanitizer as well (label "threads").

#include <audio/AudioBuffer.h>
#include <audio/AudioBufferPump.h>
#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioOutput.h>
#include <audio/AudioReader.h>
#include <audio/audio_thread_failed.h>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <lang/Functor.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>
#include <lang/throwError.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "audio/DiskAudio.h"

namespace {

// A line the library handed to the host, and the thread that handed it.
struct LoggedLine {
  std::string text;
  std::thread::id thread;
};

std::mutex& hostLogLock() {
  static std::mutex lock;
  return lock;
}

std::vector<LoggedLine>& hostLog() {
  static std::vector<LoggedLine> lines;
  return lines;
}

}  // namespace

// The suite is the host: it takes the log lines that the library hands to the host.
extern "C" void game_host_log(const char* line) {
  std::lock_guard<std::mutex> hold(hostLogLock());
  hostLog().push_back({line, std::this_thread::get_id()});
}

namespace {

using audiotest::Bytes;
using lang::Ptr;

const audio::AudioConfiguration STEREO16(2, 16, 44100);

Ptr<audio::AudioClip> rawClip(const Bytes& bytes, const audio::AudioConfiguration& c = STEREO16) {
  return new audio::AudioClip(nullptr, bytes.data(), int(bytes.size()), c);
}

class AudioThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.valid());
    framework::audio_thread_failed = false;
  }
  void TearDown() override { framework::audio_thread_failed = false; }
  audiotest::TempDir dir;
};

// A fixed number of rounds of host control, every few of them after the device has mixed more: the threads
// meet however slowly either runs.
TEST_F(AudioThreads, HostControlsPlaysWhileTheDeviceMixes) {
  audiotest::DiskAudio disk(dir.file("device.raw"));
  const std::string wav = dir.file("s.wav"), mp3 = dir.file("s.mp3");
  ASSERT_EQ(0, audiotest::run("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 0.2 sine 500"));
  ASSERT_EQ(0, audiotest::run("lame --quiet -b 128 '" + wav + "' '" + mp3 + "'"));

  Ptr<audio::AudioOutput> output = new audio::AudioOutput(STEREO16);
  output->startOutput();
  output->setClipCountLimit(1, 3);
  constexpr int ROUNDS = 300, ROUNDS_PER_MIX = 10;
  // Plays on tracks without a limit are always taken; those on track 1 while it holds fewer than 3.
  int unlimitedTried = 0, unlimitedTaken = 0, limitedTaken = 0;
  int64_t mixed = disk.written();
  for (int round = 1; round <= ROUNDS; ++round) {
    // Clips whose last reference the host drops at once, so that the audio thread frees them.
    Ptr<audio::AudioClip> memory = rawClip(audiotest::ramp(4410 * (1 + round % 5)));
    Ptr<audio::AudioClip> mono = rawClip(audiotest::ramp(3000), audio::AudioConfiguration(1, 16, 44100));
    Ptr<audio::AudioClip> streamed = new audio::AudioClip(output, lang::String((round % 3 ? wav : mp3).c_str()));
    const int a = output->playClip(memory, 0.8f, round % 4 == 0, round % 8);
    const int b = output->playClip(streamed, 1.0f, false, 1);
    const int c = output->playClip(mono, 0.5f, true, 2);
    unlimitedTried += 1 + (round % 8 != 1);
    unlimitedTaken += (c >= 0) + (round % 8 != 1 && a >= 0);
    limitedTaken += (b >= 0) + (round % 8 == 1 && a >= 0);
    output->pauseClip(a);
    output->setClipVolume(b, 0.3f);
    output->resumeClip(a);
    if (round % 2) output->stopClip(memory);
    if (round % 3 == 0) output->stopClip(c);
    output->pauseClip(streamed);
    output->resumeClips();
    output->setTrackVolume(float(round % 10) / 10.0f, round % 8);
    EXPECT_LE(output->getPlayingClipCount(1), 3);
    output->isClipPlaying(b);
    output->isClipPlaying(mono);
    if (round % 25 == 0) {
      output->stopOutput();
      output->startOutput();
    }
    if (round % 40 == 0) output->stopClips();
    if (round % ROUNDS_PER_MIX == 0) {
      ASSERT_TRUE(audiotest::waitUntil([&] { return disk.written() > mixed; })) << "the device stopped mixing";
      mixed = disk.written();
    }
  }
  EXPECT_EQ(unlimitedTried, unlimitedTaken);
  EXPECT_GT(limitedTaken, 0);
  output->stopClips();
  for (int track = 0; track < 8; ++track) EXPECT_EQ(0, output->getPlayingClipCount(track));
  output = nullptr;
  EXPECT_FALSE(framework::audio_thread_failed);
  EXPECT_EQ(0, audio::AudioReader::decoderUsers()) << "every MP3 reader was released, on whichever thread";
}

TEST_F(AudioThreads, PumpKeepsBuffersFilledAndStops) {
  const Bytes data = audiotest::ramp(200000);
  Ptr<audio::AudioClip> clip = rawClip(data);
  Ptr<audio::AudioBufferPump> pump = new audio::AudioBufferPump();
  for (int cycle = 0; cycle < 3; ++cycle) {
    Ptr<audio::AudioClipCursor> cursor = new audio::AudioClipCursor();
    Ptr<audio::AudioBuffer> buffer = new audio::AudioBuffer(pump, clip, 8192, cursor);
    pump->start();
    pump->start();
    EXPECT_TRUE(pump->isRunning());
    // The reader takes what the pump thread prefetched, and fills itself when it finds the ring short.
    Bytes got;
    Bytes piece(3000);
    for (;;) {
      const int n = buffer->getData(piece.data(), int(piece.size()));
      got.insert(got.end(), piece.begin(), piece.begin() + n);
      if (n < int(piece.size())) break;
      if (got.size() % 30000 == 0) lang::Thread::sleep(3);
    }
    EXPECT_EQ(data, got) << "cycle " << cycle;
    pump->stop();
    EXPECT_FALSE(pump->isRunning());
    pump->stop();
  }
  pump->start();
  pump = nullptr;  // stops the thread in the destructor
  EXPECT_FALSE(framework::audio_thread_failed);
}

// A clip whose reading fails.
class FailingClip : public audio::AudioClip {
 public:
  FailingClip() : audio::AudioClip(nullptr, "\0\0\0\0", 4, STEREO16) {}
  int getData(void*, int, audio::AudioClipCursor*) override { lang::throwError(lang::Exception("no more data")); }
};

TEST_F(AudioThreads, PumpFailureRaisesTheFlagAndEndsTheThread) {
  Ptr<audio::AudioBufferPump> pump = new audio::AudioBufferPump();
  Ptr<audio::AudioClip> failing = new FailingClip();
  audio::AudioClipCursor cursor;
  Ptr<audio::AudioBuffer> buffer = new audio::AudioBuffer(pump, failing, 1024, &cursor);
  pump->start();
  EXPECT_TRUE(audiotest::waitUntil([] { return framework::audio_thread_failed.load(); }));
  pump->stop();
}

// Makes MP3 readers and hands each to the next thread, which destroys it.
class ReaderChurn {
 public:
  explicit ReaderChurn(const Bytes& mp3) : m_mp3(mp3) {}
  void run() {
    for (int i = 0; i < 20; ++i) {
      io::ByteArrayInputStream in(m_mp3.data(), int(m_mp3.size()));
      Ptr<audio::AudioReader> reader = new audio::AudioReader(&in, io::FILEFORMAT_MP3);
      Bytes block(4096);
      reader->readData(block.data(), 0, 4096);
      reader = nullptr;
    }
  }

 private:
  const Bytes& m_mp3;
};

TEST_F(AudioThreads, Mp3ReadersComeAndGoOnManyThreads) {
  const Bytes mp3 = audiotest::encodedMp3(22050, 1, 0.2, "-b 32");
  ASSERT_FALSE(mp3.empty());
  std::vector<ReaderChurn> churns(4, ReaderChurn(mp3));
  {
    std::vector<Ptr<lang::Thread>> threads;
    for (ReaderChurn& churn : churns)
      threads.push_back(new lang::Thread(lang::Functor(&churn, &ReaderChurn::run), true));
  }
  EXPECT_EQ(0, audio::AudioReader::decoderUsers());
}

// The audio thread meets the decoder limit of an MP3 file when it mixes a play beyond it; the log says so
// once, from the host's thread (the one that may log), when it next controls a play.
TEST_F(AudioThreads, PlaysBeyondTheDecoderLimitAreLoggedOnTheHostThread) {
  audiotest::DiskAudio disk(dir.file("device.raw"));
  const std::string mp3 = dir.file("s.mp3");
  audiotest::writeFile(mp3, audiotest::encodedMp3(44100, 2, 0.5, "-b 128"));
  {
    std::lock_guard<std::mutex> hold(hostLogLock());
    hostLog().clear();
  }
  Ptr<audio::AudioOutput> output = new audio::AudioOutput(STEREO16);
  output->startOutput();
  Ptr<audio::AudioClip> clip = new audio::AudioClip(output, lang::String(mp3.c_str()));
  // The plays join the mix in the order they start, and each takes a decoder at its first read.
  for (int p = 0; p < audio::AudioReader::MP3_PLAY_DECODERS; ++p) ASSERT_GE(output->playClip(clip, 0.01f, true, 0), 0);
  const int beyond[] = {output->playClip(clip, 0.01f, false, 0), output->playClip(clip, 0.01f, false, 0)};
  for (int id : beyond) ASSERT_TRUE(audiotest::waitUntil([&] { return !output->isClipPlaying(id); }));
  EXPECT_EQ(audio::AudioReader::MP3_PLAY_DECODERS, output->getPlayingClipCount(0));
  output->stopClips();
  ASSERT_FALSE(framework::audio_thread_failed);

  std::lock_guard<std::mutex> hold(hostLogLock());
  ASSERT_EQ(1u, hostLog().size());
  EXPECT_EQ("WARN: The MP3 file " + mp3 +
                " plays 64 times at once, as many as one file may: a further play of it "
                "ends at once, silent\n",
            hostLog()[0].text);
  EXPECT_EQ(std::this_thread::get_id(), hostLog()[0].thread);
}

}  // namespace
