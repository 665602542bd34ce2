#pragma once
// Numbers and names as vsm-report writes them: '.' as the decimal separator whatever the
// locale, names in UTF-8.
#include <string>

#include "vsm-report/loop_figures.h"
#include "vsm-report/report_units.h"

// A value read from the file, in its shortest exact form ("199.87", "-0.05", "1200").
std::string point_number(float value);
// A computed value, up to 7 significant digits ("600.84", "6.0084e-07").
std::string plain_number(double value);
// With a fixed number of decimals.
std::string fixed_number(double value, int decimals);
// Decimals that show an error to two significant digits (0 to 12).
int decimals_for_error(double error);
// "150.21 ± 0.03", both with the decimals of the error; "-" for a figure without a value.
std::string figure_text(const Figure& figure);
// The figure in another unit: value and error times factor.
Figure in_unit(Figure figure, double factor);
// A code page 437 name in UTF-8.
std::string utf8_name(const std::string& cp437);
// Characters a terminal shows for a UTF-8 text (one for each character).
std::size_t display_width(const std::string& utf8);
// "2026-12-24" from the record's "24/12/2026"; the date as written when it is not of that form.
std::string iso_date(const std::string& record_date);
// A field held in mT in the report's field unit: "0.3 mT", "3 Oe".
std::string field_text(double field_mt, const ReportUnits& units);
// A field held in mT, rounded to a whole number of the report's field unit: "700 mT",
// "7000 Oe".
std::string whole_field_text(double field_mt, const ReportUnits& units);
// A moment held in uAm2 in the report's moment unit: "0.53 uAm2", "0.00053 emu".
std::string moment_text(double moment_uam2, const ReportUnits& units);
