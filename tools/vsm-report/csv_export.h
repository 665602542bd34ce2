#pragma once
// The CSV files: a header row, commas between fields, '.' as the decimal separator, UTF-8,
// CR LF line ends; a text field is quoted when it holds a comma, a quotation mark or a line
// end (quotation marks doubled). A value that the record cannot give is an empty field.
#include <string>
#include <vector>

#include "vsm-report/sample_report.h"

// One row per point of every split record, in file order:
// file,record_line,sample,mass_g,date,curve,segment,point,line,H_mT,dH_mT,M_uAm2,dM_uAm2,
// M_per_mass_uAm2_per_g,M_per_mass_Am2_per_kg
// curve is "remanence" or "hysteresis", segment 1 to 3, point from 1 within its Segment.
std::string points_csv(const std::vector<SampleReport>& samples);

// One row per Sample record (split or not): where it is, how it was split, each figure
// with its error (empty when the record cannot give it) and the notes saying why.
std::string summary_csv(const std::vector<SampleReport>& samples);
