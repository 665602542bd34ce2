#pragma once
// The command line of vsm-report.
#include <optional>
#include <string>
#include <vector>

#include "vsm-report/plot_layout.h"
#include "vsm-report/report_units.h"

// An output path that means standard output.
inline constexpr const char* kStandardOutput = "-";

struct ReportOptions {
  std::vector<std::string> files;  // Collection files, in the order given
  std::optional<int> steps;        // --steps N
  std::string ini_path;            // --ini FILE: N from its SEQ.ETAPAS
  std::string csv_path;            // --csv FILE: the points
  std::string summary_csv_path;    // --summary-csv FILE: one row per Sample
  std::string plot_path;           // --plot FILE.svg or FILE.png ("-": SVG)
  ReportUnits units;               // --units si|cgs
  PlotRanges plot_ranges;          // --field-range, --moment-range MIN:MAX, in those units
  bool help = false;
  bool version = false;
  // The table goes to standard output unless an output file does.
  bool table_to_stdout() const;
};

// A bad option or value: printed on one line with the hint to --help, status
// kReportUsageStatus.
struct ReportOptionError {
  std::string message;
};

// Exit statuses.
constexpr int kReportCleanStatus = 0;   // everything read and written
constexpr int kReportInputStatus = 1;   // problems in the input were reported
constexpr int kReportUsageStatus = 2;   // bad command line or settings file
constexpr int kReportOutputStatus = 3;  // an output file could not be written

// args without the program name. Throws ReportOptionError.
ReportOptions parse_report_options(const std::vector<std::string>& args);
std::string report_usage();
// The one line a usage error prints, with the hint to --help.
std::string usage_error_text(const std::string& message);
