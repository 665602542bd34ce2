#pragma once
// The title and the StatusPanel (rows 3 to 13, columns 1 to 27): each writer positions at
// column 1 of its row and writes its label or filled template, so a new entry covers the
// previous one. Texts are code page 437 (the plus-minus sign is byte 0xF1).
#include <initializer_list>
#include <string_view>

class Screen;

namespace status_row {
inline constexpr int kCollection = 3;
inline constexpr int kSample = 4;
inline constexpr int kMass = 5;
inline constexpr int kHolder = 7;
inline constexpr int kAttenuation = 9;
inline constexpr int kSegment = 11;
inline constexpr int kField = 12;
inline constexpr int kMoment = 13;
}  // namespace status_row

void show_title(Screen& screen);
// The empty labels of the given rows.
void show_status_labels(Screen& screen, std::initializer_list<int> rows);
void show_all_status_labels(Screen& screen);

void show_collection_row(Screen& screen, std::string_view collection_name);  // row 3
void show_sample_row(Screen& screen, std::string_view sample_name);          // row 4
void show_mass_row(Screen& screen, float mass_g);                            // row 5
void show_holder_row(Screen& screen, float holder_number);                   // row 7
void show_attenuation_row(Screen& screen, float attenuation);                // row 9, line ended
void show_segment_row(Screen& screen, int segment);                          // row 11, 1..5
// Row 12 with the field of a point or of the moment calibration.
void show_field_row(Screen& screen, float field_mean, float field_spread);
// Row 12 during the field calibration (26 characters).
void show_field_calibration_row(Screen& screen, float field, float field_spread);
// Row 12 while the field settles or is zeroed (26 characters), line ended.
void show_field_settling_row(Screen& screen, float field, float change);
// Row 13 with a moment and its standard error in uAm2.
void show_moment_row(Screen& screen, float moment, float moment_error);
