/*
 * Turns what a run leaves behind into values that tests can compare. Trace lines are parsed one by
 * one and fed in file order to a DacLoadDecoder, because the code of a load is gathered from the
 * writes before it. read_trace keeps every line for dac_loads, while read_trace_end decodes as it
 * reads and keeps just the loads and the last line. VsmFolder owns the scratch folder:
 * run_with_keys writes the key file and goes through run, which waits for the child's outcome
 * before the files are read.
 */
#include "end_to_end/headless_session.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

#include "display/screen.h"
#include "end_to_end/running_vsm.h"
#include "support/png_reader.h"

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error. Binary mode keeps CR LF pairs
// as they are.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// text is on file before a child process starts.
void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

namespace {

// Fields separated by single blanks; the traces run to millions of lines, so no streams.
TraceLine parse_trace_line(std::string_view line) {
  TraceLine t;
  const char* at = line.data();
  const char* const end = at + line.size();
  // Returns the text up to the next blank and steps over that one blank. At the end of the line it
  // returns an empty field, which leaves the number it is meant for at its default of 0.
  const auto field = [&]() {
    const char* start = at;
    while (at < end && *at != ' ') ++at;
    std::string_view text(start, static_cast<std::size_t>(at - start));
    if (at < end) ++at;
    return text;
  };
  const std::string_view seconds = field();
  std::from_chars(seconds.data(), seconds.data() + seconds.size(), t.seconds);
  t.kind = field();
  const std::string_view port = field();
  std::from_chars(port.data(), port.data() + port.size(), t.port, 16);
  const std::string_view value = field();
  // Hexadecimal without a 0x prefix, which from_chars would not accept. A repeat count after the
  // value is not read, so a line with a count is taken as one access.
  std::from_chars(value.data(), value.data() + value.size(), t.value, 16);
  return t;
}

// Follows the serial DAC lines access by access.
class DacLoadDecoder {
 public:
  void take(const TraceLine& t, std::vector<DacLoad>& loads) {
    if (t.kind != "out") return;
    // Bit 2 enters at the low end, so the first bit sent ends up highest: writes of 0x0C, 0x08 and
    // 0x0C shift in 1, 0, 1 and give 5. A write with bit 3 clear changes nothing.
    if (t.port == 0x306 && (t.value & 0x08) != 0) code_ = (code_ << 1) | ((t.value >> 2) & 1);
    if (t.port == 0x305 && (t.value == 0x13 || t.value == 0x43)) {
      // The mask keeps the last 16 bits shifted in; older ones drop out. The code then restarts
      // from 0 for the next load.
      loads.emplace_back(t.value, code_ & 0xFFFF);
      code_ = 0;
    }
  }

 private:
  unsigned code_ = 0;
};

}  // namespace

std::vector<TraceLine> read_trace(const fs::path& path) {
  std::vector<TraceLine> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) lines.push_back(parse_trace_line(line));
  return lines;
}

std::vector<DacLoad> dac_loads(const std::vector<TraceLine>& trace) {
  std::vector<DacLoad> loads;
  DacLoadDecoder decoder;
  for (const auto& t : trace) decoder.take(t, loads);
  return loads;
}

TraceEnd read_trace_end(const fs::path& path) {
  constexpr std::uintmax_t kTailBytes = 1 << 20;
  std::ifstream in(path, std::ios::binary);
  // Throws when the file does not exist, unlike read_trace, which returns an empty list.
  const std::uintmax_t size = fs::file_size(path);
  TraceEnd end;
  if (size > kTailBytes) {
    in.seekg(static_cast<std::streamoff>(size - kTailBytes));
    std::string partial;
    std::getline(in, partial);  // the rest of a line cut by the seek
  }
  DacLoadDecoder decoder;
  std::string line;
  while (std::getline(in, line)) {
    end.last = parse_trace_line(line);
    decoder.take(end.last, end.loads);
  }
  return end;
}

std::vector<std::string> prompt_rows(const std::string& screen_log) {
  std::vector<std::string> rows;
  std::istringstream in(screen_log);
  std::string line;
  int row = -1;
  while (std::getline(in, line)) {
    if (line == "--- screen") {
      row = 0;
    } else if (row >= 0 && ++row == 30) {
      rows.push_back(line);
    }
  }
  return rows;
}

ScreenImage read_screenshot(const fs::path& path) {
  const RgbImage rgb = read_png(path.string());
  ScreenImage out;
  out.width = rgb.width;
  out.height = rgb.height;
  out.colour.reserve(static_cast<std::size_t>(rgb.width) * rgb.height);
  const auto& palette = Screen::palette();
  for (unsigned y = 0; y < rgb.height; ++y) {
    for (unsigned x = 0; x < rgb.width; ++x) {
      const std::uint32_t colour = rgb.at(static_cast<int>(x), static_cast<int>(y));
      int index = -1;
      for (std::size_t c = 0; c < palette.size(); ++c) {
        // The search does not stop at a match, so the highest index wins if the palette holds a
        // colour twice.
        if (palette[c] == colour) index = static_cast<int>(c);
      }
      out.colour.push_back(index);
    }
  }
  return out;
}

VsmFolder::VsmFolder(const std::string& name)
    : dir_(fs::temp_directory_path() / ("vsm_e2e_" + std::to_string(getpid()) + "_" + name)) {
  // The process id keeps test programs running side by side apart; this clears what an earlier
  // process with the same id may have left.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
}

VsmFolder::~VsmFolder() {
  // With an error code, remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

void VsmFolder::copy_demo_files() const {
  for (const auto& entry : fs::directory_iterator(fs::path(VSM_SOURCE_DIR) / "demo"))
    fs::copy(entry.path(), dir_ / entry.path().filename(), fs::copy_options::overwrite_existing);
}

VsmFolder::Outcome VsmFolder::run(const std::vector<std::string>& args) const {
  return RunningVsm(*this, args).finish();
}

VsmFolder::Outcome VsmFolder::run_with_keys(const std::string& keys,
                                            const std::vector<std::string>& args) const {
  // The file is rewritten on each call, so a second run in the same folder starts with its own
  // keys.
  write_file(dir_ / "keys.txt", keys);
  std::vector<std::string> all = {"--display", "headless", "--keys", "keys.txt"};
  all.insert(all.end(), args.begin(), args.end());
  return run(all);
}
