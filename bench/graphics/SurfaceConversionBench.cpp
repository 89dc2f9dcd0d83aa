// Pixel conversion of a 2048 x 2048 image, the start-up cost of every sprite sheet: every pair of the device's
// uncompressed formats, and the conversions image loading performs from the readers' formats (palettes,
// 16- and 32-bit BMP and TGA pixels, NTX formats, ETC1 blocks) into the device's. Each is measured beside a
// memcpy of the larger of its two images in the same run; at the end a table lists every pair with its time,
// the memcpy time and the ratio, and marks the conversions image loading performs. On a busy machine run it
// with --benchmark_repetitions=5: the table takes the fastest repetition of each.
#include <benchmark/benchmark.h>
#include <gr/SurfaceFormat.h>
#include <gr/gles2/GLES2_Context.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using SF = gr::SurfaceFormat;

namespace {

const int SIZE = 2048;

/// Bytes of pseudo-random content.
std::vector<uint8_t> noise(size_t bytes) {
  std::vector<uint8_t> v(bytes);
  for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * 2654435761u >> 24);
  return v;
}

/// Bytes of a SIZE x SIZE image in the format.
size_t imageBytes(SF format) { return size_t(format.getMemoryUsage(SIZE, SIZE)); }

void memcpyBench(benchmark::State& state, size_t bytes) {
  std::vector<uint8_t> src = noise(bytes), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

/// One conversion: from a source format (with a palette in paletteFormat for P4 and P8) into a destination.
struct Pair {
  SF from;
  SF paletteFormat;
  SF to;
  bool loading;  // image loading performs it
};

std::string nameOf(const Pair& p) {
  std::string name = std::string(p.from.toString());
  if (p.paletteFormat.type() != SF::UNKNOWN) name += std::string("(") + p.paletteFormat.toString() + ")";
  return name + " -> " + p.to.toString();
}

void convertBench(benchmark::State& state, Pair p) {
  std::vector<uint8_t> src = noise(imageBytes(p.from));
  std::vector<uint8_t> dst(imageBytes(p.to));
  std::vector<uint8_t> palette = noise(256 * 4);
  const int sourcePitch = p.from.getMemoryUsage(SIZE, 1);
  const int destinationPitch = p.to.getMemoryUsage(SIZE, 1);
  for (auto _ : state) {
    p.to.copyPixels(dst.data(), destinationPitch, SF(), nullptr, p.from, src.data(), sourcePitch, p.paletteFormat,
                    palette.data(), SIZE, SIZE);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}

/// The formats GL takes uncompressed, which the device's textures are made in, and those the image
/// readers deliver it.
const SF::SurfaceFormatType DEVICE[] = {SF::R8G8B8, SF::B8G8R8,   SF::A8R8G8B8, SF::A8B8G8R8, SF::R5G6B5,
                                        SF::L8,     SF::A8L8,     SF::R4G4B4A4, SF::R5G5B5A1};

/// Reader formats (BMP, TGA, PNG, NTX, PVR) and, for P4 and P8, the palette formats the readers give.
std::vector<std::pair<SF, SF>> readerFormats() {
  std::vector<std::pair<SF, SF>> out;
  out.push_back({SF::P8, SF::X8B8G8R8});  // BMP, TGA
  out.push_back({SF::P4, SF::X8B8G8R8});  // BMP
  out.push_back({SF::P8, SF::A8R8G8B8});  // PNG, NTX
  out.push_back({SF::P8, SF::R5G6B5});    // NTX
  for (int t = 1; t < SF::SURFACE_FORMAT_COUNT; ++t) {
    const SF f{SF::SurfaceFormatType(t)};
    const int bits = f.bitsPerPixel();
    bool colour = f.floatingPoint();
    for (int ch = 0; ch < 4; ++ch) colour = colour || f.getChannelMask(ch) != 0;
    // What the NTX reader takes: whole bytes of colour; PVR adds ETC1.
    if ((!f.compressed() && !f.paletted() && colour && bits % 8 == 0) || t == SF::ETC1_RGB_4BPP) out.push_back({f, SF()});
  }
  return out;
}

std::vector<Pair> pairs() {
  std::vector<Pair> out;
  std::set<std::string> seen;
  // What loading converts: each reader format into the device format of its texture (a GL without ETC1
  // takes R5G6B5 for it).
  for (const auto& [from, palette] : readerFormats()) {
    SF to = gr::GLES2_Context::toDeviceSurfaceFormat(from);
    if (from.type() == SF::ETC1_RGB_4BPP) to = SF::R5G6B5;
    if (to == from) continue;
    Pair p{from, palette, to, true};
    if (seen.insert(nameOf(p)).second) out.push_back(p);
  }
  for (SF::SurfaceFormatType from : DEVICE)
    for (SF::SurfaceFormatType to : DEVICE) {
      if (from == to) continue;
      Pair p{from, SF(), to, false};
      if (seen.insert(nameOf(p)).second) out.push_back(p);
    }
  return out;
}

/// Collects the time of every run while the console reporter prints them as usual; with repetitions the
/// fastest one counts, which a busy machine disturbs least.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double ms = run.GetAdjustedRealTime();  // in the run's unit, milliseconds
      auto it = times.find(run.run_name.function_name);
      if (it == times.end() || ms < it->second) times[run.run_name.function_name] = ms;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

std::string memcpyName(size_t bytes) { return "memcpy/" + std::to_string(bytes); }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Pair> all = pairs();
  std::set<size_t> sizes;
  for (const Pair& p : all) sizes.insert(std::max(imageBytes(p.from), imageBytes(p.to)));
  for (size_t bytes : sizes)
    benchmark::RegisterBenchmark(memcpyName(bytes).c_str(), memcpyBench, bytes)->Unit(benchmark::kMillisecond);
  for (const Pair& p : all)
    benchmark::RegisterBenchmark(("convert/" + nameOf(p)).c_str(), convertBench, p)->Unit(benchmark::kMillisecond);

  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-40s %10s %12s %8s  %s\n", "conversion of 2048 x 2048", "ms", "memcpy ms", "ratio", "");
  int loadingOver = 0;
  for (const Pair& p : all) {
    const std::string name = "convert/" + nameOf(p);
    const std::string reference = memcpyName(std::max(imageBytes(p.from), imageBytes(p.to)));
    if (!reporter.times.count(name) || !reporter.times.count(reference)) continue;
    const double ms = reporter.times[name], memcpyMs = reporter.times[reference];
    const double ratio = ms / memcpyMs;
    if (p.loading && ratio > 4.0) ++loadingOver;
    std::printf("%-40s %10.2f %12.2f %8.2f  %s\n", nameOf(p).c_str(), ms, memcpyMs, ratio,
                p.loading ? "image loading" : "");
  }
  std::printf("\nConversions of image loading above 4x memcpy: %d\n", loadingOver);
  benchmark::Shutdown();
  return 0;
}
