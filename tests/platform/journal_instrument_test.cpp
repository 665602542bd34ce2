/*
 * Checks how the simulated bench is described for the journal: the file name, a checksum of the
 * text passed in, the seed, and the speed as a short word or number.
 */
#include "platform/journal_instrument.h"

#include <gtest/gtest.h>

namespace {
TEST(JournalInstrument, NamesTheBenchByItsChecksumSeedAndSpeed) {
  // "123456789" is the CRC-32 check text: its checksum is cbf43926.
  const InstrumentDescription d =
      simulated_instrument_description("bancada.ini", "123456789", 42, SpeedSetting{true, 1});
  EXPECT_TRUE(d.simulated);
  EXPECT_EQ(d.bench_file, "bancada.ini");
  EXPECT_EQ(d.bench_crc32, "cbf43926");
  EXPECT_EQ(d.seed, 42u);
  EXPECT_EQ(d.speed, "fast");

  EXPECT_EQ(simulated_instrument_description("", "", 1, SpeedSetting{false, 1}).bench_file,
            "built-in");
  EXPECT_EQ(simulated_instrument_description("", "", 1, SpeedSetting{false, 1}).bench_crc32,
            "00000000");
  EXPECT_EQ(simulated_instrument_description("", "", 1, SpeedSetting{false, 1}).speed, "realtime");
  // A paced factor other than 1 is appended after a colon; at 1 the word stands alone.
  EXPECT_EQ(simulated_instrument_description("", "", 1, SpeedSetting{false, 2.5}).speed,
            "realtime:2.5");
  // With the third member also true, the bare factor replaces the word fast.
  EXPECT_EQ(simulated_instrument_description("", "", 1, SpeedSetting{true, 20, true}).speed, "20");
}
}  // namespace
