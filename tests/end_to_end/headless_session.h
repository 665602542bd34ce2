#pragma once
// Running the real `vsm` binary headless in a scratch folder, and reading what it leaves
// there: the port trace, the screen log and the PNG screenshot.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

// One access line of the trace: "<seconds> <in|out|cli|sti> <port> <value>[ x<count>]".
struct TraceLine {
  double seconds = 0;
  std::string kind;
  unsigned port = 0, value = 0;
};
// The whole trace; for short runs.
std::vector<TraceLine> read_trace(const std::filesystem::path& path);

// A DAC load: load select (0x13 fine, 0x43 main) and the 16-bit code shifted out on port
// 0x306 before it (data bit 2 taken at each rise of clock bit 3).
using DacLoad = std::pair<unsigned, unsigned>;
inline constexpr DacLoad kFineDacZero{0x13, 0}, kMainDacZero{0x43, 0};
std::vector<DacLoad> dac_loads(const std::vector<TraceLine>& trace);

// The end of a trace of any length, from its final MiB: the DAC loads in it (the first may
// be cut short) and its last line, whose time is the simulated duration of the run.
struct TraceEnd {
  std::vector<DacLoad> loads;
  TraceLine last;
};
TraceEnd read_trace_end(const std::filesystem::path& path);

// Row 30 of every screen in the log.
std::vector<std::string> prompt_rows(const std::string& screen_log);

// The palette indices of a 640 x 480 screenshot, mapped back from its colours to the
// screen's palette (-1 for a colour outside it); empty after a failure, which is reported.
struct ScreenImage {
  unsigned width = 0, height = 0;
  std::vector<int> colour;
  int at(int x, int y) const { return colour[static_cast<std::size_t>(y) * width + x]; }
};
ScreenImage read_screenshot(const std::filesystem::path& path);

// A fresh folder under the temporary directory, removed again at the end; the binary runs
// with it as its working folder, stdin from /dev/null, stdout and stderr to stderr.txt.
class VsmFolder {
 public:
  explicit VsmFolder(const std::string& name);
  ~VsmFolder();
  VsmFolder(const VsmFolder&) = delete;
  VsmFolder& operator=(const VsmFolder&) = delete;

  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }
  // Copies every file of the source tree's demo/ folder in.
  void copy_demo_files() const;

  struct Outcome {
    int status = -1;        // exit status; -1 when killed by a signal
    double wall_s = 0;      // elapsed time of the child
    double cpu_s = 0;       // its user + system time
    long peak_rss_kib = 0;  // its largest resident set
  };
  Outcome run(const std::vector<std::string>& args) const;
  // Headless, with the keys written to keys.txt, plus further arguments.
  Outcome run_with_keys(const std::string& keys, const std::vector<std::string>& args = {}) const;
  std::string stderr_text() const { return read_file(dir_ / "stderr.txt"); }

 private:
  std::filesystem::path dir_;
};
