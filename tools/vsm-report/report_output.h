#pragma once
// One output of vsm-report, a file or standard output, written a piece at a time. The first
// failure is kept (the system's message) and the rest is not written.
#include <cstdio>
#include <string>

class ReportOutput {
 public:
  // path "-" is standard output; an empty path is no output at all.
  ReportOutput(std::string path, std::FILE* standard_output);
  ~ReportOutput();
  ReportOutput(const ReportOutput&) = delete;
  ReportOutput& operator=(const ReportOutput&) = delete;

  bool wanted() const { return !path_.empty(); }
  void write(const std::string& bytes);
  // Flushes and closes; true when every byte reached the file.
  bool finish();
  const std::string& path() const { return path_; }
  const std::string& failure() const { return failure_; }

 private:
  void fail(int error);

  std::string path_;
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  std::string failure_;
};
