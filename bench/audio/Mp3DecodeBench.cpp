// MP3 decoding through audio::AudioReader (a clip's path: 4096-byte reads at increasing offsets over a stream),
// beside libmpg123 called directly on the same bytes in the same run. The figure to watch is the reader's
// bytes per second over the direct decoder's; it should stay at 0.9 or more.
//
// A short sound that loops (BM_ShortLoopingMp3): a play of a tenth of a second of MP3 that loops, read as the
// mixer reads it (a tenth of a second of output a pass), so that its decoder starts over at every round; beside
// libmpg123 called directly on the same bytes, started over with mpg123_open_feed at every round, in the same
// iteration. An iteration takes a second of sound from each, the two taking turns at going first, timed in the
// thread's processor time. loop_second and direct_second (seconds) are the medians of the iterations' second of
// sound; ratio_to_direct is the median of the iterations' ratios of the one to the other, ratio_p10 and ratio_p90
// their 10th and 90th percentiles; restarts_per_second counts the rounds in a second of sound, us_per_restart is
// the difference of the two medians over them (what the reader's restart adds to libmpg123's own), and
// allocations_per_restart counts the play's allocator calls over its restarts. No fixed goal.
//
// The MP3s (stereo at 44100 Hz, 128 kbit/s, 20 seconds and a tenth of a second) are made by sox and lame when the
// benchmark starts.

#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioClipInstance.h>
#include <audio/AudioReader.h>
#include <benchmark/benchmark.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>
#include <mpg123.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "BenchMp3.h"
#include "support/AllocationCounter.h"

namespace {

using Bytes = std::vector<unsigned char>;

const Bytes& testMp3() { return benchaudio::twentySecondMp3(); }

// The engine's reader over an in-memory stream, read whole in 4096-byte blocks as a playing clip reads it.
void BM_AudioReaderMp3(benchmark::State& state) {
  const Bytes& mp3 = testMp3();
  if (mp3.empty()) return state.SkipWithError("sox or lame is missing");
  Bytes block(4096);
  int64_t decoded = 0;
  for (auto _ : state) {
    io::ByteArrayInputStream in(mp3.data(), int(mp3.size()));
    audio::AudioReader reader(&in, io::FILEFORMAT_MP3);
    for (int offset = 0;;) {
      const int got = reader.readData(block.data(), offset, int(block.size()));
      offset += got;
      decoded += got;
      if (got != int(block.size())) break;
    }
  }
  state.SetBytesProcessed(decoded);
}
BENCHMARK(BM_AudioReaderMp3)->Unit(benchmark::kMillisecond);

// libmpg123's feed interface on the MP3 from its start: 2048-byte input pieces, output in pieces of the block's
// size. Returns the bytes decoded.
int64_t decodeDirect(mpg123_handle* handle, const Bytes& mp3, Bytes& block) {
  mpg123_open_feed(handle);
  int64_t decoded = 0;
  size_t at = 0;
  for (;;) {
    size_t done = 0;
    int result = mpg123_decode(handle, nullptr, 0, block.data(), block.size(), &done);
    decoded += int64_t(done);
    while (result == MPG123_NEED_MORE && at < mp3.size()) {
      const size_t piece = mp3.size() - at < 2048 ? mp3.size() - at : 2048;
      result = mpg123_decode(handle, mp3.data() + at, piece, block.data(), block.size(), &done);
      at += piece;
      decoded += int64_t(done);
    }
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) return decoded;
  }
}

// A quiet decoder of libmpg123's (once mpg123_init has run).
mpg123_handle* newDirectDecoder() {
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  return handle;
}

// The reference: libmpg123's feed interface on the same bytes, 2048-byte input pieces, 4096-byte output.
void BM_Mpg123Direct(benchmark::State& state) {
  const Bytes& mp3 = testMp3();
  if (mp3.empty()) return state.SkipWithError("sox or lame is missing");
  mpg123_init();
  Bytes block(4096);
  int64_t decoded = 0;
  for (auto _ : state) {
    mpg123_handle* handle = newDirectDecoder();
    decoded += decodeDirect(handle, mp3, block);
    mpg123_delete(handle);
  }
  state.SetBytesProcessed(decoded);
}
BENCHMARK(BM_Mpg123Direct)->Unit(benchmark::kMillisecond);

// A tenth of a second of 16-bit stereo at 44100 Hz: the mixer's pass, and a second of sound in bytes.
constexpr int PASS_BYTES = 4410 * 4;
constexpr int SECOND_BYTES = 10 * PASS_BYTES;

double threadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The value at the fraction of the way through the values in order (0.5: the median).
double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[size_t(fraction * double(values.size() - 1) + 0.5)];
}

void BM_ShortLoopingMp3(benchmark::State& state) {
  const Bytes& mp3 = benchaudio::tenthOfASecondMp3();
  if (mp3.empty()) return state.SkipWithError("sox or lame is missing");
  audio::AudioClipInstance play;
  play.clip =
      new audio::AudioClip(nullptr, new io::ByteArrayInputStream(mp3.data(), int(mp3.size())), io::FILEFORMAT_MP3);
  play.cursor = new audio::AudioClipCursor();
  play.loop = true;
  mpg123_init();
  mpg123_handle* direct = newDirectDecoder();
  Bytes pass(PASS_BYTES), block(PASS_BYTES);
  const int64_t roundBytes = decodeDirect(direct, mp3, block);
  if (roundBytes <= 0) {
    mpg123_delete(direct);
    return state.SkipWithError("the short MP3 decodes to nothing");
  }

  // A second of sound from each (the direct decoder's whole rounds scaled to a second); its processor time in
  // seconds.
  const auto loopSecond = [&] {
    const double start = threadSeconds();
    for (int got = 0; got < SECOND_BYTES; got += PASS_BYTES) play.fetchData(pass.data(), PASS_BYTES);
    benchmark::DoNotOptimize(pass.data());
    return threadSeconds() - start;
  };
  const auto directSecond = [&] {
    const double start = threadSeconds();
    int64_t got = 0;
    while (got < SECOND_BYTES) got += decodeDirect(direct, mp3, block);
    benchmark::DoNotOptimize(block.data());
    return (threadSeconds() - start) * SECOND_BYTES / double(got);
  };
  std::vector<double> loopSeconds, directSeconds, ratios;
  long loopAllocations = 0;
  bool loopFirst = true;
  for (auto _ : state) {
    double directTime = loopFirst ? 0.0 : directSecond();
    const long before = benchsupport::allocations();
    const double loopTime = loopSecond();
    loopAllocations += benchsupport::allocations() - before;
    if (loopFirst) directTime = directSecond();
    state.SetIterationTime(loopTime);
    loopSeconds.push_back(loopTime);
    directSeconds.push_back(directTime);
    ratios.push_back(loopTime / directTime);
    loopFirst = !loopFirst;
  }
  mpg123_delete(direct);
  const double restarts = double(SECOND_BYTES) / double(roundBytes);
  const double loopMedian = percentile(loopSeconds, 0.5), directMedian = percentile(directSeconds, 0.5);
  state.counters["loop_second"] = loopMedian;
  state.counters["direct_second"] = directMedian;
  state.counters["ratio_to_direct"] = percentile(ratios, 0.5);
  state.counters["ratio_p10"] = percentile(ratios, 0.1);
  state.counters["ratio_p90"] = percentile(ratios, 0.9);
  state.counters["restarts_per_second"] = restarts;
  state.counters["us_per_restart"] = (loopMedian - directMedian) / restarts * 1e6;
  state.counters["allocations_per_restart"] = double(loopAllocations) / (restarts * double(state.iterations()));
  state.SetLabel("no fixed goal");
}
BENCHMARK(BM_ShortLoopingMp3)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
