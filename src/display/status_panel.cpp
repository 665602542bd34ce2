/*
 * Keeps a heading and eight text rows current by overwriting them in place, with no clearing step.
 * Each row writer takes a constant text, or fills a constant template through format_picture, and
 * passes it to write_row, which positions and prints. No state is held here between calls, so a
 * row shows whatever was written to it last; three of the writers share row 12. Template widths
 * are checked at compile time, row and segment numbers when a call is made.
 */
#include "display/status_panel.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "display/picture.h"
#include "display/screen.h"

namespace {

constexpr std::string_view kTitle = "PROGRAMA DE CONTROLE DO MAGNETOMETRO DE VIBRACAO (VSM)";
constexpr int kTitleRow = 1;
constexpr int kTitleColumn = 12;

// Every entry is 27 characters, blanks included, so it covers the one before it; the two
// row-12 templates of the field calibration and of settling are 26.
constexpr std::size_t kEntryWidth = 27;

struct EmptyLabel {
  int row;
  std::string_view text;
};
// Looked up by row number, not by position, so the order is free but a row may appear only once:
// the search stops at the first match. An entry left out while the size stays 8 would have an
// empty text, which the width check below rejects.
constexpr std::array<EmptyLabel, 8> kEmptyLabels = {{
    {status_row::kCollection, "Colecao:                   "},
    {status_row::kSample, "Amostra:                   "},
    {status_row::kMass, "Massa [g]:                 "},
    {status_row::kHolder, "Porta-amostra:             "},
    {status_row::kAttenuation, "Atenuacao:                 "},
    {status_row::kSegment, "Trecho:                    "},
    {status_row::kField, "H [mT]:                    "},
    {status_row::kMoment, "M [uAm2]:                  "},
}};

// The backslashes and the blanks between them span 12 characters; with 9 before and 6 after, that
// makes 27. Each doubled backslash in the source counts as one.
constexpr std::string_view kCollectionPicture = "Colecao: \\          \\      ";
constexpr std::string_view kSamplePicture = "Amostra: \\                \\";
constexpr std::string_view kMassPicture = "Massa [g]: ##.##           ";
constexpr std::string_view kHolderPicture = "Porta-amostra: #           ";
constexpr std::string_view kAttenuationPicture = "Atenuacao: ####            ";
constexpr std::array<std::string_view, 5> kSegmentTexts = {
    "Trecho: 1/5 (H0 -> Hmax)   ", "Trecho: 2/5 (Hmax -> H0)   ", "Trecho: 3/5 (H0 -> Hmin)   ",
    "Trecho: 4/5 (Hmin -> H0)   ", "Trecho: 5/5 (H0 -> Hmax)   ",
};
// A hex escape takes in every hex digit that follows it, so \xF1 must be followed by something
// else, here a point or a #.
constexpr std::string_view kFieldPicture = "H [mT]: #####.##\xF1.##       ";
constexpr std::string_view kFieldCalibrationPicture = "H [mT]: #####.##\xF1.##      ";
// The change gets three places before its point, where the spread in the two templates above gets
// none.
constexpr std::string_view kFieldSettlingPicture = "H [mT]: +####.##\xF1###.##   ";
constexpr std::string_view kMomentPicture = "M [uAm2]: ######.##\xF1#.##   ";

// Checks the templates as written, before any value is filled in; the two 26-character ones are
// checked separately.
constexpr bool all_entries_full_width() {
  for (const auto& label : kEmptyLabels) {
    if (label.text.size() != kEntryWidth) return false;
  }
  for (const auto text : kSegmentTexts) {
    if (text.size() != kEntryWidth) return false;
  }
  return kCollectionPicture.size() == kEntryWidth && kSamplePicture.size() == kEntryWidth &&
         kMassPicture.size() == kEntryWidth && kHolderPicture.size() == kEntryWidth &&
         kAttenuationPicture.size() == kEntryWidth && kFieldPicture.size() == kEntryWidth &&
         kMomentPicture.size() == kEntryWidth;
}
static_assert(all_entries_full_width());
static_assert(kFieldCalibrationPicture.size() == 26 && kFieldSettlingPicture.size() == 26);

// Leaves the line open after the text; writers that need it ended call end_line themselves.
void write_row(Screen& screen, int row, std::string_view text) {
  screen.locate(row, 1);
  screen.print(text);
}

}  // namespace

void show_title(Screen& screen) {
  screen.locate(kTitleRow, kTitleColumn);
  screen.print(kTitle);
}

// Rows are written in the order given, and an unknown one throws only when reached: {3, 6} writes
// row 3, then throws at 6. An empty list writes nothing.
void show_status_labels(Screen& screen, std::initializer_list<int> rows) {
  for (const int row : rows) {
    const auto* label = std::find_if(kEmptyLabels.begin(), kEmptyLabels.end(),
                                     [row](const EmptyLabel& l) { return l.row == row; });
    if (label == kEmptyLabels.end()) {
      throw std::invalid_argument("show_status_labels: row " + std::to_string(row) +
                                  " is not a StatusPanel row");
    }
    write_row(screen, label->row, label->text);
  }
}

void show_all_status_labels(Screen& screen) {
  for (const auto& label : kEmptyLabels) write_row(screen, label.row, label.text);
}

void show_collection_row(Screen& screen, std::string_view collection_name) {
  write_row(screen, status_row::kCollection, format_picture(kCollectionPicture, collection_name));
}

void show_sample_row(Screen& screen, std::string_view sample_name) {
  write_row(screen, status_row::kSample, format_picture(kSamplePicture, sample_name));
}

void show_mass_row(Screen& screen, float mass_g) {
  write_row(screen, status_row::kMass, format_picture(kMassPicture, {mass_g}));
}

void show_holder_row(Screen& screen, float holder_number) {
  write_row(screen, status_row::kHolder, format_picture(kHolderPicture, {holder_number}));
}

void show_attenuation_row(Screen& screen, float attenuation) {
  write_row(screen, status_row::kAttenuation, format_picture(kAttenuationPicture, {attenuation}));
  screen.end_line();
}

void show_segment_row(Screen& screen, int segment) {
  // Checked before anything is written, so a bad number leaves row 11 as it was. Segment 1 takes
  // index 0 and segment 5 index 4.
  if (segment < 1 || segment > static_cast<int>(kSegmentTexts.size())) {
    throw std::invalid_argument("show_segment_row: no Segment " + std::to_string(segment));
  }
  write_row(screen, status_row::kSegment, kSegmentTexts[segment - 1]);
}

void show_field_row(Screen& screen, float field_mean, float field_spread) {
  write_row(screen, status_row::kField, format_picture(kFieldPicture, {field_mean, field_spread}));
}

void show_field_calibration_row(Screen& screen, float field, float field_spread) {
  write_row(screen, status_row::kField,
            format_picture(kFieldCalibrationPicture, {field, field_spread}));
}

void show_field_settling_row(Screen& screen, float field, float change) {
  write_row(screen, status_row::kField, format_picture(kFieldSettlingPicture, {field, change}));
  screen.end_line();
}

void show_moment_row(Screen& screen, float moment, float moment_error) {
  write_row(screen, status_row::kMoment, format_picture(kMomentPicture, {moment, moment_error}));
}
