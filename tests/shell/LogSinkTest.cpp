// The exported log sink: a message in the colour of the first level word found, in the order INFO, ERROR,
// WARN, printed to standard output while no log socket is open.
#include <framework/LogSink.h>
#include <gtest/gtest.h>

namespace {

TEST(LogSink, ColoursAMessageByItsFirstLevelWord) {
  const std::string white = "\x1b[37;1m", red = "\x1b[31;1m", yellow = "\x1b[33;1m", reset = "\x1b[0m";
  const struct {
    const char* message;
    std::string printed;
  } table[] = {
      {"INFO: started\n", white + "INFO: started\n" + reset},
      {"ERROR: no surface\n", red + "ERROR: no surface\n" + reset},
      {"WARN: slow\n", yellow + "WARN: slow\n" + reset},
      {"WARN: and INFO\n", white + "WARN: and INFO\n" + reset},
      {"ERROR after WARN\n", red + "ERROR after WARN\n" + reset},
      {"plain\n", "plain\n"},
      {"", ""},
  };
  ASSERT_EQ(gLogSocket, nullptr);
  for (const auto& row : table) {
    testing::internal::CaptureStdout();
    smarttv_network_send_msg(row.message);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed) << row.message;
  }
  testing::internal::CaptureStdout();
  smarttv_network_send_msg(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
