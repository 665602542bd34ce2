/*
 * Checks the host's command line in two stages: parse_host_options turns the arguments into
 * HostOptions or throws OptionError, then choose_display and choose_speed fill in what was not
 * asked for. The speed default depends on the display mode, so a caller needs the display settled
 * first. An explicit option wins over either default. Refusals are checked by the start of their
 * message.
 */
#include "platform/host_options.h"

#include <gtest/gtest.h>

namespace {

// Gives an unrelated option, to show that realtime_priority stays off unless asked for.
HostOptions none_hardened() {
  return parse_host_options({"--speed", "realtime"});
}

TEST(HostOptions, ReadsEveryOption) {
  // Mixes the two ways to give a value, as the next argument and after an equals sign, in one
  // call.
  const HostOptions o = parse_host_options(
      {"--display", "headless", "--keys", "k.txt", "--screenshot=s.png", "--screen-log", "log",
       "--speed", "2.5", "--bench", "b.ini", "--seed", "42", "--trace", "t.txt"});
  EXPECT_EQ(o.display, DisplayMode::headless);
  EXPECT_EQ(o.keys_path, "k.txt");
  EXPECT_EQ(o.screenshot_path, "s.png");
  EXPECT_EQ(o.screen_log_path, "log");
  // No --instrument was given, so this is the default. The seed and bench options above go with it
  // and are refused with ports.
  EXPECT_EQ(o.instrument, InstrumentKind::sim);
  // The first member is true for fast and the second is the factor to real time, so 2.5 is a paced
  // run at that factor.
  EXPECT_EQ(o.speed, (SpeedSetting{false, 2.5}));
  EXPECT_EQ(o.bench_path, "b.ini");
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.trace_path, "t.txt");
  EXPECT_FALSE(o.help);

  EXPECT_EQ(parse_host_options({"--speed", "fast"}).speed, (SpeedSetting{true, 1}));
  EXPECT_EQ(parse_host_options({"--speed=realtime"}).speed, (SpeedSetting{false, 1}));
  EXPECT_EQ(parse_host_options({"--instrument", "ports"}).instrument, InstrumentKind::ports);
  EXPECT_TRUE(parse_host_options({"--help"}).help);
  EXPECT_TRUE(parse_host_options({"-h"}).help);
  EXPECT_TRUE(parse_host_options({"-V"}).version);
  // A bare -- ends the options and is accepted with nothing after it. An argument that follows it
  // is refused even if it looks like an option, as the --help case below shows.
  EXPECT_TRUE(parse_host_options({"--zero-field", "--"}).zero_field);
  // A long name may be shortened to a prefix that fits it alone.
  EXPECT_EQ(parse_host_options({"--disp=headless"}).display, DisplayMode::headless);

  // --cpu is accepted here because --realtime-priority comes with it; alone it is refused.
  const HostOptions hardened = parse_host_options({"--realtime-priority", "--cpu", "3"});
  EXPECT_TRUE(hardened.realtime_priority);
  EXPECT_EQ(hardened.cpu, 3);
  EXPECT_FALSE(none_hardened().realtime_priority);
  EXPECT_EQ(parse_host_options({"--instrument", "ports", "--cpu=0"}).cpu, 0);

  // The check's seconds are optional: a following number is taken, an option is not.
  EXPECT_EQ(parse_host_options({}).check_host_s, std::nullopt);
  // Without a number the check lasts 60 seconds, while leaving the option out gives nullopt, so
  // the two can be told apart.
  EXPECT_EQ(parse_host_options({"--check-host"}).check_host_s, 60);
  EXPECT_EQ(parse_host_options({"--check-host", "5"}).check_host_s, 5);
  EXPECT_EQ(parse_host_options({"--check-host", "2.5"}).check_host_s, 2.5);
  // The argument after --check-host is an option, so it is left for the parser and the 60 seconds
  // stand.
  const HostOptions check = parse_host_options({"--check-host", "--cpu", "3"});
  EXPECT_EQ(check.check_host_s, 60);
  EXPECT_EQ(check.cpu, 3);
}

TEST(HostOptions, DefaultsFollowWhatTheHostOffers) {
  const HostOptions none = parse_host_options({});
  EXPECT_EQ(none.instrument, InstrumentKind::sim);
  EXPECT_EQ(none.seed, std::nullopt);
  // The first flag alone is enough for a window. The terminal needs both the second and the third:
  // with the third false the choice falls to headless.
  EXPECT_EQ(choose_display(none, {true, false, false}), DisplayMode::window);
  EXPECT_EQ(choose_display(none, {false, true, true}), DisplayMode::terminal);
  EXPECT_EQ(choose_display(none, {false, true, false}), DisplayMode::headless);
  EXPECT_EQ(choose_display(none, {false, false, false}), DisplayMode::headless);
  EXPECT_EQ(choose_display(parse_host_options({"--display", "terminal"}), {true, false, false}),
            DisplayMode::terminal);

  EXPECT_EQ(choose_speed(none, DisplayMode::window), (SpeedSetting{false, 1}));
  EXPECT_EQ(choose_speed(none, DisplayMode::terminal), (SpeedSetting{false, 1}));
  // Only a headless run defaults to fast; with a window or terminal the default is real time.
  EXPECT_EQ(choose_speed(none, DisplayMode::headless), (SpeedSetting{true, 1}));
  EXPECT_EQ(choose_speed(parse_host_options({"--speed", "realtime"}), DisplayMode::headless),
            (SpeedSetting{false, 1}));
}

TEST(HostOptions, RefusesBadOptionsAndValuesClearly) {
  // Each message is the start of the expected text. Some cases fail on a single value, others on
  // options that are valid alone but not together, such as ports with --speed. The long seed has
  // twenty digits and exceeds 64 bits, and in the last case --check-host takes the 5, which leaves
  // the 6 as a stray argument.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--colour"}, "unknown option '--colour'"},
      {{"--colour=red"}, "unknown option '--colour'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--s", "2"},
       "option '--s' is ambiguous: --screenshot or --screen-log or --speed or --seed"},
      {{"file.txt"}, "unexpected argument 'file.txt'"},
      {{"--", "--help"}, "unexpected argument '--help'"},
      {{"--display", "tv"}, "--display takes window, terminal or headless, not 'tv'"},
      {{"--display"}, "--display needs a value"},
      {{"--keys"}, "--keys needs a value"},
      {{"--keys="}, "--keys needs a file name"},
      {{"--instrument", "card"}, "--instrument takes sim or ports, not 'card'"},
      {{"--speed", "0"}, "--speed takes fast, realtime or a factor above 0"},
      {{"--speed", "-2"}, "--speed takes fast, realtime or a factor above 0"},
      {{"--speed", "2x"}, "--speed takes fast, realtime or a factor above 0"},
      {{"--speed", "nan"}, "--speed takes fast, realtime or a factor above 0"},
      {{"--seed", "-1"}, "--seed takes a whole number"},
      {{"--seed", "99999999999999999999"}, "--seed takes a whole number"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--instrument", "ports", "--speed", "fast"}, "--speed, --bench and --seed apply"},
      {{"--realtime-priority=yes"}, "--realtime-priority takes no value"},
      {{"--instrument", "ports", "--cpu", "-1"}, "--cpu takes a processor number from 0"},
      {{"--instrument", "ports", "--cpu", "two"}, "--cpu takes a processor number from 0"},
      {{"--cpu", "2"}, "--cpu applies to --instrument ports, --check-host or with"},
      {{"--check-host", "0"}, "--check-host takes a number of seconds above 0"},
      {{"--check-host", "5s"}, "--check-host takes a number of seconds above 0"},
      {{"--check-host", "5", "6"}, "unexpected argument '6'"},
  };
  for (const auto& [args, message] : cases) {
    try {
      parse_host_options(args);
      // Reached only if parsing did not throw. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "accepted " << testing::PrintToString(args);
    } catch (const OptionError& e) {
      EXPECT_TRUE(e.message.starts_with(message)) << e.message;
    }
  }
}

}  // namespace
