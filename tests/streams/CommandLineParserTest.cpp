// io::CommandLineParser: options, their values and the program name that is never an option.
#include <gtest/gtest.h>

#include <io/CommandLineParser.h>

using io::CommandLineParser;

namespace {

TEST(CommandLine, OptionsAndTheValuesAfterThem) {
  const char* argv[] = {"prog", "-w", "640", "-name", "first", "-name", "second", "-h", "abc", "-last"};
  // argc covers all ten elements, so "-last" is the final one and has nothing after it.
  CommandLineParser args(10, argv);
  EXPECT_EQ(args.argc(), 10);
  EXPECT_STREQ(args.getArgv(0), "prog");
  EXPECT_STREQ(args.getArgv(9), "-last");

  EXPECT_TRUE(args.hasOption("-w"));
  EXPECT_TRUE(args.hasOption("-last"));
  EXPECT_FALSE(args.hasOption("prog"));  // the program name is not an option
  // Option names are matched case-sensitively.
  EXPECT_FALSE(args.hasOption("-W"));

  lang::String text("untouched");
  EXPECT_TRUE(args.getString("-w", &text));
  EXPECT_EQ(text, "640");
  EXPECT_TRUE(args.getString("-name", &text));
  EXPECT_EQ(text, "first");  // the first occurrence wins
  text = "untouched";
  EXPECT_FALSE(args.getString("-last", &text));  // no value after it
  EXPECT_FALSE(args.getString("-missing", &text));
  EXPECT_EQ(text, "untouched");

  // A value that is no number, such as "abc" after "-h" or "first" after "-name", still makes
  // getInt succeed, with 0.
  const std::pair<const char*, int> ints[] = {{"-w", 640}, {"-h", 0}, {"-name", 0}};
  for (auto const& c : ints) {
    int value = -7;
    EXPECT_TRUE(args.getInt(c.first, &value)) << c.first;
    EXPECT_EQ(value, c.second) << c.first;
  }
  int value = -7;
  EXPECT_FALSE(args.getInt("-last", &value));
  // Index 0 is never searched, so "prog" is not found and value keeps -7.
  EXPECT_FALSE(args.getInt("prog", &value));
  EXPECT_EQ(value, -7);
}

TEST(CommandLine, TooFewElementsForAValue) {
  const char* argv[] = {"prog", "-w"};
  // The same argv with argc 0, 1 and 2: only argc 2 includes "-w", and even then it is the last
  // element with no value after it.
  for (int argc : {0, 1, 2}) {
    CommandLineParser args(argc, argv);
    lang::String text("kept");
    int value = 3;
    EXPECT_FALSE(args.getString("-w", &text)) << argc;
    EXPECT_FALSE(args.getInt("-w", &value)) << argc;
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(value, 3);
    EXPECT_EQ(args.hasOption("-w"), argc == 2);
  }
}

}  // namespace
