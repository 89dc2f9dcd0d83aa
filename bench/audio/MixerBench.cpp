// The mixer's cost: one second of 16-bit stereo output at 44100 Hz mixed from eight playing 16-bit stereo
// clips (one per track, each at its own volume) in passes of the device callback's size, beside a plain
// memcpy of the same output bytes in the same passes. The goal is at most 1 ms per second of output
// (x_realtime of 1000 or more) and no heap allocation once the mixer has seen its first pass
// (allocations_per_iteration 0).

#include <audio/AudioClip.h>
#include <audio/AudioMixer.h>
#include <benchmark/benchmark.h>
#include <lang/Ptr.h>

#include <cstring>
#include <vector>

#include "support/AllocationCounter.h"

namespace {

const audio::AudioConfiguration STEREO16(2, 16, 44100);
// The callback's buffer: a tenth of a second of 16-bit stereo.
constexpr int PASS_BYTES = 4410 * 4;
constexpr int PASSES_PER_SECOND = 10;

void reportPerSecondOfOutput(benchmark::State& state, long allocations) {
  state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["allocations_per_iteration"] = double(allocations) / double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * PASS_BYTES * PASSES_PER_SECOND);
}

void BM_MixEightTracks(benchmark::State& state) {
  // Three seconds of a different ramp per clip, looping, so that every pass reads and adds real samples.
  std::vector<lang::Ptr<audio::AudioClip>> clips;
  for (int t = 0; t < 8; ++t) {
    std::vector<short> samples(44100 * 2 * 3);
    for (size_t k = 0; k < samples.size(); ++k) samples[k] = short((k * (t + 3)) % 20000 - 10000);
    clips.push_back(new audio::AudioClip(nullptr, samples.data(), int(samples.size() * 2), STEREO16));
  }
  audio::AudioMixer mixer;
  mixer.setOutputConfiguration(STEREO16);
  mixer.start();
  for (int t = 0; t < 8; ++t) mixer.playClip(clips[size_t(t)], 0.3f + 0.1f * float(t), true, t);
  std::vector<unsigned char> out(PASS_BYTES);
  mixer.mixUnlimited16(STEREO16, out.data(), PASS_BYTES);

  const long before = benchsupport::allocations();
  for (auto _ : state) {
    for (int pass = 0; pass < PASSES_PER_SECOND; ++pass) mixer.mixUnlimited16(STEREO16, out.data(), PASS_BYTES);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  reportPerSecondOfOutput(state, benchsupport::allocations() - before);
}
BENCHMARK(BM_MixEightTracks)->Unit(benchmark::kMicrosecond);

// The reference: copying the same output bytes, pass by pass, from a second of prepared samples.
void BM_MemcpyOneSecondOfOutput(benchmark::State& state) {
  std::vector<unsigned char> source(size_t(PASS_BYTES) * PASSES_PER_SECOND, 0x5A);
  std::vector<unsigned char> out(PASS_BYTES);
  const long before = benchsupport::allocations();
  for (auto _ : state) {
    for (int pass = 0; pass < PASSES_PER_SECOND; ++pass)
      std::memcpy(out.data(), source.data() + size_t(pass) * PASS_BYTES, PASS_BYTES);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  reportPerSecondOfOutput(state, benchsupport::allocations() - before);
}
BENCHMARK(BM_MemcpyOneSecondOfOutput)->Unit(benchmark::kMicrosecond);

}  // namespace
