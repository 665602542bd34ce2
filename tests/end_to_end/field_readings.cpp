/*
 * Turns the text of a port trace into field readings grouped in runs. The file is read in blocks
 * and cut into lines, and a scanner follows the port traffic line by line: the last value written
 * to the select port tells what a data byte means, and the low byte completes a reading from the
 * status and high bytes kept before it. A move seen since the last reading makes the next one open
 * a new run.
 */
#include "end_to_end/field_readings.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace {

constexpr unsigned kFieldControl = 0x304, kFieldData = 0x300;
constexpr unsigned kSelectStatus = 9, kSelectHigh = 1, kSelectLow = 3;
constexpr unsigned kConverterControl = 0x305, kFineLoad = 0x13, kMainLoad = 0x43;
constexpr unsigned kDrive = 0x302;
constexpr unsigned kOverflowBit = 0x80;
constexpr std::size_t kReadBlock = 1 << 20;

// The next blank-separated field of the line.
std::string_view next_field(std::string_view& rest) {
  const auto start = rest.find_first_not_of(' ');
  // Nothing but blanks left: the rest is emptied too, so later calls also return an empty field.
  if (start == std::string_view::npos) return rest = {};
  rest.remove_prefix(start);
  const auto end = std::min(rest.find(' '), rest.size());
  const std::string_view field = rest.substr(0, end);
  rest.remove_prefix(end);
  return field;
}

// Text that is empty or not hexadecimal gives 0, as from_chars then leaves the value alone.
unsigned hex(std::string_view text) {
  unsigned value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return value;
}

}  // namespace

bool ReadingRun::agrees_at(std::size_t i) const {
  return i > 0 && !readings[i].overflow && std::abs(readings[i].count - readings[i - 1].count) <= 1;
}

bool ReadingRun::settled_at_end() const {
  // Keeps back() and size() - 1 valid. A lone reading of 1 counts as settled, a lone 5 does not.
  if (readings.empty()) return false;
  const FieldReadingSeen& last = readings.back();
  return agrees_at(readings.size() - 1) || (!last.overflow && std::abs(last.count) <= 1);
}

void ReadingRunScanner::take(std::string_view line) {
  // The order of these calls matters, since each takes its field off the front of the line.
  const std::string_view seconds = next_field(line);
  const std::string_view kind = next_field(line);
  const unsigned port = hex(next_field(line));
  const unsigned value = hex(next_field(line));
  if (kind == "out") {
    if (port == kFieldControl) selected_ = value;
    // Other words go to the converter control port too, so there only the two load codes are
    // moves; on the drive port any write is.
    if ((port == kConverterControl && (value == kFineLoad || value == kMainLoad)) || port == kDrive)
      moved_ = true;
    return;
  }
  if (kind != "in" || port != kFieldData) return;
  if (selected_ == kSelectStatus) {
    status_ = value;
    // Cleared first, so that an unreadable time does not leave that of the reading before.
    status_s_ = 0;
    std::from_chars(seconds.data(), seconds.data() + seconds.size(), status_s_);
  } else if (selected_ == kSelectHigh) {
    high_ = value;
  } else if (selected_ == kSelectLow) {
    add_reading(high_ << 8 | value);
  }
}

void ReadingRunScanner::add_reading(unsigned raw) {
  // Sign and magnitude, bit 15 set for a positive field.
  const int magnitude = static_cast<int>(raw & 0x7FFF);
  // For example 0x8102 gives +258 and 0x0102 gives -258.
  const FieldReadingSeen reading{status_s_, (raw & 0x8000) != 0 ? magnitude : -magnitude,
                                 (status_ & kOverflowBit) != 0};
  // The flag starts true, so back() below has a run even at the first reading. Several moves in a
  // row open only one run.
  if (moved_) runs_.emplace_back();
  runs_.back().readings.push_back(reading);
  moved_ = false;
}

std::vector<ReadingRun> reading_runs(const std::filesystem::path& trace, std::uintmax_t from) {
  ReadingRunScanner scanner;
  std::ifstream in(trace, std::ios::binary);
  if (!in) return {};
  in.seekg(static_cast<std::streamoff>(from));
  std::string text;
  std::string block(kReadBlock, '\0');
  bool skip_cut_line = from > 0;
  // The last block is usually short: read() then fails, but gcount() still tells of bytes to take.
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    text.append(block.data(), static_cast<std::size_t>(in.gcount()));
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      if (!skip_cut_line) scanner.take(std::string_view(text).substr(start, end - start));
      skip_cut_line = false;
    }
    // A line cut by the block's end stays here for the next block to complete; one without its
    // newline at the end of the file is never taken.
    text.erase(0, start);
  }
  return scanner.runs();
}

std::vector<ReadingRun> last_reading_runs(const std::filesystem::path& trace,
                                          std::uintmax_t bytes) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(trace, error);
  if (error) return {};
  // A file shorter than the tail is read from its start. Otherwise the first run may lack its
  // earlier readings.
  return reading_runs(trace, size > bytes ? size - bytes : 0);
}
