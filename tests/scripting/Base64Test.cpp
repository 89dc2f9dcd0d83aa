// util::Base64: the fixed examples, what the decoder refuses, and random buffers against coreutils' base64
// in both directions.
#include <gtest/gtest.h>
#include <util/Base64.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "streams/FileTestSupport.h"

using util::Base64;

namespace {

/// Takes a malloc'ed result; "<null>" for null.
std::string take(char* p, int length = -1) {
  if (!p) return "<null>";
  std::string s = length < 0 ? std::string(p) : std::string(p, size_t(length));
  free(p);
  return s;
}

std::string decoded(const std::string& text) {
  int length = -1;
  char* p = Base64::decode(text.data(), int(text.size()), &length);
  return take(p, length);
}

std::string shell(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "<popen failed>";
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (pclose(pipe) != 0) return "<" + command + " failed>";
  return out;
}

TEST(Base64Text, Examples) {
  EXPECT_EQ(take(Base64::encode("abc")), "YWJj");
  EXPECT_EQ(take(Base64::encode("ab")), "YWI=");
  EXPECT_EQ(take(Base64::encode("a")), "YQ==");
  EXPECT_EQ(take(Base64::encode("")), "<null>");
  EXPECT_EQ(take(Base64::encode("\xff\xfe\xfd", 3)), "//79");
  EXPECT_EQ(take(Base64::encode("\0\0\0\0", 4)), "AAAAAA==");

  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"YWJj", "abc"},
      {"YW Jj", "abc"},
      {" Y\tW\r\nJ\fj ", "abc"},
      {"YWI=", "ab"},
      {"YQ==", "a"},
      {"YQ", "a"},  // padding may be left out
      {"YWI", "ab"},
      {"", ""},
      {"YQ==\r\n", "a"},  // white space may follow the padding
      {"YW*j", "<null>"},
      {"YWJj\xc3\xa9", "<null>"},  // bytes from 128 up are no symbols
      {"Y=", "<null>"},            // one symbol and a single "=": less than a byte
      {"Y===", "<null>"},
      {"YWJjZ=", "<null>"},
      {"YWJjZ", "<null>"},  // a last group of one symbol
      // "=" only completes the last group of two or three symbols, and nothing may follow it.
      {"====", "<null>"},
      {"=YWJj", "<null>"},
      {"YW=Jj", "<null>"},
      {"YWJj=", "<null>"},
      {"YWI==", "<null>"},
      {"YQ=", "<null>"},
      {"YQ==YQ==", "<null>"},
      {"YWI=x", "<null>"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(take(Base64::decode(c.in)), c.out) << c.in;
    EXPECT_EQ(decoded(c.in), c.out) << c.in;
  }
  // The size given ends the input before its NUL; a NUL ends it before the size.
  int length = -1;
  EXPECT_EQ(take(Base64::decode("YWJjYWJj", 4, &length), length), "abc");
  EXPECT_EQ(take(Base64::decode("YWJj\0YWJj", 9, &length), length), "abc");
  // Decoded NUL bytes are told from the end by the length.
  EXPECT_EQ(decoded("AAAAAA=="), std::string(4, '\0'));
}

TEST(Base64Text, RandomBuffersMatchCoreutils) {
  filetest::ScratchDir dir;
  for (size_t size : {size_t(1), size_t(2), size_t(3), size_t(4), size_t(5), size_t(56), size_t(57), size_t(58),
                      size_t(1000), size_t(65537)}) {
    std::string data = filetest::bytes(size, unsigned(size));
    std::string path = dir / ("data" + std::to_string(size));
    filetest::writeFile(path, data);

    // Encoding: the same text as "base64 -w 0".
    std::string ours = take(Base64::encode(data.data(), int(data.size())));
    EXPECT_EQ(ours, shell("base64 -w 0 '" + path + "'")) << size;

    // Decoding: coreutils' default output, wrapped at 76 columns, gives the bytes back; so does ours, and
    // coreutils reads ours.
    std::string wrapped = shell("base64 '" + path + "'");
    EXPECT_TRUE(decoded(wrapped) == data) << size;
    EXPECT_TRUE(decoded(ours) == data) << size;
    filetest::writeFile(path + ".b64", ours);
    EXPECT_TRUE(shell("base64 -d '" + path + ".b64'") == data) << size;
  }
}

}  // namespace
