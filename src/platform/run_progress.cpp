/*
 * Turns the prompts a run shows and the points it finishes into a phase, a point count and an
 * estimate of the time left. prompt_shown recognises the phase from the prompt's text and, when a
 * cycle opens, has its points planned with their costs; point_done then moves a cursor through
 * that plan, and update_estimate scales the remaining cost by the measured pace. Each of these
 * entry points, like question_answered, first passes its time through advance_clock, so the stored
 * times share one scale that does not jump at midnight. question_answered has to precede the
 * prompt that opens a calibration or cycle, because its time becomes the start of that phase.
 */
#include "platform/run_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cycle/cycle_engine.h"

namespace {

constexpr double kSecondsPerDay = 86400;

bool starts_with(const std::string& text, const char* start) {
  // Searching backwards from position 0 can match only at the very start, so the rest of the text
  // is not scanned.
  return text.rfind(start, 0) == 0;
}

// The prompts of a cycle's point and of the calibration.
bool cycle_prompt(const std::string& prompt) {
  return starts_with(prompt, "Aplicando campo H") || starts_with(prompt, "Medindo magnetizacao") ||
         starts_with(prompt, "Zerando campo H");
}
// A prompt containing "Retirar calibrador" is left out, so when it comes as a question it ends the
// calibration phase and opens the dialogue.
bool calibration_prompt(const std::string& prompt) {
  return starts_with(prompt, "Calibrando") &&
         prompt.find("Retirar calibrador") == std::string::npos;
}
// The question after a sequence kept losing pacer periods interrupts the phase under way.
bool lost_periods_prompt(const std::string& prompt) {
  return starts_with(prompt, "Perda de periodos");
}
// The ATTENUATOR raised during a measurement; the end menu's "em 1" belongs to the dialogue.
bool ranging_prompt(const std::string& prompt) {
  return starts_with(prompt, "Colocar 'ATTENUATOR' em") &&
         !starts_with(prompt, "Colocar 'ATTENUATOR' em 1 e");
}

// A point's a priori cost: the field step (two DAC loads) and its settling, the field read
// again after the moment, each acquisition, and the zeroing before a remanence moment.
double point_cost_s(bool hysteresis, bool remanence) {
  using namespace instrument_times;
  // The common part is 2 * 0.9 + 2 * 1.47 = 4.74 s. Hysteresis alone brings a point to 10.20 s,
  // remanence alone to 30.06 s and both to 35.52 s.
  double cost = 2 * kDacLoadS + 2 * kSettleS;
  if (hysteresis) cost += kAcquisitionS;
  if (remanence) cost += kZeroFieldS + kAcquisitionS;
  return cost;
}

std::string clock_text(double seconds) {
  // Rounding comes before the split into units, so 59.6 s reads "1:00" and not "0:60".
  const long total = std::lround(std::max(0.0, seconds));
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

}  // namespace

void RunProgress::advance_clock(double now_s) {
  if (last_now_s_ >= 0) {
    double step = now_s - last_now_s_;
    // From 86399 to 1 the step is -86398, which becomes 2 s. A backward step of less than half a
    // day is a clock set back: it adds nothing, so the unwrapped time never decreases.
    if (step < -kSecondsPerDay / 2) step += kSecondsPerDay;  // past midnight
    unwrapped_now_s_ += std::max(0.0, step);
  }
  last_now_s_ = now_s;
}

void RunProgress::start_phase(RunPhase phase, double start_s) {
  report_ = ProgressReport{};
  report_.phase = phase;
  phase_start_s_ = start_s;
  plan_.clear();
  done_ = 0;
  planned_done_s_ = 0;
  last_point_s_ = start_s;
}

void RunProgress::plan_cycle(const RunState& state) {
  // A scratch state, so the questions about pass 2 can be asked without touching the run's own
  // pass number.
  RunState pass_state;
  pass_state.cycle_kind = state.cycle_kind;
  pass_state.cycle_order = state.cycle_order;
  const int n = static_cast<int>(state.step_count);
  const bool series = state.cycle_kind == "A" && state.cycle_order == "S";
  for (int pass = 1; pass <= (series ? 2 : 1); ++pass) {
    pass_state.pass_number = static_cast<float>(pass);
    const bool h = hysteresis_wanted(pass_state), r = remanence_wanted(pass_state);
    const auto add = [&](int segment, int point, bool hysteresis, bool remanence) {
      plan_.push_back({pass, segment, point, point_cost_s(hysteresis, remanence)});
    };
    // The Segments as the cycle engine runs them, each to its full length.
    for (int segment = state.cycle_start == "Z" ? 1 : 2; segment <= 5; ++segment) {
      // Segments 2 and 4 measure a remanence moment at their first point only; their other points
      // exist for hysteresis alone. With 10 steps and a start other than "Z", one pass plans 4 * 9
      // = 36 points with hysteresis, but 1 + 9 + 1 + 9 = 20 for remanence alone.
      if (segment == 2 || segment == 4) {
        add(segment, 1, h, r);
        if (h)
          for (int p = 2; p <= n - 1; ++p) add(segment, p, true, false);
      } else {
        for (int p = 1; p <= n - 1; ++p) add(segment, p, h, r);
      }
    }
  }
  report_.points = static_cast<int>(plan_.size());
}

void RunProgress::update_estimate() {
  report_.elapsed_s = unwrapped_now_s_ - phase_start_s_;
  if (report_.phase == RunPhase::calibration) {
    report_.left_s = std::max(0.0, instrument_times::kCalibrationS - report_.elapsed_s);
  } else if (report_.phase == RunPhase::cycle) {
    double planned_left_s = 0;
    for (std::size_t i = done_; i < plan_.size(); ++i) planned_left_s += plan_[i].cost_s;
    // How much longer than the known times the points done so far took.
    const double measured_s = last_point_s_ - phase_start_s_;
    // If points planned at 20 s took 30 s, the ratio is 1.5; with 40 s still planned and 5 s gone
    // since the last point, 1.5 * 40 - 5 = 55 s are left. Before the first point is done the known
    // times are used as they are.
    const double ratio = planned_done_s_ > 0 ? measured_s / planned_done_s_ : 1;
    report_.left_s = std::max(0.0, ratio * planned_left_s - (unwrapped_now_s_ - last_point_s_));
  } else {
    report_.left_s = 0;
  }
}

void RunProgress::prompt_shown(const RunState& state, const std::string& prompt, double now_s,
                               bool question) {
  advance_clock(now_s);
  if (calibration_prompt(prompt)) {
    // The phase is dated back to the last answer, since time has already run when its first prompt
    // is seen. Later prompts of the same phase must not restart it.
    if (report_.phase != RunPhase::calibration) start_phase(RunPhase::calibration, last_answer_s_);
  } else if (cycle_prompt(prompt)) {
    if (report_.phase != RunPhase::cycle) {
      start_phase(RunPhase::cycle, last_answer_s_);
      report_.sample = state.sample_name;
      plan_cycle(state);
    }
  } else if (question && !ranging_prompt(prompt) && !lost_periods_prompt(prompt)) {
    // Leaving the cycle phase here is what gives the next cycle a new plan: a cycle prompt seen
    // while the phase is still cycle keeps the old one.
    start_phase(RunPhase::operator_dialogue, unwrapped_now_s_);
  }
  update_estimate();
}

void RunProgress::question_answered(double now_s) {
  advance_clock(now_s);
  last_answer_s_ = unwrapped_now_s_;
}

void RunProgress::point_done(const RunState& state, double now_s) {
  advance_clock(now_s);
  if (report_.phase != RunPhase::cycle) return;
  const int pass = static_cast<int>(state.pass_number);
  const int segment = static_cast<int>(state.segment_number);
  const int point = static_cast<int>(state.point_index);
  // Points a turn at M = 0 passed by drop out of the plan; they cost nothing.
  for (std::size_t i = done_; i < plan_.size(); ++i) {
    const PlannedPoint& p = plan_[i];
    // The search begins at the first point not yet done, so a point reported twice finds no match
    // and is not counted again.
    if (p.pass != pass || p.segment != segment || p.point != point) continue;
    // With done_ at 5 and the match at index 8, three points were passed by: the total drops by 3
    // and done_ becomes 9.
    report_.points -= static_cast<int>(i - done_);
    // Only the matched point's cost is added; counting those passed by would make the pace look
    // faster than it was.
    planned_done_s_ += p.cost_s;
    done_ = i + 1;
    ++report_.point;
    last_point_s_ = unwrapped_now_s_;
    break;
  }
  report_.pass = pass;
  report_.segment = segment;
  update_estimate();
}

std::string progress_text(const ProgressReport& report, double time_factor) {
  const auto shown = [time_factor](double seconds) { return clock_text(seconds / time_factor); };
  switch (report.phase) {
    case RunPhase::calibration:
      return "calibration, " + shown(report.elapsed_s) + " elapsed, about " + shown(report.left_s) +
             " left";
    case RunPhase::cycle: {
      std::string text = "Sample " + report.sample;
      if (report.pass == 2) text += " (second pass)";
      // The segment is 0 until the first point is done, and the text leaves it out until then.
      if (report.segment > 0) text += ", Segment " + std::to_string(report.segment) + "/5";
      return text + ", point " + std::to_string(report.point) + " of " +
             std::to_string(report.points) + ", " + shown(report.elapsed_s) + " elapsed, about " +
             shown(report.left_s) + " left";
    }
    case RunPhase::operator_dialogue:
      break;
  }
  return "waiting for the operator";
}
