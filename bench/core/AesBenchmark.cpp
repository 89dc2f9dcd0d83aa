// AES-256-CBC decryption throughput of the engine's cipher, beside the openssl tool's figure for the same
// buffer size measured on the same machine in the same run ("openssl speed -decrypt -evp aes-256-cbc").
// Two reference counters: openssl as it runs here (with the CPU's AES instructions where present), and openssl
// restricted to its portable code (OPENSSL_ia32cap without AES-NI), the fairer comparison for a table cipher.

#include <benchmark/benchmark.h>
#include <lang/AES.h>
#include <lang/AESUtil.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Bytes per second that "openssl speed" reports for decrypting buffers of the given size; 0 when the tool is
// missing or its output cannot be read.
double opensslDecryptRate(int bytes, bool portableOnly) {
  static std::map<std::pair<int, bool>, double> cache;
  auto key = std::make_pair(bytes, portableOnly);
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;

  std::string command = std::string(portableOnly ? "OPENSSL_ia32cap='~0x200000200000000' " : "") +
                        "openssl speed -mr -decrypt -evp aes-256-cbc -seconds 1 -bytes " + std::to_string(bytes) +
                        " 2>/dev/null";
  double rate = 0;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
      // Machine-readable result line: "+F:<n>:AES-256-CBC:<bytes per second>".
      std::string text(line);
      if (text.rfind("+F:", 0) == 0) rate = std::stod(text.substr(text.rfind(':') + 1));
    }
    pclose(pipe);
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

void reportReferences(benchmark::State& state, int bytes) {
  const double openssl = opensslDecryptRate(bytes, false);
  const double portable = opensslDecryptRate(bytes, true);
  state.counters["openssl_bytes_per_second"] = openssl;
  state.counters["openssl_portable_bytes_per_second"] = portable;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

// The cipher alone: a schedule built once, then whole buffers decrypted in CBC mode.
void BM_AES256CbcDecrypt(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  const std::vector<unsigned char> key = randomBytes(32);
  const std::vector<unsigned char> input = randomBytes(bytes);
  std::vector<unsigned char> output(bytes);
  AES aes;
  aes.SetParameters(256, 128);
  aes.StartDecryption(key.data());
  for (auto _ : state) {
    aes.Decrypt(input.data(), output.data(), bytes / 16, AES::CBC);
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  reportReferences(state, bytes);
}
BENCHMARK(BM_AES256CbcDecrypt)->Arg(1024)->Arg(16384)->Arg(65536)->Arg(1 << 20);

// A whole file as the game decrypts it: a fresh lang::AESUtil per call (key schedule included), padding
// checked and removed, output array sized.
void BM_AESUtilDecryptFile(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  lang::Array<unsigned char> key, plain, cipher, output;
  for (unsigned char b : randomBytes(32)) key.add(b);
  plain.resize(bytes - 1, 0x5A);  // one pad byte: the ciphertext is exactly the benchmarked size
  lang::AESUtil(lang::AESUtil::KEYLENGTH_256).encrypt(key, plain, cipher);
  for (auto _ : state) {
    lang::AESUtil util(lang::AESUtil::KEYLENGTH_256);
    if (!util.decrypt(key, cipher, output)) state.SkipWithError("decryption refused");
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  reportReferences(state, bytes);
}
BENCHMARK(BM_AESUtilDecryptFile)->Arg(1024)->Arg(65536)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
