// Whole-file encryption checked against the openssl command-line tool: what the engine encrypts, "openssl enc
// -d" decrypts, and the reverse, under the same key and a zero IV. Damaged and foreign ciphertexts made with
// openssl (-nopad, so that the padding is ours to choose) must be refused.

#include <gtest/gtest.h>
#include <lang/AESUtil.h>
#include <lang/Exception.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "AesTestEngines.h"

using lang::AESUtil;
using ByteArray = lang::Array<unsigned char>;

namespace {

ByteArray bytesOf(const std::vector<unsigned char>& v) {
  ByteArray a;
  for (unsigned char b : v) a.add(b);
  return a;
}

std::vector<unsigned char> vectorOf(const ByteArray& a) { return std::vector<unsigned char>(a.begin(), a.end()); }

std::vector<unsigned char> randomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> out(n);
  for (auto& b : out) b = static_cast<unsigned char>(rng());
  return out;
}

std::string hexOf(const std::vector<unsigned char>& v) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : v) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

class AesUtilOpenssl : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::TempDir() + "aesutil_" + std::to_string(::getpid()) + "/";
    ASSERT_EQ(std::system(("mkdir -p '" + dir_ + "'").c_str()), 0);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // Runs "openssl enc" with the key, a zero IV and no salt over the bytes; extra is "-d", "-nopad", ...
  std::vector<unsigned char> openssl(const std::vector<unsigned char>& input, const std::vector<unsigned char>& key,
                                     const std::string& extra) {
    const std::string in = dir_ + "in.bin", out = dir_ + "out.bin";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(input.data()), input.size());
    std::remove(out.c_str());
    const std::string command = "openssl enc -aes-" + std::to_string(key.size() * 8) + "-cbc -nosalt -K " + hexOf(key) +
                                " -iv " + std::string(32, '0') + " " + extra + " -in '" + in + "' -out '" + out +
                                "' 2>/dev/null";
    lastStatus_ = std::system(command.c_str());
    std::ifstream file(out, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  std::string dir_;
  int lastStatus_ = 0;
};

TEST_F(AesUtilOpenssl, EveryLengthCrossesOverInBothDirections) {
  const struct {
    AESUtil::KeyLengthBits keyLength;
    int keyBytes;
  } keys[] = {{AESUtil::KEYLENGTH_256, 32}, {AESUtil::KEYLENGTH_192, 24}, {AESUtil::KEYLENGTH_128, 16}};
  for (const auto& k : keys) {
    const std::vector<unsigned char> key = randomBytes(k.keyBytes, k.keyBytes);
    // Up to 300 bytes: several groups of the blocks that each engine decrypts at once, and some left over.
    for (int length : {0, 1, 15, 16, 17, 31, 32, 100, 300}) {
      const std::vector<unsigned char> plain = randomBytes(length, length + 1);
      const std::vector<unsigned char> theirs = openssl(plain, key, "");
      ASSERT_EQ(lastStatus_, 0);
      for (AES::Engine engine : aesEngines()) {
        SCOPED_TRACE(aesEngineName(engine) + ", " + std::to_string(k.keyBytes * 8) + "-bit key, " +
                     std::to_string(length) + " bytes");
        ByteArray ours;
        AESUtil encryptor(k.keyLength);
        ASSERT_EQ(encryptor.setEngine(engine), engine);
        encryptor.encrypt(bytesOf(key), bytesOf(plain), ours);
        EXPECT_EQ(ours.size(), (length / 16 + 1) * 16);
        EXPECT_EQ(vectorOf(ours), theirs);
        if (engine == AES::TABLES) {
          EXPECT_EQ(openssl(vectorOf(ours), key, "-d"), plain);
          EXPECT_EQ(lastStatus_, 0);
        }
        ByteArray back(3, 0xEE);
        AESUtil decryptor(k.keyLength);
        decryptor.setEngine(engine);
        EXPECT_TRUE(decryptor.decrypt(bytesOf(key), bytesOf(theirs), back));
        EXPECT_EQ(vectorOf(back), plain);
      }
    }
  }
}

TEST_F(AesUtilOpenssl, EmptyPlaintextIsOneBlockOfPadding) {
  const std::vector<unsigned char> key = randomBytes(32, 9);
  ByteArray cipher;
  AESUtil(AESUtil::KEYLENGTH_256).encrypt(bytesOf(key), ByteArray(), cipher);
  EXPECT_EQ(openssl(vectorOf(cipher), key, "-d -nopad"), std::vector<unsigned char>(16, 16));
}

// Final blocks made by openssl without padding of its own: the engine accepts only PKCS #7 padding, and on
// refusal leaves the output as it was.
TEST_F(AesUtilOpenssl, PaddingIsCheckedBeforeAnythingIsReturned) {
  const std::vector<unsigned char> key = randomBytes(32, 10);
  const std::vector<unsigned char> body = randomBytes(32, 11);
  const struct {
    std::vector<unsigned char> tail;  // the last bytes of a 48-byte plaintext
    int kept;                         // bytes returned, or -1 when refused
  } cases[] = {
      {{5, 5, 5, 5, 5}, 43}, {{1}, 47}, {std::vector<unsigned char>(16, 16), 32}, {{0}, -1}, {{17}, -1}, {{200}, -1},
      {{4, 5, 5, 5, 5}, -1},  // last byte 5, but one of the other four pad bytes differs
      {{5, 5, 5, 7, 5}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hexOf(c.tail));
    std::vector<unsigned char> plain = body;
    std::vector<unsigned char> last = randomBytes(16, 12);
    std::copy(c.tail.begin(), c.tail.end(), last.end() - c.tail.size());
    plain.insert(plain.end(), last.begin(), last.end());
    const std::vector<unsigned char> cipher = openssl(plain, key, "-nopad");
    ASSERT_EQ(cipher.size(), 48u);

    ByteArray out(2, 0x77);
    const bool ok = AESUtil(AESUtil::KEYLENGTH_256).decrypt(bytesOf(key), bytesOf(cipher), out);
    if (c.kept < 0) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(vectorOf(out), std::vector<unsigned char>(2, 0x77));
    } else {
      EXPECT_TRUE(ok);
      EXPECT_EQ(vectorOf(out), std::vector<unsigned char>(plain.begin(), plain.begin() + c.kept));
    }
  }
}

TEST(AesUtil, UnusableCiphertextLengthsAreRefused) {
  const ByteArray key(32, 1);
  for (int length : {0, 5, 17}) {
    ByteArray out(4, 0x42);
    EXPECT_FALSE(AESUtil(AESUtil::KEYLENGTH_256).decrypt(key, ByteArray(length, 3), out)) << length;
    EXPECT_EQ(vectorOf(out), std::vector<unsigned char>(4, 0x42));
  }
}

// The save-file loader falls back to the raw bytes when decryption fails, so a wrong key or a damaged last
// block must fail rather than return garbage. (A wrong key yields valid padding by chance about once in 256;
// these inputs are fixed.)
TEST(AesUtil, WrongKeyAndDamagedFileAreRefused) {
  const ByteArray key = bytesOf(randomBytes(32, 20));
  const ByteArray otherKey = bytesOf(randomBytes(32, 21));
  const std::string text = "return { volume = 7, level = 12, stars = { 3, 2, 3 } }\n";
  const ByteArray plain = bytesOf(std::vector<unsigned char>(text.begin(), text.end()));
  ByteArray cipher;
  AESUtil(AESUtil::KEYLENGTH_256).encrypt(key, plain, cipher);

  ByteArray out(1, 9);
  EXPECT_FALSE(AESUtil(AESUtil::KEYLENGTH_256).decrypt(otherKey, cipher, out));
  EXPECT_EQ(vectorOf(out), std::vector<unsigned char>(1, 9));

  for (int damaged : {cipher.size() - 1, cipher.size() - 16, cipher.size() - 20}) {
    ByteArray broken = cipher;
    broken[damaged] ^= 0x01;
    EXPECT_FALSE(AESUtil(AESUtil::KEYLENGTH_256).decrypt(key, broken, out)) << damaged;
  }

  // Plain Lua text of a suitable length is not mistaken for a ciphertext.
  const std::string lua = "return { volume = 7, level = 1 }";  // 32 bytes
  ASSERT_EQ(lua.size(), 32u);
  EXPECT_FALSE(
      AESUtil(AESUtil::KEYLENGTH_256).decrypt(key, bytesOf(std::vector<unsigned char>(lua.begin(), lua.end())), out));
}

TEST(AesUtil, KeyLengthsAndKeyArrays) {
  const std::vector<unsigned char> longKey = randomBytes(40, 30);
  const ByteArray plain = bytesOf(randomBytes(50, 31));
  ByteArray withLong, withExact;
  AESUtil(AESUtil::KEYLENGTH_256).encrypt(bytesOf(longKey), plain, withLong);
  AESUtil(AESUtil::KEYLENGTH_256)
      .encrypt(bytesOf(std::vector<unsigned char>(longKey.begin(), longKey.begin() + 32)), plain, withExact);
  EXPECT_EQ(vectorOf(withLong), vectorOf(withExact));  // only the first 32 bytes count

  for (int value : {3, 7}) {
    AESUtil util(static_cast<AESUtil::KeyLengthBits>(value));
    EXPECT_EQ(util.keyBytes(), 32);
    ByteArray cipher;
    util.encrypt(bytesOf(longKey), plain, cipher);
    EXPECT_EQ(vectorOf(cipher), vectorOf(withExact));
  }
  EXPECT_EQ(AESUtil(AESUtil::KEYLENGTH_128).keyBytes(), 16);
  EXPECT_EQ(AESUtil(AESUtil::KEYLENGTH_192).keyBytes(), 24);
}

TEST(AesUtil, ShortKeysAreRefusedNotOverRead) {
  const ByteArray shortKey = bytesOf(randomBytes(31, 40));
  const ByteArray plain = bytesOf(randomBytes(20, 41));
  ByteArray out(2, 5);
  try {
    AESUtil(AESUtil::KEYLENGTH_256).encrypt(shortKey, plain, out);
    FAIL() << "a 31-byte key was accepted for AES-256";
  } catch (const lang::Exception& e) {
    EXPECT_STREQ(e.getMessage().format().c_str(), "AES key has 31 bytes, 32 needed");
  }
  EXPECT_EQ(vectorOf(out), std::vector<unsigned char>(2, 5));

  EXPECT_FALSE(AESUtil(AESUtil::KEYLENGTH_256).decrypt(shortKey, ByteArray(32, 1), out));
  EXPECT_FALSE(AESUtil(AESUtil::KEYLENGTH_128).decrypt(ByteArray(), ByteArray(32, 1), out));
  EXPECT_EQ(vectorOf(out), std::vector<unsigned char>(2, 5));
}

TEST(AesUtil, SameArrayInAndOut) {
  const ByteArray key = bytesOf(randomBytes(32, 50));
  for (int length : {0, 15, 16, 33}) {
    const ByteArray plain = bytesOf(randomBytes(length, 51));
    ByteArray separate;
    AESUtil(AESUtil::KEYLENGTH_256).encrypt(key, plain, separate);
    ByteArray buffer = plain;
    AESUtil(AESUtil::KEYLENGTH_256).encrypt(key, buffer, buffer);
    EXPECT_EQ(vectorOf(buffer), vectorOf(separate)) << length;
    EXPECT_TRUE(AESUtil(AESUtil::KEYLENGTH_256).decrypt(key, buffer, buffer));
    EXPECT_EQ(vectorOf(buffer), vectorOf(plain)) << length;
  }
}

// One object asked for both directions and for two keys gives the same bytes as fresh objects.
TEST(AesUtil, OneObjectServesBothDirectionsAndChangingKeys) {
  const ByteArray keyA = bytesOf(randomBytes(32, 60)), keyB = bytesOf(randomBytes(32, 61));
  const ByteArray plain = bytesOf(randomBytes(70, 62));
  ByteArray freshA, freshB;
  AESUtil(AESUtil::KEYLENGTH_256).encrypt(keyA, plain, freshA);
  AESUtil(AESUtil::KEYLENGTH_256).encrypt(keyB, plain, freshB);

  AESUtil util(AESUtil::KEYLENGTH_256);
  ByteArray cipher, back;
  util.encrypt(keyA, plain, cipher);
  EXPECT_EQ(vectorOf(cipher), vectorOf(freshA));
  ASSERT_TRUE(util.decrypt(keyA, cipher, back));
  EXPECT_EQ(vectorOf(back), vectorOf(plain));
  util.encrypt(keyB, plain, cipher);
  EXPECT_EQ(vectorOf(cipher), vectorOf(freshB));
  ASSERT_TRUE(util.decrypt(keyB, freshB, back));
  EXPECT_EQ(vectorOf(back), vectorOf(plain));
}

}  // namespace
