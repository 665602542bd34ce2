#include "calibration/calibrate.h"

#include <cmath>
#include <string_view>

#include "calibration/calibration_math.h"
#include "core/context.h"
#include "display/prompt_line.h"
#include "display/signal_plot.h"
#include "display/status_panel.h"
#include "instrument/field_output.h"
#include "instrument/field_readout.h"
#include "instrument/moment_readout.h"

namespace {

constexpr float kFineDacStep = 5000;       // counts, either side of zero
constexpr float kMainDacLowStep = 5000;    // counts (X)
constexpr float kMainDacHighStep = 15000;  // counts (Y)
constexpr float kMomentFieldStep = 5000;   // main-DAC counts of the moment calibration

constexpr std::string_view kFineDacFailed =
    "Calibracao do DAC fino falhou (H igual): mantido o valor anterior. <CR>.";
constexpr std::string_view kMainDacFailed =
    "Calibracao do DAC principal falhou (H1=H2 ou 0): mantido o valor anterior. <CR>.";
constexpr std::string_view kMomentFailed =
    "Calibracao de M falhou (sinal nulo): mantido o valor anterior. <CR>.";

// The settled field in mT.
float settled_field(Context& ctx) {
  wait_field_stable(ctx);
  return static_cast<float>(static_cast<double>(ctx.state.field_count) * ctx.state.field_scale);
}

// A calibration whose readings leave its result undefined keeps the previous result; the
// operator is told which one and continues with a key.
void report_failure(Context& ctx, std::string_view message) {
  show_prompt(ctx.screen, message);
  ctx.keyboard.wait_key(KeyWait::question);
}

// Both DACs are at 0 on entry and on return.
void calibrate_fine_dac(Context& ctx) {
  RunState& s = ctx.state;
  s.field_spread = 0;

  write_fine_dac(ctx, -kFineDacStep);
  const float field_negative = settled_field(ctx);
  write_fine_dac(ctx, 0);
  show_segment_row(ctx.screen, 3);
  show_field_calibration_row(ctx.screen, field_negative, s.field_spread);

  write_fine_dac(ctx, kFineDacStep);
  const float field_positive = settled_field(ctx);
  write_fine_dac(ctx, 0);
  show_segment_row(ctx.screen, 1);
  show_field_calibration_row(ctx.screen, field_positive, s.field_spread);

  if (const auto fine =
          fine_dac_per_mt_from(field_negative, field_positive, kFineDacStep, s.field_scale)) {
    s.fine_dac_per_mt = *fine;
  } else {
    report_failure(ctx, kFineDacFailed);
    show_prompt(ctx.screen, "Calibrando H aplicado...");
  }
}

void calibrate_main_dac(Context& ctx) {
  RunState& s = ctx.state;
  write_main_dac(ctx, kMainDacLowStep);
  const float field_low = settled_field(ctx);
  show_segment_row(ctx.screen, 1);
  show_field_calibration_row(ctx.screen, field_low, s.field_spread);

  write_main_dac(ctx, kMainDacHighStep);
  const float field_high = settled_field(ctx);
  show_segment_row(ctx.screen, 1);
  show_field_calibration_row(ctx.screen, field_high, s.field_spread);

  // The field comes down through the lower step.
  write_main_dac(ctx, kMainDacLowStep);
  write_main_dac(ctx, 0);

  if (const auto model = main_dac_model_from(field_low, field_high, kMainDacLowStep,
                                             kMainDacHighStep, s.field_scale)) {
    s.main_dac_linear = model->linear;
    s.main_dac_quadratic = model->quadratic;
  } else {
    report_failure(ctx, kMainDacFailed);
  }
}

struct MomentReading {
  float moment;  // detector units x attenuation
  float error;   // its standard error, the same units
  float field;   // mT, mean of the readings before and after
};

// One moment of the reference sample at the main-DAC count; shown with the moment_scale in
// force, projected onto the reference_phase in force. The phase found is left in
// moment_phase.
MomentReading reference_moment(Context& ctx, float main_dac_count, int segment) {
  RunState& s = ctx.state;
  write_main_dac(ctx, main_dac_count);
  show_segment_row(ctx.screen, segment);
  show_status_labels(ctx.screen, {status_row::kField, status_row::kMoment});

  s.field_before = settled_field(ctx);
  measure_moment(ctx);
  const auto moment = static_cast<float>(static_cast<double>(s.moment_raw) * s.attenuation);
  const auto error = static_cast<float>(static_cast<double>(s.moment_raw_error) * s.attenuation);
  draw_signal_plot(ctx.screen, s.signal_samples, s.signal_mean, s.moment_magnitude,
                   s.moment_raw_error);
  s.field_after = settled_field(ctx);
  write_main_dac(ctx, 0);

  s.field_mean = static_cast<float>((static_cast<double>(s.field_before) + s.field_after) / 2);
  s.field_spread =
      static_cast<float>(std::fabs(static_cast<double>(s.field_before) - s.field_after) / 2);
  show_field_row(ctx.screen, s.field_mean, s.field_spread);
  show_moment_row(ctx.screen, static_cast<float>(static_cast<double>(moment) * s.moment_scale),
                  static_cast<float>(static_cast<double>(error) * s.moment_scale));
  return {moment, error, s.field_mean};
}

void calibrate_moment(Context& ctx) {
  RunState& s = ctx.state;
  show_prompt(ctx.screen, "Calibrando H aplicado [OK]. Calibrando M medido...");
  const float previous_phase = s.reference_phase;

  // Both readings are projected onto the phase in force at the start; the phase found at
  // the positive field replaces it only afterwards.
  const MomentReading negative = reference_moment(ctx, -kMomentFieldStep, 3);
  const MomentReading positive = reference_moment(ctx, kMomentFieldStep, 1);
  s.reference_phase = s.moment_phase;

  const auto half_moment_change =
      static_cast<float>((static_cast<double>(positive.moment) - negative.moment) / 2);
  const auto half_field_change =
      static_cast<float>((static_cast<double>(positive.field) - negative.field) / 2);
  const auto mean_error =
      static_cast<float>((static_cast<double>(negative.error) + positive.error) / 2);
  if (const auto scale = moment_scale_from(s.reference_mass, s.reference_susceptibility,
                                           half_field_change, half_moment_change, mean_error)) {
    s.moment_scale = *scale;
  } else {
    // A step lost in the noise is no signal, and the phase found with it is meaningless
    // too: the previous one stays.
    s.reference_phase = previous_phase;
    report_failure(ctx, kMomentFailed);
  }
}

}  // namespace

void calibrate(Context& ctx) {
  RunState& s = ctx.state;
  show_collection_row(ctx.screen, "VSM.INI");
  show_sample_row(ctx.screen, "CALIBRAD");
  show_mass_row(ctx.screen, s.reference_mass);
  show_holder_row(ctx.screen, s.holder_number);
  show_prompt(ctx.screen, "Calibrando H aplicado...");

  calibrate_fine_dac(ctx);
  calibrate_main_dac(ctx);
  calibrate_moment(ctx);

  show_prompt(ctx.screen,
              "Calibrando H aplicado [OK]. Calibrando M medido [OK]. Retirar calibrador e <CR>.");
  ctx.keyboard.wait_key(KeyWait::question);
}
