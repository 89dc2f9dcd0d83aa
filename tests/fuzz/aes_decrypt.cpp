// Decryption of packaged and saved files (lang::AESUtil, AES-256-CBC with PKCS #7 padding) under a fixed
// test key, 00 01 02 ... 1f. A text that decrypts must encrypt back to the same bytes.

#include <lang/AESUtil.h>
#include <lang/Array.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX / 2) return 0;
  static lang::AESUtil aes(lang::AESUtil::KEYLENGTH_256);
  lang::Array<unsigned char> key(32);
  for (int i = 0; i < 32; ++i) key[i] = static_cast<unsigned char>(i);
  lang::Array<unsigned char> cipher(static_cast<int>(size));
  if (size > 0) memcpy(cipher.data(), data, size);
  lang::Array<unsigned char> plain;
  if (!aes.decrypt(key, cipher, plain)) return 0;
  lang::Array<unsigned char> again;
  aes.encrypt(key, plain, again);
  if (again.size() != cipher.size() || memcmp(again.data(), cipher.data(), size) != 0) abort();
  return 0;
}
