// Prefetch buffers read by hand: a ring smaller than the clip hands out the clip whole, in order, and starts
// over after its end.

#include <audio/AudioBuffer.h>
#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioClipInstance.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include "AudioTestSupport.h"

namespace {

using audiotest::Bytes;
using lang::Ptr;

Ptr<audio::AudioClip> rawClip(const Bytes& bytes) {
  return new audio::AudioClip(nullptr, bytes.data(), int(bytes.size()), audio::AudioConfiguration(2, 16, 44100));
}

TEST(AudioBuffer, HandsOutTheWholeClipThroughASmallerRing) {
  const Bytes data = audiotest::ramp(10000);
  Ptr<audio::AudioClip> clip = rawClip(data);
  Ptr<audio::AudioClipCursor> cursor = new audio::AudioClipCursor();
  Ptr<audio::AudioBuffer> buffer = new audio::AudioBuffer(nullptr, clip, 4096, cursor);
  Bytes out(20000, 0xEE);
  EXPECT_EQ(10000, buffer->getData(out.data(), 20000));
  EXPECT_EQ(data, Bytes(out.begin(), out.begin() + 10000));
  EXPECT_EQ(0xEE, out[10000]);
  EXPECT_EQ(0, buffer->getData(out.data(), 20000)) << "the clip is exhausted";

  // After the cursor starts over, the buffer reads the clip again, in odd-sized pieces across the ring's end.
  cursor->position = 0;
  Bytes again;
  for (;;) {
    Bytes piece(777);
    const int got = buffer->getData(piece.data(), 777);
    again.insert(again.end(), piece.begin(), piece.begin() + got);
    if (got < 777) break;
  }
  EXPECT_EQ(data, again);
}

TEST(AudioBuffer, InstanceReadsThroughItsBuffer) {
  const Bytes data = audiotest::ramp(3000);
  audio::AudioClipInstance instance;
  instance.clip = rawClip(data);
  instance.cursor = new audio::AudioClipCursor();
  instance.buffer = new audio::AudioBuffer(nullptr, instance.clip, 1024, instance.cursor);
  instance.loop = true;
  Bytes out(7000);
  EXPECT_EQ(7000, instance.fetchData(out.data(), 7000));
  for (size_t k = 0; k < out.size(); ++k) ASSERT_EQ(data[k % 3000], out[k]) << "byte " << k;
  EXPECT_FALSE(instance.stopped.load());
}

TEST(AudioBuffer, EmptyRingIsRefused) {
  Ptr<audio::AudioClip> clip = rawClip(audiotest::ramp(10));
  audio::AudioClipCursor cursor;
  EXPECT_THROW(audio::AudioBuffer(nullptr, clip, 0, &cursor), lang::Exception);
}

}  // namespace
