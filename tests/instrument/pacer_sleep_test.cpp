// The pacer wait's sleep before the fall it expects: the card sees the same accesses in the
// same order, only fewer polls; a wake-up past the fall is a lost period, never a short one.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/wake_up_margin.h"
#include "instrument/drive_tables.h"
#include "instrument/field_output.h"
#include "instrument/field_readout.h"
#include "instrument/moment_acquisition.h"
#include "instrument/pacer.h"
#include "port_script.h"
#include "support/manual_clock.h"
#include "support/scripted_keyboard.h"
#include "support/test_screen.h"

namespace {

// A clock in nanoseconds that every port access moves on by 1 us; its sleeps (when
// allowed) end wake_late_ns after their target.
class NsClock : public ManualClock {
 public:
  std::int64_t monotonic_ns() override { return now_ns; }
  std::optional<std::int64_t> sleep_until_ns(std::int64_t target_ns) override {
    if (!sleeps || target_ns <= now_ns) return std::nullopt;
    ++sleep_count;
    now_ns = target_ns + wake_late_ns;
    return now_ns;
  }
  std::int64_t now_ns = 1'000'000'000;
  bool sleeps = false;
  std::int64_t wake_late_ns = 0;
  int sleep_count = 0;
};

// Timer channel 2 as a square wave on that clock: high from the gate's opening for half a
// period, then low for half, every divisor / 1193182 s. The other ports read 0x80.
class SquareWaveCard : public PortIo {
 public:
  explicit SquareWaveCard(NsClock& clock) : clock_(clock) {}
  std::uint8_t read_port(std::uint16_t port) override {
    clock_.now_ns += kAccessNs;
    std::uint8_t value = 0x80;
    if (port == 0x61) {
      const std::int64_t period_ns = divisor_ * 1'000'000'000LL / 1'193'182;
      const bool high = gate_open_ && (clock_.now_ns - gate_ns_) % period_ns < period_ns / 2;
      value = static_cast<std::uint8_t>(latch_ | (high ? 0x20 : 0));
    }
    accesses.push_back({PortAccess::in, port, value});
    return value;
  }
  void write_port(std::uint16_t port, std::uint8_t value) override {
    clock_.now_ns += kAccessNs;
    accesses.push_back({PortAccess::out, port, value});
    if (port == 0x42) divisor_ = divisor_ / 256 + value * 256;  // low byte, then high
    if (port == 0x61) {
      latch_ = value & 0x03;
      if ((value & 1) != 0 && !gate_open_) gate_ns_ = clock_.now_ns;
      gate_open_ = (value & 1) != 0;
    }
  }
  void mask_interrupts() override { accesses.push_back({PortAccess::cli, 0, 0}); }
  void unmask_interrupts() override { accesses.push_back({PortAccess::sti, 0, 0}); }

  std::vector<PortAccess> accesses;

 private:
  static constexpr std::int64_t kAccessNs = 1000;
  NsClock& clock_;
  std::int64_t divisor_ = 1;
  bool gate_open_ = false;
  std::int64_t gate_ns_ = 0;
  std::uint8_t latch_ = 0;
};

struct SequenceRun {
  std::vector<std::string> steps;
  int polls = 0;
  int sleeps = 0;
  bool intact = false;
};

SequenceRun run_sequence(void (*sequence)(Context&), bool sleeps, std::int64_t wake_late_ns = 0) {
  RunState state;
  fill_drive_tables(state);
  NsClock clock;
  clock.sleeps = sleeps;
  clock.wake_late_ns = wake_late_ns;
  SquareWaveCard card(clock);
  TestScreen screen;
  ScriptedKeyboard keyboard;
  Context ctx{state, card, screen.screen, keyboard, clock};
  sequence(ctx);
  SequenceRun run;
  run.steps = protocol_steps(card.accesses);
  for (const PortAccess& a : card.accesses) run.polls += a.kind == PortAccess::in && a.port == 0x61;
  run.sleeps = clock.sleep_count;
  run.intact = state.pacer_watch.sequence_intact();
  return run;
}

void acquisition(Context& ctx) {
  std::vector<std::uint8_t> raw(acquisition::kBytes);
  DriveCodes drive{};
  for (int i = 0; i < acquisition::kPhasePoints; ++i)
    drive[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ctx.state.drive_table[i + 1]);
  acquire_pickup(ctx, drive, raw);
}

void field_reading(Context& ctx) {
  read_field(ctx);
}

void dac_load(Context& ctx) {
  write_main_dac(ctx, -458);
}

struct SequenceCase {
  const char* name;
  void (*run)(Context&);
};

TEST(PacerSleep, EverySequenceKeepsItsAccessesAndPollsLess) {
  for (const SequenceCase& c :
       {SequenceCase{"acquisition", acquisition}, SequenceCase{"field reading", field_reading},
        SequenceCase{"DAC load", dac_load}}) {
    const SequenceRun spinning = run_sequence(c.run, false);
    const SequenceRun sleeping = run_sequence(c.run, true, 5'000);
    EXPECT_EQ(sleeping.steps, spinning.steps) << c.name;
    EXPECT_TRUE(spinning.intact && sleeping.intact) << c.name;
    const int waits = wait_count(spinning.steps);
    EXPECT_EQ(sleeping.sleeps, waits) << c.name;
    // Spinning polls the whole period; sleeping only the margin before each fall.
    EXPECT_LT(sleeping.polls, spinning.polls / 2) << c.name;
    EXPECT_LE(sleeping.polls, waits * (WakeUpMargin::max_margin_ns / 1000 + 3)) << c.name;
  }
}

// A host that wakes after the fall has missed it: the wait sees the next one, a whole
// period late, and the sequence is broken rather than short.
TEST(PacerSleep, AWakeUpPastTheFallIsALostPeriod) {
  const SequenceRun late = run_sequence(acquisition, true, WakeUpMargin::max_margin_ns + 50'000);
  EXPECT_FALSE(late.intact);
}

TEST(WakeUpMargin, FollowsTheLatestPeakWithinItsBounds) {
  WakeUpMargin margin;
  EXPECT_EQ(margin.margin_ns(), WakeUpMargin::max_margin_ns);  // nothing measured yet
  for (int i = 0; i < 5000; ++i) margin.woke(0, 2'000);
  EXPECT_EQ(margin.margin_ns(), WakeUpMargin::min_margin_ns);
  margin.woke(0, 100'000);  // one slow wake-up
  EXPECT_EQ(margin.margin_ns(), 100'000 + 50'000 + WakeUpMargin::spare_ns);
  margin.woke(0, 10'000'000);
  EXPECT_EQ(margin.margin_ns(), WakeUpMargin::max_margin_ns);
  for (int i = 0; i < 5000; ++i) margin.woke(0, 20'000);  // the stall is forgotten
  EXPECT_EQ(margin.margin_ns(), 20'000 + 10'000 + WakeUpMargin::spare_ns);
  margin.woke(100, 0);  // early: counts as on time
  EXPECT_GE(margin.margin_ns(), WakeUpMargin::min_margin_ns);
}

}  // namespace
