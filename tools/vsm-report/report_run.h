#pragma once
// One run of vsm-report: read the files, print the issues and the table, write the outputs.
#include <cstdio>

#include "vsm-report/report_options.h"

// Returns the exit status (report_options.h).
int run_report(const ReportOptions& options, std::FILE* out, std::FILE* err);
