#include "cycle/point_acquisition.h"

#include <cmath>
#include <string>

#include "core/context.h"
#include "cycle/holder_correction.h"
#include "cycle/journal_points.h"
#include "display/loop_plot.h"
#include "display/prompt_line.h"
#include "display/signal_plot.h"
#include "display/status_panel.h"
#include "instrument/field_output.h"
#include "instrument/field_readout.h"
#include "instrument/moment_readout.h"
#include "numeric/number_text.h"

namespace {

float field_reading(const RunState& s) {
  return static_cast<float>(static_cast<double>(s.field_count) * s.field_scale);
}

// The last acquisition in uAm2: moment_raw and its error times attenuation and moment_scale.
void scale_moment(RunState& s) {
  const double factor = static_cast<double>(s.attenuation) * s.moment_scale;
  s.point_moment = static_cast<float>(s.moment_raw * factor);
  s.point_moment_error = static_cast<float>(s.moment_raw_error * factor);
}

// Stores a measured pair at [segment][point], folded onto its partner in Segments 4 and 5.
// A partner beyond the count that Segment 2 or 3 reached in this pass (Segment 5 running
// past a Segment 3 shortened by the turn at M = 0) holds a row this Sample did not measure:
// the pair is then stored as measured and the partner slot is left alone.
void store_pair(PointTable::Column& values, PointTable::Column& errors, int segment, int point,
                float value, float error, bool symmetrize, float partner_count) {
  if (symmetrize && static_cast<float>(point) <= partner_count) {
    symmetrize_point(values, errors, segment, point, value, error);
    return;
  }
  values[segment][point] = value;
  errors[segment][point] = error;
}

// Widens one side of the plot range with a stored value.
void widen(float value, float& high, float& low) {
  if (value > high)
    high = value;
  else if (value < low)
    low = value;
}

// Measures, corrects, shows and stores the moment of one curve kind at the current point.
void moment_point(Context& ctx, CurveKind kind, bool symmetrize) {
  RunState& s = ctx.state;
  const int segment = static_cast<int>(s.segment_number);
  const int point = static_cast<int>(s.point_index);
  PointTable& table = kind == CurveKind::hysteresis ? s.hysteresis_table : s.remanence_table;

  const float attenuation_before = s.attenuation;
  measure_moment(ctx);
  scale_moment(s);
  const float measured = s.point_moment;
  s.point_moment = correct_for_holder(s, kind, segment, point, s.point_moment);
  show_moment_row(ctx.screen, s.point_moment, s.point_moment_error);
  draw_signal_plot(ctx.screen, s.signal_samples, s.signal_mean, s.moment_magnitude,
                   s.moment_raw_error);
  const float partner_count = segment > 3 ? table.moment[segment - 2][0] : 0;
  store_pair(table.moment, table.moment_error, segment, point, s.point_moment, s.point_moment_error,
             symmetrize, partner_count);
  widen(table.moment[segment][point], s.moment_high, s.moment_low);
  journal_moment(ctx, kind == CurveKind::remanence, attenuation_before, measured);
}

std::string upper_case(std::string key) {
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

}  // namespace

void apply_step(Context& ctx, float sign, float value) {
  RunState& s = ctx.state;
  if (value == 0) {
    zero_field(ctx);
    return;
  }
  // The count of a negative step is the negated count of the positive one.
  const double v = value;
  s.main_dac_count =
      static_cast<float>(std::floor(v * s.main_dac_linear + v * v * s.main_dac_quadratic));
  write_fine_dac(ctx, 0);
  write_main_dac(ctx, static_cast<float>(static_cast<double>(sign) * s.main_dac_count));
}

bool measure_point(Context& ctx, float sign, bool want_hysteresis, bool want_remanence,
                   bool symmetrize) {
  RunState& s = ctx.state;
  const int segment = static_cast<int>(s.segment_number);
  const int point = static_cast<int>(s.point_index);
  const float value = s.step_values[static_cast<int>(s.step_index)];

  show_status_labels(ctx.screen, {status_row::kField, status_row::kMoment});
  show_prompt(ctx.screen,
              "Aplicando campo H (aprox." + standard_number_text(sign * value) + " mT)...");
  journal_step_started(s, sign * value);
  apply_step(ctx, sign, value);
  wait_field_stable(ctx);
  s.field_before = field_reading(s);

  if (want_hysteresis) {
    s.hysteresis_table.moment[segment][0] += 1;
    show_prompt(ctx.screen, symmetrize ? "Medindo magnetizacao M (histerese) e simetrizando..."
                                       : "Medindo magnetizacao M (histerese)...");
    moment_point(ctx, CurveKind::hysteresis, symmetrize);
  }

  wait_field_stable(ctx);
  s.field_after = field_reading(s);
  s.field_mean = static_cast<float>((static_cast<double>(s.field_before) + s.field_after) / 2);
  s.field_spread =
      static_cast<float>(std::fabs(static_cast<double>(s.field_before) - s.field_after) / 2);
  show_field_row(ctx.screen, s.field_mean, s.field_spread);
  journal_fields_read(s);

  // The field columns of hysteresis_table are written at every point. In Segments 4 and 5
  // they fold onto the partner where Segment 2 or 3 measured one in this pass: within the
  // count of the curve kind this point measures.
  PointTable& hysteresis = s.hysteresis_table;
  const PointTable& measured_kind = want_hysteresis ? hysteresis : s.remanence_table;
  const float field_partner_count = segment > 3 ? measured_kind.moment[segment - 2][0] : 0;
  store_pair(hysteresis.field, hysteresis.field_spread, segment, point, s.field_mean,
             s.field_spread, symmetrize, field_partner_count);
  widen(hysteresis.field[segment][point], s.field_high, s.field_low);

  if (want_remanence) {
    // The remanence field is the applied field, as measured, in every Segment.
    s.remanence_table.field[segment][point] = s.field_mean;
    s.remanence_table.field_spread[segment][point] = s.field_spread;
    s.remanence_table.moment[segment][0] += 1;
    show_prompt(ctx.screen, "Zerando campo H...");
    zero_field(ctx);
    show_prompt(ctx.screen, symmetrize ? "Medindo magnetizacao M (remanescencia) e simetrizando..."
                                       : "Medindo magnetizacao M (remanescencia)...");
    moment_point(ctx, CurveKind::remanence, symmetrize);
  }

  draw_loop_plot(ctx.screen, s.hysteresis_table, s.remanence_table,
                 PlotRange{s.field_high, s.field_low, s.moment_high, s.moment_low});

  // One look at the keyboard: a key typed during the point is taken here, and only "A"
  // means anything.
  s.last_key = upper_case(ctx.keyboard.look_key());
  if (s.last_key == "A") {
    s.pass_number = 2;
    s.aborted = 1;
    return true;
  }
  return false;
}
