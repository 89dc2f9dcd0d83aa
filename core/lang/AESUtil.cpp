#include <lang/AESUtil.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

#include <climits>
#include <cstring>

namespace lang {

namespace {
const int BLOCK = 16;
}

AESUtil::AESUtil(KeyLengthBits keyLength) : keyState(NO_SCHEDULE), scheduleKey() {
  const int keyBits = keyLength == KEYLENGTH_128 ? 128 : keyLength == KEYLENGTH_192 ? 192 : 256;
  cipher.SetParameters(keyBits, 128);
}

AESUtil::~AESUtil() {}

void AESUtil::useSchedule(int direction, const unsigned char* key) {
  const int n = keyBytes();
  if (keyState == direction && std::memcmp(scheduleKey, key, n) == 0) return;
  if (direction == ENCRYPTION_SCHEDULE) {
    cipher.StartEncryption(key);
  } else {
    cipher.StartDecryption(key);
  }
  std::memcpy(scheduleKey, key, n);
  keyState = direction;
}

void AESUtil::encrypt(const Array<unsigned char>& key, const Array<unsigned char>& plaintext,
                      Array<unsigned char>& output) {
  if (key.size() < keyBytes()) {
    throwError(Exception(Format("AES key has {0} bytes, {1} needed", key.size(), keyBytes())));
  }
  const int n = plaintext.size();
  if (n > INT_MAX - BLOCK) throw_OutOfMemoryException();
  const int padded = (n + BLOCK) / BLOCK * BLOCK;
  const unsigned char pad = static_cast<unsigned char>(padded - n);

  useSchedule(ENCRYPTION_SCHEDULE, key.data());
  // The padded plaintext is assembled in the output and encrypted there in place. When plaintext and output
  // are the same array, growing it keeps its bytes.
  output.resize(padded);
  if (&plaintext != &output && n > 0) std::memcpy(output.data(), plaintext.data(), n);
  std::memset(output.data() + n, pad, pad);
  cipher.Encrypt(output.data(), output.data(), padded / BLOCK, AES::CBC);
}

bool AESUtil::decrypt(const Array<unsigned char>& key, const Array<unsigned char>& ciphertext,
                      Array<unsigned char>& output) {
  const int n = ciphertext.size();
  if (n == 0 || n % BLOCK != 0 || key.size() < keyBytes()) return false;

  useSchedule(DECRYPTION_SCHEDULE, key.data());
  // The last block first: its padding decides whether the whole buffer is accepted, before the output is
  // touched.
  const unsigned char* input = ciphertext.data();
  const int blocks = n / BLOCK;
  unsigned char last[BLOCK];
  cipher.DecryptBlock(input + n - BLOCK, last);
  if (blocks > 1) {
    for (int i = 0; i < BLOCK; ++i) last[i] ^= input[n - 2 * BLOCK + i];
  }
  const int pad = last[BLOCK - 1];
  if (pad < 1 || pad > BLOCK) return false;
  for (int i = BLOCK - pad; i < BLOCK - 1; ++i) {
    if (last[i] != pad) return false;
  }

  // Blocks 0 to blocks - 2 need only ciphertext blocks below n - 16, which shrinking the output (also when it
  // is the ciphertext array itself) leaves in place; decryption in place is supported by the cipher.
  output.resize(n - pad);
  cipher.Decrypt(input, output.data(), blocks - 1, AES::CBC);
  if (pad < BLOCK) std::memcpy(output.data() + n - BLOCK, last, BLOCK - pad);
  return true;
}

}  // namespace lang
