// A stop request becomes ProgramExit{3} only at a safe point, and every way out of a run
// but "F" leaves both field DACs written with 0.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "instrument/field_output.h"
#include "instrument/pacer.h"

#include "core/program_exit.h"
#include "platform/run_guard.h"
#include "platform/sequence_safe_point.h"
#include "platform/stop_request.h"
#include "platform/stoppable_clock.h"
#include "support/manual_clock.h"
#include "support/recording_ports.h"
#include "support/test_context.h"

namespace {

constexpr std::uint16_t kDacDataPort = 0x306;
constexpr std::uint16_t kDacSelectPort = 0x305;
constexpr std::uint8_t kFineLoad = 0x13;
constexpr std::uint8_t kMainLoad = 0x43;

class StopTest : public testing::Test {
 protected:
  void SetUp() override { clear_stop_request(); }
  void TearDown() override { clear_stop_request(); }
};

// The DAC loads in the accesses, as (load select, 16-bit code shifted out before it).
std::vector<std::pair<std::uint8_t, unsigned>> dac_loads(const RecordingPorts& ports) {
  std::vector<std::pair<std::uint8_t, unsigned>> loads;
  unsigned code = 0;
  std::uint8_t data = 0;
  for (const auto& a : ports.accesses) {
    if (a.kind != PortAccess::out) continue;
    if (a.port == kDacDataPort) {
      if ((a.value & 0x08) != 0) code = (code << 1) | ((data & 0x04) != 0 ? 1u : 0u);
      data = a.value;
    } else if (a.port == kDacSelectPort && (a.value == kFineLoad || a.value == kMainLoad)) {
      loads.emplace_back(a.value, code & 0xFFFF);
      code = 0;
    }
  }
  return loads;
}

TEST_F(StopTest, ARunEndsOnlyAtTheEndOfAConverterSequence) {
  TestContext t;
  int after_sequence = 0;
  t.ctx.sequence_ended = sequence_safe_point([&] { ++after_sequence; });
  start_pacer(t.ctx, 800, SequenceKind::acquisition);
  request_stop();
  wait_pacer_period(t.ctx);
  EXPECT_EQ(t.ports.read_port(0x300), 0);
  const std::size_t accesses_before_stop = t.ports.accesses.size();
  try {
    stop_pacer(t.ctx);
    ADD_FAILURE() << "no exit at the end of the sequence";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 3);
  }
  // The sequence itself was complete: the gate closed and interrupts are on again; the
  // stop came before the step after the sequence.
  ASSERT_EQ(t.ports.accesses.size(), accesses_before_stop + 3);
  EXPECT_EQ(t.ports.accesses.back().kind, PortAccess::sti);
  EXPECT_FALSE(t.ports.interrupts_masked);
  EXPECT_EQ(after_sequence, 0);

  clear_stop_request();
  start_pacer(t.ctx, 800, SequenceKind::acquisition);
  stop_pacer(t.ctx);
  EXPECT_EQ(after_sequence, 1);
}

TEST_F(StopTest, APauseEndsTheRunBeforeOrAfterItRuns) {
  ManualClock inner;
  int told = 0;
  StoppableClock clock(inner, [&told] { ++told; });
  clock.pause_s(0.3);
  request_stop();
  EXPECT_THROW(clock.pause_s(0.3), ProgramExit);
  EXPECT_EQ(inner.pauses.size(), 1u);  // the second pause never started
  EXPECT_EQ(told, 2);                  // the progress line heard of both
  clock.bell();
  EXPECT_EQ(inner.bells, 1);
}

TEST_F(StopTest, ZeroingTheDacsIsNotCutShortByTheStop) {
  TestContext t;
  t.ctx.sequence_ended = sequence_safe_point();
  request_stop();
  zero_field_dacs(t.ctx);
  const std::vector<std::pair<std::uint8_t, unsigned>> zeros = {{kFineLoad, 0}, {kMainLoad, 0}};
  EXPECT_EQ(dac_loads(t.ports), zeros);
  EXPECT_FALSE(t.ports.interrupts_masked);
}

// At the end of a run the loads that keep losing periods ask for a key that never comes
// (the keys have run out): the fine DAC's load must not keep the main DAC from its 0.
TEST_F(StopTest, ZeroingLoadsBothDacsEvenWhenNoKeyAnswersTheLostPeriods) {
  TestContext t;
  LosingClock clock;
  Context ctx{t.state, t.ports, t.test_screen.screen, t.keyboard, clock};
  zero_field_dacs(ctx);
  const auto loads = dac_loads(t.ports);
  ASSERT_EQ(loads.size(), 8u);  // each load tried four times
  EXPECT_EQ(loads.front(), std::make_pair(kFineLoad, 0u));
  EXPECT_EQ(loads.back(), std::make_pair(kMainLoad, 0u));
  EXPECT_FALSE(t.ports.interrupts_masked);
}

TEST_F(StopTest, EveryEndButFZeroesBothDacs) {
  using Loads = std::vector<std::pair<std::uint8_t, unsigned>>;
  struct Case {
    const char* name;
    std::function<void(Context&)> program;
    int status;
    std::string message;
    Loads loads;
  };
  const std::vector<Case> cases = {
      {"F", [](Context&) {}, 0, "", {}},
      {"exit 0", [](Context&) { throw ProgramExit{0}; }, 0, "", {}},
      // The load under way when the stop comes is finished, then both DACs go to 0.
      {"stop during a load",
       [](Context& c) {
         request_stop();
         write_main_dac(c, 100);
         write_main_dac(c, 200);
       },
       3,
       "",
       {{kMainLoad, 100}, {kFineLoad, 0}, {kMainLoad, 0}}},
      {"keys run out",
       [](Context& c) {
         write_main_dac(c, -300);
         c.keyboard.wait_key(KeyWait::question);
       },
       3,
       "",
       {{kMainLoad, 300}, {kFineLoad, 0}, {kMainLoad, 0}}},
      {"failure",
       [](Context&) { throw std::runtime_error("bad bench"); },
       1,
       "bad bench",
       {{kFineLoad, 0}, {kMainLoad, 0}}},
  };
  for (const auto& c : cases) {
    TestContext t;
    t.ctx.sequence_ended = sequence_safe_point();
    clear_stop_request();
    const RunOutcome outcome = run_guarded(t.ctx, c.program);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(outcome.message, c.message) << c.name;
    EXPECT_EQ(dac_loads(t.ports), c.loads) << c.name;
    EXPECT_FALSE(t.ports.interrupts_masked) << c.name;
  }
}

TEST_F(StopTest, AFileErrorIsShownAndWaitsForAKeyAfterTheDacsAreZero) {
  TestContext t;
  t.keyboard.type("x");
  const RunOutcome outcome = run_guarded(t.ctx, [](Context&) {
    throw FileError{"File not found", "VSM.INI"};
  });
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.message, "VSM.INI: File not found");  // for stderr
  EXPECT_EQ(dac_loads(t.ports).size(), 2u);
  EXPECT_EQ(t.test_screen.screen.row_text(30),
            "File not found. Hit any key to return to system" + std::string(33, ' '));
  EXPECT_TRUE(t.keyboard.empty());  // the key was taken

  // With no key to come (headless, keys run out) the program ends all the same.
  TestContext none;
  EXPECT_EQ(run_guarded(none.ctx, [](Context&) { throw FileError{std::string(100, 'e')}; }).status,
            1);
  EXPECT_EQ(none.test_screen.screen.row_text(30),
            std::string(47, 'e') + ". Hit any key to return to system");
}

}  // namespace
