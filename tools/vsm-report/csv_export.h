#pragma once
// The CSV files: a header row, commas between fields, '.' as the decimal separator, UTF-8,
// CR LF line ends; a text field is quoted when it holds a comma, a quotation mark or a line
// end (quotation marks doubled). A value that the record cannot give is an empty field.
// Column names carry their units. Each is written a Sample at a time.
#include <string>
#include <vector>

#include "vsm-report/loop_figures.h"
#include "vsm-report/report_units.h"
#include "vsm-report/sample_report.h"

// One row per point of every split record, all five Segments: Segments 1 to 3 in file
// order, then Segments 4 and 5, the mirror images of Segments 2 and 3 (H and M negated,
// mirrored = 1, line the line of the point mirrored). Columns:
// file,record_line,sample,mass_g,date,curve,segment,point,mirrored,line,H,dH,M,dM,M_per_mass
// with the units in the names (H_mT ... M_per_mass_Am2_per_kg, or H_Oe ... M_per_mass_emu_per_g).
std::string points_csv_header(const ReportUnits& units);
std::string points_csv_rows(const SampleReport& sample, const ReportUnits& units);

// One row per Sample record (split or not): where it is, how it was split, each figure
// with its error (empty when the record cannot give it) and the notes.
std::string summary_csv_header(const ReportUnits& units);
std::string summary_csv_row(const SampleReport& sample, const LoopFigures& figures,
                            const ReportUnits& units);

// The whole files for these records.
std::string points_csv(const std::vector<SampleReport>& samples, const ReportUnits& units = {});
std::string summary_csv(const std::vector<SampleReport>& samples, const ReportUnits& units = {});
