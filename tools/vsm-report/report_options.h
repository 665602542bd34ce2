#pragma once
// The command line of vsm-report.
#include <optional>
#include <string>
#include <vector>

struct ReportOptions {
  std::vector<std::string> files;  // Collection files, in the order given
  std::optional<int> steps;        // --steps N
  std::string ini_path;            // --ini FILE: N from its SEQ.ETAPAS
  std::string csv_path;            // --csv FILE: the points
  std::string summary_csv_path;    // --summary-csv FILE: one row per Sample
  std::string plot_path;           // --plot FILE.svg or FILE.png
  bool help = false;
  bool version = false;
};

// A bad option or value: printed with the usage, status kReportUsageStatus.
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
