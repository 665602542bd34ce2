// Timer channel 2 as the pacer: its square wave's edges, the gate, and the fast-mode jump of
// a polling read of port 0x61 to the next edge.
#include "instrument/sim/timer_channel.h"

#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace {

// The time the given number of input clocks takes, rounded up to the next ns (in 128 bits,
// so that spans of days fit).
__extension__ using Wide = __int128;
std::int64_t ticks_ns(std::int64_t ticks) {
  const Wide product = static_cast<Wide>(ticks) * 1'000'000'000;
  return static_cast<std::int64_t>((product + TimerChannel2::input_clock_hz - 1) /
                                   TimerChannel2::input_clock_hz);
}

TimerChannel2 running_channel(std::uint16_t divisor, std::int64_t start_ns) {
  TimerChannel2 timer;
  timer.write_control(0, 0xB6);
  timer.write_count(0, static_cast<std::uint8_t>(divisor & 0xFF));
  timer.write_count(0, static_cast<std::uint8_t>(divisor >> 8));
  timer.set_gate(start_ns, true);
  return timer;
}

TEST(TimerChannel, SquareWaveEdgesFollowTheDivisor) {
  // Mode 3: high for (N + 1) / 2 clocks, low for N / 2; odd divisors included.
  for (const std::uint16_t divisor : {std::uint16_t{1492}, std::uint16_t{19888},
                                      std::uint16_t{29832}, std::uint16_t{3}, std::uint16_t{7}}) {
    SCOPED_TRACE(divisor);
    const std::int64_t start_ns = 5'000'000;
    const TimerChannel2 timer = running_channel(divisor, start_ns);
    const std::int64_t high = (divisor + 1) / 2;
    EXPECT_TRUE(timer.output(start_ns));
    std::int64_t now_ns = start_ns;
    for (int period = 0; period < 5; ++period) {
      const std::int64_t fall_ns = start_ns + ticks_ns(period * divisor + high);
      const std::int64_t rise_ns = start_ns + ticks_ns((period + 1) * divisor);
      EXPECT_EQ(timer.next_edge_ns(now_ns), fall_ns);
      EXPECT_TRUE(timer.output(fall_ns - 1));
      EXPECT_FALSE(timer.output(fall_ns));
      EXPECT_EQ(timer.next_edge_ns(fall_ns), rise_ns);
      EXPECT_FALSE(timer.output(rise_ns - 1));
      EXPECT_TRUE(timer.output(rise_ns));
      now_ns = rise_ns;
    }
  }
}

TEST(TimerChannel, ExactOverLongSpans) {
  // The edge is where the integer clock count puts it, after a few minutes of 800 Hz and
  // after days of it, beyond the spans whose clock count times 10^9 fits in 64 bits.
  const TimerChannel2 timer = running_channel(1492, 0);
  for (const std::int64_t periods : {std::int64_t{1'000'000}, std::int64_t{100'000'000}}) {
    const std::int64_t edge_ns = ticks_ns(periods * 1492);
    EXPECT_FALSE(timer.output(edge_ns - 1)) << periods;
    EXPECT_TRUE(timer.output(edge_ns)) << periods;
    EXPECT_EQ(timer.next_edge_ns(edge_ns - 1), edge_ns) << periods;
  }
}

TEST(TimerChannel, GateHoldsTheOutputHighAndRestartsTheCount) {
  TimerChannel2 timer = running_channel(1492, 0);
  const std::int64_t closed_ns = ticks_ns(1492 / 2) + 100;  // during the low half
  EXPECT_FALSE(timer.output(closed_ns));
  timer.set_gate(closed_ns, false);
  EXPECT_TRUE(timer.output(closed_ns));
  EXPECT_EQ(timer.next_edge_ns(closed_ns), -1);
  const std::int64_t reopened_ns = 10'000'000;
  timer.set_gate(reopened_ns, true);
  EXPECT_TRUE(timer.output(reopened_ns));
  EXPECT_EQ(timer.next_edge_ns(reopened_ns), reopened_ns + ticks_ns(746));
}

TEST(TimerChannel, NewModeWordStopsTheWaveUntilACountIsLoaded) {
  TimerChannel2 timer = running_channel(1492, 0);
  timer.write_control(2'000'000, 0xB6);
  timer.write_count(2'000'000, 0xD4);  // only the low byte so far
  EXPECT_EQ(timer.next_edge_ns(2'000'000), -1);
  EXPECT_TRUE(timer.output(2'600'000));
  timer.write_count(3'000'000, 0x05);
  EXPECT_EQ(timer.next_edge_ns(3'000'000), 3'000'000 + ticks_ns(746));
  // Control words for channels 0 and 1 leave channel 2 alone.
  timer.write_control(3'000'000, 0x36);
  EXPECT_EQ(timer.divisor(), 1492u);
}

TEST(PacerThroughPorts, FirstWaitEndsHalfAPeriodAfterTheGateAndTheRestOnePeriodApart) {
  SimFixture f;
  hand::start_pacer(f.sim, hand::divisor_60_hz);
  const std::int64_t gate_ns = f.time.now_ns();
  std::vector<std::int64_t> ends_ns;
  std::vector<int> reads;
  for (int i = 0; i < 12; ++i) {
    reads.push_back(hand::wait_period(f.sim));
    ends_ns.push_back(f.time.now_ns());
  }
  hand::stop_pacer(f.sim);
  // Each wait ends on the falling edge, at the edge's time (the read that sees it is
  // the one that jumped there).
  EXPECT_EQ(ends_ns[0], gate_ns + ticks_ns(19888 / 2));
  for (int i = 1; i < 12; ++i) {
    EXPECT_EQ(ends_ns[i], gate_ns + ticks_ns(std::int64_t{i} * 19888 + 19888 / 2));
  }
  // About 11.5 periods of 60 Hz: the field converter's window.
  EXPECT_NEAR(static_cast<double>(ends_ns[11] - gate_ns) / 1e9, 11.5 / 60, 2e-4);
  for (const int n : reads) EXPECT_LE(n, 4);
}

TEST(PacerThroughPorts, OtherBitsOfPort0x61ReadBackAsWritten) {
  SimFixture f;
  f.sim.write_port(0x61, 0xCE);                   // gate closed, speaker and other bits set
  EXPECT_EQ(f.sim.read_port(0x61), 0xCE | 0x20);  // output high while the gate is closed
  hand::start_pacer(f.sim, hand::divisor_800_hz);
  hand::wait_period(f.sim);
  EXPECT_EQ(f.sim.read_port(0x61) & ~0x20, 0xCF);
  hand::stop_pacer(f.sim);
  EXPECT_EQ(f.sim.read_port(0x61), 0xCC | 0x20);
}

TEST(PacerThroughPorts, EveryAccessCostsTimeSoAClosedGateStillEndsAPoll) {
  SimFixture f;
  const std::int64_t before_ns = f.time.now_ns();
  for (int i = 0; i < 1000; ++i) f.sim.read_port(0x61);
  EXPECT_EQ(f.time.now_ns() - before_ns, 1000 * SimulatedInstrument::port_access_ns);
}

}  // namespace
