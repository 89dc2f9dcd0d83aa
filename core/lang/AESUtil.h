#pragma once

// Whole-buffer AES encryption of packaged and saved files: PKCS #7 padding to 16-byte blocks, CBC from an
// all-zero IV, and nothing else in the ciphertext (no header, no IV, no length). The result is what
// "openssl enc -aes-256-cbc -nosalt" gives with the same key and a zero IV.

#include <lang/AES.h>
#include <lang/Array.h>

namespace lang {

class AESUtil {
 public:
  /// Key length chosen at construction. Any value other than 0 and 1 means 256 bits.
  enum KeyLengthBits : int { KEYLENGTH_128 = 0, KEYLENGTH_192 = 1, KEYLENGTH_256 = 2 };

  /// Builds the process-wide cipher tables when no cipher was made before.
  explicit AESUtil(KeyLengthBits keyLength);
  ~AESUtil();

  /// Replaces output with the padded, encrypted plaintext (16 x (n / 16 + 1) bytes for n plaintext bytes).
  /// Only the first keyBytes() bytes of key are used; a shorter key throws lang::Exception and leaves output
  /// as it was. plaintext and output may be the same array.
  void encrypt(const Array<unsigned char>& key, const Array<unsigned char>& plaintext, Array<unsigned char>& output);

  /// Replaces output with the decrypted bytes less the padding and returns true. Returns false, leaving
  /// output as it was, when the ciphertext length is 0 or not a multiple of 16, when the key is shorter than
  /// keyBytes(), or when the padding is not valid (a wrong key, a damaged file, or plain text that happens to
  /// have a suitable length). ciphertext and output may be the same array.
  bool decrypt(const Array<unsigned char>& key, const Array<unsigned char>& ciphertext, Array<unsigned char>& output);

  /// Key length in bytes: 16, 24 or 32.
  int keyBytes() const { return cipher.keyWords() * 4; }

  /// The cipher's engine (AES::SetEngine): the CPU's AES instructions where present, else the tables. Tests
  /// and benchmarks choose; returns the engine in use.
  AES::Engine setEngine(AES::Engine engine) { return cipher.SetEngine(engine); }
  AES::Engine engine() const { return cipher.engine(); }

 private:
  enum { NO_SCHEDULE = 0, ENCRYPTION_SCHEDULE = 1, DECRYPTION_SCHEDULE = 2 };

  int keyState;
  AES cipher;
  unsigned char scheduleKey[32];  // the key the current schedule was built from

  /// Builds the schedule for the direction unless the one built last serves this direction and key.
  void useSchedule(int direction, const unsigned char* key);
};

}  // namespace lang
