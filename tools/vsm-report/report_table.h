#pragma once
// The report on the terminal: for each Sample its heading, how its record was split, and a
// table of its figures with their errors, per-mass values and where each came from, then
// the notes on what the figures leave out.
#include <string>
#include <vector>

#include "vsm-report/loop_figures.h"
#include "vsm-report/report_units.h"
#include "vsm-report/sample_report.h"

// One Sample's part of the report.
std::string sample_table(const SampleReport& sample, const LoopFigures& figures,
                         const ReportUnits& units);

// Every Sample's part, a blank line between them.
std::string report_table(const std::vector<SampleReport>& samples, const ReportUnits& units = {});
