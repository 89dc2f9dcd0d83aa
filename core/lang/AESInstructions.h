#pragma once

// AES with 128-bit blocks on the CPU's AES instructions: AES-NI on x86, the cryptography extension on ARMv8.
// AES uses it, chosen at run time, when the CPU has them; its lookup tables are the fallback.

#include <cstddef>
#include <cstdint>

/// Runs of 16-byte blocks on the AES instructions. Every operation takes a key schedule as AES keeps it: the
/// 4 x (rounds + 1) words of AES::StartEncryption for encryption, of AES::StartDecryption (the equivalent
/// inverse cipher) for decryption, with rounds 10, 12 or 14. Input and output may be the same buffer or not
/// overlap; the ECB runs and CBC decryption also accept any overlap. CBC starts from an all-zero IV. Calling
/// any of them where available() is false is an error of the caller.
class AESInstructions {
 public:
  /// Whether this CPU has the instructions and this build has code for them (found out once per process).
  static bool available();

  static void encryptEcb(const std::uint32_t* schedule, int rounds, const unsigned char* input, unsigned char* output,
                         std::size_t blocks);
  static void decryptEcb(const std::uint32_t* schedule, int rounds, const unsigned char* input, unsigned char* output,
                         std::size_t blocks);
  /// Block by block: each block needs the one before it.
  static void encryptCbc(const std::uint32_t* schedule, int rounds, const unsigned char* input, unsigned char* output,
                         std::size_t blocks);
  /// Eight blocks in flight: each needs only ciphertext.
  static void decryptCbc(const std::uint32_t* schedule, int rounds, const unsigned char* input, unsigned char* output,
                         std::size_t blocks);
};
