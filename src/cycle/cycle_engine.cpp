#include "cycle/cycle_engine.h"

#include "core/context.h"
#include "cycle/point_acquisition.h"
#include "display/graph_frames.h"
#include "display/status_panel.h"
#include "instrument/field_output.h"

namespace {

bool series_cycle(const RunState& state) {
  return state.cycle_kind == "A" && state.cycle_order == "S";
}

// Sets the cycle position of the point and measures it; true when the operator aborted.
bool point(Context& ctx, float segment, float point_index, float step_index, float sign,
           bool want_hysteresis, bool want_remanence, bool symmetrize) {
  RunState& s = ctx.state;
  s.segment_number = segment;
  s.point_index = point_index;
  s.step_index = step_index;
  s.point_under_way = true;
  const bool aborted = measure_point(ctx, sign, want_hysteresis, want_remanence, symmetrize);
  s.point_under_way = false;
  return aborted;
}

// The point's moment has the sign that ends the Segment: below 0 in Segment 3, above 0 in
// Segment 5. A moment of exactly 0 never does.
bool beyond_turn(int segment, float moment) {
  return segment == 3 ? moment < 0 : moment > 0;
}

}  // namespace

bool hysteresis_wanted(const RunState& state) {
  return state.cycle_kind == "H" || (state.cycle_kind == "A" && state.cycle_order == "P") ||
         (series_cycle(state) && state.pass_number == 2);
}

bool remanence_wanted(const RunState& state) {
  return state.cycle_kind == "R" || (state.cycle_kind == "A" && state.cycle_order == "P") ||
         (series_cycle(state) && state.pass_number == 1);
}

bool turn_reached(const RunState& state, int segment, int point) {
  // For point 0 this reads the count, which never shows a turn in Segment 3.
  const bool hysteresis = beyond_turn(segment, state.hysteresis_table.moment[segment][point]);
  const bool remanence = beyond_turn(segment, state.remanence_table.moment[segment][point]);
  if (state.cycle_kind == "H") return hysteresis;
  if (state.cycle_kind == "R") return remanence;
  if (state.cycle_kind != "A") return false;
  if (state.cycle_order == "P") return hysteresis && remanence;
  if (state.cycle_order != "S") return false;
  if (state.pass_number == 1) return remanence;
  return state.pass_number == 2 && hysteresis;
}

void run_pass(Context& ctx) {
  RunState& s = ctx.state;
  const float n = s.step_count;
  const bool turn_at_zero = s.cycle_turn == "Z";

  if (s.cycle_start == "Z") {
    show_segment_row(ctx.screen, 1);
    for (float p = 1; p <= n - 1; ++p)
      if (point(ctx, 1, p, p, +1, hysteresis_wanted(s), remanence_wanted(s), false)) return;
  }

  show_segment_row(ctx.screen, 2);
  if (point(ctx, 2, 1, n, +1, hysteresis_wanted(s), remanence_wanted(s), false)) return;
  if (hysteresis_wanted(s))
    for (float p = 2; p <= n - 1; ++p)
      if (point(ctx, 2, p, n - p + 1, +1, true, false, false)) return;

  show_segment_row(ctx.screen, 3);
  for (float p = 1; p <= n - 1; ++p) {
    if (point(ctx, 3, p, p, -1, hysteresis_wanted(s), remanence_wanted(s), false)) return;
    // The test looks at the previous point, so the Segment ends one point after the sign
    // change; Segment 4 still starts at the extreme field.
    if (turn_at_zero && turn_reached(s, 3, static_cast<int>(p - 1))) break;
  }

  show_segment_row(ctx.screen, 4);
  if (point(ctx, 4, 1, n, -1, hysteresis_wanted(s), remanence_wanted(s), true)) return;
  if (hysteresis_wanted(s))
    for (float p = 2; p <= n - 1; ++p)
      if (point(ctx, 4, p, n - p + 1, -1, true, false, true)) return;

  show_segment_row(ctx.screen, 5);
  for (float p = 1; p <= n - 1; ++p) {
    if (point(ctx, 5, p, p, +1, hysteresis_wanted(s), remanence_wanted(s), true)) return;
    if (turn_at_zero && p >= 2 && turn_reached(s, 5, static_cast<int>(p - 1))) return;
  }
}

void finish_cycle(Context& ctx) {
  RunState& s = ctx.state;
  write_fine_dac(ctx, 0);
  write_main_dac(ctx, 0);
  // An abort has set pass_number to 2, so it never starts the second pass.
  if (series_cycle(s) && s.pass_number == 1) {
    s.pass_number = 2;
    run_pass(ctx);
    finish_cycle(ctx);
  }
}

void run_sample_cycle(Context& ctx) {
  RunState& s = ctx.state;
  s.pass_number = 1;
  s.field_low = 0;
  s.field_high = 0;
  s.moment_low = 0;
  s.moment_high = 0;
  for (int segment = 1; segment <= 5; ++segment) {
    s.hysteresis_table.moment[segment][0] = 0;
    s.remanence_table.moment[segment][0] = 0;
  }
  draw_empty_frames(ctx.screen);
  run_pass(ctx);
  finish_cycle(ctx);
}
