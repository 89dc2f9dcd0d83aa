#pragma once

// The Rijndael block cipher: keys of 128, 192 or 256 bits, blocks of 128, 192 or 256 bits. With 128-bit blocks
// it is AES. Single blocks, and runs of blocks in ECB or CBC mode (CBC always starts from a zero IV).
//
// The lookup tables below are computed once per process, when the first AES object is constructed.

#include <atomic>
#include <cstdint>

/// Multiplicative inverses in GF(2^8) (entry 0 is 0).
extern unsigned char gf2_8_inv[256];
/// The S-box and its inverse.
extern unsigned char byte_sub[256];
extern unsigned char inv_byte_sub[256];
/// Round constants: word k (1..58) holds x^(k-1) in its low byte; words 0 and 59 are 0.
extern std::uint32_t Rcon[60];
/// Round tables of the encryption rounds (T0..T3) and of the last round (T4..T7, the S-box in byte 0..3).
extern std::uint32_t T0[256], T1[256], T2[256], T3[256], T4[256], T5[256], T6[256], T7[256];
/// Round tables of the decryption rounds (I0..I3) and of the last round (I4..I7, the inverse S-box in byte 0..3).
extern std::uint32_t I0[256], I1[256], I2[256], I3[256], I4[256], I5[256], I6[256], I7[256];
/// True once the tables above were built. Set only by the first AES constructor, under a lock.
extern std::atomic<bool> tablesInitialized;

/// Builds (flag true) or verifies (flag false) every table; true on success. Building while other threads
/// use ciphers is a race: leave building to the AES constructor and use verification for self-tests.
bool CreateAESTables(bool build);
bool CheckInverses(bool build);
bool CheckByteSub(bool build);
bool CheckInvByteSub(bool build);
bool CheckRcon(bool build);
bool CheckLargeTables(bool build);
/// Parity of a byte: the XOR of its eight bits.
int BitSum(unsigned char byte);
/// Each of the four bytes of the word replaced by its S-box value.
unsigned long SubByte(unsigned long word);

/// One Rijndael cipher instance. Order of use: construct, SetParameters, then StartEncryption before
/// EncryptBlock/Encrypt or StartDecryption before DecryptBlock/Decrypt. The key schedule serves one direction
/// at a time. An object is used by one thread at a time; any number of objects may run concurrently.
class AES {
 public:
  /// ECB: every block by itself. CBC: blocks chained from an all-zero IV at the start of every call.
  enum BlockMode { ECB = 0, CBC = 1 };
  /// The code that runs the cipher: the lookup tables, or the CPU's AES instructions (AESInstructions), which
  /// serve 128-bit blocks; other block lengths always run on the tables. Both give the same bytes.
  enum Engine { TABLES = 0, INSTRUCTIONS = 1 };

  /// Builds the process-wide tables the first time (thread-safe). Throws the C string
  /// "Tables failed to initialize" if they fail their check.
  AES();

  /// Key length, then block length, in bits (128, 192 or 256 each). Any other value leaves the object
  /// without parameters (Nb, Nk and Nr 0), and then every cipher operation does nothing.
  void SetParameters(int keyBits, int blockBits);

  /// Builds the encryption schedule from the 4*Nk key bytes at key.
  void StartEncryption(const unsigned char* key);
  /// Builds the decryption schedule (equivalent inverse cipher) from the 4*Nk key bytes at key.
  void StartDecryption(const unsigned char* key);
  /// The key expansion of FIPS-197 into W.
  void KeyExpansion(const unsigned char* key);

  /// One block of 4*Nb bytes; input and output may be the same buffer.
  void EncryptBlock(const unsigned char* input, unsigned char* output);
  void DecryptBlock(const unsigned char* input, unsigned char* output);

  /// A run of blocks. Input and output may be the same buffer or not overlap at all; decryption also accepts
  /// any overlap. Zero blocks do nothing; an unknown mode prints "Unknown mode!" and writes nothing.
  void Encrypt(const unsigned char* input, unsigned char* output, unsigned long blocks, BlockMode mode);
  void Decrypt(const unsigned char* input, unsigned char* output, unsigned long blocks, BlockMode mode);

  /// The engine in use: from construction on INSTRUCTIONS where the CPU has them, else TABLES.
  Engine engine() const { return engine_; }
  /// Chooses the engine, for tests and benchmarks that compare the two; INSTRUCTIONS where the CPU lacks them
  /// keeps TABLES. Returns the engine in use.
  Engine SetEngine(Engine engine);

  /// Block length in 32-bit words (4, 6, 8, or 0 without parameters).
  int blockWords() const { return Nb; }
  /// Key length in 32-bit words (4, 6, 8, or 0 without parameters).
  int keyWords() const { return Nk; }
  /// Number of rounds (10 to 14, or 0 without parameters).
  int rounds() const { return Nr; }

 private:
  int Nb;
  int Nk;
  int Nr;
  std::uint32_t W[120];
  Engine engine_;

  /// Whether runs of this object go to the instructions: the engine chosen and 128-bit blocks.
  bool onInstructions() const { return engine_ == INSTRUCTIONS && Nb == 4; }
};
