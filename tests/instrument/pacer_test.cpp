#include "instrument/pacer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "instrument/drive_tables.h"
#include "instrument/field_output.h"
#include "instrument/field_readout.h"
#include "instrument/moment_readout.h"
#include "port_script.h"
#include "support/test_context.h"

namespace {
using Steps = std::vector<std::string>;

TEST(InitIoCard, WritesTheTwoControlWordsAndNothingElse) {
  RecordingPorts ports;
  init_io_card(ports);
  EXPECT_EQ(protocol_steps(ports.accesses), (Steps{"out 303 92", "out 307 80"}));
}

struct PacedSequence {
  const char* name;
  std::function<void(Context&)> run;
  std::string divisor_low;
  std::string divisor_high;
};

void PrintTo(const PacedSequence& s, std::ostream* os) {
  *os << s.name;
}

class EverySequence : public ::testing::TestWithParam<PacedSequence> {};

// Each converter sequence programs channel 2 once, with the divisor of its own rate, low
// byte first, and keeps interrupts masked from before the mode word to after the gate is
// closed again.
TEST_P(EverySequence, ProgramsTheTimerOnceInsideTheMaskedStretch) {
  TestContext t;
  fill_drive_tables(t.state);
  GetParam().run(t.ctx);
  const Steps steps = protocol_steps(t.ports.accesses);

  ASSERT_GE(steps.size(), 8u);
  EXPECT_EQ(Steps(steps.begin(), steps.begin() + 6),
            (Steps{"cli", "out 43 b6", "out 42 " + GetParam().divisor_low,
                   "out 42 " + GetParam().divisor_high, "in 61", "out 61 21"}));
  EXPECT_EQ(Steps(steps.end() - 3, steps.end()), (Steps{"in 61", "out 61 20", "sti"}));
  EXPECT_EQ(t.ports.count(PortAccess::out, 0x43), 1);
  EXPECT_EQ(t.ports.count(PortAccess::out, 0x42), 2);
  EXPECT_EQ(t.ports.count(PortAccess::out, 0x61), 2);
  EXPECT_EQ(t.ports.count(PortAccess::cli, 0), 1);
  EXPECT_EQ(t.ports.count(PortAccess::sti, 0), 1);
  EXPECT_FALSE(t.ports.interrupts_masked);
}

INSTANTIATE_TEST_SUITE_P(
    Pacer, EverySequence,
    ::testing::Values(
        PacedSequence{"FieldReading60Hz", [](Context& c) { read_field(c); }, "b0", "4d"},
        PacedSequence{"DacLoad40Hz", [](Context& c) { write_fine_dac(c, 1); }, "88", "74"},
        // Unscripted, the pick-up reads code 0, a clipped signal: with the ATTENUATOR at
        // 1000 it is taken as it is, in one acquisition.
        PacedSequence{"Acquisition800Hz",
                      [](Context& c) {
                        c.state.attenuation = 1000;
                        measure_moment(c);
                      },
                      "d4", "5"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Pacer, DivisorIsTheNearestIntegerOfTheClockConstantOverTheFrequency) {
  // 1193280 / 800 = 1491.6 -> 1492; / 2560 = 466.125 -> 466; halves go to the even
  // neighbour: / 1920 = 621.5 -> 622, / 4224 = 282.5 -> 282.
  const struct {
    float frequency_hz;
    std::uint8_t low, high;
  } cases[] = {{60, 0xB0, 0x4D},   {40, 0x88, 0x74},   {800, 0xD4, 0x05},
               {2560, 0xD2, 0x01}, {1920, 0x6E, 0x02}, {4224, 0x1A, 0x01}};
  for (const auto& c : cases) {
    TestContext t;
    start_pacer(t.ctx, c.frequency_hz, SequenceKind::dac_load);
    EXPECT_EQ(t.ports.writes_to(0x42), (std::vector<std::uint8_t>{c.low, c.high}))
        << c.frequency_hz << " Hz";
  }
}

// The gate and speaker bits are the only ones the pacer changes in the system control port.
TEST(Pacer, ReadModifyWritesOfTheSystemControlPortKeepBitsTwoToSeven) {
  for (const int read : {0x00, 0x02, 0x5E, 0xDC, 0xFF}) {
    const auto before = static_cast<std::uint8_t>(read);
    TestContext t;
    t.ports.queue_reads(0x61, {before, before});
    start_pacer(t.ctx, 60, SequenceKind::field_reading);
    stop_pacer(t.ctx);
    EXPECT_EQ(t.ports.writes_to(0x61),
              (std::vector<std::uint8_t>{static_cast<std::uint8_t>(before | 0x01),
                                         static_cast<std::uint8_t>(before & 0xFC)}))
        << "read " << int{before};
  }
}

TEST(Pacer, StopClosesTheGateBeforeUnmasking) {
  TestContext t;
  start_pacer(t.ctx, 800, SequenceKind::acquisition);
  EXPECT_TRUE(t.ports.interrupts_masked);
  stop_pacer(t.ctx);
  EXPECT_EQ(Steps(protocol_steps(t.ports.accesses)).back(), "sti");
  EXPECT_FALSE(t.ports.interrupts_masked);
}

// A wait entered while the output is low must see it rise and fall again: it never ends on
// the low level it started in.
TEST(Pacer, WaitEnteredWithTheOutputLowWaitsForARiseThenAFall) {
  TestContext t;
  t.ports.queue_reads(0x61, {0x00, 0x01, 0x21, 0xFF, 0xDF, 0xAA});
  wait_pacer_period(t.ctx);
  EXPECT_EQ(t.ports.count(PortAccess::in, 0x61), 5);
  EXPECT_EQ(t.ports.read_port(0x61), 0xAA);
}

TEST(Pacer, WaitEnteredWithTheOutputHighEndsAtTheNextFall) {
  TestContext t;
  t.ports.queue_reads(0x61, {0x20, 0x20, 0x00, 0xAA});
  wait_pacer_period(t.ctx);
  EXPECT_EQ(t.ports.count(PortAccess::in, 0x61), 3);
  EXPECT_EQ(t.ports.read_port(0x61), 0xAA);
}

}  // namespace
