#pragma once
// The arithmetic of the calibration, apart from the instrument: each result is empty when
// its readings leave it undefined (a zero denominator or a value that is not finite), so no
// such value ever reaches a DAC, a moment or a file.
#include <optional>

// Fine-DAC counts per mT from the readings at -counts and +counts.
std::optional<float> fine_dac_per_mt_from(float field_negative, float field_positive, float counts);

// The main-DAC model count = linear x H + quadratic x H x H through (H1, X) and (H2, Y).
struct MainDacModel {
  float linear = 0;     // counts per mT
  float quadratic = 0;  // counts per mT squared
};
std::optional<MainDacModel> main_dac_model_from(float field_low, float field_high, float count_low,
                                                float count_high);

// uAm2 per detector unit from the reference sample: half the change of field (mT) over
// half the change of moment (detector units x attenuation).
std::optional<float> moment_scale_from(float reference_mass, float reference_susceptibility,
                                       float half_field_change, float half_moment_change);
