// The key settings' text: 64 hexadecimal digits, white space around them ignored, nothing else accepted.

#include <KeySetting.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <support/SharedTestSupport.h>
#include <sys/stat.h>

#include <string>

namespace {

TEST(KeySetting, OnlySixtyFourHexDigitsMakeAKey) {
  const std::string digits = "00112233445566778899aAbBcCdDeEfF00112233445566778899AABBCCDDEEFF";
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {digits, true},
      {" \t\r\n" + digits + "\n\n", true},
      {digits.substr(0, 63), false},
      {digits + "0", false},
      {digits.substr(0, 32) + " " + digits.substr(32), false},
      {"0x" + digits.substr(2), false},
      {digits.substr(0, 63) + "g", false},
      {"", false},
      {std::string(64, ' '), false},
      {digits.substr(0, 63) + std::string(1, '\0'), false},
  };
  for (const Case& c : cases) {
    lang::Array<unsigned char> key;
    EXPECT_EQ(KeySetting::parse(c.text.data(), int(c.text.size()), key), c.accepted) << "[" << c.text << "]";
    if (c.accepted) {
      ASSERT_EQ(key.size(), 32);
      EXPECT_EQ(key[0], 0x00);
      EXPECT_EQ(key[10], 0xAA);
      EXPECT_EQ(key[31], 0xFF);
    } else {
      EXPECT_EQ(key.size(), 0);
    }
  }
}

// A key setting that is a named pipe (no writer: the open would wait for good) or a device stops the start at
// once with its name.
TEST(KeySetting, AKeyThatIsNoRegularFileIsUnreadable) {
  testsupport::TempDir dir("keys");
  const std::string pipe = dir.file("user.key");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    try {
      KeySetting::read(path.c_str(), "user.key");
      ADD_FAILURE() << "accepted";
    } catch (const lang::Exception& e) {
      EXPECT_EQ(testsupport::messageOf(e), "Key setting user.key is missing or unreadable (" + path + ")");
    }
  }
}

// A file far longer than any key is refused without being read.
TEST(KeySetting, AnOversizedFileIsMalformed) {
  testsupport::TempDir dir("keys");
  std::string path = dir.file("user.key");
  testsupport::writeFile(path, std::vector<unsigned char>(KeySetting::MAX_FILE_BYTES + 1, ' '));
  try {
    KeySetting::read(path.c_str(), "user.key");
    ADD_FAILURE() << "accepted";
  } catch (const lang::Exception& e) {
    EXPECT_NE(testsupport::messageOf(e).find("Key setting user.key must hold 64 hexadecimal digits"),
              std::string::npos);
  }
}

}  // namespace
