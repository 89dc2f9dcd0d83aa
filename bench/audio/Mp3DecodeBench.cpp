// MP3 decoding through audio::AudioReader (a clip's path: 4096-byte reads at increasing offsets over a stream),
// beside libmpg123 called directly on the same bytes in the same run. The figure to watch is the reader's
// bytes per second over the direct decoder's; it should stay at 0.9 or more.
//
// The MP3 (20 seconds of stereo at 44100 Hz, 128 kbit/s) is made by sox and lame when the benchmark starts.

#include <audio/AudioReader.h>
#include <benchmark/benchmark.h>
#include <io/ByteArrayInputStream.h>
#include <mpg123.h>

#include <vector>

#include "BenchMp3.h"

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

// The reference: libmpg123's feed interface on the same bytes, 2048-byte input pieces, 4096-byte output.
void BM_Mpg123Direct(benchmark::State& state) {
  const Bytes& mp3 = testMp3();
  if (mp3.empty()) return state.SkipWithError("sox or lame is missing");
  mpg123_init();
  Bytes block(4096);
  int64_t decoded = 0;
  for (auto _ : state) {
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_open_feed(handle);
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
      if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
    }
    mpg123_delete(handle);
  }
  state.SetBytesProcessed(decoded);
}
BENCHMARK(BM_Mpg123Direct)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
