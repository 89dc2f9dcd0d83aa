/*
 * Builds the process-wide Rijndael lookup tables once and runs the cipher on them or on the CPU's
 * AES instructions. The first AES constructor fills the S-box, inverse, round-constant and round
 * tables under a mutex, copies the decryption tables into an aligned block, and only then
 * publishes tablesInitialized. SetParameters fixes Nb, Nk and Nr, and StartEncryption or
 * StartDecryption expands the key into W. Decryption also mixes and reverses W. Block and run
 * methods send 128-bit blocks to AESInstructions when that engine is chosen. Otherwise they pick a
 * template block function by (Nb, Nr), with ECB and CBC chaining and overlap handling done here.
 */
#include <lang/AES.h>
#include <lang/AESInstructions.h>

#include <cstdio>
#include <cstring>
#include <mutex>

// Zero until CreateAESTables(true) runs in the first AES constructor; the cipher code reads them
// without locking.
unsigned char gf2_8_inv[256];
unsigned char byte_sub[256];
unsigned char inv_byte_sub[256];
// KeyExpansion reads Rcon[i / Nk]; the largest index is 119 / 4 = 29, for 4-word keys with 8-word
// blocks.
std::uint32_t Rcon[60];
// Each entry packs four bytes with byte 0 in the low bits, the same layout load32 gives the state
// words.
std::uint32_t T0[256], T1[256], T2[256], T3[256], T4[256], T5[256], T6[256], T7[256];
std::uint32_t I0[256], I1[256], I2[256], I3[256], I4[256], I5[256], I6[256], I7[256];
std::atomic<bool> tablesInitialized{false};

namespace {

using std::uint32_t;

// Locked only by the constructor's first build; the cipher methods never take it.
std::mutex tableMutex;

// Product in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1, by shift-and-add.
unsigned char gfMultiply(unsigned a, unsigned b) {
  // Example: gfMultiply(2, 0x80) shifts a to 0x100, reduces it to 0x1B, then adds it for the set
  // bit 1 of b, giving 0x1B.
  unsigned product = 0;
  while (b != 0) {
    if (b & 1) product ^= a;
    a <<= 1;
    // A carry out of bit 7 means a degree-8 term, removed by subtracting the modulus (XOR with
    // 0x11B, masked to a byte).
    if (a & 0x100) a = (a ^ 0x1B) & 0xFF;
    b >>= 1;
  }
  return static_cast<unsigned char>(product);
}

// A bits value of 0 would shift by 32, which is undefined; every call here uses 8.
inline uint32_t rotateLeft(uint32_t v, int bits) { return (v << bits) | (v >> (32 - bits)); }

// Stores the value when building, otherwise compares; false on a mismatch.
template <typename T, typename V>
inline bool buildOrCheck(bool build, T& slot, V value) {
  if (build) {
    slot = static_cast<T>(value);
    return true;
  }
  return slot == static_cast<T>(value);
}

inline uint32_t load32(const unsigned char* p) {
  // Little-endian regardless of host: bytes 01 02 03 04 give 0x04030201.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void store32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

inline unsigned b0(uint32_t v) { return v & 0xFF; }
inline unsigned b1(uint32_t v) { return (v >> 8) & 0xFF; }
inline unsigned b2(uint32_t v) { return (v >> 16) & 0xFF; }
// No mask is needed because a 32-bit word shifted by 24 leaves only 8 bits.
inline unsigned b3(uint32_t v) { return v >> 24; }

// Row shift offsets of rows 1 to 3 for a block of NB columns.
template <int NB>
struct Shift {
  static constexpr int C1 = 1;
  // For 4 or 6 columns the offsets are 1, 2, 3; for 8 columns they are 1, 3, 4.
  static constexpr int C2 = NB == 8 ? 3 : 2;
  static constexpr int C3 = NB == 8 ? 4 : 3;
};

// One variant per block length and round count; the compiler unrolls the fixed-count loops into straight-line
// code. Input and output may be the same block: the block is read whole before anything is written.
template <int NB, int NR>
void encryptBlock(const uint32_t* w, const unsigned char* input, unsigned char* output) {
  constexpr int C1 = Shift<NB>::C1, C2 = Shift<NB>::C2, C3 = Shift<NB>::C3;
  uint32_t s[NB], t[NB];
#pragma GCC unroll 8
  // Round key 0 is added before the first round.
  for (int j = 0; j < NB; ++j) s[j] = load32(input + 4 * j) ^ w[j];
#pragma GCC unroll 14
  for (int r = 1; r < NR; ++r) {
#pragma GCC unroll 8
    for (int j = 0; j < NB; ++j) {
      // Column j takes byte 0 of its own word and bytes 1 to 3 from columns C1, C2 and C3 further
      // on. For NB 4, column 0 reads s0, s1, s2 and s3.
      t[j] =
          T0[b0(s[j])] ^ T1[b1(s[(j + C1) % NB])] ^ T2[b2(s[(j + C2) % NB])] ^ T3[b3(s[(j + C3) % NB])] ^ w[r * NB + j];
    }
#pragma GCC unroll 8
    // s is updated only after every column is done, because each new column reads four old ones.
    for (int j = 0; j < NB; ++j) s[j] = t[j];
  }
#pragma GCC unroll 8
  for (int j = 0; j < NB; ++j) {
    // T4..T7 hold only the S-box byte in its lane, so the last round does no column mixing; its
    // key is at NR*NB.
    t[j] =
        T4[b0(s[j])] ^ T5[b1(s[(j + C1) % NB])] ^ T6[b2(s[(j + C2) % NB])] ^ T7[b3(s[(j + C3) % NB])] ^ w[NR * NB + j];
  }
#pragma GCC unroll 8
  for (int j = 0; j < NB; ++j) store32(output + 4 * j, t[j]);
}

template <int NB, int NR>
void decryptBlock(const uint32_t* w, const unsigned char* input, unsigned char* output) {
  // Decryption shifts rows the other way, so the offsets are NB minus the encryption offsets: for
  // NB 4 they are 3, 2, 1.
  constexpr int C1 = NB - Shift<NB>::C1, C2 = NB - Shift<NB>::C2, C3 = NB - Shift<NB>::C3;
  uint32_t s[NB], t[NB];
#pragma GCC unroll 8
  for (int j = 0; j < NB; ++j) s[j] = load32(input + 4 * j) ^ w[j];
#pragma GCC unroll 14
  for (int r = 1; r < NR; ++r) {
#pragma GCC unroll 8
    for (int j = 0; j < NB; ++j) {
      // Needs the schedule from StartDecryption: reversed, with the inner round keys already
      // mixed.
      t[j] =
          I0[b0(s[j])] ^ I1[b1(s[(j + C1) % NB])] ^ I2[b2(s[(j + C2) % NB])] ^ I3[b3(s[(j + C3) % NB])] ^ w[r * NB + j];
    }
#pragma GCC unroll 8
    for (int j = 0; j < NB; ++j) s[j] = t[j];
  }
#pragma GCC unroll 8
  for (int j = 0; j < NB; ++j) {
    t[j] =
        I4[b0(s[j])] ^ I5[b1(s[(j + C1) % NB])] ^ I6[b2(s[(j + C2) % NB])] ^ I7[b3(s[(j + C3) % NB])] ^ w[NR * NB + j];
  }
#pragma GCC unroll 8
  for (int j = 0; j < NB; ++j) store32(output + 4 * j, t[j]);
}

// The round tables again, side by side, so that one register addresses all eight of a direction: the runs
// of 128-bit blocks below keep several blocks in flight and need the registers for their state. Filled
// together with the tables above.
struct alignas(64) RoundTables {
  uint32_t round[4][256];  // T0..T3 or I0..I3
  uint32_t last[4][256];   // T4..T7 or I4..I7
};
// Holds only the decryption tables; copyRoundTables fills it in the constructor before the flag is
// published.
RoundTables decryptionTables;

void copyRoundTables() {
  const uint32_t* const tables[8] = {I0, I1, I2, I3, I4, I5, I6, I7};
  for (int i = 0; i < 4; ++i) {
    std::memcpy(decryptionTables.round[i], tables[i], sizeof(decryptionTables.round[i]));
    std::memcpy(decryptionTables.last[i], tables[4 + i], sizeof(decryptionTables.last[i]));
  }
}

// N blocks of 128 bits decrypted together from their ciphertext words c: the rounds of the blocks
// interleave, so that the table lookups of one block fill the waits of the others.
template <int NR, int N>
inline void decryptGroup(const uint32_t* w, const uint32_t (&c)[N][4], uint32_t (&s)[N][4]) {
  const RoundTables& T = decryptionTables;
  uint32_t t[N][4];
#pragma GCC unroll 4
  for (int j = 0; j < N; ++j) {
    // Round key 0 is added to every block of the group first.
    for (int i = 0; i < 4; ++i) s[j][i] = c[j][i] ^ w[i];
  }
#pragma GCC unroll 14
  for (int r = 1; r < NR; ++r) {
    // k points at the four key words of round r.
    const uint32_t* k = w + 4 * r;
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
      // Columns 0, 3, 2, 1 are (i + 4 - C) % 4 for offsets 1, 2, 3, the same gather as
      // decryptBlock<4, NR>.
      t[j][0] =
          T.round[0][b0(s[j][0])] ^ T.round[1][b1(s[j][3])] ^ T.round[2][b2(s[j][2])] ^ T.round[3][b3(s[j][1])] ^ k[0];
      t[j][1] =
          T.round[0][b0(s[j][1])] ^ T.round[1][b1(s[j][0])] ^ T.round[2][b2(s[j][3])] ^ T.round[3][b3(s[j][2])] ^ k[1];
      t[j][2] =
          T.round[0][b0(s[j][2])] ^ T.round[1][b1(s[j][1])] ^ T.round[2][b2(s[j][0])] ^ T.round[3][b3(s[j][3])] ^ k[2];
      t[j][3] =
          T.round[0][b0(s[j][3])] ^ T.round[1][b1(s[j][2])] ^ T.round[2][b2(s[j][1])] ^ T.round[3][b3(s[j][0])] ^ k[3];
    }
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
      for (int i = 0; i < 4; ++i) s[j][i] = t[j][i];
    }
  }
  const uint32_t* k = w + 4 * NR;
#pragma GCC unroll 4
  for (int j = 0; j < N; ++j) {
    t[j][0] = T.last[0][b0(s[j][0])] ^ T.last[1][b1(s[j][3])] ^ T.last[2][b2(s[j][2])] ^ T.last[3][b3(s[j][1])] ^ k[0];
    t[j][1] = T.last[0][b0(s[j][1])] ^ T.last[1][b1(s[j][0])] ^ T.last[2][b2(s[j][3])] ^ T.last[3][b3(s[j][2])] ^ k[1];
    t[j][2] = T.last[0][b0(s[j][2])] ^ T.last[1][b1(s[j][1])] ^ T.last[2][b2(s[j][0])] ^ T.last[3][b3(s[j][3])] ^ k[2];
    t[j][3] = T.last[0][b0(s[j][3])] ^ T.last[1][b1(s[j][2])] ^ T.last[2][b2(s[j][1])] ^ T.last[3][b3(s[j][0])] ^ k[3];
  }
#pragma GCC unroll 4
  for (int j = 0; j < N; ++j) {
    for (int i = 0; i < 4; ++i) s[j][i] = t[j][i];
  }
}

// Blocks of 128-bit decryption in flight on the tables.
constexpr int TABLE_GROUP = 3;

template <int N>
inline void loadWords(const unsigned char* in, uint32_t (&c)[N][4]) {
  for (int j = 0; j < N; ++j) {
    for (int i = 0; i < 4; ++i) c[j][i] = load32(in + 16 * j + 4 * i);
  }
}

// A null chain means ECB; otherwise the plaintext is XORed with the previous ciphertext words.
inline void storeBlock(unsigned char* out, const uint32_t (&s)[4], const uint32_t* chain) {
  for (int i = 0; i < 4; ++i) store32(out + 4 * i, chain != nullptr ? s[i] ^ chain[i] : s[i]);
}

// ECB or CBC decryption (CHAIN) of 128-bit blocks on the tables, TABLE_GROUP at a time; like the runs of
// AESInstructions, every block of a group and the ciphertext before it are read before its output is
// written, forwards, or from the last block down when the output starts inside the input.
template <int NR, bool CHAIN>
void decryptRun(const uint32_t* w, const unsigned char* in, unsigned char* out, std::size_t blocks, bool backwards) {
  constexpr int N = TABLE_GROUP;
  uint32_t c[N][4], s[N][4];
  if (!backwards) {
    // The zero IV for the first block of the call.
    uint32_t previous[4] = {0, 0, 0, 0};
    std::size_t i = 0;
    // Example: with 7 blocks and groups of 3, groups start at 0 and 3, and block 6 is left for the
    // single-block loop.
    for (; i + N <= blocks; i += N) {
      loadWords<N>(in + 16 * i, c);
      decryptGroup<NR, N>(w, c, s);
      for (int j = 0; j < N; ++j) storeBlock(out + 16 * (i + j), s[j], !CHAIN ? nullptr : j == 0 ? previous : c[j - 1]);
      // The chain value is taken from the saved words, not from the input, which the output may
      // already have overwritten.
      if (CHAIN) std::memcpy(previous, c[N - 1], sizeof(previous));
    }
    for (; i < blocks; ++i) {
      uint32_t one[1][4], plain[1][4];
      loadWords<1>(in + 16 * i, one);
      decryptGroup<NR, 1>(w, one, plain);
      storeBlock(out + 16 * i, plain[0], CHAIN ? previous : nullptr);
      if (CHAIN) std::memcpy(previous, one[0], sizeof(previous));
    }
    return;
  }
  // Example: with 7 blocks, groups start at 4 and then 1, and block 0 is done alone.
  std::size_t i = blocks;
  for (; i >= std::size_t(N); i -= N) {
    const std::size_t first = i - N;
    uint32_t previous[1][4] = {{0, 0, 0, 0}};
    loadWords<N>(in + 16 * first, c);
    // The ciphertext before the group is read before any of its output is written; for the first
    // group this stays the zero IV.
    if (CHAIN && first > 0) loadWords<1>(in + 16 * (first - 1), previous);
    decryptGroup<NR, N>(w, c, s);
    for (int j = 0; j < N; ++j) {
      storeBlock(out + 16 * (first + j), s[j], !CHAIN ? nullptr : j == 0 ? previous[0] : c[j - 1]);
    }
  }
  while (i > 0) {
    --i;
    uint32_t one[1][4], plain[1][4], previous[1][4] = {{0, 0, 0, 0}};
    loadWords<1>(in + 16 * i, one);
    if (CHAIN && i > 0) loadWords<1>(in + 16 * (i - 1), previous);
    decryptGroup<NR, 1>(w, one, plain);
    storeBlock(out + 16 * i, plain[0], CHAIN ? previous[0] : nullptr);
  }
}

using RunFunction = void (*)(const uint32_t*, const unsigned char*, unsigned char*, std::size_t, bool);

// Decrypt calls this only after blockFunction accepted the parameters with Nb 4, so nr is 10, 12
// or 14 there and the result is not null.
RunFunction decryptRunFor(int nr, bool chain) {
  switch (nr) {
    case 10:
      return chain ? decryptRun<10, true> : decryptRun<10, false>;
    case 12:
      return chain ? decryptRun<12, true> : decryptRun<12, false>;
    case 14:
      return chain ? decryptRun<14, true> : decryptRun<14, false>;
    default:
      return nullptr;
  }
}

using BlockFunction = void (*)(const uint32_t*, const unsigned char*, unsigned char*);

// The block function for the parameters, or null when they were rejected or never set.
BlockFunction blockFunction(int nb, int nr, bool encrypt) {
  // Example: Nb 4 with Nr 12 gives key 412. Without parameters the key is 0 and the default
  // returns null.
  switch (nb * 100 + nr) {
    case 410:
      return encrypt ? encryptBlock<4, 10> : decryptBlock<4, 10>;
    case 412:
      return encrypt ? encryptBlock<4, 12> : decryptBlock<4, 12>;
    case 414:
      return encrypt ? encryptBlock<4, 14> : decryptBlock<4, 14>;
    case 612:
      return encrypt ? encryptBlock<6, 12> : decryptBlock<6, 12>;
    case 614:
      return encrypt ? encryptBlock<6, 14> : decryptBlock<6, 14>;
    case 814:
      return encrypt ? encryptBlock<8, 14> : decryptBlock<8, 14>;
    default:
      return nullptr;
  }
}

// True when the output range starts inside the input range, above its start: such a run must be processed
// from the last block down so that no input block is overwritten before it is read.
bool outputAheadOfInput(const unsigned char* input, const unsigned char* output, std::size_t bytes) {
  auto in = reinterpret_cast<std::uintptr_t>(input);
  auto out = reinterpret_cast<std::uintptr_t>(output);
  // Example: input 1000, output 1008, 32 bytes gives true. An equal start gives false and runs
  // forwards, which works because each block is read whole first.
  return out > in && out < in + bytes;
}

}  // namespace

int BitSum(unsigned char byte) {
  int sum = 0;
  // Example: 0x07 has three set bits, so the sum is 1.
  for (int i = 0; i < 8; ++i) sum ^= (byte >> i) & 1;
  return sum;
}

unsigned long SubByte(unsigned long word) {
  // Each byte lane of the word goes through byte_sub, and the result keeps the same lanes.
  return static_cast<unsigned long>(byte_sub[word & 0xFF]) |
         static_cast<unsigned long>(byte_sub[(word >> 8) & 0xFF]) << 8 |
         static_cast<unsigned long>(byte_sub[(word >> 16) & 0xFF]) << 16 |
         static_cast<unsigned long>(byte_sub[(word >> 24) & 0xFF]) << 24;
}

bool CheckInverses(bool build) {
  // 0 has no inverse and is stored as 0.
  if (!buildOrCheck(build, gf2_8_inv[0], 0)) return false;
  for (unsigned x = 1; x < 256; ++x) {
    unsigned y = 1;
    while (gfMultiply(x, y) != 1) ++y;
    if (!buildOrCheck(build, gf2_8_inv[x], y)) return false;
  }
  return true;
}

bool CheckByteSub(bool build) {
  // The S-box is built from the inverses, so they are built or checked first; this lets each check
  // run alone.
  if (!CheckInverses(build)) return false;
  static const unsigned char masks[8] = {0xF1, 0xE3, 0xC7, 0x8F, 0x1F, 0x3E, 0x7C, 0xF8};
  for (int x = 0; x < 256; ++x) {
    unsigned char v = gf2_8_inv[x];
    unsigned s = 0;
    // Bit i of s is the parity of the inverse masked by masks[i].
    for (int i = 0; i < 8; ++i) s |= static_cast<unsigned>(BitSum(v & masks[i])) << i;
    if (!buildOrCheck(build, byte_sub[x], s ^ 0x63)) return false;
  }
  return true;
}

bool CheckInvByteSub(bool build) {
  if (!CheckInverses(build) || !CheckByteSub(build)) return false;
  for (int x = 0; x < 256; ++x) {
    int j = 0;
    while (j < 256 && byte_sub[j] != x) ++j;
    if (j == 256 || !buildOrCheck(build, inv_byte_sub[x], j)) return false;
  }
  return true;
}

bool CheckRcon(bool build) {
  // Entry 0 is never used, because i / Nk is at least 1 in KeyExpansion.
  if (!buildOrCheck(build, Rcon[0], 0u)) return false;
  unsigned value = 1;
  for (int k = 1; k <= 58; ++k) {
    if (!buildOrCheck(build, Rcon[k], value)) return false;
    // Doubling in GF(2^8): 1, 2, 4, ... 0x80, then 0x1B, then 0x36.
    value = ((value << 1) ^ ((value & 0x80) ? 0x1B : 0)) & 0xFF;
  }
  return true;
}

// Relies on byte_sub and inv_byte_sub already being valid; CreateAESTables runs those checks
// first.
bool CheckLargeTables(bool build) {
  for (int x = 0; x < 256; ++x) {
    const unsigned s = byte_sub[x];
    const unsigned si = inv_byte_sub[x];
    const uint32_t t0 = uint32_t(gfMultiply(2, s)) | s << 8 | s << 16 | uint32_t(gfMultiply(3, s)) << 24;
    const uint32_t i0 = uint32_t(gfMultiply(14, si)) | uint32_t(gfMultiply(9, si)) << 8 |
                        uint32_t(gfMultiply(13, si)) << 16 | uint32_t(gfMultiply(11, si)) << 24;
    // Each rotated or shifted table is derived from the entry just stored or checked in the
    // previous table, so in check mode a bad T0 entry fails before its rotations.
    bool ok = buildOrCheck(build, T0[x], t0) && buildOrCheck(build, T1[x], rotateLeft(T0[x], 8)) &&
              buildOrCheck(build, T2[x], rotateLeft(T1[x], 8)) && buildOrCheck(build, T3[x], rotateLeft(T2[x], 8)) &&
              buildOrCheck(build, T4[x], s) && buildOrCheck(build, T5[x], T4[x] << 8) &&
              buildOrCheck(build, T6[x], T5[x] << 8) && buildOrCheck(build, T7[x], T6[x] << 8) &&
              buildOrCheck(build, I0[x], i0) && buildOrCheck(build, I1[x], rotateLeft(I0[x], 8)) &&
              buildOrCheck(build, I2[x], rotateLeft(I1[x], 8)) && buildOrCheck(build, I3[x], rotateLeft(I2[x], 8)) &&
              buildOrCheck(build, I4[x], si) && buildOrCheck(build, I5[x], I4[x] << 8) &&
              buildOrCheck(build, I6[x], I5[x] << 8) && buildOrCheck(build, I7[x], I6[x] << 8);
    if (!ok) return false;
  }
  return true;
}

bool CreateAESTables(bool build) {
  bool ok = CheckInverses(build);
  // Each check is called before the && so it still runs after an earlier failure; the round tables
  // are skipped only when Rcon failed.
  ok = CheckByteSub(build) && ok;
  ok = CheckInvByteSub(build) && ok;
  const bool rcon = CheckRcon(build);
  ok = rcon && ok;
  if (rcon) ok = CheckLargeTables(build) && ok;
  return ok;
}

AES::AES() : Nb(0), Nk(0), Nr(0), W(), engine_(AESInstructions::available() ? INSTRUCTIONS : TABLES) {
  // Double-checked: the flag is published only after the tables are complete, so a thread that sees it set
  // also sees the tables; two first constructions build them once.
  if (!tablesInitialized.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(tableMutex);
    if (!tablesInitialized.load(std::memory_order_relaxed)) {
      // The flag stays false and the lock is released on the throw, so a later construction tries
      // the build again.
      if (!CreateAESTables(true)) throw "Tables failed to initialize";
      copyRoundTables();
      tablesInitialized.store(true, std::memory_order_release);
    }
  }
}

void AES::SetParameters(int keyBits, int blockBits) {
  // Cleared first, so rejected sizes leave no earlier parameters behind.
  Nb = Nk = Nr = 0;
  auto valid = [](int bits) { return bits == 128 || bits == 192 || bits == 256; };
  if (!valid(keyBits) || !valid(blockBits)) return;
  Nb = blockBits / 32;
  Nk = keyBits / 32;
  // Example: 128-bit key with 192-bit block gives Nb 6, Nk 4, Nr 12; 256 and 256 give Nr 14.
  Nr = (Nb > Nk ? Nb : Nk) + 6;
}

void AES::KeyExpansion(const unsigned char* key) {
  // Example: Nb 4, Nr 10 gives 44 words; the largest, Nb 8 with Nr 14, gives 120, the size of W.
  const int words = Nb * (Nr + 1);
  if (words == 0) return;
  for (int i = 0; i < Nk; ++i) W[i] = load32(key + 4 * i);
  for (int i = Nk; i < words; ++i) {
    uint32_t t = W[i - 1];
    if (i % Nk == 0) {
      // Under the little-endian layout, (t >> 8) | (t << 24) moves byte 1 into byte 0, and Rcon's
      // low byte goes onto the first byte.
      t = static_cast<uint32_t>(SubByte((t >> 8) | (t << 24))) ^ Rcon[i / Nk];
    } else if (Nk > 6 && i % Nk == 4) {
      t = static_cast<uint32_t>(SubByte(t));
    }
    W[i] = W[i - Nk] ^ t;
  }
}

void AES::StartEncryption(const unsigned char* key) { KeyExpansion(key); }

void AES::StartDecryption(const unsigned char* key) {
  KeyExpansion(key);
  if (Nr == 0) return;
  // InvMixColumns of the inner round keys: I0..I3 apply it to the inverse S-box, so look up S first.
  for (int i = Nb; i < Nb * Nr; ++i) {
    const uint32_t w = W[i];
    W[i] = I0[byte_sub[b0(w)]] ^ I1[byte_sub[b1(w)]] ^ I2[byte_sub[b2(w)]] ^ I3[byte_sub[b3(w)]];
  }
  // Swaps round i with round Nr-i: for Nr 10, rounds 0..4 trade places with 10..6 and round 5
  // stays. The decryption rounds then read W from the front.
  for (int i = 0; i < Nr / 2; ++i) {
    for (int j = 0; j < Nb; ++j) {
      const uint32_t t = W[i * Nb + j];
      W[i * Nb + j] = W[(Nr - i) * Nb + j];
      W[(Nr - i) * Nb + j] = t;
    }
  }
}

AES::Engine AES::SetEngine(Engine engine) {
  // Asking for INSTRUCTIONS on a CPU without them falls back to TABLES.
  engine_ = engine == INSTRUCTIONS && AESInstructions::available() ? INSTRUCTIONS : TABLES;
  return engine_;
}

void AES::EncryptBlock(const unsigned char* input, unsigned char* output) {
  // onInstructions requires Nb 4; without parameters blockFunction is null and nothing is written.
  if (onInstructions()) {
    AESInstructions::encryptEcb(W, Nr, input, output, 1);
  } else if (BlockFunction f = blockFunction(Nb, Nr, true)) {
    f(W, input, output);
  }
}

void AES::DecryptBlock(const unsigned char* input, unsigned char* output) {
  if (onInstructions()) {
    AESInstructions::decryptEcb(W, Nr, input, output, 1);
  } else if (BlockFunction f = blockFunction(Nb, Nr, false)) {
    f(W, input, output);
  }
}

void AES::Encrypt(const unsigned char* input, unsigned char* output, unsigned long blocks, BlockMode mode) {
  if (blocks == 0) return;
  if (mode != ECB && mode != CBC) {
    std::printf("Unknown mode!\n");
    return;
  }
  // Checked before the engine branch, so a missing parameter set writes nothing on either engine.
  BlockFunction f = blockFunction(Nb, Nr, true);
  if (!f) return;
  if (onInstructions()) {
    if (mode == ECB) {
      AESInstructions::encryptEcb(W, Nr, input, output, blocks);
    } else {
      AESInstructions::encryptCbc(W, Nr, input, output, blocks);
    }
    return;
  }
  // Block length in bytes: 16, 24 or 32.
  const std::size_t L = 4 * static_cast<std::size_t>(Nb);
  const std::size_t bytes = L * blocks;
  if (mode == ECB) {
    // Runs from the last block down when the output starts inside the input.
    if (outputAheadOfInput(input, output, bytes)) {
      for (std::size_t k = blocks; k-- > 0;) f(W, input + k * L, output + k * L);
    } else {
      for (std::size_t k = 0; k < blocks; ++k) f(W, input + k * L, output + k * L);
    }
    return;
  }
  // Holds the previous ciphertext block and starts as the zero IV; 32 bytes fits the largest
  // block.
  unsigned char chain[32] = {};
  for (std::size_t k = 0; k < blocks; ++k) {
    for (std::size_t i = 0; i < L; ++i) chain[i] ^= input[k * L + i];
    // Encrypting in place is allowed because the block function reads the whole block before
    // writing.
    f(W, chain, chain);
    std::memcpy(output + k * L, chain, L);
  }
}

void AES::Decrypt(const unsigned char* input, unsigned char* output, unsigned long blocks, BlockMode mode) {
  if (blocks == 0) return;
  if (mode != ECB && mode != CBC) {
    std::printf("Unknown mode!\n");
    return;
  }
  BlockFunction f = blockFunction(Nb, Nr, false);
  if (!f) return;
  const std::size_t L = 4 * static_cast<std::size_t>(Nb);
  const std::size_t bytes = L * blocks;
  const bool backwards = outputAheadOfInput(input, output, bytes);
  if (onInstructions()) {
    if (mode == ECB) {
      AESInstructions::decryptEcb(W, Nr, input, output, blocks);
    } else {
      AESInstructions::decryptCbc(W, Nr, input, output, blocks);
    }
    return;
  }
  // 128-bit blocks on the tables go to the grouped run; Nr is 10, 12 or 14 here, so decryptRunFor
  // returns a function.
  if (Nb == 4) {
    decryptRunFor(Nr, mode == CBC)(W, input, output, blocks, backwards);
    return;
  }
  if (mode == ECB) {
    if (backwards) {
      for (std::size_t k = blocks; k-- > 0;) f(W, input + k * L, output + k * L);
    } else {
      for (std::size_t k = 0; k < blocks; ++k) f(W, input + k * L, output + k * L);
    }
    return;
  }
  // Each block is copied before its output is written, so the output may overwrite the input.
  unsigned char current[32], previous[32] = {}, plain[32];
  if (backwards) {
    for (std::size_t k = blocks; k-- > 0;) {
      std::memcpy(current, input + k * L, L);
      if (k > 0) {
        std::memcpy(previous, input + (k - 1) * L, L);
      } else {
        // Block 0 chains with the zero IV.
        std::memset(previous, 0, L);
      }
      f(W, current, plain);
      for (std::size_t i = 0; i < L; ++i) output[k * L + i] = plain[i] ^ previous[i];
    }
    return;
  }
  for (std::size_t k = 0; k < blocks; ++k) {
    std::memcpy(current, input + k * L, L);
    f(W, current, plain);
    for (std::size_t i = 0; i < L; ++i) output[k * L + i] = plain[i] ^ previous[i];
    // The chain value comes from the copy, because the output may already have overwritten this
    // input block.
    std::memcpy(previous, current, L);
  }
}
