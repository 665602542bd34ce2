// vsm-report: the loop figures, CSV tables and plots of Collection files.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "vsm-report/report_options.h"
#include "vsm-report/report_run.h"

// argv[0] is the program's own name, so the arguments start one later. Parsing runs inside the
// try: a rejected option gives the usage text and its status before run_report has started.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return run_report(parse_report_options(args), stdout, stderr);
  } catch (const ReportOptionError& error) {
    std::fputs(usage_error_text(error.message).c_str(), stderr);
    return kReportUsageStatus;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vsm-report: %s\n", error.what());
    return kReportOutputStatus;
  }
}
