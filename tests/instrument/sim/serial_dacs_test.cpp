// The serial DAC loads: the shift register, the latch on the load pulse and the polarity
// relay, driven access by access.
#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace {

TEST(SerialDacs, FineLoadLatchesTheTwosComplementCode) {
  struct Case {
    int count;
    std::uint16_t code;
  };
  for (const Case c : {Case{-1, 0xFFFF}, Case{32700, 0x7FBC}, Case{-32700, 0x8044}, Case{0, 0},
                       Case{5000, 5000}}) {
    SCOPED_TRACE(c.count);
    SimFixture f;
    hand::load_fine_dac(f.sim, c.count);
    EXPECT_EQ(f.sim.fine_dac_count(), c.count);
    EXPECT_EQ(f.sim.main_dac_code(), 0);
  }
}

TEST(SerialDacs, MainLoadLatchesTheMagnitudeAndThePulseSetsThePolarity) {
  SimFixture f;
  hand::load_main_dac(f.sim, -21000);
  EXPECT_EQ(f.sim.main_dac_code(), 21000);
  EXPECT_EQ(f.sim.main_dac_polarity(), -1);
  EXPECT_EQ(f.sim.fine_dac_count(), 0);
  hand::load_main_dac(f.sim, 0);  // no pulse: the relay stays negative
  EXPECT_EQ(f.sim.main_dac_code(), 0);
  EXPECT_EQ(f.sim.main_dac_polarity(), -1);
  hand::load_main_dac(f.sim, 548);
  EXPECT_EQ(f.sim.main_dac_code(), 548);
  EXPECT_EQ(f.sim.main_dac_polarity(), 1);
}

TEST(SerialDacs, BitsWithoutALoadPulseChangeNoOutput) {
  SimFixture f;
  hand::load_fine_dac(f.sim, 1234);
  // Sixteen bits of another code shifted in, then the clock pulse without a select.
  hand::start_pacer(f.sim, hand::divisor_40_hz);
  for (int bit = 0; bit < 16; ++bit) {
    f.sim.write_port(0x306, 5);
    hand::wait_period(f.sim);
    f.sim.write_port(0x306, 13);
    hand::wait_period(f.sim);
    f.sim.write_port(0x306, 5);
  }
  f.sim.write_port(0x306, 1);
  f.sim.write_port(0x306, 9);
  f.sim.write_port(0x306, 1);
  hand::stop_pacer(f.sim);
  EXPECT_EQ(f.sim.fine_dac_count(), 1234);
  EXPECT_EQ(f.sim.main_dac_code(), 0);
  // The register kept the 16 ones (the clock without select shifted a 0 in): a load pulse
  // now latches them.
  f.sim.write_port(0x305, 0x13);
  f.sim.write_port(0x306, 9);
  f.sim.write_port(0x306, 1);
  f.sim.write_port(0x305, 3);
  EXPECT_EQ(f.sim.fine_dac_count(), static_cast<std::int16_t>(0xFFFE));
}

TEST(SerialDacs, NothingReachesTheDacsBeforeTheCardIsSetUp) {
  SimTime time;
  SimulatedInstrument sim(time, quiet_bench(), 1);  // no control words written
  hand::load_fine_dac(sim, 5000);
  EXPECT_EQ(sim.fine_dac_count(), 0);
  hand::init_card(sim);
  hand::load_fine_dac(sim, 5000);
  EXPECT_EQ(sim.fine_dac_count(), 5000);
}

}  // namespace
