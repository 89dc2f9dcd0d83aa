// Message patterns, number options, the number parsers and the exception family.
#include <gtest/gtest.h>
#include <lang/Debug.h>
#include <lang/Double.h>
#include <lang/Exception.h>
#include <lang/Float.h>
#include <lang/Format.h>
#include <lang/FormatException.h>
#include <lang/Integer.h>
#include <lang/OutOfMemoryException.h>
#include <lang/throwError.h>

#include <cmath>
#include <limits>
#include <string>

using lang::Format;
using lang::Formattable;
using lang::String;

namespace {

// Formats into a String and copies it, so the results compare as std::string.
std::string text(const Format& f) { return f.format().c_str(); }

// A backslash makes the next character literal and is itself dropped. A lone '}' and a '{' at the
// very end are printed as they stand. Digits after the argument index, with or without a comma,
// are the number options.
TEST(Format, Patterns) {
  struct {
    Format format;
    const char* expected;
  } cases[] = {
      {Format("Failed to open {0} with errno {1}", "a.txt", 2), "Failed to open a.txt with errno 2"},
      {Format("\\{0}", 1), "{0}"},
      {Format("ends with {", 1), "ends with {"},
      {Format("a}b"), "a}b"},
      {Format("trailing \\"), "trailing "},
      {Format("{1}{0}", "a", "b"), "ba"},
      {Format("{10}", 1, 2.6), "3"},  // argument 1 with the option '0': "%01.0f"
      {Format("{0,#.##}", 3.14159), "3.14"},
      {Format("{0#.##}", 3.14159), "3.14"},  // the comma is optional
      {Format("{0,X}", 255), "FF"},
      {Format("{0,x}", -1), "ffffffff"},
      {Format("{0,d}", -2.7), "-2"},
      {Format("{0,12d}", 5), "5"},  // digits before the letter are ignored
      {Format("{0,000}", 7), "007"},
      {Format("{0,0000.0}", 7.0), "07.0"},
      {Format("{0,#}", 2.5), "2"},
      {Format("{0,.}", 0.5), "0.5"},
      {Format("{0}", 0.5), "0.5"},
      {Format("{0}", 1e20), "1e+20"},
      // Integers print whole, whatever their size; options still apply to them.
      {Format("Track {0} out of bounds! Range [0-{1}]", 2147483647, 7), "Track 2147483647 out of bounds! Range [0-7]"},
      {Format("{0}", -2147483647 - 1), "-2147483648"},
      {Format("{0}", 4294967295u), "4294967295"},
      {Format("{0}", 1234567890123ll), "1234567890123"},
      {Format("{0}", 1000000), "1000000"},
      {Format("{0,#.#}", 3000000), "3000000.0"},
      {Format("{0}", 3e9), "3e+09"},      // a double stays a double
      {Format("{0,x}", "text"), "text"},  // strings ignore options
      {Format("[{0}]", Formattable()), "[]"},
  };
  // On failure, the message shows the pattern of the case.
  for (auto& c : cases) EXPECT_EQ(text(c.format), c.expected) << c.format.pattern().c_str();
}

// Integer options turn NaN into 0 and clamp values outside the int range to its ends, so infinity
// in hex becomes 7FFFFFFF.
TEST(Format, IntegerFormsOfOddNumbersAreDefined) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(text(Format("{0,d}", nan)), "0");
  EXPECT_EQ(text(Format("{0,d}", 1e300)), "2147483647");
  EXPECT_EQ(text(Format("{0,i}", -1e300)), "-2147483648");
  EXPECT_EQ(text(Format("{0,X}", std::numeric_limits<double>::infinity())), "7FFFFFFF");
}

// A long run of zeros pads to that many digits, and '#' prints all 301 integer digits of 1e300. No
// fixed-size buffer cuts either result.
TEST(Format, HugeWidthsAndValuesComeBackWhole) {
  std::string wide = text(Format("{0,0000000000000000000000000000000000000000000000000000000000000000000000000}", 1));
  EXPECT_EQ(wide.size(), 73u);
  EXPECT_EQ(wide.back(), '1');
  std::string big = text(Format("{0,#}", 1e300));
  EXPECT_EQ(big.size(), 301u);
  EXPECT_EQ(big.substr(0, 2), "10");
}

// format(buf, n) writes at most n - 1 characters and a terminator, and returns the length the full
// text needs including its terminator. "abcdef" returns 7 but leaves "abc".
TEST(Format, BufferBounds) {
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(Format("abcdef").format(buf, 4), 7);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(Format("{0}!", "abcdef").format(buf, 4), 8);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(Format("abc").format(buf, 0), 1);
  EXPECT_EQ(Format("").format(buf, 4), 1);
  EXPECT_STREQ(buf, "");
  std::string longArg(600, 'm');
  // A 600-character argument comes back whole through the String overload.
  EXPECT_EQ(text(Format("<{0}>", longArg.c_str())), "<" + longArg + ">");
}

// Each message names the pattern and the character position where parsing failed. For "abc {0",
// that is the position after the last character.
TEST(Format, MalformedPlaceholders) {
  struct {
    Format format;
    const char* message;
  } cases[] = {
      {Format("{}"), "Failed to format \"{}\", argument index not found at 1"},
      {Format("{x}"), "Failed to format \"{x}\", digit expected at 1"},
      {Format("{3}", 1, 2), "Failed to format \"{3}\", invalid argument index at 1"},
      {Format("abc {0"), "Failed to format \"abc {0\", '}' not found after 5"},
      {Format("{1}", 1), "Failed to format \"{1}\", invalid argument index at 1"},
  };
  for (auto& c : cases) {
    try {
      c.format.format();
      ADD_FAILURE() << "no exception for " << c.format.pattern().c_str();
    } catch (const lang::FormatException& e) {
      EXPECT_EQ(text(e.getMessage()), c.message);
    }
  }
}

// Integer::parse skips leading spaces, stops at the first non-digit and points end at it.
// Out-of-range values clamp to MAX_VALUE.
TEST(NumberParsers, Codes) {
  const char* end = nullptr;
  EXPECT_EQ(lang::Integer::parse("  42abc", &end), 42);
  EXPECT_EQ(*end, 'a');
  EXPECT_EQ(lang::Integer::parse("-17"), -17);
  EXPECT_EQ(lang::Integer::parse("99999999999"), lang::Integer::MAX_VALUE);

  // Given an error pointer, the float parsers return 0 and store a code. Without one, they throw a
  // FormatException, and Float's message names Double::parse.
  int error = -1;
  EXPECT_EQ(lang::Float::parse(".x", nullptr, &error), 0.0f);
  EXPECT_EQ(error, 623);
  EXPECT_EQ(lang::Double::parse("1e+x", nullptr, &error), 0.0);
  EXPECT_EQ(error, 648);
  EXPECT_FLOAT_EQ(lang::Float::parse("2.5"), 2.5f);
  EXPECT_DOUBLE_EQ(lang::Double::parse("-1.5e-3"), -1.5e-3);
  try {
    lang::Float::parse(".x");
    ADD_FAILURE() << "no exception";
  } catch (const lang::FormatException& e) {
    EXPECT_EQ(text(e.getMessage()), "Double::parse(.x) failed");
  }
  // Text with no number in it returns 0 without throwing.
  EXPECT_EQ(lang::Double::parse("abc"), 0.0);  // not a number, but not malformed either
}

// The Exception constructor formats its message at once, so a malformed pattern throws there. The
// thrown message is itself a pattern whose arguments are the bad pattern and the failing position.
TEST(Exceptions, MalformedMessageFailsAtConstruction) {
  try {
    lang::Exception e{Format("{}")};
    ADD_FAILURE() << "constructed";
  } catch (const lang::FormatException& e) {
    EXPECT_EQ(e.getMessage().pattern(), "Failed to format \"{0}\", argument index not found at {1}");
    EXPECT_EQ(e.getMessage().getArgument(0).stringValue(), "{}");
    EXPECT_EQ(e.getMessage().getArgument(1).doubleValue(), 1.0);
  }
}

TEST(Exceptions, CopyDoesNotFormat) {
  lang::Exception ok{Format("File {0} missing", "a.png")};
  lang::Exception copy = ok;
  EXPECT_EQ(text(copy.getMessage()), "File a.png missing");
}

// throwError throws its argument, which a handler for the base Exception catches with its message
// intact. internalError builds "Internal error at file(line): text" and is caught as Throwable.
TEST(Exceptions, ThrownByValueAndCaughtByBase) {
  try {
    lang::throwError(lang::FormatException(Format("bad {0}", 1)));
  } catch (const lang::Exception& e) {
    EXPECT_EQ(text(e.getMessage()), "bad 1");
  }
  try {
    lang::throw_OutOfMemoryException();
  } catch (const lang::OutOfMemoryException& e) {
    EXPECT_EQ(text(e.getMessage()), "");
  }
  try {
    lang::internalError("x.cpp", 12, "oops");
  } catch (const lang::Throwable& e) {
    EXPECT_EQ(text(e.getMessage()), "Internal error at x.cpp(12): oops");
  }
}

// showExceptionDialog writes "EXCEPTION: ", the message and a newline to stdout.
TEST(Exceptions, ShowExceptionDialogPrints) {
  testing::internal::CaptureStdout();
  lang::Exception{Format("File {0} missing", "a.png")}.showExceptionDialog();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "EXCEPTION: File a.png missing\n");
}

// stripSourceFilename keeps at most the last two path components. Debug::printf is expected to
// write to neither stdout nor stderr here.
TEST(Debug, StripSourceFilename) {
  EXPECT_STREQ(lang::Debug::stripSourceFilename("/x/a/b/c"), "b/c");
  EXPECT_STREQ(lang::Debug::stripSourceFilename("b/c"), "b/c");
  EXPECT_STREQ(lang::Debug::stripSourceFilename("c"), "c");
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  lang::Debug::printf("INFO: %d\n", 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
