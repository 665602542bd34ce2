/*
 * Checks how the card's command line is split between its own options and the program to run, and
 * which argument lists are refused with a CardOptionError. The tests hand argument lists straight
 * to the parser, so no program is started.
 */
#include "trapped-card/card_options.h"

#include <gtest/gtest.h>

namespace {

using trapped_card::CardOptionError;
using trapped_card::parse_card_options;

TEST(CardOptions, ReadsTheOptionsAndTheProgramAfterTheDashes) {
  // --trace stands on both sides of the dashes: t.txt must become trace_path, while the later
  // vsm.txt must stay in command untouched.
  const auto o = parse_card_options({"--bench", "b.ini", "--seed", "7", "--speed", "4", "--trace",
                                     "t.txt", "--refuse-ioperm", "--", "vsm", "--instrument",
                                     "ports", "--trace", "vsm.txt"});
  EXPECT_EQ(o.bench_path, "b.ini");
  EXPECT_EQ(o.seed, 7u);
  EXPECT_EQ(o.speed, 4);
  EXPECT_EQ(o.trace_path, "t.txt");
  EXPECT_TRUE(o.refuse_ioperm);
  EXPECT_EQ(o.command,
            (std::vector<std::string>{"vsm", "--instrument", "ports", "--trace", "vsm.txt"}));

  // The program's name ends the card's options as "--" does.
  EXPECT_EQ(parse_card_options({"--seed", "3", "vsm", "--seed", "4"}).command,
            (std::vector<std::string>{"vsm", "--seed", "4"}));
  EXPECT_TRUE(parse_card_options({"-h"}).help);
  EXPECT_TRUE(parse_card_options({"-V"}).version);

  const auto plain = parse_card_options({"--", "vsm"});
  EXPECT_EQ(plain.speed, 1);
  // A seed that was not given stays empty, which keeps it distinct from an explicit --seed 0.
  EXPECT_FALSE(plain.seed.has_value());
  EXPECT_FALSE(plain.refuse_ioperm);
}

TEST(CardOptions, RefusesWhatCannotRun) {
  // Each case pairs arguments with the start of the message expected; a speed of 1000 is refused
  // with the same opening words as 0.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bench", "b.ini"}, "the program to run goes after --"},
      {{"--"}, "the program to run goes after --"},
      {{"--speed", "0", "--", "vsm"}, "--speed takes a factor above 0"},
      {{"--speed", "1000", "--", "vsm"}, "--speed takes a factor above 0"},
      {{"--seed", "x", "--", "vsm"}, "--seed takes a whole number"},
      {{"--trace"}, "--trace needs a value"},
      {{"--trace=", "--", "vsm"}, "--trace needs a value"},
      {{"--refuse-ioperm=yes", "--", "vsm"}, "--refuse-ioperm takes no value"},
      {{"--fast", "--", "vsm"}, "unknown option '--fast'"},
      // The card's operator reads the program's screen log; it cannot be sent elsewhere.
      {{"--", "vsm", "--screen-log", "s.txt"}, "the card's operator reads the screen log"},
      {{"--", "vsm", "--screen-log=s.txt"}, "the card's operator reads the screen log"},
  };
  for (const auto& [args, message] : cases) {
    try {
      parse_card_options(args);
      // Reached only when the parser did not throw; the failure is recorded without stopping, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted " << testing::PrintToString(args);
    } catch (const CardOptionError& e) {
      EXPECT_TRUE(e.message.starts_with(message)) << e.message;
    }
  }
}

}  // namespace
