// AES-256-CBC decryption throughput of the engine's cipher, beside the openssl tool's figure for the same
// buffer size measured on the same machine in the same run ("openssl speed -decrypt -evp aes-256-cbc").
// Each cipher benchmark runs on both engines, the label saying which and the reference it is compared with:
// the CPU's AES instructions against openssl as it runs here (with them), the tables against openssl without
// them (OPENSSL_ia32cap with the AES-NI and PCLMULQDQ bits cleared; its other vector code stays).
//
// Both sides are measured alike, so that the ratio holds on a busy machine: batches of one second of wall
// time (openssl speed's shortest run), each counting the buffers decrypted over the processor time spent on
// them in user mode (what openssl speed divides by), engine and openssl batches alternating, and each side
// summed up by the median of its batches. Counters: the engine's and openssl's median bytes per second with
// the lowest and highest batch, and ratio, the engine's median over openssl's. The time is per buffer, the
// mean over the engine's batches.
//
// On a busy machine the tables' speed depends on the processor the batch runs on (what else runs beside it),
// while openssl's vector code hardly moves: a run not pinned to one processor has batches at either speed,
// and the tables' ratio of a row, cipher or whole file, moves with them. Pin it (taskset -c) to compare rows.

#include <benchmark/benchmark.h>
#include <lang/AES.h>
#include <lang/AESUtil.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int BATCHES = 5;
constexpr int BATCH_SECONDS = 1;

// Bytes per second that one "openssl speed" batch reports for decrypting buffers of the given size; 0 when
// the tool is missing or its output cannot be read.
double opensslBatch(int bytes, bool portableOnly) {
  const std::string command = std::string(portableOnly ? "OPENSSL_ia32cap='~0x200000200000000' " : "") +
                              "openssl speed -mr -decrypt -evp aes-256-cbc -seconds " + std::to_string(BATCH_SECONDS) +
                              " -bytes " + std::to_string(bytes) + " 2>/dev/null";
  double rate = 0;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
      // Machine-readable result line: "+F:<n>:AES-256-CBC:<bytes per second>".
      const std::string text(line);
      if (text.rfind("+F:", 0) == 0) rate = std::stod(text.substr(text.rfind(':') + 1));
    }
    pclose(pipe);
  }
  return rate;
}

// Seconds of processor time this thread has spent in user mode.
double userSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) * 1e-6;
}

struct EngineBatch {
  double bytesPerSecond = 0;
  double secondsPerBuffer = 0;
};

// One batch of the engine: buffers decrypted by work() for BATCH_SECONDS of wall time. The clock is read once
// a megabyte: reading it costs more than a small buffer's decryption.
template <class Work>
EngineBatch engineBatch(int bytes, Work const& work) {
  using Clock = std::chrono::steady_clock;
  const long perCheck = std::max(1, (1 << 20) / bytes);
  const Clock::time_point end = Clock::now() + std::chrono::seconds(BATCH_SECONDS);
  long buffers = 0;
  const double start = userSeconds();
  do {
    for (long i = 0; i < perCheck; ++i) work();
    buffers += perCheck;
  } while (Clock::now() < end);
  const double seconds = userSeconds() - start;
  EngineBatch batch;
  if (seconds > 0) batch.bytesPerSecond = double(buffers) * bytes / seconds;
  batch.secondsPerBuffer = seconds / double(buffers);
  return batch;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Runs BATCHES engine batches of work() and as many openssl batches of the reference of the engine's kind,
// alternating, and reports their medians and ratio.
template <class Work>
void compareWithOpenssl(benchmark::State& state, int bytes, Work const& work) {
  const bool portableOnly = state.range(1) == AES::TABLES;
  std::vector<double> engine, openssl;
  for (auto _ : state) {
    const EngineBatch batch = engineBatch(bytes, work);
    state.SetIterationTime(batch.secondsPerBuffer);
    engine.push_back(batch.bytesPerSecond);
    openssl.push_back(opensslBatch(bytes, portableOnly));
  }
  const auto [engineLow, engineHigh] = std::minmax_element(engine.begin(), engine.end());
  const auto [opensslLow, opensslHigh] = std::minmax_element(openssl.begin(), openssl.end());
  state.counters["bytes_per_second"] = median(engine);
  state.counters["low_bytes_per_second"] = *engineLow;
  state.counters["high_bytes_per_second"] = *engineHigh;
  state.counters["openssl_bytes_per_second"] = median(openssl);
  state.counters["openssl_low_bytes_per_second"] = *opensslLow;
  state.counters["openssl_high_bytes_per_second"] = *opensslHigh;
  if (*opensslLow > 0) state.counters["ratio"] = median(engine) / median(openssl);
}

std::vector<unsigned char> randomBytes(size_t n) {
  std::mt19937 rng(42);
  std::vector<unsigned char> out(n);
  for (auto& b : out) b = static_cast<unsigned char>(rng());
  return out;
}

// The engine of the run (range 1): TABLES or INSTRUCTIONS; false when the CPU lacks the instructions.
bool chooseEngine(benchmark::State& state, AES& aes) {
  const AES::Engine wanted = static_cast<AES::Engine>(state.range(1));
  if (aes.SetEngine(wanted) != wanted) {
    state.SkipWithError("this CPU has no AES instructions");
    return false;
  }
  state.SetLabel(wanted == AES::INSTRUCTIONS ? "instructions, beside openssl"
                                             : "tables, beside openssl without AES-NI");
  return true;
}

// The cipher alone: a schedule built once, then whole buffers decrypted in CBC mode.
void BM_AES256CbcDecrypt(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  const std::vector<unsigned char> key = randomBytes(32);
  const std::vector<unsigned char> input = randomBytes(bytes);
  std::vector<unsigned char> output(bytes);
  AES aes;
  if (!chooseEngine(state, aes)) return;
  aes.SetParameters(256, 128);
  aes.StartDecryption(key.data());
  compareWithOpenssl(state, bytes, [&] {
    aes.Decrypt(input.data(), output.data(), bytes / 16, AES::CBC);
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_AES256CbcDecrypt)
    ->ArgsProduct({{1024, 16384, 65536, 1 << 20}, {AES::TABLES, AES::INSTRUCTIONS}})
    ->Iterations(BATCHES)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A whole file as the game decrypts it: a fresh lang::AESUtil per call (key schedule included), padding
// checked and removed, output array sized. openssl's figure has no key schedule in it.
void BM_AESUtilDecryptFile(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  lang::Array<unsigned char> key, plain, cipher, output;
  for (unsigned char b : randomBytes(32)) key.add(b);
  plain.resize(bytes - 1, 0x5A);  // one pad byte: the ciphertext is exactly the benchmarked size
  lang::AESUtil(lang::AESUtil::KEYLENGTH_256).encrypt(key, plain, cipher);
  {
    AES probe;
    if (!chooseEngine(state, probe)) return;
  }
  const AES::Engine engine = static_cast<AES::Engine>(state.range(1));
  bool refused = false;
  compareWithOpenssl(state, bytes, [&] {
    lang::AESUtil util(lang::AESUtil::KEYLENGTH_256);
    util.setEngine(engine);
    refused |= !util.decrypt(key, cipher, output);
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  });
  if (refused) state.SkipWithError("decryption refused");
}
BENCHMARK(BM_AESUtilDecryptFile)
    ->ArgsProduct({{1024, 65536, 1 << 20}, {AES::TABLES, AES::INSTRUCTIONS}})
    ->Iterations(BATCHES)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
