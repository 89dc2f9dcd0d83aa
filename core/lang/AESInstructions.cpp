#include <lang/AESInstructions.h>

#include <cstdint>

// The schedule words are read as the bytes of the round keys, which holds on a little-endian machine.
#if (defined(__x86_64__) || defined(__i386__)) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define GAME_AES_X86 1
#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>
#define GAME_AES_TARGET __attribute__((target("aes,sse2")))
#elif defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define GAME_AES_ARM 1
#include <arm_neon.h>
#include <sys/auxv.h>
#ifndef HWCAP_AES
#define HWCAP_AES (1 << 3)
#endif
#define GAME_AES_TARGET __attribute__((target("+crypto")))
#endif

namespace {

bool detect() {
#if defined(GAME_AES_X86)
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_AES) != 0 && (d & bit_SSE2) != 0;
#elif defined(GAME_AES_ARM)
  return (getauxval(AT_HWCAP) & HWCAP_AES) != 0;
#else
  return false;
#endif
}

#if defined(GAME_AES_X86) || defined(GAME_AES_ARM)

using std::size_t;
using std::uint32_t;

// Blocks of CBC decryption and of the ECB runs in flight at once: enough to keep the AES units busy while
// each instruction's result is on its way.
constexpr int GROUP = 8;

#if defined(GAME_AES_X86)

using Block = __m128i;

GAME_AES_TARGET inline Block load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
GAME_AES_TARGET inline void store(unsigned char* p, Block x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x); }
GAME_AES_TARGET inline Block exclusiveOr(Block a, Block b) { return _mm_xor_si128(a, b); }
GAME_AES_TARGET inline Block zero() { return _mm_setzero_si128(); }

// N blocks through the cipher, round by round across the blocks.
template <int NR, int N>
GAME_AES_TARGET inline void encryptBlocks(const Block* k, Block* x) {
  for (int j = 0; j < N; ++j) x[j] = _mm_xor_si128(x[j], k[0]);
#pragma GCC unroll 14
  for (int r = 1; r < NR; ++r) {
    for (int j = 0; j < N; ++j) x[j] = _mm_aesenc_si128(x[j], k[r]);
  }
  for (int j = 0; j < N; ++j) x[j] = _mm_aesenclast_si128(x[j], k[NR]);
}

template <int NR, int N>
GAME_AES_TARGET inline void decryptBlocks(const Block* k, Block* x) {
  for (int j = 0; j < N; ++j) x[j] = _mm_xor_si128(x[j], k[0]);
#pragma GCC unroll 14
  for (int r = 1; r < NR; ++r) {
    for (int j = 0; j < N; ++j) x[j] = _mm_aesdec_si128(x[j], k[r]);
  }
  for (int j = 0; j < N; ++j) x[j] = _mm_aesdeclast_si128(x[j], k[NR]);
}

#else  // GAME_AES_ARM

using Block = uint8x16_t;

GAME_AES_TARGET inline Block load(const unsigned char* p) { return vld1q_u8(p); }
GAME_AES_TARGET inline void store(unsigned char* p, Block x) { vst1q_u8(p, x); }
GAME_AES_TARGET inline Block exclusiveOr(Block a, Block b) { return veorq_u8(a, b); }
GAME_AES_TARGET inline Block zero() { return vdupq_n_u8(0); }

// AESE adds the round key before SubBytes and ShiftRows, so each round key goes in one step earlier than on
// x86, and the last one is added on its own.
template <int NR, int N>
GAME_AES_TARGET inline void encryptBlocks(const Block* k, Block* x) {
#pragma GCC unroll 14
  for (int r = 0; r < NR - 1; ++r) {
    for (int j = 0; j < N; ++j) x[j] = vaesmcq_u8(vaeseq_u8(x[j], k[r]));
  }
  for (int j = 0; j < N; ++j) x[j] = veorq_u8(vaeseq_u8(x[j], k[NR - 1]), k[NR]);
}

template <int NR, int N>
GAME_AES_TARGET inline void decryptBlocks(const Block* k, Block* x) {
#pragma GCC unroll 14
  for (int r = 0; r < NR - 1; ++r) {
    for (int j = 0; j < N; ++j) x[j] = vaesimcq_u8(vaesdq_u8(x[j], k[r]));
  }
  for (int j = 0; j < N; ++j) x[j] = veorq_u8(vaesdq_u8(x[j], k[NR - 1]), k[NR]);
}

#endif

template <int NR, int N, bool DECRYPT>
GAME_AES_TARGET inline void cipherBlocks(const Block* k, Block* x) {
  if (DECRYPT) {
    decryptBlocks<NR, N>(k, x);
  } else {
    encryptBlocks<NR, N>(k, x);
  }
}

template <int NR>
GAME_AES_TARGET inline void loadSchedule(const uint32_t* schedule, Block* k) {
  for (int r = 0; r <= NR; ++r) k[r] = load(reinterpret_cast<const unsigned char*>(schedule + 4 * r));
}

// True when the output starts inside the input, above its start: then the run goes from the last block
// down, so that no input block is overwritten before it is read.
bool outputAhead(const unsigned char* input, const unsigned char* output, size_t bytes) {
  auto in = reinterpret_cast<std::uintptr_t>(input);
  auto out = reinterpret_cast<std::uintptr_t>(output);
  return out > in && out < in + bytes;
}

// ECB, or CBC decryption (CHAIN), GROUP blocks at a time. Every block of a group, and the ciphertext block
// before the group, is read before any of its output is written.
template <int NR, bool DECRYPT, bool CHAIN>
GAME_AES_TARGET void runBlocks(const uint32_t* schedule, const unsigned char* in, unsigned char* out, size_t blocks) {
  Block k[NR + 1];
  loadSchedule<NR>(schedule, k);
  if (!outputAhead(in, out, blocks * 16)) {
    Block previous = zero();
    size_t i = 0;
    for (; i + GROUP <= blocks; i += GROUP) {
      Block c[GROUP], x[GROUP];
      for (int j = 0; j < GROUP; ++j) x[j] = c[j] = load(in + 16 * (i + j));
      cipherBlocks<NR, GROUP, DECRYPT>(k, x);
      if (CHAIN) {
        x[0] = exclusiveOr(x[0], previous);
        for (int j = 1; j < GROUP; ++j) x[j] = exclusiveOr(x[j], c[j - 1]);
        previous = c[GROUP - 1];
      }
      for (int j = 0; j < GROUP; ++j) store(out + 16 * (i + j), x[j]);
    }
    for (; i < blocks; ++i) {
      Block c = load(in + 16 * i);
      Block x = c;
      cipherBlocks<NR, 1, DECRYPT>(k, &x);
      if (CHAIN) {
        x = exclusiveOr(x, previous);
        previous = c;
      }
      store(out + 16 * i, x);
    }
    return;
  }
  size_t i = blocks;
  for (; i >= GROUP; i -= GROUP) {
    const size_t first = i - GROUP;
    Block c[GROUP], x[GROUP];
    for (int j = 0; j < GROUP; ++j) x[j] = c[j] = load(in + 16 * (first + j));
    Block previous = CHAIN && first > 0 ? load(in + 16 * (first - 1)) : zero();
    cipherBlocks<NR, GROUP, DECRYPT>(k, x);
    if (CHAIN) {
      x[0] = exclusiveOr(x[0], previous);
      for (int j = 1; j < GROUP; ++j) x[j] = exclusiveOr(x[j], c[j - 1]);
    }
    for (int j = 0; j < GROUP; ++j) store(out + 16 * (first + j), x[j]);
  }
  while (i > 0) {
    --i;
    Block x = load(in + 16 * i);
    Block previous = CHAIN && i > 0 ? load(in + 16 * (i - 1)) : zero();
    cipherBlocks<NR, 1, DECRYPT>(k, &x);
    if (CHAIN) x = exclusiveOr(x, previous);
    store(out + 16 * i, x);
  }
}

template <int NR>
GAME_AES_TARGET void encryptChained(const uint32_t* schedule, const unsigned char* in, unsigned char* out,
                                    size_t blocks) {
  Block k[NR + 1];
  loadSchedule<NR>(schedule, k);
  Block chain = zero();
  for (size_t i = 0; i < blocks; ++i) {
    chain = exclusiveOr(chain, load(in + 16 * i));
    cipherBlocks<NR, 1, false>(k, &chain);
    store(out + 16 * i, chain);
  }
}

using Run = void (*)(const uint32_t*, const unsigned char*, unsigned char*, size_t);

template <bool DECRYPT, bool CHAIN>
Run runFor(int rounds) {
  switch (rounds) {
    case 10:
      return runBlocks<10, DECRYPT, CHAIN>;
    case 12:
      return runBlocks<12, DECRYPT, CHAIN>;
    case 14:
      return runBlocks<14, DECRYPT, CHAIN>;
    default:
      return nullptr;
  }
}

Run encryptChainedFor(int rounds) {
  switch (rounds) {
    case 10:
      return encryptChained<10>;
    case 12:
      return encryptChained<12>;
    case 14:
      return encryptChained<14>;
    default:
      return nullptr;
  }
}

#endif

}  // namespace

bool AESInstructions::available() {
  static const bool present = detect();
  return present;
}

#if defined(GAME_AES_X86) || defined(GAME_AES_ARM)

void AESInstructions::encryptEcb(const std::uint32_t* schedule, int rounds, const unsigned char* input,
                                 unsigned char* output, std::size_t blocks) {
  if (Run run = runFor<false, false>(rounds)) run(schedule, input, output, blocks);
}

void AESInstructions::decryptEcb(const std::uint32_t* schedule, int rounds, const unsigned char* input,
                                 unsigned char* output, std::size_t blocks) {
  if (Run run = runFor<true, false>(rounds)) run(schedule, input, output, blocks);
}

void AESInstructions::encryptCbc(const std::uint32_t* schedule, int rounds, const unsigned char* input,
                                 unsigned char* output, std::size_t blocks) {
  if (Run run = encryptChainedFor(rounds)) run(schedule, input, output, blocks);
}

void AESInstructions::decryptCbc(const std::uint32_t* schedule, int rounds, const unsigned char* input,
                                 unsigned char* output, std::size_t blocks) {
  if (Run run = runFor<true, true>(rounds)) run(schedule, input, output, blocks);
}

#else

// No code for the instructions in this build: available() is false, and nothing calls these.
void AESInstructions::encryptEcb(const std::uint32_t*, int, const unsigned char*, unsigned char*, std::size_t) {}
void AESInstructions::decryptEcb(const std::uint32_t*, int, const unsigned char*, unsigned char*, std::size_t) {}
void AESInstructions::encryptCbc(const std::uint32_t*, int, const unsigned char*, unsigned char*, std::size_t) {}
void AESInstructions::decryptCbc(const std::uint32_t*, int, const unsigned char*, unsigned char*, std::size_t) {}

#endif
