// The command line and the page's URL parameters are one parser: each bad value is refused with
// the same message in both builds, and nothing is run.

#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rl {
namespace {

// Takes the arguments by value, so the program name goes into a copy and the caller's list keeps
// its option at the front. The copy dies on return, so a pointer into the argument text must not
// be used after that.
CommandLineOutcome parse(CommandLineBuild build, std::vector<std::string> args, CommandLine& line) {
  args.insert(args.begin(), "redlight");
  // Filled only after the insert above: inserting moves the strings, which would leave earlier
  // c_str() pointers dangling.
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return parse_command_line(static_cast<int>(argv.size()), argv.data(), build, {}, line);
}

TEST(CommandLine, BadNumbersAreRefusedAlikeByTheDesktopAndThePage) {
  // Each row gives only the first line of the expected message. NaN fails every comparison, so a
  // plain below-or-above check would let it through; 1e309 overflows a double, and
  // 18446744073709551616 is one past the largest 64-bit value. The --replay row expects the clash
  // of options to be reported, not a complaint about the run's text.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--dt", "nan"}, "redlight: --dt: expected a number of seconds from 0.0001 to 1"},
      {{"--dt", "inf"}, "redlight: --dt: expected a number of seconds from 0.0001 to 1"},
      {{"--dt", "0"}, "redlight: --dt: expected a number of seconds from 0.0001 to 1"},
      {{"--dt", "0.02x"}, "redlight: --dt: expected a number of seconds from 0.0001 to 1"},
      {{"--ad-seconds", "nan"},
       "redlight: --ad-seconds: expected a number of seconds from 0 to 1000000"},
      {{"--ad-seconds", "-1"},
       "redlight: --ad-seconds: expected a number of seconds from 0 to 1000000"},
      {{"--ad-seconds", "1e309"},
       "redlight: --ad-seconds: expected a number of seconds from 0 to 1000000"},
      {{"--seed", "-1"},
       "redlight: --seed: expected a whole number from 0 to 18446744073709551615"},
      {{"--seed", "18446744073709551616"},
       "redlight: --seed: expected a whole number from 0 to 18446744073709551615"},
      {{"--seed", "+3"},
       "redlight: --seed: expected a whole number from 0 to 18446744073709551615"},
      {{"--seed", "1.5"},
       "redlight: --seed: expected a whole number from 0 to 18446744073709551615"},
      {{"--ads", "never"}, "redlight: --ads: expected finish, skip, fail or unsupported"},
      {{"--replay", "#run=AAAA", "--seed", "3"}, "redlight: --seed excludes --replay"},
      {{"--trace-poses"}, "redlight: --trace-poses requires --trace"},
  };
  for (const CommandLineBuild build : {CommandLineBuild::desktop, CommandLineBuild::browser}) {
    for (const auto& c : cases) {
      // Names the option and build but not the value, so failing rows of one option share a label.
      SCOPED_TRACE(c.args.front() + (build == CommandLineBuild::desktop ? " desktop" : " page"));
      CommandLine line;
      const CommandLineOutcome o = parse(build, c.args, line);
      EXPECT_FALSE(o.run);
      EXPECT_EQ(o.exit_code, 2);
      // Without a newline find gives npos, and substr then compares the whole message.
      EXPECT_EQ(o.message.substr(0, o.message.find('\n')), c.message);
    }
  }
}

TEST(CommandLine, GoodValuesReachTheRun) {
  CommandLine line;
  const CommandLineOutcome o = parse(CommandLineBuild::browser,
                                     {"--seed", "18446744073709551615", "--dt", "0.0125",
                                      "--ad-seconds", "0", "--autoplay", "--trace", "-", "--fast"},
                                     line);
  ASSERT_TRUE(o.run) << o.message;
  // The largest 64-bit seed: read through a double it would round up to 2^64 and no longer fit.
  EXPECT_EQ(line.game.seed, 18446744073709551615u);
  EXPECT_EQ(line.game.dt, 0.0125);
  EXPECT_TRUE(line.dt_given);
  EXPECT_EQ(line.game.ad_seconds, 0.0);
  EXPECT_TRUE(line.game.autoplay && line.fast);
  // The page writes no file and plays no window flag.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--trace", "t.jsonl"}, {"--input", "s.json"}, {"--frames", "3"}}) {
    CommandLine refused;
    // Only the refusal is checked here, not its wording.
    EXPECT_FALSE(parse(CommandLineBuild::browser, args, refused).run) << args.front();
  }
}

TEST(CommandLine, RangesAreWrittenAsPeopleWriteThem) {
  EXPECT_EQ(range_number(0.0001), "0.0001");
  EXPECT_EQ(range_number(1e6), "1000000");
  EXPECT_EQ(range_number(0.5), "0.5");
  // Has no short decimal form, so 17 significant digits are kept; six would print 0.0166667, a
  // different number.
  EXPECT_EQ(range_number(1.0 / 60.0), "0.016666666666666666");
  EXPECT_EQ(range_number(1e300), "1e+300");
}

}  // namespace
}  // namespace rl
