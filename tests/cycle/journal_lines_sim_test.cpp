// The journal line of a whole simulated cycle against the Collection record of the same
// Sample, for every kind of CycleStrategy: rounded to 2 decimals its points are the
// record's lines, and each measured point carries what the cycle did at that step.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cycle/collection_file.h"
#include "cycle/cycle_engine.h"
#include "cycle/journal_lines.h"
#include "cycle/journal_points.h"
#include "numeric/number_text.h"
#include "numeric/round_decimals.h"
#include "support/sim_rig.h"

namespace {
using Json = nlohmann::json;

struct StrategyCase {
  const char* name;
  const char* kind;
  const char* order;
  const char* start;
  const char* turn;
  std::vector<float> steps;
  float holder_moment;  // each of the holder's values; 0 for no holder
  friend void PrintTo(const StrategyCase& c, std::ostream* os) { *os << c.name; }
};

// The journal's numbers are the single-precision values held, read back exactly as float.
float as_float(const Json& value) {
  return static_cast<float>(value.get<double>());
}

std::string rounded(const Json& value) {
  return number_text(round_decimals(as_float(value), 2));
}

// The record's REM and HIS lines rebuilt from the journal's rounded points.
std::string lines_from_journal(const Json& sample) {
  std::string out;
  for (const auto& [tag, block] : {std::pair{"REM", "rem"}, std::pair{"HIS", "his"}})
    for (const Json& p : sample[block])
      out += std::string("\"") + tag + "\"," + rounded(p["field_mt"]) + "," +
             rounded(p["field_spread_mt"]) + "," + rounded(p["moment_uam2"]) + "," +
             rounded(p["moment_error_uam2"]) + "\r\n";
  return out;
}

std::string record_points(const std::string& record) {
  return record.substr(record.find("\r\n") + 2);
}

// The stored point [segment][index] of the journal's his or rem list.
const Json* stored(const Json& list, int segment, int index) {
  for (const Json& p : list)
    if (p["segment"] == segment && p["index"] == index) return &p;
  return nullptr;
}

class JournalOfACycle : public testing::TestWithParam<StrategyCase> {};

TEST_P(JournalOfACycle, AgreesWithTheRecordAndWithEachStep) {
  const StrategyCase& c = GetParam();
  SimRig rig;
  RunState& s = rig.state;
  const int n = static_cast<int>(c.steps.size());
  s.step_count = static_cast<float>(n);
  for (int i = 0; i < n; ++i) s.step_values[i + 1] = c.steps[i];
  s.cycle_kind = c.kind;
  s.cycle_order = c.order;
  s.cycle_start = c.start;
  s.cycle_turn = c.turn;
  s.sample_name = "FERRITA";
  s.sample_mass = 0.0124f;
  if (c.holder_moment != 0) {
    s.holder_number = 3;
    s.holder_mass = 1.5f;
    s.holder_hysteresis_moments.fill(c.holder_moment);
    s.holder_remanence_moments.fill(c.holder_moment);
  }
  rig.sim.mount_sample("FERRITA", 0);

  start_sample_journal(rig.ctx);
  run_sample_cycle(rig.ctx);
  end_sample_journal(rig.ctx);
  const std::string record = sample_record(s, "05/03/1996");
  s.sample_journal.collection_file = "DADOS.VSM";
  s.sample_journal.collection_first_line = record.substr(0, record.find("\r\n"));
  const std::string line = sample_line(s);
  ASSERT_EQ(line.back(), '\n');
  ASSERT_EQ(line.find('\n'), line.size() - 1);
  const Json sample = Json::parse(line);

  EXPECT_EQ(lines_from_journal(sample), record_points(record));
  EXPECT_EQ(sample["collection"]["first_line"], "\"AMO\",\"FERRITA\",.01,\"05/03/1996\"");
  EXPECT_EQ(sample["mass_g"].dump(), "0.0124");
  EXPECT_FALSE(sample["aborted"].get<bool>());

  // One measured point per count raised, each where the cycle measured it.
  const Json& points = sample["points"];
  int counted = 0;
  for (int seg = 1; seg <= 5; ++seg)
    counted += s.hysteresis_table.count(seg) + s.remanence_table.count(seg);
  EXPECT_EQ(static_cast<int>(points.size()), counted);

  std::string previous_time;
  for (const Json& p : points) {
    SCOPED_TRACE(p.dump());
    const bool remanence = p["curve"] == "REM";
    const int seg = p["segment"], index = p["index"];
    const float step = as_float(p["step_mt"]);
    EXPECT_EQ(p["pass"],
              std::string(c.order) == "S" && std::string(c.kind) == "A" && !remanence ? 2 : 1);
    EXPECT_GE(p["time"].get<std::string>(), previous_time);
    previous_time = p["time"];

    // The words the step loaded, not those the zeroing before a remanence moment left.
    if (step != 0) {
      EXPECT_EQ(p["main_dac_code"],
                std::floor(std::fabs(double{step}) * double{s.main_dac_linear}));
      EXPECT_EQ(p["main_polarity"], step > 0 ? 1 : -1);
      EXPECT_EQ(p["fine_dac_code"], 0);
    }
    // The field of the step, read before a remanence point zeroes it.
    EXPECT_NEAR(as_float(p["field_mt"]), step, 0.02 * std::fabs(step) + 4);
    EXPECT_EQ(as_float(p["field_mt"]),
              static_cast<float>(
                  (double{as_float(p["field_before_mt"])} + as_float(p["field_after_mt"])) / 2));

    const float measured = as_float(p["moment_measured_uam2"]);
    // Scaled as the point is: raw x (attenuation x moment_scale).
    EXPECT_EQ(measured, static_cast<float>(double{as_float(p["raw_moment_counts"])} *
                                           (double{as_float(p["attenuation"])} * s.moment_scale)));
    const float holder = seg <= 3 ? -c.holder_moment : c.holder_moment;
    EXPECT_EQ(as_float(p["moment_corrected_uam2"]), static_cast<float>(double{measured} + holder));

    // Stored as measured in Segments 1 to 3 (until folded); folded onto the partner in 4 and 5.
    const Json& list = sample[remanence ? "rem" : "his"];
    if (seg >= 4) {
      const Json* partner = stored(list, seg - 2, index);
      if (partner) {
        EXPECT_EQ(as_float((*partner)["moment_uam2"]), -as_float(p["moment_symmetrized_uam2"]));
      }
    } else {
      EXPECT_EQ(p["moment_symmetrized_uam2"], p["moment_corrected_uam2"]);
    }
    // The remanence field is never folded: the record's REM field is the point's.
    if (remanence && seg <= 3) {
      EXPECT_EQ((*stored(list, seg, index))["field_mt"], p["field_mt"]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Strategies, JournalOfACycle,
    testing::Values(StrategyCase{"Parallel", "A", "P", "Z", "M", {0, 100, 300, 500}, 0},
                    StrategyCase{
                        "ParallelWithHolder", "A", "P", "Z", "M", {0, 100, 300, 500}, 0.5f},
                    StrategyCase{"Series", "A", "S", "Z", "M", {0, 100, 300, 500}, 0},
                    StrategyCase{"Remanence", "R", "P", "Z", "M", {0, 100, 300, 500}, 0},
                    StrategyCase{"Hysteresis", "H", "P", "Z", "M", {0, 100, 300, 500}, 0},
                    StrategyCase{"StartAtMaximum", "A", "P", "M", "M", {0, 100, 300, 500}, 0},
                    StrategyCase{"TurnAtZero", "H", "P", "Z", "Z", {0, 10, 100, 300, 500}, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(JournalOfACycle, AnAbortKeepsThePointsMeasuredAndNoCollection) {
  SimRig rig;
  RunState& s = rig.state;
  s.step_count = 3;
  s.step_values[1] = 0;
  s.step_values[2] = 100;
  s.step_values[3] = 500;
  s.cycle_kind = "H";
  s.cycle_order = "P";
  s.cycle_start = "Z";
  s.cycle_turn = "M";
  rig.sim.mount_sample("FERRITA", 0);
  rig.keyboard.type_ahead("a");  // taken at the end of the first point

  start_sample_journal(rig.ctx);
  run_sample_cycle(rig.ctx);
  end_sample_journal(rig.ctx);
  const Json sample = Json::parse(sample_line(s));

  EXPECT_TRUE(sample["aborted"].get<bool>());
  EXPECT_TRUE(sample["collection"].is_null());
  ASSERT_EQ(sample["points"].size(), 1u);
  EXPECT_EQ(sample["points"][0]["segment"], 1);
  ASSERT_EQ(sample["his"].size(), 1u);
  EXPECT_EQ(sample["his"][0]["moment_uam2"], sample["points"][0]["moment_corrected_uam2"]);
  EXPECT_LT(sample["start_time"].get<std::string>(), sample["end_time"].get<std::string>());
}
}  // namespace
