#include "instrument/field_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "port_script.h"
#include "support/test_context.h"

namespace {
using Steps = std::vector<std::string>;

// The steps of one DAC load from the protocol: optional polarity pulse, 16 bits MSB first
// (data for one period, then the clock raised for one), the load pulse, idle values.
Steps expected_load(unsigned code, const std::string& select, const std::string& polarity) {
  Steps s = {"cli", "out 43 b6", "out 42 88", "out 42 74", "in 61", "out 61 21"};
  if (!polarity.empty()) s.insert(s.end(), {"out 306 " + polarity, "wait", "out 306 1"});
  for (unsigned mask = 0x8000; mask != 0; mask >>= 1) {
    const bool one = (code & mask) != 0;
    s.insert(s.end(), {one ? "out 306 5" : "out 306 1", "wait", one ? "out 306 d" : "out 306 9",
                       "wait", one ? "out 306 5" : "out 306 1"});
  }
  s.insert(s.end(), {"out 305 " + select, "wait", "out 306 1", "wait", "out 306 9", "wait",
                     "out 306 1", "out 305 3", "in 61", "out 61 20", "sti"});
  return s;
}

TEST(WriteFineDac, MinusOneShiftsOutSixteenOnesAndPulsesTheFineLoadSelect) {
  TestContext t;
  write_fine_dac(t.ctx, -1);
  const Steps steps = protocol_steps(t.ports.accesses);
  EXPECT_EQ(steps, expected_load(0xFFFF, "13", ""));
  EXPECT_EQ(wait_count(steps), 35);
}

TEST(WriteMainDac, NegativeValueGivesTheNegativePulseThenTheClampedMagnitude) {
  TestContext t;
  write_main_dac(t.ctx, -25000);
  const Steps steps = protocol_steps(t.ports.accesses);
  EXPECT_EQ(steps, expected_load(0x5208, "43", "11"));
  EXPECT_EQ(wait_count(steps), 36);
}

TEST(WriteMainDac, ZeroGivesNoPulseSixteenZeroBitsAndTheMainLoadSelect) {
  TestContext t;
  write_main_dac(t.ctx, 0);
  const Steps steps = protocol_steps(t.ports.accesses);
  EXPECT_EQ(steps, expected_load(0, "43", ""));
  EXPECT_EQ(wait_count(steps), 35);
}

TEST(WriteMainDac, PositiveValueGivesThePositivePulse) {
  TestContext t;
  write_main_dac(t.ctx, 548);
  EXPECT_EQ(protocol_steps(t.ports.accesses), expected_load(548, "43", "21"));
}

// Clamping, rounding to the nearest integer (halves to even) and the two's complement of
// the fine DAC, read back from the bits shifted out.
TEST(FieldDacs, CodesOfValuesAtAndBeyondTheRanges) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    bool fine;
    float value;
    const char* loaded;
  } cases[] = {
      {true, -1, "fine -1"},         {true, 40000, "fine +32700"},  {true, -40000, "fine -32700"},
      {true, 32700, "fine +32700"},  {true, 2.5f, "fine +2"},       {true, 3.5f, "fine +4"},
      {true, -0.4f, "fine 0"},       {true, -0.6f, "fine -1"},      {true, -2.5f, "fine -2"},
      {true, nan, "fine 0"},         {false, 25000, "main +21000"}, {false, -25000, "main -21000"},
      {false, -548.5f, "main -548"}, {false, 0.4f, "main 0"},       {false, nan, "main 0"},
  };
  for (const auto& c : cases) {
    TestContext t;
    if (c.fine) {
      write_fine_dac(t.ctx, c.value);
    } else {
      write_main_dac(t.ctx, c.value);
    }
    EXPECT_EQ(converter_sequences(t.ports.accesses), Steps{c.loaded}) << c.value;
  }
  // The codes of the named limits, as the DAC receives them.
  TestContext fine_high, fine_low;
  write_fine_dac(fine_high.ctx, 40000);
  write_fine_dac(fine_low.ctx, -40000);
  EXPECT_EQ(protocol_steps(fine_high.ports.accesses), expected_load(0x7FBC, "13", ""));
  EXPECT_EQ(protocol_steps(fine_low.ports.accesses), expected_load(0x8044, "13", ""));
}

TEST(FieldDacs, MainValueBelowHalfACountStillSetsThePolarity) {
  TestContext t;
  write_main_dac(t.ctx, -0.4f);
  EXPECT_EQ(protocol_steps(t.ports.accesses), expected_load(0, "43", "11"));
}

TEST(FieldDacs, EveryLoadLeavesTheSerialLineAndTheSelectsIdle) {
  TestContext t;
  write_fine_dac(t.ctx, 12345);
  write_main_dac(t.ctx, -7);
  write_main_dac(t.ctx, 0);
  for (const std::uint16_t port : {std::uint16_t{0x305}, std::uint16_t{0x306}}) {
    const auto writes = t.ports.writes_to(port);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), port == 0x305 ? 3 : 1) << std::hex << port;
  }
  EXPECT_EQ(t.ports.writes_to(0x305), (std::vector<std::uint8_t>{0x13, 3, 0x43, 3, 0x43, 3}));
}

// zero_field, from the field converter's point of view: what is loaded and read, in order.
TEST(ZeroField, FieldAlreadyWithinOneCountOfZero) {
  TestContext t;
  queue_field_readings(t.ports, {1, -1, 0});
  zero_field(t.ctx);
  // One fine load of 0, one reading, two settling waits of one reading each.
  EXPECT_EQ(converter_sequences(t.ports.accesses), (Steps{"fine 0", "field", "field", "field"}));
  EXPECT_EQ(t.clock.pauses.size(), 2u);
  EXPECT_FLOAT_EQ(t.state.field_mean, static_cast<float>(-1 * 0.03947287));
}

TEST(ZeroField, FromPlus800mTWalksTheMainDacDownInHalfSteps) {
  TestContext t;
  // 800 mT; after the first main load the field settles at 760 counts (30 mT); after each
  // half-step it reads close to its target; at 9.99 mT the walk ends, and the fine DAC
  // nulls the rest in one pass.
  queue_field_readings(t.ports, {20267, 760, 760, 633, 507, 380, 253, 253, 253, 0});
  zero_field(t.ctx);
  // 548: 30 x 18.3 (single precision) is 548.99998, floored. Then targets 25, 20, 15 and
  // 10 mT (29.99938 mT less 5, 10, 15, 20): floor(24.99938 x 18.3) = 457, and so on.
  // The fine correction: floor(-0.7 x 253 x 0.03947287 x 3200) = -22371.
  EXPECT_EQ(converter_sequences(t.ports.accesses),
            (Steps{"fine 0", "field", "main +548", "field", "field", "main +457", "field",
                   "main +365", "field", "main +274", "field", "main +182", "field", "field",
                   "field", "fine -22371", "field"}));
  // Pauses after the settling readings only, none during the walk.
  EXPECT_EQ(t.clock.pauses.size(), 5u);
  EXPECT_FLOAT_EQ(t.state.field_mean, static_cast<float>(253 * 0.03947287));
}

TEST(ZeroField, FromMinus800mTFloorsTowardMinusInfinity) {
  TestContext t;
  queue_field_readings(t.ports, {-20267, -760, -760, -633, -507, -380, -253, -1});
  zero_field(t.ctx);
  EXPECT_EQ(converter_sequences(t.ports.accesses),
            (Steps{"fine 0", "field", "main -548", "field", "field", "main -458", "field",
                   "main -366", "field", "main -275", "field", "main -183", "field", "field"}));
}

// Ports that keep what row 12 showed as each converter sequence began.
class RowAtMaskPorts : public RecordingPorts {
 public:
  explicit RowAtMaskPorts(Screen& screen) : screen_(screen) {}
  void mask_interrupts() override {
    rows.push_back(screen_.row_text(12).substr(0, 26));
    RecordingPorts::mask_interrupts();
  }
  std::vector<std::string> rows;

 private:
  Screen& screen_;
};

// The walk shows each single reading on row 12, with its change from the reading before,
// and pauses only after settling readings.
TEST(ZeroField, ShowsTheWalksSingleReadingsOnRow12) {
  TestContext t;
  RowAtMaskPorts ports(t.test_screen.screen);
  Context ctx{t.state, ports, t.test_screen.screen, t.keyboard, t.clock};
  queue_field_readings(ports, {500, 500, 500, 200, 0});
  zero_field(ctx);  // 19.74 mT: no first jump, one half-step to 14.74 mT, then it reads 0
  EXPECT_EQ(converter_sequences(ports.accesses),
            (Steps{"fine 0", "field", "field", "field", "main +269", "field", "field"}));
  const std::string blank(26, ' ');
  EXPECT_EQ(ports.rows, (std::vector<std::string>{
                            blank, blank, blank, "H [mT]:   +19.74\xF1 19.74   ",
                            "H [mT]:   +19.74\xF1  0.00   ", "H [mT]:   +19.74\xF1  0.00   ",
                            "H [mT]:    +7.89\xF1 11.84   "}));
  EXPECT_EQ(t.clock.pauses.size(), 3u);
}

// A field the fine DAC cannot move: each pass adds the same correction until the next
// value would reach the end of the range, which is not loaded.
TEST(ZeroField, FineCorrectionStopsAtTheEndOfItsRange) {
  TestContext t;
  std::vector<int> readings(1 + 2 + 2 + 3 * 2, 100);
  queue_field_readings(t.ports, readings);
  zero_field(t.ctx);
  // floor(-0.7 x 100 x 0.03947287 x 3200) = -8842 per pass; -35368 is not loaded.
  EXPECT_EQ(converter_sequences(t.ports.accesses),
            (Steps{"fine 0", "field", "field", "field", "field", "field", "fine -8842", "field",
                   "field", "fine -17684", "field", "field", "fine -26526", "field", "field"}));
}

}  // namespace
