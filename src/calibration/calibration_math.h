#pragma once
// The arithmetic of the calibration, apart from the instrument: each result is empty when
// its readings leave it undefined (a zero denominator or a value that is not finite), so no
// such value ever reaches a DAC, a moment or a file. Readings carry noise, so a difference
// the instrument cannot resolve counts as zero: for the field, 2 converter counts or less
// (field_scale is mT per count); for the moment, 3 standard errors or less.
#include <optional>

inline constexpr float kFieldResolutionCounts = 2;
inline constexpr float kMomentNoiseErrors = 3;

// Fine-DAC counts per mT from the readings at -counts and +counts.
std::optional<float> fine_dac_per_mt_from(float field_negative, float field_positive, float counts,
                                          float field_scale);

// The main-DAC model count = linear x H + quadratic x H x H through (H1, X) and (H2, Y);
// empty when H1, H2 or H2 - H1 is not resolved.
struct MainDacModel {
  float linear = 0;     // counts per mT
  float quadratic = 0;  // counts per mT squared
};
std::optional<MainDacModel> main_dac_model_from(float field_low, float field_high, float count_low,
                                                float count_high, float field_scale);

// uAm2 per detector unit from the reference sample: half the change of field (mT) over
// half the change of moment (detector units x attenuation); empty when that half change of
// moment is within kMomentNoiseErrors of moment_error, the mean standard error of the two
// measurements (also x attenuation).
std::optional<float> moment_scale_from(float reference_mass, float reference_susceptibility,
                                       float half_field_change, float half_moment_change,
                                       float moment_error);
