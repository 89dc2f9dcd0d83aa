// The shell's log as the host receives it: a line as the caller wrote it, a line longer than the log's buffer cut
// at a character with its end in sight, and lines told without memory, whatever the host's own keeping does.
#include <framework/Log.h>
#include <gtest/gtest.h>
#include <support/SystemFaults.h>

#include <string>

#include "LogCapture.h"

namespace shelltest {
namespace {

using framework::Log;

/// Text of n bytes, "a" to "z" over and over.
std::string letters(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += char('a' + i % 26);
  return text;
}

TEST(Log, ALineLongerThanTheBufferIsCutAtACharacterAndKeepsItsLineFeed) {
  const size_t longest = Log::LINE_CAPACITY - 1;  // bytes of the longest line, its line feed included
  const size_t kept = longest - 4;                // bytes of a cut line before "...\n"
  const std::string e = "\xc3\xa9";               // a character of two bytes
  const struct {
    const char* name;
    std::string text;
    std::string received;
  } table[] = {
      {"short", "INFO: a line\n", "INFO: a line\n"},
      {"the longest that fits", letters(longest - 1) + "\n", letters(longest - 1) + "\n"},
      {"one byte over", letters(longest) + "\n", letters(kept) + "...\n"},
      {"far over", letters(3 * Log::LINE_CAPACITY) + "\n", letters(kept) + "...\n"},
      {"a character across the cut", letters(kept - 1) + e + "tail\n", letters(kept - 1) + "...\n"},
      {"a character just before the cut", letters(kept - 2) + e + "tail\n", letters(kept - 2) + e + "...\n"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    LogCapture::clear();
    Log::printf("%s", row.text.c_str());
    EXPECT_EQ(LogCapture::last(), row.received);
    EXPECT_LE(LogCapture::last().size(), longest);
  }
}

// With no memory left at all, lines still reach the host; the host's own copy of a line fails there
// (std::bad_alloc out of game_host_log), and the caller of the log never sees it.
TEST(Log, LinesAreToldWithoutMemoryAndNothingIsThrown) {
  LogCapture::clear();
  const std::string longer = letters(2 * Log::LINE_CAPACITY);
  testsupport::Faults noMemory;
  noMemory.failAllocationsFrom = 1;
  bool thrown = false;
  {
    testsupport::SystemFaults inForce(noMemory);
    try {
      Log::printf("ERROR: The game failed: %s\n", "no memory left");
      Log::printf("ERROR: %s\n", longer.c_str());
    } catch (...) {
      thrown = true;
    }
  }
  EXPECT_FALSE(thrown);
  const std::string cut = "ERROR: " + longer.substr(0, Log::LINE_CAPACITY - 1 - 4 - 7) + "...";
  EXPECT_EQ(LogCapture::reasons(), (std::vector<std::string>{"ERROR: The game failed: no memory left", cut}));
  EXPECT_TRUE(LogCapture::lines().empty()) << "the host's own copy of the lines had memory";
}

}  // namespace
}  // namespace shelltest
