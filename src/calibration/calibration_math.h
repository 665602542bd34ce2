#pragma once
// The arithmetic of the calibration, apart from the instrument: each result is empty when
// its readings leave it undefined (a zero denominator or a value that is not finite), so no
// such value ever reaches a DAC, a moment or a file. Readings carry noise, so a difference
// the instrument cannot resolve counts as zero: for the field, a difference within
// kFieldNoiseScatters times the scatter of its own readings (an estimate from one or two
// differences, and low, as the settling rule stops at two readings that agree), and never
// one of 2 converter counts or less (field_scale is mT per count); for the moment, 3
// standard errors or less.
#include <optional>

inline constexpr float kFieldResolutionCounts = 2;
inline constexpr float kFieldNoiseScatters = 5;
inline constexpr float kMomentNoiseErrors = 3;

// A settled field reading and the scatter of the readings it settled from, both in mT.
struct FieldReading {
  float mt = 0;
  float scatter_mt = 0;
};

// Fine-DAC counts per mT from the readings at -counts and +counts.
std::optional<float> fine_dac_per_mt_from(FieldReading negative, FieldReading positive,
                                          float counts, float field_scale);

// The main-DAC model count = linear x H + quadratic x H x H through (H1, X) and (H2, Y);
// empty when H1, H2 or H2 - H1 is not resolved.
struct MainDacModel {
  float linear = 0;     // counts per mT
  float quadratic = 0;  // counts per mT squared
};
std::optional<MainDacModel> main_dac_model_from(FieldReading low, FieldReading high,
                                                float count_low, float count_high,
                                                float field_scale);

// uAm2 per detector unit from the reference sample: half the change of field (mT) over
// half the change of moment (detector units x attenuation); empty when that half change of
// moment is within kMomentNoiseErrors of moment_error, the mean standard error of the two
// measurements (also x attenuation).
std::optional<float> moment_scale_from(float reference_mass, float reference_susceptibility,
                                       float half_field_change, float half_moment_change,
                                       float moment_error);

// The standard error of a moment scale computed as above: its relative error is that of
// the half change of field and that of the half change of moment, added in quadrature.
// Each half change's error is half the two readings' errors added in quadrature.
float moment_scale_error_from(float moment_scale, float half_field_change,
                              float field_error_negative, float field_error_positive,
                              float half_moment_change, float moment_error_negative,
                              float moment_error_positive);

// An amplitude at a phase projected onto another phase (degrees): A cos(phase - onto),
// the projection of the moment readout.
float projected_moment(float amplitude, float phase_deg, float onto_deg);
