// AES-256-CBC decryption throughput of the engine's cipher, beside the openssl tool's figure for the same
// buffer size measured on the same machine in the same run ("openssl speed -decrypt -evp aes-256-cbc").
// Two reference counters: openssl as it runs here (with the CPU's AES instructions where present), and openssl
// without them (OPENSSL_ia32cap with the AES-NI and PCLMULQDQ bits cleared; its other vector code stays).
// Each cipher benchmark runs on both engines, the label saying which.
//
// "ratio" compares best figures in processor time (which is what openssl speed counts), so that it holds on
// a busy machine: the cipher's fastest batch of at least 20 ms of this thread's processor time against the
// fastest of three openssl runs, for the reference of its kind: the instructions against openssl with them,
// the tables against openssl without the AES instructions.

#include <benchmark/benchmark.h>
#include <lang/AES.h>
#include <lang/AESUtil.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Bytes per second that "openssl speed" reports for decrypting buffers of the given size, the best of three
// runs; 0 when the tool is missing or its output cannot be read.
double opensslDecryptRate(int bytes, bool portableOnly) {
  static std::map<std::pair<int, bool>, double> cache;
  auto key = std::make_pair(bytes, portableOnly);
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;

  std::string command = std::string(portableOnly ? "OPENSSL_ia32cap='~0x200000200000000' " : "") +
                        "openssl speed -mr -decrypt -evp aes-256-cbc -seconds 1 -bytes " + std::to_string(bytes) +
                        " 2>/dev/null";
  double rate = 0;
  for (int run = 0; run < 3; ++run) {
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, pipe)) {
        // Machine-readable result line: "+F:<n>:AES-256-CBC:<bytes per second>".
        std::string text(line);
        if (text.rfind("+F:", 0) == 0) rate = std::max(rate, std::stod(text.substr(text.rfind(':') + 1)));
      }
      pclose(pipe);
    }
  }
  cache[key] = rate;
  return rate;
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
  state.SetLabel(wanted == AES::INSTRUCTIONS ? "instructions" : "tables");
  return true;
}

// Seconds of processor time this thread has used.
double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The fastest rate of batches of iterations that each take at least 20 ms of processor time. The clock is
// read once a megabyte: reading it costs more than a small buffer's decryption.
class BestRate {
 public:
  explicit BestRate(int bytesPerIteration)
      : m_bytes(bytesPerIteration), m_check(std::max(1, (1 << 20) / bytesPerIteration)), m_start(threadSeconds()) {}
  void iterationDone() {
    if (++m_count % m_check != 0) return;
    const double now = threadSeconds();
    if (now - m_start < 0.02) return;
    m_best = std::max(m_best, double(m_count) * m_bytes / (now - m_start));
    m_count = 0;
    m_start = now;
  }
  double bytesPerSecond() const { return m_best; }

 private:
  int m_bytes;
  long m_check;
  double m_start;
  long m_count = 0;
  double m_best = 0;
};

void reportReferences(benchmark::State& state, int bytes, BestRate const& best) {
  const double openssl = opensslDecryptRate(bytes, false);
  const double portable = opensslDecryptRate(bytes, true);
  state.counters["openssl_bytes_per_second"] = openssl;
  state.counters["openssl_portable_bytes_per_second"] = portable;
  state.counters["best_bytes_per_second"] = best.bytesPerSecond();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  const double reference = state.range(1) == AES::INSTRUCTIONS ? openssl : portable;
  if (reference > 0 && best.bytesPerSecond() > 0) state.counters["ratio"] = best.bytesPerSecond() / reference;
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
  BestRate best(bytes);
  for (auto _ : state) {
    aes.Decrypt(input.data(), output.data(), bytes / 16, AES::CBC);
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
    best.iterationDone();
  }
  reportReferences(state, bytes, best);
}
BENCHMARK(BM_AES256CbcDecrypt)->ArgsProduct({{1024, 16384, 65536, 1 << 20}, {AES::TABLES, AES::INSTRUCTIONS}});

// A whole file as the game decrypts it: a fresh lang::AESUtil per call (key schedule included), padding
// checked and removed, output array sized.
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
  BestRate best(bytes);
  for (auto _ : state) {
    lang::AESUtil util(lang::AESUtil::KEYLENGTH_256);
    util.setEngine(engine);
    if (!util.decrypt(key, cipher, output)) state.SkipWithError("decryption refused");
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
    best.iterationDone();
  }
  reportReferences(state, bytes, best);
}
BENCHMARK(BM_AESUtilDecryptFile)->ArgsProduct({{1024, 65536, 1 << 20}, {AES::TABLES, AES::INSTRUCTIONS}});

}  // namespace

BENCHMARK_MAIN();
