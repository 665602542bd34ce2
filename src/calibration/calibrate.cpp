#include "calibration/calibrate.h"

#include <cmath>
#include <string>
#include <string_view>

#include "calibration/calibration_math.h"
#include "core/context.h"
#include "cycle/journal_time.h"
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
constexpr std::size_t kPromptColumns = 80;
constexpr double kDegreesPerRadian = 57.29577951308232;

constexpr std::string_view kFineDacFailed =
    "Calibracao do DAC fino falhou (H igual): mantido o valor anterior. <CR>.";
constexpr std::string_view kMainDacFailed =
    "Calibracao do DAC principal falhou (H1=H2 ou 0): mantido o valor anterior. <CR>.";
constexpr std::string_view kMomentFailed =
    "Calibracao de M falhou (sinal nulo): mantido o valor anterior. <CR>.";

// The settled field and the scatter of its readings, in mT.
FieldReading settled_field(Context& ctx) {
  wait_field_stable(ctx);
  const RunState& s = ctx.state;
  const double scale = s.field_scale;
  return {static_cast<float>(static_cast<double>(s.field_count) * scale),
          static_cast<float>(static_cast<double>(s.field_scatter) * scale)};
}

// A calibration whose readings leave its result undefined keeps the previous result; the
// operator is told which one and continues with a key.
void report_failure(Context& ctx, std::string_view message) {
  show_prompt(ctx.screen, message);
  ctx.keyboard.wait_key(KeyWait::question);
}

std::string_view outcome(bool ok) {
  return ok ? "[OK]" : "[falhou]";
}

// "Calibrando H aplicado [OK]. Calibrando M medido [OK]. ..." fills the PromptLine exactly;
// with a part failed the words are shortened so the line still fits.
std::string closing_prompt(bool field_ok, bool moment_ok) {
  const auto text = [&](std::string_view calibrating) {
    return std::string(calibrating) + " H aplicado " + std::string(outcome(field_ok)) + ". " +
           std::string(calibrating) + " M medido " + std::string(outcome(moment_ok)) +
           ". Retirar calibrador e <CR>.";
  };
  std::string full = text("Calibrando");
  return full.size() <= kPromptColumns ? full : text("Calib.");
}

// Both DACs are at 0 on entry and on return.
void calibrate_fine_dac(Context& ctx) {
  RunState& s = ctx.state;
  CalibrationRecord& record = s.calibration_record;
  s.field_spread = 0;

  write_fine_dac(ctx, -kFineDacStep);
  const FieldReading negative = settled_field(ctx);
  write_fine_dac(ctx, 0);
  show_segment_row(ctx.screen, 3);
  show_field_calibration_row(ctx.screen, negative.mt, s.field_spread);

  write_fine_dac(ctx, kFineDacStep);
  const FieldReading positive = settled_field(ctx);
  write_fine_dac(ctx, 0);
  show_segment_row(ctx.screen, 1);
  show_field_calibration_row(ctx.screen, positive.mt, s.field_spread);

  record.field_before_mt = negative.mt;
  record.field_before_spread_mt = negative.scatter_mt;
  record.field_after_mt = positive.mt;
  record.field_after_spread_mt = positive.scatter_mt;
  record.old_fine_dac_per_mt = s.fine_dac_per_mt;
  const auto fine = fine_dac_per_mt_from(negative, positive, kFineDacStep, s.field_scale);
  record.fine_dac_ok = fine.has_value();
  if (fine) {
    s.fine_dac_per_mt = *fine;
  } else {
    report_failure(ctx, kFineDacFailed);
    show_prompt(ctx.screen, "Calibrando H aplicado...");
  }
  record.new_fine_dac_per_mt = s.fine_dac_per_mt;
}

void calibrate_main_dac(Context& ctx) {
  RunState& s = ctx.state;
  CalibrationRecord& record = s.calibration_record;
  write_main_dac(ctx, kMainDacLowStep);
  const FieldReading low = settled_field(ctx);
  show_segment_row(ctx.screen, 1);
  show_field_calibration_row(ctx.screen, low.mt, s.field_spread);

  write_main_dac(ctx, kMainDacHighStep);
  const FieldReading high = settled_field(ctx);
  show_segment_row(ctx.screen, 1);
  show_field_calibration_row(ctx.screen, high.mt, s.field_spread);

  // The field comes down through the lower step.
  write_main_dac(ctx, kMainDacLowStep);
  write_main_dac(ctx, 0);

  record.field_1_mt = low.mt;
  record.field_1_spread_mt = low.scatter_mt;
  record.field_2_mt = high.mt;
  record.field_2_spread_mt = high.scatter_mt;
  record.old_main_dac_linear = s.main_dac_linear;
  record.old_main_dac_quadratic = s.main_dac_quadratic;
  const auto model =
      main_dac_model_from(low, high, kMainDacLowStep, kMainDacHighStep, s.field_scale);
  record.main_dac_ok = model.has_value();
  if (model) {
    s.main_dac_linear = model->linear;
    s.main_dac_quadratic = model->quadratic;
  } else {
    report_failure(ctx, kMainDacFailed);
  }
  record.new_main_dac_linear = s.main_dac_linear;
  record.new_main_dac_quadratic = s.main_dac_quadratic;
}

struct MomentReading {
  float amplitude;     // counts, before projection
  float phase;         // degrees
  float error;         // counts, standard error of the amplitude
  float attenuation;   // of the accepted acquisition
  float field;         // mT, mean of the readings before and after
  float field_spread;  // mT, half their difference
};

// One moment of the reference sample at the main-DAC count; shown with the moment_scale in
// force, projected onto the reference_phase in force.
MomentReading reference_moment(Context& ctx, float main_dac_count, int segment) {
  RunState& s = ctx.state;
  write_main_dac(ctx, main_dac_count);
  show_segment_row(ctx.screen, segment);
  show_status_labels(ctx.screen, {status_row::kField, status_row::kMoment});

  s.field_before = settled_field(ctx).mt;
  measure_moment(ctx);
  const auto shown = static_cast<float>(static_cast<double>(s.moment_raw) * s.attenuation);
  const auto error = static_cast<float>(static_cast<double>(s.moment_raw_error) * s.attenuation);
  draw_signal_plot(ctx.screen, s.signal_samples, s.signal_mean, s.moment_magnitude,
                   s.moment_raw_error);
  s.field_after = settled_field(ctx).mt;
  write_main_dac(ctx, 0);

  s.field_mean = static_cast<float>((static_cast<double>(s.field_before) + s.field_after) / 2);
  s.field_spread =
      static_cast<float>(std::fabs(static_cast<double>(s.field_before) - s.field_after) / 2);
  show_field_row(ctx.screen, s.field_mean, s.field_spread);
  show_moment_row(ctx.screen, static_cast<float>(static_cast<double>(shown) * s.moment_scale),
                  static_cast<float>(static_cast<double>(error) * s.moment_scale));
  return {s.moment_magnitude, s.moment_phase, s.moment_raw_error,
          s.attenuation,      s.field_mean,   s.field_spread};
}

// The reading projected onto the calibration's own phase, times its attenuation.
float moment_on(const MomentReading& reading, float phase) {
  return static_cast<float>(
      static_cast<double>(projected_moment(reading.amplitude, reading.phase, phase)) *
      reading.attenuation);
}

CalibrationMoment recorded(const MomentReading& reading, float phase) {
  return {reading.field, reading.amplitude,
          reading.phase, projected_moment(reading.amplitude, reading.phase, phase),
          reading.error, reading.attenuation};
}

void calibrate_moment(Context& ctx, bool field_ok) {
  RunState& s = ctx.state;
  CalibrationRecord& record = s.calibration_record;
  show_prompt(ctx.screen, "Calibrando H aplicado " + std::string(outcome(field_ok)) +
                              ". Calibrando M medido...");
  const float previous_phase = s.reference_phase;

  // Both readings are taken with the phase in force at the start, which the one found at
  // the positive field replaces only afterwards. The scale comes from both projected onto
  // the phase found, so it is right whatever phase was in force.
  const MomentReading negative = reference_moment(ctx, -kMomentFieldStep, 3);
  const MomentReading positive = reference_moment(ctx, kMomentFieldStep, 1);
  const float phase = positive.phase;
  s.reference_phase = phase;

  const float moment_negative = moment_on(negative, phase);
  const float moment_positive = moment_on(positive, phase);
  const float error_negative =
      static_cast<float>(static_cast<double>(negative.error) * negative.attenuation);
  const float error_positive =
      static_cast<float>(static_cast<double>(positive.error) * positive.attenuation);
  const auto half_moment_change =
      static_cast<float>((static_cast<double>(moment_positive) - moment_negative) / 2);
  const auto half_field_change =
      static_cast<float>((static_cast<double>(positive.field) - negative.field) / 2);
  const auto mean_error =
      static_cast<float>((static_cast<double>(error_negative) + error_positive) / 2);

  record.negative = recorded(negative, phase);
  record.positive = recorded(positive, phase);
  record.old_moment_scale = s.moment_scale;
  record.old_reference_phase_deg = previous_phase;
  const auto scale = moment_scale_from(s.reference_mass, s.reference_susceptibility,
                                       half_field_change, half_moment_change, mean_error);
  record.moment_ok = scale.has_value();
  record.moment_scale_error = 0;
  record.reference_phase_error_deg = 0;
  if (scale) {
    s.moment_scale = *scale;
    record.moment_scale_error = moment_scale_error_from(
        *scale, half_field_change, negative.field_spread, positive.field_spread, half_moment_change,
        error_negative, error_positive);
    // The phase of an amplitude A with standard error E is known to E / A radians.
    record.reference_phase_error_deg = static_cast<float>(static_cast<double>(positive.error) /
                                                          positive.amplitude * kDegreesPerRadian);
  } else {
    // A step lost in the noise is no signal, and the phase found with it is meaningless
    // too: the previous one stays.
    s.reference_phase = previous_phase;
    report_failure(ctx, kMomentFailed);
  }
  record.new_moment_scale = s.moment_scale;
  record.new_reference_phase_deg = s.reference_phase;
}

}  // namespace

void calibrate(Context& ctx) {
  RunState& s = ctx.state;
  CalibrationRecord& record = s.calibration_record;
  record = CalibrationRecord{};
  record.start_time = journal_time(ctx.clock);
  show_collection_row(ctx.screen, "VSM.INI");
  show_sample_row(ctx.screen, "CALIBRAD");
  show_mass_row(ctx.screen, s.reference_mass);
  show_holder_row(ctx.screen, s.holder_number);
  show_prompt(ctx.screen, "Calibrando H aplicado...");

  calibrate_fine_dac(ctx);
  calibrate_main_dac(ctx);
  const bool field_ok = record.fine_dac_ok && record.main_dac_ok;
  calibrate_moment(ctx, field_ok);
  record.end_time = journal_time(ctx.clock);
  record.done = true;

  show_prompt(ctx.screen, closing_prompt(field_ok, record.moment_ok));
  ctx.keyboard.wait_key(KeyWait::question);
}
