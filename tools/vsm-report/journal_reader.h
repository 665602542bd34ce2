#pragma once
// Reading the measurement journal beside a Collection file (FILE.jsonl, docs/journal.md):
// the stored Samples' unrounded points, the mass as typed and the calibration in force.
// The journal is read once, forward, as far as the records looked for: the stored Samples
// passed over on the way are indexed by their record's AMO line and read again only when
// their record is looked for, so the time is linear in both files. A line is checked
// against the documented form, its numbers against their ranges before they are
// converted; a line that fails is named and left out.
//
// Lines are independent, so with more than one worker they are parsed on worker threads
// and handled in line order on the caller's thread, every result the same as with one.
// Memory stays bounded, whatever the journal's length: the lines read on go to the workers
// in batches of at most 64 lines or 256 KiB (the last line whole), at most 4 batches a
// worker in flight, and none is sent while those hold 32 MiB of text; after a record found
// again at its indexed line, the next 4 lines a worker are parsed ahead, as records mostly
// come in the journal's order. So at most 4 x 64 lines a worker and about 40 MiB of text
// are read on ahead of the caller, and 4 records a worker are parsed ahead of it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

class BoundedLines;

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
  // The Sample's moments had an empty holder's, read from the holder file, taken off.
  bool holder_corrected = false;
  std::vector<JournalRecordPoint> his, rem;
  // By curve ('H' or 'R'), Segment and index: the last measurement of that point.
  std::map<std::tuple<char, int, int>, MeasuredError> measured;
};

// A journal line left out, and why.
struct JournalIssue {
  int line = 0;
  std::string message;
};

// The journal path of a Collection file.
std::string journal_path(const std::string& collection_path);

class JournalReader {
 public:
  // The longest line read: the largest Sample's line is about 200 kB.
  static constexpr std::size_t kLineLimit = 4u << 20;
  static constexpr int kMostWorkers = 8;

  // The threads that parse the journal's lines: one a processor this process may run on,
  // at most kMostWorkers.
  static int processor_workers();

  // None when there is no journal beside the file. Throws FileError when there is one that
  // cannot be read: not a regular file (a FIFO, a device), or a read error. With one
  // worker every line is parsed on the caller's thread, and no thread is started.
  static std::optional<JournalReader> open(const std::string& collection_path,
                                           int workers = processor_workers());
  // A journal held in memory; label names it.
  static JournalReader from_text(std::string text, std::string label,
                                 int workers = processor_workers());

  JournalReader(JournalReader&&) noexcept;
  JournalReader& operator=(JournalReader&&) noexcept;
  // Drops the lines read ahead and waits for the workers' lines under way.
  ~JournalReader();

  // The next stored Sample whose record starts with this "AMO" line (in UTF-8, as the
  // journal holds its texts), after the last one found; none (and the reader where it
  // was) when the rest of the journal has none.
  std::optional<JournalRecord> find(const std::string& amo_line);

  const std::string& path() const;
  // Reads the rest of the journal, so that every line left out is known.
  void read_to_end();
  // The lines left out so far.
  const std::vector<JournalIssue>& issues() const;

 private:
  struct State;
  explicit JournalReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};
