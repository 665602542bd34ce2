/*
 * Turns the lines of a Collection file into SampleReports and hands each to a callback as soon as
 * it is complete. read_records() draws runs of text from a file or from memory, parses them and
 * feeds each line to a RecordBuilder, which keeps one open record. The next "AMO" line or the end
 * of the input closes that record: journal values are looked up, the record is split and its
 * errors are set. Problems go to a shared issues list and reading continues, except after a
 * FileError from the file itself, which ends it.
 */
#include "vsm-report/collection_report.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/program_exit.h"
#include "display/cp437.h"
#include "numeric/numeric_value.h"
#include "runcontrol/collection_reader.h"
#include "runcontrol/item_reader.h"
#include "vsm-report/collection_chunks.h"
#include "vsm-report/journal_reader.h"
#include "vsm-report/measurement_errors.h"
#include "vsm-report/record_segments.h"

namespace {
constexpr const char* kPointItemNames[] = {"H", "dH", "M", "dM"};
constexpr const char* kSampleItemNames[] = {"name", "mass", "date"};
constexpr int kPointItems = 4;
constexpr int kSampleItems = 3;
// Index from 0 of the only sample item that must be a number; the name and the date are taken as
// text.
constexpr int kMassItem = 1;
// The readers saturate a number beyond the float range to this.
constexpr float kSaturated = std::numeric_limits<float>::max();

std::string quoted(const std::string& text) {
  return '"' + text + '"';
}

// Gathers lines into the open record, current_. A record is closed only by the next sample line or
// by finish(), so finish() must follow the last line or the last record is lost. The issues list
// and the callback are held by reference and must outlive the builder.
class RecordBuilder {
 public:
  RecordBuilder(std::string file, std::optional<int> steps, std::vector<ReportIssue>& issues,
                JournalReader* journal, const std::function<void(SampleReport&&)>& take)
      : file_(std::move(file)), steps_(steps), issues_(issues), journal_(journal), take_(take) {}

  void take(const CollectionLine& line) {
    switch (line.kind) {
      case CollectionTag::sample:
        // The old record has to be closed first, since emplace() would overwrite it. The new one
        // is opened before its items are checked, so that the points after a faulty "AMO" line go
        // to their own damaged record and not to the one before.
        finish_record();
        current_.emplace();
        current_->file = file_;
        current_->first_line = current_->last_line = line.line;
        current_->name = line.name;
        current_->mass = line.mass;
        current_->date = line.date;
        current_->amo_line = amo_line(line);
        hysteresis_seen_ = false;
        if (!check_items(line, kSampleItems, kSampleItemNames, "(name, mass, date)"))
          current_->damaged = true;
        break;
      case CollectionTag::remanence:
      case CollectionTag::hysteresis:
        take_point(line);
        break;
      case CollectionTag::empty:
        if (line.tag_end == ItemEnd::line_end || line.tag_end == ItemEnd::file_end)
          issue(line.line, "empty line: a Collection file has none (ignored)");
        else
          damage(line.line, "an item where the tag \"AMO\", \"REM\" or \"HIS\" was expected");
        break;
      case CollectionTag::other:
        damage(line.line,
               "tag " + quoted(line.tag) + " where \"AMO\", \"REM\" or \"HIS\" was expected");
        break;
    }
    // Lines that were ignored or found faulty count too, so last_line covers everything up to the
    // next "AMO" line.
    if (current_) current_->last_line = line.line;
  }

  void finish() { finish_record(); }

 private:
  void issue(int line, std::string message) {
    issues_.push_back({file_, line, std::move(message)});
  }

  // A problem that makes the record it lies in unreadable as a whole.
  void damage(int line, std::string message) {
    issue(line, std::move(message));
    // Before the first "AMO" line there is no record to mark, and the issue stands alone.
    if (current_) current_->damaged = true;
  }

  // Whether the line has exactly the items its tag takes, each in its form; issues say
  // what is wrong.
  bool check_items(const CollectionLine& line, int expected, const char* const names[],
                   const std::string& layout) {
    const std::string what = quoted(line.tag) + " line: ";
    bool good = true;
    if (line.tag_end == ItemEnd::other) {
      issue(line.line, what + "expected a comma after the tag");
      good = false;
    }
    const int found = static_cast<int>(line.items.size());
    // Two cases share this message: all_items is false when there are too few, and left_over holds
    // the surplus when there are too many. A "REM" line with three items reads "expected 4 items
    // ... found 3".
    if (!line.all_items || !line.left_over.empty()) {
      std::string message = what + "expected " + std::to_string(expected) +
                            " items after the tag " + layout + ", found ";
      if (line.all_items)
        message += "more: " + quoted(line.left_over) + " after the last";
      else
        message += std::to_string(found);
      // Line by line, items stop short only at a line end or at the end of the file.
      if (!line.all_items && last_end(line) != ItemEnd::line_end)
        message += " (the file ends there)";
      issue(line.line, message);
      good = false;
    }
    // Goes through the items that were found even after a wrong count, so that one pass reports
    // all the faults of the line.
    for (int i = 0; i < found; ++i) {
      const CollectionItem& item = line.items[i];
      // The expected count tells the two layouts apart: in a point line all four items are
      // numbers, in a sample line just the mass. This relies on kPointItems and kSampleItems being
      // different.
      const bool number = expected == kPointItems || i == kMassItem;
      const std::string name = std::string("item ") + std::to_string(i + 1) + " (" + names[i] + ")";
      if (number && !is_decimal_number(item.text)) {
        issue(line.line, what + name + " " + quoted(item.text) + " is not a number");
        good = false;
      } else if (number && std::fabs(numeric_value(item.text)) == kSaturated) {
        issue(line.line,
              what + name + " " + quoted(item.text) + " is beyond the single-precision range");
        good = false;
      }
      if (item.end == ItemEnd::other) {
        issue(line.line, what + "expected a comma after " + name + " " + quoted(item.text));
        good = false;
      }
    }
    // A last line without a line end may have lost digits and still look right: "12" could be the
    // start of "12.5". It is refused for that reason, but only when nothing else was wrong, to
    // avoid a second message.
    if (good && last_end(line) == ItemEnd::file_end) {
      issue(line.line, what + "the file ends without a line end: the line may be cut short");
      good = false;
    }
    return good;
  }

  // What stands after the last item read, or after the tag when the line has no items.
  static ItemEnd last_end(const CollectionLine& line) {
    return line.items.empty() ? line.tag_end : line.items.back().end;
  }

  void take_point(const CollectionLine& line) {
    const bool hysteresis = line.kind == CollectionTag::hysteresis;
    // Comes before the other checks, because they mark current_ as damaged and need a record to be
    // open.
    if (!current_) {
      issue(line.line, quoted(line.tag) +
                           " line before the first \"AMO\" line: it belongs to no "
                           "Sample (ignored)");
      return;
    }
    if (!check_items(line, kPointItems, kPointItemNames, "(H, dH, M, dM)")) {
      current_->damaged = true;
      return;
    }
    if (!hysteresis && hysteresis_seen_) {
      damage(line.line, "\"REM\" line after the record's \"HIS\" lines: the REM lines come first");
      return;
    }
    // Set only once the line has passed its checks, and stays set until the next "AMO" line. "HIS"
    // then "REM" damages the record; "REM", "REM", "HIS" does not.
    hysteresis_seen_ = hysteresis_seen_ || hysteresis;
    const CurvePoint point{line.line, line.values[0], line.values[1], line.values[2],
                           line.values[3]};
    (hysteresis ? current_->hysteresis_points : current_->remanence_points).push_back(point);
  }

  // Completes the open record and passes it on, damaged or not. The order matters: journal values
  // are taken before the split, so the split works on them, and errors are derived from the
  // Collection values only when the journal did not supply the record.
  void finish_record() {
    if (!current_) return;
    SampleReport& sample = *current_;
    // A damaged record without points skips this message, since its lines have already been
    // reported.
    if (sample.remanence_points.empty() && sample.hysteresis_points.empty() && !sample.damaged) {
      issue(sample.first_line,
            "record " + quoted(sample.name) + " has no \"REM\" or \"HIS\" lines");
      sample.split_note = "no REM or HIS lines";
    } else {
      if (journal_ != nullptr && !sample.damaged) {
        // The lookup key is the rebuilt "AMO" line converted to UTF-8. A record that is not found
        // gets a note only; one that is found but whose values cannot be taken also adds an issue
        // at the journal's line.
        if (const auto journal = journal_->find(cp437_to_utf8(sample.amo_line))) {
          if (!take_journal_values(sample, *journal))
            issues_.push_back({journal_->path(), journal->line,
                               "record " + quoted(sample.name) + " (line " +
                                   std::to_string(sample.first_line) + " of " + file_ +
                                   "): " + sample.journal_note});
        } else
          sample.journal_note = "not in " + journal_->path();
      }
      split_record(sample, steps_, issues_);
      if (!sample.from_journal) take_collection_errors(sample);
    }
    take_(std::move(sample));
    // With nothing left open, a further finish_record() does nothing.
    current_.reset();
  }

  std::string file_;
  std::optional<int> steps_;
  std::vector<ReportIssue>& issues_;
  // The sample line as written: the journal names its record by it.
  static std::string amo_line(const CollectionLine& line) {
    // Name and date are put in quotes again and the mass keeps its typed digits: the items Iron,
    // 0.050 and 01-02-1990 give "AMO","Iron",0.050,"01-02-1990". Writing the mass from its float
    // value could change the digits and miss the journal's entry.
    std::string text = "\"AMO\"";
    for (std::size_t i = 0; i < line.items.size(); ++i) {
      const bool number = static_cast<int>(i) == kMassItem;
      text += "," + (number ? line.items[i].text : quoted(line.items[i].text));
    }
    return text;
  }

  JournalReader* journal_;
  const std::function<void(SampleReport&&)>& take_;
  std::optional<SampleReport> current_;
  bool hysteresis_seen_ = false;
};
}  // namespace

std::string issue_text(const ReportIssue& issue) {
  if (issue.line <= 0) return issue.file + ": " + issue.message;
  return issue.file + ":" + std::to_string(issue.line) + ": " + issue.message;
}

namespace {
// The file's text a run of whole lines at a time: each CollectionLine of a run carries its
// line number within the run, put right here.
void read_records(const std::function<std::optional<std::string>()>& next_run,
                  const std::string& file_label, std::optional<int> steps,
                  std::vector<ReportIssue>& issues, JournalReader* journal,
                  const std::function<void(SampleReport&&)>& take) {
  RecordBuilder records(file_label, steps, issues, journal, take);
  int lines_before = 0;
  while (std::optional<std::string> run = next_run()) {
    ItemReader items(std::move(*run));
    CollectionReader lines(items, CollectionReader::Mode::line_by_line);
    while (!lines.at_end()) {
      CollectionLine line = lines.read_line();
      line.line += lines_before;
      records.take(line);
    }
    lines_before += items.line_number() - 1;
  }
  // Must come before the journal is read to its end, because closing the last record may still
  // search the journal.
  records.finish();
  if (journal != nullptr) {
    journal->read_to_end();
    std::vector<JournalIssue> lines_left_out = journal->issues();
    // Sorted by line for the reader; the stable sort keeps several issues of one line in the order
    // they were found.
    std::stable_sort(lines_left_out.begin(), lines_left_out.end(),
                     [](const JournalIssue& a, const JournalIssue& b) { return a.line < b.line; });
    for (const JournalIssue& issue : lines_left_out)
      issues.push_back({journal->path(), issue.line, issue.message});
  }
}

std::function<void(SampleReport&&)> collect_into(std::vector<SampleReport>& records) {
  // Keeps a reference to records, which must outlive the returned function.
  return [&records](SampleReport&& record) { records.push_back(std::move(record)); };
}
}  // namespace

std::vector<SampleReport> read_collection_text(std::string contents, const std::string& file_label,
                                               std::optional<int> steps,
                                               std::vector<ReportIssue>& issues,
                                               std::optional<std::string> journal_text) {
  std::optional<std::string> text = std::move(contents);
  std::optional<JournalReader> journal;
  if (journal_text)
    journal = JournalReader::from_text(std::move(*journal_text), journal_path(file_label));
  std::vector<SampleReport> records;
  // The whole text is a single run: the first call hands it over and leaves none, which ends the
  // loop.
  read_records([&] { return std::exchange(text, std::nullopt); }, file_label, steps, issues,
               journal ? &*journal : nullptr, collect_into(records));
  return records;
}

void for_each_record(const std::string& path, std::optional<int> steps,
                     std::vector<ReportIssue>& issues,
                     const std::function<void(SampleReport&&)>& take, JournalUse journal_use) {
  try {
    CollectionChunks chunks(path);
    std::optional<JournalReader> journal;
    if (journal_use == JournalUse::read) {
      // A journal that cannot be opened costs only an issue; the outer handler is for failures
      // that stop the reading. Records passed to take before such a failure remain with the
      // caller.
      try {
        journal = JournalReader::open(path);
      } catch (const FileError& error) {
        issues.push_back({error.path, 0, error.message + " (the records are read without it)"});
      }
    }
    read_records([&] { return chunks.next(); }, path, steps, issues, journal ? &*journal : nullptr,
                 take);
  } catch (const FileError& error) {
    issues.push_back({path, 0, error.message});
  }
}

std::vector<SampleReport> read_collection(const std::string& path, std::optional<int> steps,
                                          std::vector<ReportIssue>& issues) {
  std::vector<SampleReport> records;
  for_each_record(path, steps, issues, collect_into(records));
  return records;
}
