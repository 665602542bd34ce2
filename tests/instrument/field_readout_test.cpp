#include "instrument/field_readout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port_script.h"
#include "support/test_context.h"

namespace {
using Steps = std::vector<std::string>;

TEST(ReadField, FollowsTheConverterProtocol) {
  TestContext t;
  t.ports.queue_reads(0x300, {0x45, 0x80, 0x64});
  read_field(t.ctx);

  Steps expected = {"cli",   "out 43 b6", "out 42 b0", "out 42 4d",
                    "in 61", "out 61 21", "out 304 2", "out 304 3"};
  for (int i = 0; i < 12; ++i) expected.push_back("wait");
  for (const char* step : {"out 304 9", "in 300 45", "out 304 1", "in 300 80", "out 304 3",
                           "in 300 64", "out 304 2", "in 61", "out 61 20", "sti"})
    expected.push_back(step);
  EXPECT_EQ(protocol_steps(t.ports.accesses), expected);
  EXPECT_EQ(t.state.field_count, 100);
  EXPECT_EQ(t.state.field_overflow, 0);
  EXPECT_EQ(t.test_screen.screen.row_text(12), std::string(80, ' '));
}

// Sign and magnitude with the sign bit set for a positive field; only bit 7 of the status
// byte is the overflow.
TEST(ReadField, DecodesSignMagnitudeCountsAndTheOverflowBit) {
  const struct {
    std::uint8_t status, high, low;
    float count, overflow;
  } cases[] = {
      {0x00, 0x80, 0x01, 1, 0},        {0x00, 0x00, 0x01, -1, 0},  {0x7F, 0xFF, 0xFF, 32767, 0},
      {0x80, 0x7F, 0xFF, -32767, 128}, {0xFF, 0x80, 0x00, 0, 128}, {0x81, 0x12, 0x34, -0x1234, 128},
  };
  for (const auto& c : cases) {
    TestContext t;
    t.ports.queue_reads(0x300, {c.status, c.high, c.low});
    read_field(t.ctx);
    EXPECT_EQ(t.state.field_count, c.count) << std::hex << int{c.high} << int{c.low};
    EXPECT_EQ(t.state.field_overflow, c.overflow) << std::hex << int{c.status};
  }
}

// A clock that keeps what row 12 showed at each pause, to see that every reading is shown
// before its pause.
class RowAtPauseClock : public ManualClock {
 public:
  explicit RowAtPauseClock(Screen& screen) : screen_(screen) {}
  void pause_s(double seconds) override {
    rows.push_back(screen_.row_text(12).substr(0, 26));
    ManualClock::pause_s(seconds);
  }
  std::vector<std::string> rows;

 private:
  Screen& screen_;
};

struct SettlingCase {
  const char* name;
  std::vector<int> counts;
  std::vector<bool> overflow;
  int readings;
  // Counts: the last two differences of readings without overflow over 2, squared and
  // averaged; the first difference (the field still settling after the DAC load) only
  // when it is the only one.
  float scatter;
};

void PrintTo(const SettlingCase& c, std::ostream* os) {
  *os << c.name;
}

class WaitFieldStable : public ::testing::TestWithParam<SettlingCase> {};

TEST_P(WaitFieldStable, ReadsUntilTwoReadingsAgreeWithinOneCountWithoutOverflow) {
  const SettlingCase& c = GetParam();
  TestContext t;
  RowAtPauseClock clock(t.test_screen.screen);
  Context ctx{t.state, t.ports, t.test_screen.screen, t.keyboard, clock};
  t.state.field_count = 555;  // a stale reading is not the first comparison
  t.state.field_overflow = 128;
  for (std::size_t i = 0; i < c.counts.size(); ++i)
    queue_field_reading(t.ports, c.counts[i], i < c.overflow.size() && c.overflow[i]);
  queue_field_reading(t.ports, 9000);  // a reading too many would show up here

  wait_field_stable(ctx);

  EXPECT_EQ(converter_sequences(t.ports.accesses), Steps(c.readings, "field"));
  EXPECT_EQ(clock.pauses, std::vector<double>(c.readings, 0.3));
  EXPECT_EQ(clock.rows.size(), static_cast<std::size_t>(c.readings));
  EXPECT_EQ(t.state.field_count, c.counts[c.readings - 1]);
  EXPECT_EQ(t.state.field_overflow, 0);
  EXPECT_NEAR(t.state.field_scatter, c.scatter, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Settling, WaitFieldStable,
    ::testing::Values(SettlingCase{"ZeroAtOnce", {0}, {}, 1, 0},
                      SettlingCase{"OneCountAtOnce", {1}, {}, 1, 0},
                      SettlingCase{"MinusOneCountAtOnce", {-1}, {}, 1, 0},
                      SettlingCase{"TwoCountsNeedASecondReading", {2, 2}, {}, 2, 0},
                      SettlingCase{"AgreeWithinOne", {100, 101}, {}, 2, 0.70710678f},
                      SettlingCase{"DriftThenAgree", {100, 103, 104}, {}, 3, 0.70710678f},
                      SettlingCase{"NegativeField", {-400, -402, -401}, {}, 3, 0.70710678f},
                      SettlingCase{"NoiseAfterTheSettling", {100, 140, 133, 138, 138}, {}, 5, 2.5f},
                      SettlingCase{"OverflowKeepsReading", {50, 50, 50}, {true, true}, 3, 0},
                      SettlingCase{"OverflowAtZero", {0, 0}, {true}, 2, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Row 12 shows each reading with its change from the one before (the first from 0).
TEST(WaitFieldStable, ShowsEachReadingAndItsChangeOnRow12) {
  TestContext t;
  RowAtPauseClock clock(t.test_screen.screen);
  Context ctx{t.state, t.ports, t.test_screen.screen, t.keyboard, clock};
  queue_field_readings(t.ports, {100, -153, -153});

  wait_field_stable(ctx);

  EXPECT_EQ(clock.rows,
            (std::vector<std::string>{"H [mT]:    +3.95\xF1  3.95   ",  // 100 x 0.03947287 from 0
                                      "H [mT]:    -6.04\xF1  9.99   ",  // 253 counts of change
                                      "H [mT]:    -6.04\xF1  0.00   "}));
  EXPECT_EQ(t.test_screen.screen.cursor_row(), 13);  // the line was ended
  EXPECT_EQ(t.test_screen.screen.cursor_column(), 1);
}

}  // namespace
