#pragma once
// The report on the terminal: for each Sample its heading, how its record was split, and a
// table of its figures with their errors, per-mass values and where each came from.
#include <string>
#include <vector>

#include "vsm-report/sample_report.h"

std::string report_table(const std::vector<SampleReport>& samples);
