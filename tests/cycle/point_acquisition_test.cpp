/*
 * Drives measure_point and apply_step on a simulated bench and checks what they leave in the
 * state, the tables, the screen and the ports. A test sets the Segment, point and step with at(),
 * scripts the pick-up moments in converter counts, and calls measure_point. That call applies the
 * step, measures the hysteresis moment, then zeroes the field and measures the remanence moment,
 * as its flags ask. With symmetrize set, each result is combined with the partner two Segments
 * earlier, if that Segment has such a point. One waiting key is taken at the end of the point.
 */
#include "cycle/point_acquisition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/picture.h"
#include "support/bench_context.h"

namespace {

constexpr const char* kFieldPicture = "H [mT]: #####.##\xF1.##       ";
constexpr const char* kMomentPicture = "M [uAm2]: ######.##\xF1#.##   ";

// Notes every new text of the PromptLine, looking at it on each port write.
class PromptWatchingPorts : public PortIo {
 public:
  PromptWatchingPorts(PortIo& inner, const Screen& screen) : inner_(inner), screen_(screen) {}
  std::uint8_t read_port(std::uint16_t port) override { return inner_.read_port(port); }
  void write_port(std::uint16_t port, std::uint8_t value) override {
    // The row is read before the write is passed on, so a prompt is noted at the first write made
    // under it. A prompt replaced before any port write would be missed.
    std::string row = screen_.row_text(30);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    row.erase(row.find_last_not_of(' ') + 1);
    if (prompts.empty() || prompts.back() != row) prompts.push_back(row);
    inner_.write_port(port, value);
  }
  void mask_interrupts() override { inner_.mask_interrupts(); }
  void unmask_interrupts() override { inner_.unmask_interrupts(); }
  std::vector<std::string> prompts;

 private:
  PortIo& inner_;
  const Screen& screen_;
};

// A moment scripted in converter counts comes back within about half a count (0.043 uAm2
// per count): the pick-up samples are whole counts.
constexpr double kTolerance = 0.6 * 0.043;

std::string row(const Screen& screen, int r, std::size_t width = 27) {
  return screen.row_text(r).substr(0, width);
}

class PointTest : public testing::Test {
 protected:
  // Four steps, stored from index 1: 0, 100, 300 and 500 mT.
  PointTest() {
    s.step_count = 4;
    s.step_values[1] = 0;
    s.step_values[2] = 100;
    s.step_values[3] = 300;
    s.step_values[4] = 500;
    s.pass_number = 1;
  }
  // The step chooses the field and the point chooses the table column. They differ when a Segment
  // skips a step: at(1, 3, 4) applies 500 mT and stores it as point 3.
  void at(float segment, float point, float step) {
    bench.state.segment_number = segment;
    bench.state.point_index = point;
    bench.state.step_index = step;
  }
  BenchContext<> bench;
  // Bound to bench.state, so it must stay declared after bench: members are initialized in the
  // order of declaration.
  RunState& s = bench.state;
};

struct PromptCase {
  float segment, step, sign;
  bool hysteresis, remanence, symmetrize;
  std::vector<std::string> prompts;
};

class PointPrompts : public PointTest, public testing::WithParamInterface<PromptCase> {};

TEST_P(PointPrompts, ComeInTheOrderOfTheMeasurements) {
  const PromptCase& c = GetParam();
  // Used by the Segment 5 case, whose prompt must show .25 without a leading zero.
  s.step_values[2] = 0.25f;
  at(c.segment, 1, c.step);
  PromptWatchingPorts watcher(bench.ports, bench.test_screen.screen);
  // Built by hand instead of using bench.ctx, so that the writes pass through the watcher.
  Context ctx{s, watcher, bench.test_screen.screen, bench.keyboard, bench.clock};
  EXPECT_FALSE(measure_point(ctx, c.sign, c.hysteresis, c.remanence, c.symmetrize));
  EXPECT_EQ(watcher.prompts, c.prompts);
  // The point index is 1, so a stored moment raises its Segment's count to 1 and a kind not asked
  // for leaves it at 0.
  EXPECT_EQ(s.hysteresis_table.count(static_cast<int>(c.segment)), c.hysteresis ? 1 : 0);
  EXPECT_EQ(s.remanence_table.count(static_cast<int>(c.segment)), c.remanence ? 1 : 0);
  EXPECT_EQ(bench.ports.acquisitions, (c.hysteresis ? 1 : 0) + (c.remanence ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PointPrompts,
    testing::Values(
        PromptCase{1,
                   4,
                   +1,
                   true,
                   true,
                   false,
                   {"Aplicando campo H (aprox. 500 mT)...", "Medindo magnetizacao M (histerese)...",
                    "Zerando campo H...", "Medindo magnetizacao M (remanescencia)..."}},
        PromptCase{4,
                   4,
                   -1,
                   true,
                   true,
                   true,
                   {"Aplicando campo H (aprox.-500 mT)...",
                    "Medindo magnetizacao M (histerese) e simetrizando...", "Zerando campo H...",
                    "Medindo magnetizacao M (remanescencia) e simetrizando..."}},
        PromptCase{3,
                   1,
                   -1,
                   false,
                   true,
                   false,
                   {"Aplicando campo H (aprox. 0 mT)...", "Zerando campo H...",
                    "Medindo magnetizacao M (remanescencia)..."}},
        PromptCase{5,
                   2,
                   +1,
                   true,
                   false,
                   true,
                   {"Aplicando campo H (aprox. .25 mT)...",
                    "Medindo magnetizacao M (histerese) e simetrizando..."}}));

// The count carries the sign of the step. In single precision 500 x 18.3 falls just below 9150, so
// the expected count is 9149.
struct StepCase {
  float sign, value;
  int main_count;  // 0: the field is zeroed instead
};

class ApplyStep : public PointTest, public testing::WithParamInterface<StepCase> {};

TEST_P(ApplyStep, LoadsTheModelCountOrZeroesTheField) {
  const StepCase c = GetParam();
  bench.ports.decoder.main_value = 0;
  apply_step(bench.ctx, c.sign, c.value);
  const auto& commands = bench.ports.decoder.commands;
  ASSERT_GE(commands.size(), 2u);
  // The fine count is cleared before the main count is loaded, so no earlier fine setting is added
  // to the step.
  EXPECT_EQ(commands[0].kind, FieldCommand::fine);
  EXPECT_EQ(commands[0].value, 0);
  if (c.main_count == 0) {
    // A zero step loads no main count from the model; zeroing starts by reading the field. This
    // holds for -0.0 as well.
    EXPECT_EQ(commands[1].kind, FieldCommand::reading);
  } else {
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].kind, FieldCommand::main);
    EXPECT_EQ(commands[1].value, c.main_count);
  }
}

// 30 x 18.3 in single precision is 548.99998: floored to 548 and negated for the negative
// step, never floored to -549.
INSTANTIATE_TEST_SUITE_P(Steps, ApplyStep,
                         testing::Values(StepCase{+1, 500, 9149}, StepCase{-1, 500, -9149},
                                         StepCase{+1, 30, 548}, StepCase{-1, 30, -548},
                                         StepCase{+1, 0, 0}, StepCase{-1, -0.0f, 0}));

// The model is evaluated on the size of the step: 20.568182 x 800 - 0.0022727 x 800 x 800 is about
// 15000.02, floored to 15000. The sign is applied only to the value sent out, so main_dac_count
// stays positive.
TEST_F(PointTest, ApplyStepUsesTheQuadraticModel) {
  s.main_dac_linear = 20.568182f;
  s.main_dac_quadratic = -0.0022727f;
  apply_step(bench.ctx, -1, 800);
  EXPECT_EQ(bench.ports.decoder.main_value, -15000);
  EXPECT_EQ(s.main_dac_count, 15000);
}

TEST_F(PointTest, HysteresisPointStoresAndShowsMomentAndField) {
  at(1, 3, 4);
  bench.ports.pickup = scripted_moments({800});
  EXPECT_FALSE(measure_point(bench.ctx, +1, true, false, false));

  // 800 counts x 0.043 = 34.4 uAm2.
  EXPECT_NEAR(s.point_moment, 800 * 0.043, kTolerance);
  EXPECT_EQ(s.hysteresis_table.moment[1][3], s.point_moment);
  EXPECT_EQ(s.hysteresis_table.moment_error[1][3], s.point_moment_error);
  // The field follows from the whole count loaded, 9149 / 18.3 = 499.95 mT, not from the nominal
  // 500.
  EXPECT_NEAR(s.field_mean, 9149 / 18.3, 0.05);
  EXPECT_EQ(s.hysteresis_table.field[1][3], s.field_mean);
  EXPECT_EQ(s.hysteresis_table.field_spread[1][3], s.field_spread);
  EXPECT_EQ(row(bench.test_screen.screen, 12),
            format_picture(kFieldPicture, {s.field_mean, s.field_spread}));
  EXPECT_EQ(row(bench.test_screen.screen, 13),
            format_picture(kMomentPicture, {s.point_moment, s.point_moment_error}));
  // The plot range grew from 0 and was made symmetric by the loop plot.
  EXPECT_EQ(s.field_high, s.field_mean);
  EXPECT_EQ(s.field_low, -s.field_mean);
  EXPECT_EQ(s.moment_high, s.point_moment);
  EXPECT_EQ(s.remanence_table.count(1), 0);
}

TEST_F(PointTest, RemanencePointKeepsTheAppliedFieldAndStillWritesTheHysteresisField) {
  at(3, 2, 2);
  // The count in column 0 stays 0, so this moment is stale; a remanence-only point must neither
  // overwrite nor count it.
  s.hysteresis_table.moment[3][2] = 42;  // a hysteresis moment from an earlier Sample
  bench.ports.pickup = scripted_moments({-300});
  EXPECT_FALSE(measure_point(bench.ctx, -1, false, true, false));

  EXPECT_EQ(s.hysteresis_table.count(3), 0);
  EXPECT_EQ(s.hysteresis_table.moment[3][2], 42);
  // Step 2 is 100 mT; with the negative sign it loads -1829, which is -99.95 mT.
  EXPECT_NEAR(s.hysteresis_table.field[3][2], -1829 / 18.3, 0.05);
  EXPECT_EQ(s.remanence_table.count(3), 1);
  // The field from which the field was zeroed, not the zero field of the measurement.
  EXPECT_EQ(s.remanence_table.field[3][2], s.hysteresis_table.field[3][2]);
  EXPECT_EQ(s.remanence_table.field_spread[3][2], s.hysteresis_table.field_spread[3][2]);
  EXPECT_NEAR(bench.ports.field_mt(), 0, 0.05);
  EXPECT_NEAR(s.remanence_table.moment[3][2], -300 * 0.043, kTolerance);
  EXPECT_EQ(s.moment_low, s.remanence_table.moment[3][2]);
}

// Segment 4, point 1, both kinds, with a holder: the panel shows the corrected moment, the
// tables the combination with Segment 2; the remanence field is never combined.
TEST_F(PointTest, SymmetrizedPointCombinesCorrectedMomentsWithThePartner) {
  at(4, 1, 4);
  s.holder_number = 1;
  // Position 4 is Segment 2, point 1 in both holder curves, and Segment 4 shares it. The different
  // values, 5 and 2, show which curve was used.
  s.holder_hysteresis_moments[4] = 5;
  s.holder_remanence_moments[4] = 2;
  PointTable& h = s.hysteresis_table;
  PointTable& r = s.remanence_table;
  // The partner's count must reach the point, or the new value would be stored without being
  // combined.
  h.moment[2][0] = 3;
  r.moment[2][0] = 1;
  h.moment[2][1] = 30;
  h.moment_error[2][1] = 0.5f;
  h.field[2][1] = 499;
  h.field_spread[2][1] = 0.25f;
  r.moment[2][1] = 3;
  r.moment_error[2][1] = 0.125f;
  r.field[2][1] = 498;
  // Taken in the order of measurement: hysteresis first, then remanence.
  bench.ports.pickup = scripted_moments({-700, -60});
  EXPECT_FALSE(measure_point(bench.ctx, -1, true, true, true));

  // -700 x 0.043 + 5 = -25.1. Combined with the partner's 30 this gives (-25.1 - 30) / 2 = -27.55,
  // and the partner becomes 27.55. The holder is corrected before combining, because the partner
  // is taken as already corrected.
  const float hysteresis_corrected = static_cast<float>(-700 * 0.043 + 5);
  EXPECT_NEAR(h.moment[4][1], (hysteresis_corrected - 30) / 2, kTolerance);
  EXPECT_EQ(h.moment[2][1], -h.moment[4][1]);
  EXPECT_EQ(h.moment_error[2][1], h.moment_error[4][1]);
  EXPECT_NEAR(h.field[4][1], (-9149 / 18.3 - 499) / 2, 0.05);
  EXPECT_EQ(h.field[2][1], -h.field[4][1]);

  // The remanence moment was the last one measured: exact checks from the state.
  EXPECT_NEAR(s.point_moment, -60 * 0.043 + 2, kTolerance);
  // point_moment keeps the corrected value, about -2.58 + 2 = -0.58, while the table gets (-0.58 -
  // 3) / 2 = -1.79.
  EXPECT_EQ(s.point_moment, static_cast<float>(s.moment_raw * 0.043f) + 2.0f);
  EXPECT_EQ(row(bench.test_screen.screen, 13),
            format_picture(kMomentPicture, {s.point_moment, s.point_moment_error}));
  EXPECT_EQ(r.moment[4][1], static_cast<float>((static_cast<double>(s.point_moment) - 3) / 2));
  EXPECT_EQ(r.moment_error[4][1],
            static_cast<float>((0.125 + static_cast<double>(s.point_moment_error)) / 2));
  EXPECT_EQ(r.moment[2][1], -r.moment[4][1]);
  // Only the moment and its error are combined for remanence: the field stays at -499.95 as
  // applied, and the partner keeps its 498.
  EXPECT_NEAR(r.field[4][1], -9149 / 18.3, 0.05);
  EXPECT_EQ(r.field[2][1], 498);
  // The plot range follows the combined values, not the rewritten partners.
  EXPECT_EQ(s.field_low, h.field[4][1]);
}

// After a turn at M = 0, Segment 5 may run past the last point of Segment 3: such a point is
// stored as measured and the row beyond Segment 3's count stays as it was.
TEST_F(PointTest, SegmentFivePointBeyondSegmentThreeIsStoredAsMeasured) {
  PointTable& h = s.hysteresis_table;
  PointTable& r = s.remanence_table;
  // With a count of 1 in Segment 3, point 1 has a partner and point 2 has none.
  h.moment[3][0] = 1;
  r.moment[3][0] = 1;
  h.moment[3][1] = -20;
  r.moment[3][1] = -10;
  h.field[3][1] = -1;
  // Values beyond the count, left to show that point 2 neither reads nor rewrites them.
  h.moment[3][2] = 777;
  h.moment_error[3][2] = 7;
  h.field[3][2] = 66;
  h.field_spread[3][2] = 6;
  r.moment[3][2] = 555;
  r.moment_error[3][2] = 5;
  // Two points with two moments each: 200 and 100 for point 1, 400 and 300 for point 2.
  bench.ports.pickup = scripted_moments({200, 100, 400, 300});

  at(5, 1, 1);
  EXPECT_FALSE(measure_point(bench.ctx, +1, true, true, true));
  // 200 x 0.043 = 8.6, combined with -20 as (8.6 + 20) / 2 = 14.3; the partner becomes -14.3.
  EXPECT_NEAR(h.moment[5][1], (200 * 0.043 + 20) / 2, kTolerance);
  EXPECT_EQ(h.moment[3][1], -h.moment[5][1]);
  EXPECT_NEAR(r.moment[5][1], (100 * 0.043 + 10) / 2, kTolerance);
  EXPECT_EQ(r.moment[3][1], -r.moment[5][1]);

  at(5, 2, 2);
  EXPECT_FALSE(measure_point(bench.ctx, +1, true, true, true));
  // Point 2 keeps its full 400 x 0.043 = 17.2; combining it with the 777 would give about -380.
  EXPECT_NEAR(h.moment[5][2], 400 * 0.043, kTolerance);
  EXPECT_NEAR(h.field[5][2], 1829 / 18.3, 0.05);
  EXPECT_EQ(r.moment[5][2], s.point_moment);
  EXPECT_EQ(r.moment_error[5][2], s.point_moment_error);
  EXPECT_EQ(h.moment[3][2], 777);
  EXPECT_EQ(h.moment_error[3][2], 7);
  EXPECT_EQ(h.field[3][2], 66);
  EXPECT_EQ(h.field_spread[3][2], 6);
  EXPECT_EQ(r.moment[3][2], 555);
  EXPECT_EQ(r.moment_error[3][2], 5);
}

// last_key is the expected text after the key is changed to upper case; it is empty when no key
// was waiting.
struct KeyCase {
  std::string key;
  bool abort;
  std::string last_key;
};

class EndOfPointKey : public PointTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(EndOfPointKey, OnlyAAborts) {
  const KeyCase& c = GetParam();
  at(2, 1, 4);
  if (!c.key.empty()) bench.keyboard.type_ahead(c.key);
  EXPECT_EQ(measure_point(bench.ctx, +1, true, false, false), c.abort);
  EXPECT_EQ(s.last_key, c.last_key);
  EXPECT_EQ(s.aborted, c.abort ? 1 : 0);
  // An abort also leaves pass_number at 2, where the fixture started it at 1.
  EXPECT_EQ(s.pass_number, c.abort ? 2 : 1);
  // The key was taken either way; the point itself was stored.
  EXPECT_TRUE(bench.keyboard.empty());
  EXPECT_EQ(s.hysteresis_table.count(2), 1);
}

// The two-byte key starts with a zero byte, so its length must be given: a plain literal would end
// there and become an empty string.
INSTANTIATE_TEST_SUITE_P(Keys, EndOfPointKey,
                         testing::Values(KeyCase{"a", true, "A"}, KeyCase{"A", true, "A"},
                                         KeyCase{"x", false, "X"}, KeyCase{"\r", false, "\r"},
                                         KeyCase{std::string("\0H", 2), false,
                                                 std::string("\0H", 2)},
                                         KeyCase{"", false, ""}));

TEST_F(PointTest, OneKeyPerPointTheNextWaitsForTheNextPoint) {
  bench.keyboard.type_ahead("x");
  bench.keyboard.type_ahead("a");
  at(1, 1, 2);
  // Takes only the x. The a must stay in the queue and abort the second point, not this one.
  EXPECT_FALSE(measure_point(bench.ctx, +1, true, false, false));
  at(1, 2, 3);
  EXPECT_TRUE(measure_point(bench.ctx, +1, true, false, false));
  EXPECT_TRUE(bench.keyboard.empty());
}

}  // namespace
