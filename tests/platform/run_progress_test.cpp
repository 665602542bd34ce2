// The progress line: its text, and its time left against whole simulated sessions.
#include "platform/run_progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/program_exit.h"
#include "end_to_end/session_keys.h"
#include "instrument/sim/bench_config.h"
#include "instrument/sim/bench_operator.h"
#include "instrument/sim/sim_clock.h"
#include "instrument/sim/sim_time.h"
#include "instrument/sim/simulated_instrument.h"
#include "platform/operator_keyboard.h"
#include "platform/progress_watch.h"
#include "platform/stoppable_clock.h"
#include "runcontrol/run_sequence.h"
#include "runcontrol/scratch_directory.h"
#include "support/scripted_keyboard.h"
#include "support/test_screen.h"

namespace {

TEST(ProgressText, NamesThePhaseThePointAndTheTimes) {
  ProgressReport cycle;
  cycle.phase = RunPhase::cycle;
  cycle.sample = "FERRITA";
  cycle.segment = 2;
  cycle.point = 21;
  cycle.points = 87;
  cycle.elapsed_s = 726;
  cycle.left_s = 3610;
  ProgressReport second_pass = cycle;
  second_pass.pass = 2;
  ProgressReport calibration;
  calibration.phase = RunPhase::calibration;
  calibration.elapsed_s = 65;
  calibration.left_s = 130.4;
  struct Case {
    ProgressReport report;
    double factor;
    std::string text;
  };
  const Case cases[] = {
      {cycle, 1, "Sample FERRITA, Segment 2/5, point 21 of 87, 12:06 elapsed, about 1:00:10 left"},
      {second_pass, 10,
       "Sample FERRITA (second pass), Segment 2/5, point 21 of 87, 1:13 elapsed, about 6:01 "
       "left"},
      {calibration, 1, "calibration, 1:05 elapsed, about 2:10 left"},
      {ProgressReport{}, 1, "waiting for the operator"},
  };
  for (const Case& c : cases) EXPECT_EQ(progress_text(c.report, c.factor), c.text);
}

// The question after lost pacer periods, and the repeats around it, belong to the phase
// under way: the count of points and the times go on across it.
TEST(RunProgress, TheQuestionAfterLostPeriodsKeepsThePhaseUnderWay) {
  RunState state;
  state.step_count = 3;
  state.cycle_kind = "H";
  state.cycle_start = "Z";
  state.sample_name = "FERRITA";
  RunProgress progress;
  progress.question_answered(100);
  progress.prompt_shown(state, "Aplicando campo H (aprox.10 mT)...", 101, false);
  state.pass_number = 1;
  state.segment_number = 1;
  state.point_index = 1;
  progress.point_done(state, 120);
  const ProgressReport before = progress.report();
  ASSERT_EQ(before.phase, RunPhase::cycle);
  ASSERT_EQ(before.point, 1);

  progress.prompt_shown(
      state, "Perda de periodos do relogio: aquisicao de M falhou 4 vezes. <CR> ou A)bortar?", 150,
      true);
  EXPECT_EQ(progress.report().phase, RunPhase::cycle);
  progress.question_answered(160);
  progress.prompt_shown(state, "Medindo magnetizacao M (histerese)...", 161, false);
  state.point_index = 2;
  progress.point_done(state, 180);
  const ProgressReport after = progress.report();
  EXPECT_EQ(after.phase, RunPhase::cycle);
  EXPECT_EQ(after.point, 2);
  EXPECT_EQ(after.points, before.points);
  EXPECT_DOUBLE_EQ(after.elapsed_s, 80);  // from the answer that started the cycle at 100

  RunProgress calibrating;
  calibrating.question_answered(10);
  calibrating.prompt_shown(state, "Calibrando H aplicado...", 11, false);
  calibrating.prompt_shown(
      state, "Perda de periodos do relogio: leitura de H falhou 4 vezes. Repetir: <CR>.", 40, true);
  calibrating.question_answered(45);
  calibrating.prompt_shown(state, "Calibrando H aplicado...", 46, false);
  EXPECT_EQ(calibrating.report().phase, RunPhase::calibration);
  EXPECT_DOUBLE_EQ(calibrating.report().elapsed_s, 36);
}

// One calibration and one Sample of the soft ferrite on the simulated bench in fast time,
// followed as the host follows it: every progress line is kept with the time it was shown.
class ProgressSession {
 public:
  struct Shown {
    ProgressReport report;
    double now_s;
    bool point_end;
  };

  // keys as in a key file, a line end for Enter.
  explicit ProgressSession(std::string keys) {
    for (char& c : keys)
      if (c == '\n') c = '\r';
    keyboard.type(keys);
    ScratchDirectory::write("VSM.INI", settings_text("0,10,20,30,50,75,100,150,200,300,500,1000"));
    try {
      start_up(ctx);
      run_program(ctx);
    } catch (const ProgramExit&) {
      // The keys run out at the end menu.
    }
  }

  std::vector<Shown> shown;

  // How long a phase really took: from its start, as its first line gives it, to the first
  // line after it.
  double duration_s(RunPhase phase) const {
    double start = -1;
    for (const Shown& s : shown) {
      if (s.report.phase == phase && start < 0) start = s.now_s - s.report.elapsed_s;
      if (s.report.phase != phase && start >= 0) return s.now_s - start;
    }
    return -1;
  }

 private:
  ScratchDirectory folder;
  SimTime time;
  SimulatedInstrument instrument{time, default_bench(), 1};
  BenchOperator bench_operator{instrument};
  SimClock clock{time, 36000, "03-05-1996"};
  TestScreen test_screen;
  ScriptedKeyboard keyboard;
  OperatorKeyboard operator_keyboard{keyboard, test_screen.screen,
                                     [this](const std::string& prompt, const std::string& key) {
                                       bench_operator.key_taken(prompt, key);
                                     },
                                     [this](const std::string& prompt, const std::string& line) {
                                       bench_operator.line_entered(prompt, line);
                                     }};
  RunState state;
  ProgressWatch watch{state, test_screen.screen, clock, 1,
                      [this](const std::string&, bool point_end) {
                        shown.push_back({watch.report(), clock.time_of_day_s(), point_end});
                      }};
  ProgressKeyboard progress_keyboard{operator_keyboard, watch};
  StoppableClock progress_clock{clock, [this] { watch.pause(); }};
  Context ctx{state, instrument, test_screen.screen, progress_keyboard, progress_clock};
};

// After the first Segment, elapsed plus left is the cycle's true length within 10 %, for
// every CycleStrategy; the count of points is the cycle's.
TEST(RunProgress, EstimatesTheCycleWithinTenPercentAfterItsFirstSegment) {
  struct Case {
    char kind, order, start;
    int points;  // N = 12
  };
  const Case cases[] = {
      {'A', 'P', 'Z', 55}, {'A', 'S', 'Z', 90}, {'R', 'P', 'Z', 35}, {'H', 'P', 'M', 44}};
  for (const Case& c : cases) {
    const std::string label = std::string{c.kind, c.order, c.start};
    const ProgressSession session(SessionKeys()
                                      .start_and_calibrate()
                                      .configure("teste", c.kind, c.order, c.start)
                                      .sample("FERRITA", 0, "0.1")
                                      .text());
    const double cycle_s = session.duration_s(RunPhase::cycle);
    ASSERT_GT(cycle_s, 0) << label;
    const int first_segment = c.start == 'Z' ? 1 : 2;
    int checked = 0, last_point = 0;
    double worst = 0;
    for (const auto& s : session.shown) {
      if (!s.point_end || s.report.phase != RunPhase::cycle) continue;
      last_point = s.report.point;
      EXPECT_EQ(s.report.points, c.points) << label;
      if (s.report.segment == first_segment) continue;
      const double error = std::fabs(s.report.elapsed_s + s.report.left_s - cycle_s) / cycle_s;
      worst = std::max(worst, error);
      ++checked;
    }
    EXPECT_EQ(last_point, c.points) << label;
    EXPECT_GT(checked, 0) << label;
    EXPECT_LT(worst, 0.10) << label << ": cycle of " << cycle_s << " s";
  }
}

}  // namespace
