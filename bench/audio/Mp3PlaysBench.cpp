// Staggered plays of one streamed MP3 clip: 1, 2, 8, 16, 17 and 32 plays of the same clip, each started a
// second of output after the one before and looping, mixed in passes of the device callback's size (a tenth
// of a second of 16-bit stereo at 44100 Hz). The clip decodes on the mixing thread while it plays, as a
// streamed clip from the asset manager does.
//
// Each iteration times one pass of the N plays and, as the reference, one pass of a single play of a clip of
// its own, mixed by a second mixer in the same iteration, so that both see the same machine. per_play_pass
// (seconds) is the N plays' pass over N, one_play_pass the single play's pass, and ratio_to_one_play the one
// over the other. The goal, which the label repeats: ratio_to_one_play at most 1.5, however many plays.
//
// The MP3 is the 20-second one of BenchMp3.h.

#include <audio/AudioClip.h>
#include <audio/AudioMixer.h>
#include <benchmark/benchmark.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>

#include <chrono>
#include <vector>

#include "BenchMp3.h"

namespace {

const audio::AudioConfiguration STEREO16(2, 16, 44100);
constexpr int PASS_BYTES = 4410 * 4;
// Passes between the starts of two plays: one second.
constexpr int STAGGER_PASSES = 10;

// A mixer with plays of one streamed MP3 clip of its own, started STAGGER_PASSES apart and looping.
struct StaggeredPlays {
  StaggeredPlays(const std::vector<unsigned char>& mp3, int plays)
      : stream(new io::ByteArrayInputStream(mp3.data(), int(mp3.size()))),
        clip(new audio::AudioClip(nullptr, stream, io::FILEFORMAT_MP3)),
        out(PASS_BYTES) {
    mixer.setOutputConfiguration(STEREO16);
    mixer.start();
    for (int p = 0; p < plays; ++p) {
      mixer.playClip(clip, 0.5f, true, 0);
      for (int pass = 0; pass < STAGGER_PASSES; ++pass) mix();
    }
  }
  // One mixing pass; its time in seconds.
  double mix() {
    const auto start = std::chrono::steady_clock::now();
    mixer.mixUnlimited16(STEREO16, out.data(), PASS_BYTES);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  lang::Ptr<io::ByteArrayInputStream> stream;
  lang::Ptr<audio::AudioClip> clip;
  audio::AudioMixer mixer;
  std::vector<unsigned char> out;
};

void BM_StaggeredMp3Plays(benchmark::State& state) {
  const std::vector<unsigned char>& mp3 = benchaudio::twentySecondMp3();
  if (mp3.empty()) return state.SkipWithError("sox or lame is missing");
  const int plays = int(state.range(0));
  StaggeredPlays many(mp3, plays), one(mp3, 1);
  double manySeconds = 0.0, oneSeconds = 0.0;
  // The two mixers take turns at going first, so that neither always finds the other's data in the caches.
  bool manyFirst = true;
  for (auto _ : state) {
    const double first = manyFirst ? many.mix() : one.mix();
    const double second = manyFirst ? one.mix() : many.mix();
    const double pass = manyFirst ? first : second;
    state.SetIterationTime(pass);
    manySeconds += pass;
    oneSeconds += manyFirst ? second : first;
    manyFirst = !manyFirst;
  }
  const double iterations = double(state.iterations());
  const double perPlay = manySeconds / iterations / plays, single = oneSeconds / iterations;
  state.SetItemsProcessed(int64_t(state.iterations()) * plays);
  state.counters["per_play_pass"] = perPlay;
  state.counters["one_play_pass"] = single;
  state.counters["ratio_to_one_play"] = single > 0.0 ? perPlay / single : 0.0;
  state.SetLabel("goal: ratio_to_one_play <= 1.5");
}
BENCHMARK(BM_StaggeredMp3Plays)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Arg(16)
    ->Arg(17)
    ->Arg(32)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
