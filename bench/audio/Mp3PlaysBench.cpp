// Staggered plays of one streamed MP3 clip: one, two and eight plays of the same clip, each started two
// seconds of output after the one before and looping, mixed in passes of the device callback's size (a tenth
// of a second of 16-bit stereo at 44100 Hz). The clip decodes on the mixing thread while it plays, as a
// streamed clip from the asset manager does. The figure to compare is items_per_second, one item being one
// play's share of one pass (and per_play_pass, in seconds, its inverse): with two or eight plays it should stay at
// 1 / 1.2 or more of the single play's, i.e. a play costs at most 1.2 times what it costs alone.
//
// The MP3 is the 20-second one of BenchMp3.h.

#include <audio/AudioClip.h>
#include <audio/AudioMixer.h>
#include <benchmark/benchmark.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>

#include <vector>

#include "BenchMp3.h"

namespace {

const audio::AudioConfiguration STEREO16(2, 16, 44100);
constexpr int PASS_BYTES = 4410 * 4;
// Passes between the starts of two plays: two seconds.
constexpr int STAGGER_PASSES = 20;

void BM_StaggeredMp3Plays(benchmark::State& state) {
  const std::vector<unsigned char>& mp3 = benchaudio::twentySecondMp3();
  if (mp3.empty()) return state.SkipWithError("sox or lame is missing");
  const int plays = int(state.range(0));
  lang::Ptr<io::ByteArrayInputStream> stream = new io::ByteArrayInputStream(mp3.data(), int(mp3.size()));
  lang::Ptr<audio::AudioClip> clip = new audio::AudioClip(nullptr, stream, io::FILEFORMAT_MP3);
  audio::AudioMixer mixer;
  mixer.setOutputConfiguration(STEREO16);
  mixer.start();
  std::vector<unsigned char> out(PASS_BYTES);
  for (int p = 0; p < plays; ++p) {
    mixer.playClip(clip, 0.5f, true, 0);
    for (int pass = 0; pass < STAGGER_PASSES; ++pass) mixer.mixUnlimited16(STEREO16, out.data(), PASS_BYTES);
  }
  for (auto _ : state) {
    mixer.mixUnlimited16(STEREO16, out.data(), PASS_BYTES);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * plays);
  state.counters["per_play_pass"] =
      benchmark::Counter(double(state.iterations()) * plays, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StaggeredMp3Plays)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
