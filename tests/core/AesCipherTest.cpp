// The block cipher against the published AES vectors, a textbook Rijndael for the larger blocks, and the
// contracts of the multi-block modes, on both engines: the lookup tables and the CPU's AES instructions.

#include <gtest/gtest.h>
#include <lang/AES.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AesTestEngines.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Reads the text two characters at a time as one hex byte; a trailing odd character is ignored,
// and a pair that is not hex makes std::stoi throw.
Bytes hex(const std::string& text) {
  Bytes out;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

// Consecutive byte values starting at first and wrapping past 255 through the cast, so
// sequence(32) gives the bytes 0 to 31.
Bytes sequence(size_t n, unsigned char first = 0) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(first + i);
  return out;
}

// The same seed always yields the same bytes, so every failure can be reproduced exactly.
Bytes randomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<unsigned char>(rng());
  return out;
}

// Rijndael written from its definition, one byte at a time and without lookup tables, as an independent
// reference for every block length.
class TextbookRijndael {
 public:
  // nb_ and nk_ count 4-byte words. The round count is the larger of the two plus 6: a 16-byte key
  // with a 32-byte block gives nb_ 8, nk_ 4, nr_ 14 and so 8 × 15 = 120 schedule words.
  TextbookRijndael(const Bytes& key, int blockBytes) : nb_(blockBytes / 4), nk_(static_cast<int>(key.size()) / 4) {
    nr_ = std::max(nb_, nk_) + 6;
    // The S-box must exist before the key expansion below, which substitutes bytes through it.
    buildSbox();
    const int words = nb_ * (nr_ + 1);
    std::vector<std::array<unsigned char, 4>> w(words);
    for (int i = 0; i < nk_; ++i)
      for (int r = 0; r < 4; ++r) w[i][r] = key[4 * i + r];
    // Doubled in the field after each use, so it runs 1, 2, 4 and so on; after 0x80 the reduction
    // in mul turns it into 0x1B rather than overflowing a byte.
    unsigned char rcon = 1;
    for (int i = nk_; i < words; ++i) {
      auto t = w[i - 1];
      // At the start of each key-length group of words, the previous word is rotated by one byte,
      // every byte is substituted, and rcon is folded into the first byte.
      if (i % nk_ == 0) {
        t = {static_cast<unsigned char>(sbox_[t[1]] ^ rcon), sbox_[t[2]], sbox_[t[3]], sbox_[t[0]]};
        rcon = mul(rcon, 2);
      } else if (nk_ > 6 && i % nk_ == 4) {
        for (auto& b : t) b = sbox_[b];
      }
      for (int r = 0; r < 4; ++r) w[i][r] = w[i - nk_][r] ^ t[r];
    }
    // Flattened word by word, so round k's key is the 4 × nb_ bytes starting at 4 × nb_ × k, the
    // layout addRoundKey reads.
    for (auto& word : w) roundKeys_.insert(roundKeys_.end(), word.begin(), word.end());
  }

  // The state holds the block column by column, byte 4c + r being row r of column c. One key
  // addition precedes the rounds, and each round substitutes, shifts and adds a key.
  Bytes encrypt(const Bytes& block) const {
    Bytes s = block;
    addRoundKey(s, 0);
    for (int round = 1; round <= nr_; ++round) {
      for (auto& b : s) b = sbox_[b];
      s = shiftRows(s);
      // The last round leaves out the column mixing; without this step the output would not be
      // Rijndael.
      if (round != nr_) mixColumns(s);
      addRoundKey(s, round);
    }
    return s;
  }

 private:
  // Carry-less multiplication: a is XORed into the product for each set bit of b, and a is doubled
  // at each step.
  static unsigned char mul(unsigned a, unsigned b) {
    unsigned p = 0;
    for (; b; b >>= 1) {
      if (b & 1) p ^= a;
      // A doubling that carries out of the top bit is reduced by XOR with 0x11B, keeping a within
      // a byte: mul(0x80, 2) shifts to 0x100, which becomes 0x1B.
      a = (a << 1) ^ ((a & 0x80) ? 0x11B : 0);
    }
    return static_cast<unsigned char>(p);
  }

  // Runs 255 trial multiplications for each byte in each constructed object, which is slow but
  // shares no code with the cipher under test.
  void buildSbox() {
    for (int x = 0; x < 256; ++x) {
      unsigned char inv = 0;
      // The inverse is found by search; zero has none and keeps 0, because the x in the condition
      // skips the loop, so entry 0 comes out as the constant 0x63.
      for (int y = 1; y < 256 && x; ++y)
        if (mul(x, y) == 1) inv = static_cast<unsigned char>(y);
      unsigned char s = 0x63;
      for (int i = 0; i < 8; ++i) {
        int bit = 0;
        // Output bit i is the XOR of the inverse's bits i, i + 4, i + 5, i + 6 and i + 7, each
        // taken mod 8, added onto the constant.
        for (int k : {0, 4, 5, 6, 7}) bit ^= (inv >> ((i + k) % 8)) & 1;
        s ^= static_cast<unsigned char>(bit << i);
      }
      sbox_[x] = s;
    }
  }

  Bytes shiftRows(const Bytes& s) const {
    // Row r moves left by offsets[r] columns. Eight-column blocks shift rows 2 and 3 by 3 and 4
    // rather than 2 and 3: with nb_ 4, row 1 of column 0 takes row 1 of column 1.
    const int offsets[4] = {0, 1, nb_ == 8 ? 3 : 2, nb_ == 8 ? 4 : 3};
    Bytes out(s.size());
    for (int c = 0; c < nb_; ++c)
      for (int r = 0; r < 4; ++r) out[4 * c + r] = s[4 * ((c + offsets[r]) % nb_) + r];
    return out;
  }

  void mixColumns(Bytes& s) const {
    for (int c = 0; c < nb_; ++c) {
      unsigned char* a = &s[4 * c];
      // The original column bytes are copied first, because each output byte needs all four of
      // them unchanged.
      const unsigned char a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
      a[0] = mul(a0, 2) ^ mul(a1, 3) ^ a2 ^ a3;
      a[1] = a0 ^ mul(a1, 2) ^ mul(a2, 3) ^ a3;
      a[2] = a0 ^ a1 ^ mul(a2, 2) ^ mul(a3, 3);
      a[3] = mul(a0, 3) ^ a1 ^ a2 ^ mul(a3, 2);
    }
  }

  void addRoundKey(Bytes& s, int round) const {
    // Only 4 × nb_ bytes are touched, which is the whole state.
    for (int i = 0; i < 4 * nb_; ++i) s[i] ^= roundKeys_[4 * nb_ * round + i];
  }

  // Words per block, words per key, and rounds.
  int nb_, nk_, nr_;
  unsigned char sbox_[256];
  Bytes roundKeys_;
};

// Lengths are passed in bits. The expectation fails if the engine asked for is not the one set, so
// only engines returned by aesEngines() should be passed.
AES cipherFor(const Bytes& key, int blockBits, bool encrypt, AES::Engine engine = AES::TABLES) {
  AES aes;
  // SetEngine returns the engine actually in use, which may differ from the one requested.
  EXPECT_EQ(aes.SetEngine(engine), engine);
  aes.SetParameters(static_cast<int>(key.size()) * 8, blockBits);
  if (encrypt) {
    aes.StartEncryption(key.data());
  } else {
    aes.StartDecryption(key.data());
  }
  return aes;
}

TEST(AesCipher, TablesHoldTheKnownValuesAndPassVerification) {
  // A cipher is constructed first so that the shared tables exist before they are read.
  AES aes;
  EXPECT_EQ(gf2_8_inv[0], 0);
  EXPECT_EQ(gf2_8_inv[1], 1);
  EXPECT_EQ(gf2_8_inv[2], 0x8D);
  EXPECT_EQ(byte_sub[0], 0x63);
  EXPECT_EQ(byte_sub[0x53], 0xED);  // the example of FIPS-197 section 5.1.1
  EXPECT_EQ(inv_byte_sub[0], 0x52);
  const std::uint32_t rcon[] = {1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36, 0x6C, 0xD8};
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(Rcon[k], rcon[k - 1]) << "word " << k;
  EXPECT_EQ(Rcon[0], 0u);
  EXPECT_EQ(Rcon[59], 0u);
  EXPECT_EQ(T0[0], 0xA56363C6u);  // bytes C6 63 63 A5
  EXPECT_EQ(I0[0], 0x50A7F451u);  // bytes 51 F4 A7 50
  EXPECT_EQ(BitSum(0x00), 0);
  EXPECT_EQ(BitSum(0x80), 1);
  // BitSum is the parity of the byte: eight set bits give 0 and a single set bit gives 1.
  EXPECT_EQ(BitSum(0xFF), 0);
  // Each byte of the word is substituted on its own: the three zero bytes become 0x63 and 0x53
  // becomes 0xED.
  EXPECT_EQ(SubByte(0x00000053ul), 0x636363EDul);

  EXPECT_TRUE(CheckInverses(false));
  EXPECT_TRUE(CheckByteSub(false));
  EXPECT_TRUE(CheckInvByteSub(false));
  EXPECT_TRUE(CheckRcon(false));
  EXPECT_TRUE(CheckLargeTables(false));
  EXPECT_TRUE(CreateAESTables(false));
}

TEST(AesCipher, VerificationNoticesADamagedTable) {
  AES aes;
  const std::uint32_t saved = T5[17];
  // Flipping one bit of a shared table is enough for verification to notice.
  T5[17] ^= 0x100;
  EXPECT_FALSE(CheckLargeTables(false));
  EXPECT_FALSE(CreateAESTables(false));
  // The table is restored before the next check, which expects the tables to pass again; later
  // tests in this process read the same table, and a failed EXPECT does not return early.
  T5[17] = saved;
  EXPECT_TRUE(CreateAESTables(false));
}

// FIPS-197 appendix C: plaintext 00112233..ff under the keys 000102..., one per key length.
TEST(AesCipher, Fips197AppendixC) {
  const Bytes plain = hex("00112233445566778899aabbccddeeff");
  const struct {
    int keyBytes;
    const char* cipher;
  } cases[] = {{16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
               {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
               {32, "8ea2b7ca516745bfeafc49904b496089"}};
  for (AES::Engine engine : aesEngines()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(aesEngineName(engine) + ", key bytes " + std::to_string(c.keyBytes));
      const Bytes key = sequence(c.keyBytes);
      Bytes out(16);
      cipherFor(key, 128, true, engine).EncryptBlock(plain.data(), out.data());
      EXPECT_EQ(out, hex(c.cipher));
      // Decrypting with the same buffer for input and output also checks single-block in-place
      // use.
      cipherFor(key, 128, false, engine).DecryptBlock(out.data(), out.data());
      EXPECT_EQ(out, plain);
    }
  }
}

// SP 800-38A F.2.1, F.2.3 and F.2.5. Their IV is 000102...0f; chaining from a zero IV gives the same blocks
// when the IV is folded into the first plaintext block.
TEST(AesCipher, Sp80038aCbcVectors) {
  const Bytes plain =
      hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
          "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const struct {
    const char* key;
    const char* cipher;
  } cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
      {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
       "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
       "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
       "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
  };
  const Bytes iv = sequence(16);
  for (AES::Engine engine : aesEngines()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(aesEngineName(engine) + ", key " + c.key);
      const Bytes key = hex(c.key);
      Bytes folded = plain;
      for (int i = 0; i < 16; ++i) folded[i] ^= iv[i];
      Bytes out(64);
      cipherFor(key, 128, true, engine).Encrypt(folded.data(), out.data(), 4, AES::CBC);
      EXPECT_EQ(out, hex(c.cipher));
      Bytes back(64);
      cipherFor(key, 128, false, engine).Decrypt(out.data(), back.data(), 4, AES::CBC);
      // Decryption also starts from a zero IV, so it gives back the folded plaintext rather than
      // the original.
      EXPECT_EQ(back, folded);
    }
  }
}

TEST(AesCipher, EveryKeyAndBlockLengthMatchesTextbookRijndael) {
  for (AES::Engine engine : aesEngines()) {
    for (int keyBits : {128, 192, 256}) {
      for (int blockBits : {128, 192, 256}) {
        SCOPED_TRACE(aesEngineName(engine) + ", " + std::to_string(keyBits) + "-bit key, " + std::to_string(blockBits) +
                     "-bit block");
        // Seeds come from the lengths, so each combination has its own fixed key and plaintext.
        const Bytes key = randomBytes(keyBits / 8, keyBits + blockBits);
        const Bytes plain = randomBytes(blockBits / 8, keyBits * blockBits);
        AES enc = cipherFor(key, blockBits, true, engine);
        EXPECT_EQ(enc.blockWords(), blockBits / 32);
        EXPECT_EQ(enc.keyWords(), keyBits / 32);
        // With a 128-bit key and a 256-bit block this expects 8 + 6 = 14 rounds.
        EXPECT_EQ(enc.rounds(), std::max(blockBits, keyBits) / 32 + 6);
        Bytes out(plain.size());
        enc.EncryptBlock(plain.data(), out.data());
        EXPECT_EQ(out, TextbookRijndael(key, blockBits / 8).encrypt(plain));
        Bytes back(plain.size());
        cipherFor(key, blockBits, false, engine).DecryptBlock(out.data(), back.data());
        EXPECT_EQ(back, plain);
      }
    }
  }
}

TEST(AesCipher, RejectedParametersLeaveTheCipherInert) {
  for (auto lengths : {std::make_pair(128, 64), std::make_pair(100, 128), std::make_pair(512, 128)}) {
    AES aes;
    // Valid parameters are set first, so the checks below show that a rejected call clears earlier
    // state instead of only keeping the defaults.
    aes.SetParameters(256, 128);
    aes.SetParameters(lengths.first, lengths.second);
    EXPECT_EQ(aes.blockWords(), 0);
    EXPECT_EQ(aes.keyWords(), 0);
    EXPECT_EQ(aes.rounds(), 0);
    const Bytes key(32, 7);
    aes.StartEncryption(key.data());
    Bytes out(32, 0xAA);
    aes.EncryptBlock(key.data(), out.data());
    aes.Encrypt(key.data(), out.data(), 2, AES::CBC);
    aes.StartDecryption(key.data());
    aes.Decrypt(key.data(), out.data(), 2, AES::CBC);
    // No call on an inert cipher wrote to the output.
    EXPECT_EQ(out, Bytes(32, 0xAA));
  }
}

TEST(AesCipher, UnknownModeAndZeroBlocks) {
  const Bytes key = sequence(32);
  AES aes = cipherFor(key, 128, true);
  Bytes out(16, 0xAA);

  testing::internal::CaptureStdout();
  // Mode 2 is neither ECB nor CBC. With zero blocks no call prints anything or writes any output,
  // so the block count is checked before the mode.
  aes.Encrypt(key.data(), out.data(), 0, static_cast<AES::BlockMode>(2));
  aes.Decrypt(key.data(), out.data(), 0, static_cast<AES::BlockMode>(2));
  aes.Encrypt(key.data(), out.data(), 0, AES::CBC);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(out, Bytes(16, 0xAA));

  testing::internal::CaptureStdout();
  // With one block the unknown mode is reported on stdout, yet the output is still not written.
  aes.Encrypt(key.data(), out.data(), 1, static_cast<AES::BlockMode>(2));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown mode!\n");
  testing::internal::CaptureStdout();
  aes.Decrypt(key.data(), out.data(), 1, static_cast<AES::BlockMode>(2));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown mode!\n");
  EXPECT_EQ(out, Bytes(16, 0xAA));
}

TEST(AesCipher, CbcStartsFromAZeroIvOnEveryCall) {
  for (AES::Engine engine : aesEngines()) {
    SCOPED_TRACE(aesEngineName(engine));
    const Bytes key = randomBytes(32, 1);
    const Bytes plain = randomBytes(32, 2);
    AES aes = cipherFor(key, 128, true, engine);
    Bytes ecb(32), cbc(32), firstCall(16), secondCall(16);
    aes.Encrypt(plain.data(), ecb.data(), 2, AES::ECB);
    aes.Encrypt(plain.data(), cbc.data(), 2, AES::CBC);
    aes.Encrypt(plain.data(), firstCall.data(), 1, AES::CBC);
    aes.Encrypt(plain.data() + 16, secondCall.data(), 1, AES::CBC);
    EXPECT_TRUE(std::equal(cbc.begin(), cbc.begin() + 16, ecb.begin()));  // block 0: zero IV, so as ECB
    EXPECT_FALSE(std::equal(cbc.begin() + 16, cbc.end(), ecb.begin() + 16));
    EXPECT_TRUE(std::equal(firstCall.begin(), firstCall.end(), ecb.begin()));
    EXPECT_TRUE(std::equal(secondCall.begin(), secondCall.end(), ecb.begin() + 16));  // no chaining across calls
  }
}

// The same buffer, and buffers that overlap by less than a run: every layout gives the out-of-place result.
// Runs of 5 and of 19 blocks: shorter than the blocks each engine keeps in flight, and several of those
// groups with some left over.
TEST(AesCipher, InPlaceAndOverlappingRunsMatchSeparateBuffers) {
  for (AES::Engine engine : aesEngines()) {
    for (int blockBits : {128, 256}) {
      for (size_t blocks : {5, 19}) {
        const size_t L = blockBits / 8;
        const Bytes key = randomBytes(32, 3);
        const Bytes plain = randomBytes(L * blocks, 4);
        for (AES::BlockMode mode : {AES::ECB, AES::CBC}) {
          SCOPED_TRACE(aesEngineName(engine) + ", " + std::to_string(blockBits) +
                       (mode == AES::CBC ? " CBC, " : " ECB, ") + std::to_string(blocks) + " blocks");
          AES enc = cipherFor(key, blockBits, true, engine);
          AES dec = cipherFor(key, blockBits, false, engine);
          Bytes cipher(plain.size()), back(plain.size());
          enc.Encrypt(plain.data(), cipher.data(), blocks, mode);
          dec.Decrypt(cipher.data(), back.data(), blocks, mode);
          ASSERT_EQ(back, plain);

          Bytes inPlace = plain;
          enc.Encrypt(inPlace.data(), inPlace.data(), blocks, mode);
          EXPECT_EQ(inPlace, cipher);
          dec.Decrypt(inPlace.data(), inPlace.data(), blocks, mode);
          EXPECT_EQ(inPlace, plain);

          // Output one block plus three bytes behind, then ahead of, the input within one buffer.
          for (long shift : {-static_cast<long>(L) - 3, static_cast<long>(L) + 3, 7L}) {
            SCOPED_TRACE(shift);
            // The input sits at L + 4. A shift of -(L + 3) puts the output at byte 1, and one of L
            // + 3 puts it at 2L + 7, which ends one byte before the buffer does; 7 makes most of
            // the two ranges overlap.
            Bytes buffer(plain.size() + 2 * L + 8);
            const size_t inOffset = L + 4;
            std::copy(cipher.begin(), cipher.end(), buffer.begin() + inOffset);
            // Only decryption is run on overlapping ranges.
            dec.Decrypt(buffer.data() + inOffset, buffer.data() + inOffset + shift, blocks, mode);
            EXPECT_TRUE(std::equal(plain.begin(), plain.end(), buffer.begin() + inOffset + shift));
          }
        }
      }
    }
  }
}

// The engine is chosen at run time: the instructions wherever the CPU has them, and either may be forced.
TEST(AesCipher, EngineFollowsTheCpu) {
  AES aes;
  // SetEngine(INSTRUCTIONS) on a CPU without them falls back to the tables, so both the default
  // and the result of forcing instructions are the best available engine.
  const AES::Engine best = AESInstructions::available() ? AES::INSTRUCTIONS : AES::TABLES;
  EXPECT_EQ(aes.engine(), best);
  EXPECT_EQ(aes.SetEngine(AES::TABLES), AES::TABLES);
  EXPECT_EQ(aes.SetEngine(AES::INSTRUCTIONS), best);
  EXPECT_EQ(aes.engine(), best);
}

// Long runs with every key length, in both modes, give the same bytes on both engines.
TEST(AesCipher, EnginesAgreeOnLongRuns) {
  if (!AESInstructions::available()) GTEST_SKIP() << "this CPU has no AES instructions";
  const size_t blocks = 1001;
  const Bytes plain = randomBytes(16 * blocks, 5);
  for (int keyBits : {128, 192, 256}) {
    const Bytes key = randomBytes(keyBits / 8, 6);
    for (AES::BlockMode mode : {AES::ECB, AES::CBC}) {
      SCOPED_TRACE(std::to_string(keyBits) + (mode == AES::CBC ? " CBC" : " ECB"));
      Bytes tables(plain.size()), instructions(plain.size()), back(plain.size());
      cipherFor(key, 128, true, AES::TABLES).Encrypt(plain.data(), tables.data(), blocks, mode);
      cipherFor(key, 128, true, AES::INSTRUCTIONS).Encrypt(plain.data(), instructions.data(), blocks, mode);
      EXPECT_EQ(tables, instructions);
      cipherFor(key, 128, false, AES::TABLES).Decrypt(instructions.data(), back.data(), blocks, mode);
      EXPECT_EQ(back, plain);
      // Cleared so that the second decryption cannot pass on bytes left over from the first.
      std::fill(back.begin(), back.end(), 0);
      cipherFor(key, 128, false, AES::INSTRUCTIONS).Decrypt(tables.data(), back.data(), blocks, mode);
      EXPECT_EQ(back, plain);
    }
  }
}

TEST(AesCipher, TwoThreadsConstructingFirstGetWorkingTables) {
  // ctest runs every test in a process of its own, where no cipher was made yet: the threads race to build
  // the tables.
  if (tablesInitialized.load()) GTEST_SKIP() << "tables already built by an earlier test in this process";
  const Bytes key = sequence(32);
  const Bytes plain = hex("00112233445566778899aabbccddeeff");
  // Four threads, each with its own output block; results is never resized, so the references the
  // lambdas capture stay valid.
  std::vector<Bytes> results(4, Bytes(16));
  std::vector<std::thread> threads;
  for (auto& result : results) {
    // The expected bytes are the 256-bit case of the FIPS-197 test above, with the key 00 to 1f.
    threads.emplace_back([&] {
      AES aes;
      aes.SetParameters(256, 128);
      aes.StartEncryption(key.data());
      aes.EncryptBlock(plain.data(), result.data());
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& result : results) EXPECT_EQ(result, hex("8ea2b7ca516745bfeafc49904b496089"));
  // Checks afterwards that the tables built during the race pass verification as a whole.
  EXPECT_TRUE(CreateAESTables(false));
}

}  // namespace
