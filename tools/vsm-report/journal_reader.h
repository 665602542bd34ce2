#pragma once
// Reading the measurement journal beside a Collection file (FILE.jsonl, docs/journal.md):
// the stored Samples' unrounded points, the mass as typed and the calibration in force.
// The journal is read line by line, forward, as the records of its Collection file are.
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

// One point of a record's "his" or "rem" list.
struct JournalRecordPoint {
  int segment = 0, index = 0;
  float field = 0, field_spread = 0, moment = 0, moment_error = 0;
};

// What a measured point (points[]) carried before symmetrization.
struct MeasuredError {
  double moment_error = 0, field_spread = 0;
};

struct JournalRecord {
  int line = 0;                        // of the journal
  std::string mass_typed, start_time;  // UTF-8
  float mass_g = 0;
  // The calibration's moment_scale_error over moment_scale; none when it is not known.
  std::optional<double> moment_scale_relative_error;
  std::vector<JournalRecordPoint> his, rem;
  // By curve ('H' or 'R'), Segment and index: the last measurement of that point.
  std::map<std::tuple<char, int, int>, MeasuredError> measured;
};

// The journal path of a Collection file.
std::string journal_path(const std::string& collection_path);

class JournalReader {
 public:
  // None when there is no journal beside the file.
  static std::optional<JournalReader> open(const std::string& collection_path);

  // The next stored Sample whose record starts with this "AMO" line (in UTF-8, as the
  // journal holds its texts), read on from the last
  // one found; none (and the reader where it was) when the rest of the journal has none.
  // Lines that are not whole JSON objects of the documented form are skipped and counted.
  std::optional<JournalRecord> find(const std::string& amo_line);

  const std::string& path() const { return path_; }
  // Lines skipped so far because they could not be read.
  const std::vector<int>& unreadable_lines() const { return unreadable_; }

 private:
  JournalReader(std::string path, std::ifstream in) : path_(std::move(path)), in_(std::move(in)) {}

  std::string path_;
  std::ifstream in_;
  int line_ = 0;
  int furthest_line_ = 0;  // a line is counted unreadable once, however often it is passed
  std::vector<int> unreadable_;
};
