#pragma once
// The field readings of a port trace, in runs between the program's moves. A field reading
// is the status, high and low bytes read from port 0x300 after 9, 1 and 3 were written to
// port 0x304; a move is a DAC load or a drive code. A run holds one wait for a steady field,
// or several in a row (the trace does not show where one ends and the next begins), or a
// single reading of the zeroing.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

struct FieldReadingSeen {
  double seconds = 0;  // when its status byte was read
  int count = 0;       // signed
  bool overflow = false;
};

struct ReadingRun {
  std::vector<FieldReadingSeen> readings;
  // Reading i (from 1) would end a wait: no overflow and within one count of the one before.
  bool agrees_at(std::size_t i) const;
  // The program moved on from a settled field: the last reading has no overflow and is
  // within one count of the reading before it, or of 0 (where a wait began with it).
  bool settled_at_end() const;
};

class ReadingRunScanner {
 public:
  // One line of the trace, "<seconds> <in|out|cli|sti> <port hex> <value hex>[ x<count>]".
  void take(std::string_view line);
  // The runs so far; the last one may still be going on.
  const std::vector<ReadingRun>& runs() const { return runs_; }

 private:
  void add_reading(unsigned raw);

  std::vector<ReadingRun> runs_;
  unsigned selected_ = 0;  // the last value written to port 0x304
  unsigned status_ = 0, high_ = 0;
  double status_s_ = 0;
  bool moved_ = true;  // a DAC load or a drive code since the last reading
};

// The runs in a trace file from byte `from` on (a line cut there is skipped); a trace grows
// by megabytes a second while the program waits without end, so a test watching a run
// reads only its end.
std::vector<ReadingRun> reading_runs(const std::filesystem::path& trace, std::uintmax_t from = 0);
// The same for the last `bytes` of the file.
std::vector<ReadingRun> last_reading_runs(const std::filesystem::path& trace, std::uintmax_t bytes);
