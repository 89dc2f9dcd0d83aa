// Converting a loaded 2048 x 2048 image into the device's texture format, the start-up cost of every sprite
// sheet, beside a plain copy of the same bytes measured in the same run.
#include <benchmark/benchmark.h>
#include <gr/SurfaceFormat.h>

#include <cstdint>
#include <cstring>
#include <vector>

using SF = gr::SurfaceFormat;

namespace {

const int SIZE = 2048;

std::vector<uint8_t> image(int bytesPerPixel) {
  std::vector<uint8_t> v(size_t(SIZE) * SIZE * bytesPerPixel);
  for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * 2654435761u >> 24);
  return v;
}

// The reference: memcpy of the 32-bit image.
void BM_Memcpy32(benchmark::State& state) {
  std::vector<uint8_t> src = image(4), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}

void convert(benchmark::State& state, SF::SurfaceFormatType from, int fromBytes, SF::SurfaceFormatType to,
             int toBytes) {
  std::vector<uint8_t> src = image(fromBytes), dst(size_t(SIZE) * SIZE * toBytes);
  for (auto _ : state) {
    SF(to).copyPixels(dst.data(), SIZE * toBytes, SF(), nullptr, SF(from), src.data(), SIZE * fromBytes, SF(), nullptr,
                      SIZE, SIZE);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  // Bytes written, comparable with the memcpy figure.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}

void BM_A8R8G8B8toA8B8G8R8(benchmark::State& state) { convert(state, SF::A8R8G8B8, 4, SF::A8B8G8R8, 4); }
void BM_R8G8B8toA8B8G8R8(benchmark::State& state) { convert(state, SF::R8G8B8, 3, SF::A8B8G8R8, 4); }
// A pair without a fast path, for scale: the general channel arithmetic.
void BM_A8R8G8B8toA4R4G4B4(benchmark::State& state) { convert(state, SF::A8R8G8B8, 4, SF::A4R4G4B4, 2); }

}  // namespace

BENCHMARK(BM_Memcpy32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_A8R8G8B8toA8B8G8R8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_R8G8B8toA8B8G8R8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_A8R8G8B8toA4R4G4B4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
