// A bench without a calibrator: "[Inic. 4/4]" leaves the arm empty, so the moment
// calibration has no signal. Without noise its moment difference is exactly 0 (the zero
// denominator); with noise it is lost in the noise. Either way the calibration says so and
// keeps the previous moment scale, the session goes on to measure and store a Sample, no
// value in any file is infinite or not a number, and the magnet is left at 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>

#include "end_to_end/bench_truth.h"
#include "end_to_end/collection_checks.h"
#include "end_to_end/headless_session.h"
#include "end_to_end/session_keys.h"

namespace {

constexpr const char* kFailurePrompt = "Calibracao de M falhou";
constexpr double kStartUpMomentScale = 0.043;

constexpr const char* kSample =
    "[sample *]\n"
    "kind = ferromagnet\n"
    "saturation_moment_uam2 = 20\n"
    "coercive_field_mt = 20\n"
    "coercive_spread_mt = 5\n"
    "interaction_spread_mt = 10\n";

bool has_word(std::string text, const std::string& word) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text.find(word) != std::string::npos;
}

struct NoCalibratorCase {
  const char* name;
  const char* pickup;  // the bench file's [pickup] section
};

void PrintTo(const NoCalibratorCase& c, std::ostream* out) {
  *out << c.name;
}

class MissingCalibrator : public testing::TestWithParam<NoCalibratorCase> {};

TEST_P(MissingCalibrator, TheSessionGoesOnSafely) {
  const NoCalibratorCase& c = GetParam();
  VsmFolder folder(std::string("no_calibrator_") + c.name);
  const std::string bench_text =
      std::string("[bench]\nseed = 5\ncalibrator = none\n") + c.pickup + kSample;
  write_file(folder / "bench.ini", bench_text);
  write_file(folder / "VSM.INI", settings_text("0,100,500"));
  SessionKeys keys;
  // The extra Enter answers the calibration's failure message.
  keys.start_and_calibrate().confirm();
  keys.configure("dados", 'H', 'P').sample("X", 0, "1").menu('F');
  const auto run = folder.run_with_keys(
      keys.text(), {"--bench", "bench.ini", "--screen-log", "screen.txt", "--trace", "trace.txt"});
  ASSERT_EQ(run.status, 0) << folder.stderr_text();

  const std::string log = read_file(folder / "screen.txt");
  EXPECT_NE(log.find(kFailurePrompt), std::string::npos);
  for (const char* written : {"DADOS.VSM", "screen.txt", "trace.txt", "stderr.txt"}) {
    const std::string text = read_file(folder / written);
    EXPECT_FALSE(has_word(text, "inf")) << written;
    EXPECT_FALSE(has_word(text, "nan")) << written;
  }
  const auto trace = read_trace(folder / "trace.txt");
  const auto loads = dac_loads(trace);
  ASSERT_GE(loads.size(), 2u);
  EXPECT_EQ(loads[loads.size() - 2], kFineDacZero);
  EXPECT_EQ(loads.back(), kMainDacZero);
  EXPECT_EQ(trace.back().kind, "sti");

  const auto records = read_records(folder / "DADOS.VSM", 3);
  ASSERT_EQ(records.size(), 1u);
  const auto& his = records[0].hysteresis.segment;
  ASSERT_EQ(his[2].size(), 2u);
  for (int s = 1; s <= 3; ++s) {
    for (const CurvePoint& point : his[s]) {
      EXPECT_TRUE(std::isfinite(point.moment) && std::isfinite(point.moment_error))
          << "line " << point.line;
    }
  }
  // The start-up scale stayed: the moment at +Hmax is the true one times its ratio to the
  // bench's true scale.
  const BenchConfig bench = parse_bench_text(bench_text, "bench.ini");
  const double truth = true_major_loop(*bench.default_sample, his[2][0].field).moment_at_max_uam2;
  EXPECT_NEAR(his[2][0].moment, truth * kStartUpMomentScale / true_moment_scale(bench),
              0.02 * truth);
}

INSTANTIATE_TEST_SUITE_P(Benches, MissingCalibrator,
                         testing::Values(NoCalibratorCase{"noiseless",
                                                          "[pickup]\nnoise_counts_rms = 0\n"},
                                         NoCalibratorCase{"noisy", ""}),
                         [](const testing::TestParamInfo<NoCalibratorCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
