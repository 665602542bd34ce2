// One whole Sample of kind "A" in series over 20 StepSequence values, measured by the real
// program against the simulated bench's soft ferrite: the record's layout, the folded loop,
// the figures of the loop against the bench's sample, and the screen left at the end menu.
// One session feeds all the checks: it is the expensive part.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

#include "display/graph_frames.h"
#include "display/screen.h"
#include "end_to_end/bench_truth.h"
#include "end_to_end/collection_checks.h"
#include "end_to_end/headless_session.h"
#include "end_to_end/session_keys.h"

namespace {

constexpr int kSteps = kTwentyStepCount;

// Segment 2 point p was folded with its Segment 4 partner at -v(N - p + 1), Segment 3 point
// q with its Segment 5 partner at +v(q), so the file's Segments 2 and 3 are the descending
// branch of an antisymmetric loop whose ascending branch is their mirror image.
void expect_antisymmetric_loop(const SampleReport& record, double closed_mt) {
  const auto& his = record.hysteresis.segment;
  const auto& rem = record.remanence.segment;

  // Where the loop is closed its two branches are one curve: Segment 2 at +v mirrors
  // Segment 3 at -v, point by point.
  int mirrored = 0;
  for (int p = 2; p <= kSteps - 1; ++p) {
    const CurvePoint& up = his[2][p - 1];
    const CurvePoint& down = his[3][kSteps - p];  // point q = N - p + 1
    if (up.field < closed_mt) continue;
    ++mirrored;
    EXPECT_NEAR(down.field, -up.field, 0.05 + 1e-4 * up.field) << "Segment 2 point " << p;
    EXPECT_NEAR(down.moment, -up.moment, 0.03 + 2e-3 * up.moment) << "Segment 2 point " << p;
  }
  EXPECT_GE(mirrored, 5);

  // Segment 3 point 1, at H = 0 after +Hmax, is the loop's remanence: the state of the
  // single remanence point after +Hmax, measured in the other pass. The branch then
  // crosses M = 0 on the negative side.
  EXPECT_NEAR(his[3].front().field, 0, 0.2);
  const double remanence = rem[2].front().moment;
  EXPECT_GT(remanence, 0);
  EXPECT_NEAR(his[3].front().moment, remanence, 0.05 * remanence);
  EXPECT_LT(his[3].back().moment, 0);
  // Every remanence point after a field beyond the closure, the one after the negative
  // extreme included, is the remanence after +Hmax with the sign of that field.
  int saturated = 0;
  for (int s : {1, 3}) {
    for (const CurvePoint& point : rem[s]) {
      if (std::fabs(point.field) < closed_mt) continue;
      ++saturated;
      EXPECT_NEAR(point.moment, std::copysign(remanence, point.field), 0.05 * remanence)
          << "line " << point.line;
    }
  }
  EXPECT_GE(saturated, 10);
}

// The hysteresis chain in light grey and the remanence chain in dark grey inside the
// LoopPlot's frame, on both sides of its centre (the origin: the range is symmetric): the
// loop from +Hmax with M > 0 to -Hmax with M < 0.
void expect_loop_on_screen(const ScreenImage& image) {
  ASSERT_EQ(image.width, 640u);
  ASSERT_EQ(image.height, 480u);
  int outside_palette = 0;
  for (int c : image.colour) outside_palette += c < 0;
  EXPECT_EQ(outside_palette, 0);

  const GraphFrame& frame = kLoopFrame;
  int chain[2][2] = {};  // [hysteresis, remanence][upper right, lower left]
  for (int y = frame.y1() + 1; y < frame.y2(); ++y) {
    for (int x = frame.x1() + 1; x < frame.x2(); ++x) {
      const int colour = image.at(x, y);
      const int curve = colour == Screen::kLightGrey ? 0 : colour == Screen::kDarkGrey ? 1 : -1;
      if (curve < 0) continue;
      if (x > frame.xc() && y < frame.yc()) ++chain[curve][0];
      if (x < frame.xc() && y > frame.yc()) ++chain[curve][1];
    }
  }
  for (int curve = 0; curve < 2; ++curve) {
    EXPECT_GT(chain[curve][0], 100) << (curve == 0 ? "hysteresis" : "remanence");
    EXPECT_GT(chain[curve][1], 100) << (curve == 0 ? "hysteresis" : "remanence");
  }
}

TEST(SeriesCycle, TwentyStepSampleIsStoredFoldedTrueAndShown) {
  VsmFolder folder("series_cycle");
  write_file(folder / "VSM.INI", settings_text(kTwentySteps));
  SessionKeys keys;
  keys.start_and_calibrate().configure("dados", 'A', 'S').sample("FERRITA", 0, "1");
  // No key for the end menu: the keys run out there, with the finished loop on the screen.
  const auto run =
      folder.run_with_keys(keys.text(), {"--bench", session_bench_path(), "--trace", "trace.txt",
                                         "--screenshot", "loop.png", "--screen-log", "screen.txt"});
  const TraceEnd trace = read_trace_end(folder / "trace.txt");
  std::cout << "N = 20 \"A\"/\"S\" session: wall " << run.wall_s << " s (traced), CPU " << run.cpu_s
            << " s, simulated " << trace.last.seconds << " s\n";

  EXPECT_EQ(run.status, 3);
  EXPECT_NE(folder.stderr_text().find("no keys left"), std::string::npos);
  const auto prompts = prompt_rows(read_file(folder / "screen.txt"));
  ASSERT_FALSE(prompts.empty());
  EXPECT_TRUE(prompts.back().starts_with("P)rox. amostra, mudar C)onfiguracao")) << prompts.back();
  ASSERT_GE(trace.loads.size(), 2u);
  EXPECT_EQ(trace.loads[trace.loads.size() - 2], kFineDacZero);
  EXPECT_EQ(trace.loads.back(), kMainDacZero);
  EXPECT_EQ(trace.last.kind, "sti");
  // 95 hysteresis and 59 remanence moments of 5.46 s each, besides the calibration's.
  EXPECT_GT(trace.last.seconds, 154 * 5.46);

  expect_collection_lines(folder / "DADOS.VSM");
  const auto records = read_records(folder / "DADOS.VSM", kSteps);
  ASSERT_EQ(records.size(), 1u);
  const SampleReport& record = records.front();
  EXPECT_EQ(record.name, "FERRITA");
  EXPECT_EQ(record.mass, 1.0f);
  EXPECT_EQ(record.first_line, 1);
  EXPECT_EQ(record.last_line, 97);  // 1 + (2N - 1) + 3(N - 1), and nothing after it
  expect_complete_record(record, kSteps);
  ASSERT_EQ(record.split, SplitMethod::counts);

  const BenchConfig bench = session_bench();
  const SampleParameters& ferrite = bench.samples.at("FERRITA");
  expect_antisymmetric_loop(record, true_closure_field_mt(ferrite));
  expect_true_loop_figures(record, ferrite, 0.02, 0.05);
  expect_loop_on_screen(read_screenshot(folder / "loop.png"));
}

}  // namespace
