#pragma once
// Where a run stands and how long it has left, for the window's and the terminal's titles
// and for headless stderr (the screen itself stays as the program draws it). Fed from the
// program's own thread with what it shows and the time of its clock; the time left of a
// Sample's cycle comes from the points its StepSequence and CycleStrategy still ask for,
// each costed from the instrument's known times and scaled by how long the points done so
// far really took.
#include <string>
#include <vector>

#include "core/run_state.h"

// The instrument's own times, in seconds: what a point or the calibration costs before any
// of it was measured.
namespace instrument_times {
inline constexpr double kAcquisitionS = 5.46;   // one moment acquisition
inline constexpr double kDacLoadS = 0.9;        // one serial DAC load
inline constexpr double kFieldReadingS = 0.19;  // one field conversion
// A settled field: about three readings, each followed by the 0.3 s pause.
inline constexpr double kSettleS = 3 * (kFieldReadingS + 0.3);
// Zeroing from a cycle's field: the fine DAC to 0 and a reading, the main DAC to three
// zeroing steps and settling, about five half-step loads each with one reading, settling,
// and about four fine-DAC corrections each with its settling.
inline constexpr double kZeroFieldS = 2 * kDacLoadS + kFieldReadingS + 2 * kSettleS +
                                      5 * (kDacLoadS + kFieldReadingS) + 4 * (kDacLoadS + kSettleS);
// Calibration: twelve DAC loads, eight settled fields and two acquisitions.
inline constexpr double kCalibrationS = 12 * kDacLoadS + 8 * kSettleS + 2 * kAcquisitionS;
}  // namespace instrument_times

enum class RunPhase { operator_dialogue, calibration, cycle };

struct ProgressReport {
  RunPhase phase = RunPhase::operator_dialogue;
  std::string sample;    // the Sample's name during its cycle
  int pass = 0;          // 2 in the second pass of a series cycle
  int segment = 0;       // 1..5 during a cycle
  int point = 0;         // points of the cycle measured so far
  int points = 0;        // points the cycle asks for in all (a turn at M = 0 may end it sooner)
  double elapsed_s = 0;  // of the calibration or the cycle, on the program's clock
  double left_s = 0;     // estimated, of the same
};

class RunProgress {
 public:
  // The PromptLine as a question (question true) or a pause finds it, and the time of day
  // then.
  void prompt_shown(const RunState& state, const std::string& prompt, double now_s, bool question);
  // A question was answered: the phase that follows starts now.
  void question_answered(double now_s);
  // The look for the abort key that ends every point of a cycle.
  void point_done(const RunState& state, double now_s);

  const ProgressReport& report() const { return report_; }

 private:
  struct PlannedPoint {
    int pass, segment, point;
    double cost_s;  // a priori, from the instrument's times
  };
  void start_phase(RunPhase phase, double start_s);
  void plan_cycle(const RunState& state);
  void advance_clock(double now_s);
  void update_estimate();

  ProgressReport report_;
  std::vector<PlannedPoint> plan_;
  std::size_t done_ = 0;        // planned points measured (or passed by a turn)
  double planned_done_s_ = 0;   // their a priori cost
  double phase_start_s_ = 0;    // time of day at the start, unwrapped
  double last_answer_s_ = 0;    // the last question's answer, unwrapped
  double last_point_s_ = 0;     // the end of the last point measured, unwrapped
  double last_now_s_ = -1;      // the last time of day seen, raw
  double unwrapped_now_s_ = 0;  // time of day counted on past midnight
};

// "Sample FERRITA, Segment 2/5, point 21 of 87, 12:05 elapsed, about 20:10 left". The
// program's seconds are shown divided by time_factor: wall-clock time for a simulation run
// faster than the instrument.
std::string progress_text(const ProgressReport& report, double time_factor = 1);
