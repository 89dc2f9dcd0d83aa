// Growing and filling a lang::Array of bytes, as loading fills its buffers, beside a memset of the same
// size: resize and the growth's copy should run at memset's speed, not a byte at a time.
#include <benchmark/benchmark.h>
#include <lang/Array.h>

#include <cstring>
#include <memory>

namespace {

void BM_ArrayResizeBytes(benchmark::State& state) {
  const int bytes = int(state.range(0));
  for (auto _ : state) {
    lang::Array<unsigned char> a;
    // Seen from elsewhere, as an array held by another object is: the byte stores may then alias its members.
    benchmark::DoNotOptimize(&a);
    a.resize(bytes / 2);
    a.resize(bytes);  // grows: copies the first half, fills the rest
    benchmark::DoNotOptimize(a.data());
    a.resize(0);  // resets every element
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes * 2);
}

// The same work by hand: the half filled, grown into a fresh block by memcpy, the rest filled, all reset.
void BM_MemsetReference(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<unsigned char[]> half(new unsigned char[bytes / 2]);
    std::memset(half.get(), 0, bytes / 2);
    std::unique_ptr<unsigned char[]> whole(new unsigned char[bytes]);
    std::memcpy(whole.get(), half.get(), bytes / 2);
    half.reset();
    std::memset(whole.get() + bytes / 2, 0, bytes - bytes / 2);
    benchmark::DoNotOptimize(whole.get());
    std::memset(whole.get(), 0, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes) * 2);
}

}  // namespace

BENCHMARK(BM_ArrayResizeBytes)->Arg(1 << 20)->Arg(16 << 20);
BENCHMARK(BM_MemsetReference)->Arg(1 << 20)->Arg(16 << 20);
