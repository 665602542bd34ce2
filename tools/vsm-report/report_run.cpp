#include "vsm-report/report_run.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/program_exit.h"
#include "core/program_version.h"
#include "core/run_state.h"
#include "runcontrol/item_reader.h"
#include "runcontrol/settings_file.h"
#include "vsm-report/collection_report.h"
#include "vsm-report/csv_export.h"
#include "vsm-report/png_plot.h"
#include "vsm-report/report_table.h"
#include "vsm-report/svg_plot.h"

namespace {
void print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// Throws FileError with the system's message.
void write_text_file(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw FileError{std::strerror(errno)};
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int write_errno = errno;
  if (std::fclose(file) != 0 || !written)
    throw FileError{std::strerror(written ? errno : write_errno)};
}

bool is_png(const std::string& path) {
  std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : path;
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return tail == ".png";
}

// N from the settings file; nullopt (with a message) when it cannot be read.
std::optional<int> steps_from_ini(const std::string& path, std::FILE* err) {
  try {
    ItemReader reader = ItemReader::open(path);
    RunState state;
    if (const int refused = read_settings_values(state, reader); refused != 0) {
      print(err, "vsm-report: " + path + ": SEQ.ETAPAS has " +
                     (refused > 99 ? "more than 99" : std::to_string(refused)) +
                     " values (at most 20)\n");
      return std::nullopt;
    }
    return static_cast<int>(state.step_count);
  } catch (const FileError& error) {
    print(err, "vsm-report: " + path + ": " + error.message + "\n");
    return std::nullopt;
  }
}
}  // namespace

int run_report(const ReportOptions& options, std::FILE* out, std::FILE* err) {
  if (options.help) {
    print(out, report_usage());
    return kReportCleanStatus;
  }
  if (options.version) {
    print(out, program_version_text("vsm-report") + "\n");
    return kReportCleanStatus;
  }
  std::optional<int> steps = options.steps;
  if (!options.ini_path.empty()) {
    steps = steps_from_ini(options.ini_path, err);
    if (!steps) return kReportUsageStatus;
  }

  std::vector<SampleReport> samples;
  std::vector<ReportIssue> issues;
  for (const std::string& file : options.files) {
    std::vector<SampleReport> read = read_collection(file, steps, issues);
    samples.insert(samples.end(), std::make_move_iterator(read.begin()),
                   std::make_move_iterator(read.end()));
  }
  for (const ReportIssue& issue : issues) print(err, issue_text(issue) + "\n");
  print(out, report_table(samples));
  int status = issues.empty() ? kReportCleanStatus : kReportInputStatus;

  const auto output = [&](const std::string& path, auto&& write) {
    if (path.empty()) return;
    try {
      write();
    } catch (const FileError& error) {
      print(err, "vsm-report: " + path + ": " + error.message + "\n");
      status = kReportOutputStatus;
    }
  };
  output(options.csv_path, [&] { write_text_file(options.csv_path, points_csv(samples)); });
  output(options.summary_csv_path,
         [&] { write_text_file(options.summary_csv_path, summary_csv(samples)); });
  output(options.plot_path, [&] {
    bool any_split = false;
    for (const SampleReport& sample : samples) any_split |= sample.split != SplitMethod::none;
    if (!any_split) throw FileError{"no record could be split: nothing to plot"};
    if (is_png(options.plot_path))
      write_png_plot(samples, options.plot_path);
    else
      write_text_file(options.plot_path, svg_plot(samples));
  });
  return status;
}
