#pragma once
// What the last calibration measured and decided, kept beside the constants it set so the
// measurement journal can say how well each constant is known. Filled by the calibration,
// read by the journal writer; the program's arithmetic uses only the RunState constants.
#include <string>

struct CalibrationMoment {
  float field_mt = 0;  // mean of the readings before and after
  float amplitude_counts = 0;
  float phase_deg = 0;
  float raw_moment_counts = 0;        // projected onto the calibration's own phase
  float raw_moment_error_counts = 0;  // standard error
  float attenuation = 1;
};

struct CalibrationRecord {
  bool done = false;       // false until a calibration has run
  std::string start_time;  // ISO 8601 local time when the calibration began
  std::string end_time;    // and when its last reading was done, before "Retirar calibrador"

  // The field readings, each with its spread: the scatter of one reading estimated from
  // the successive readings the settling took (RunState::field_scatter, in mT).
  bool fine_dac_ok = true;
  float field_before_mt = 0, field_before_spread_mt = 0;  // fine DAC at -step
  float field_after_mt = 0, field_after_spread_mt = 0;    // fine DAC at +step
  float old_fine_dac_per_mt = 0, new_fine_dac_per_mt = 0;

  bool main_dac_ok = true;
  float field_1_mt = 0, field_1_spread_mt = 0;
  float field_2_mt = 0, field_2_spread_mt = 0;
  float old_main_dac_linear = 0, new_main_dac_linear = 0;
  float old_main_dac_quadratic = 0, new_main_dac_quadratic = 0;

  bool moment_ok = true;
  CalibrationMoment positive, negative;
  float old_moment_scale = 0, new_moment_scale = 0;
  float moment_scale_error = 0;  // standard error of new_moment_scale; 0 when it failed
  float old_reference_phase_deg = 0, new_reference_phase_deg = 0;
  float reference_phase_error_deg = 0;
};
