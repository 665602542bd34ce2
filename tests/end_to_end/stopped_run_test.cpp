// The real `vsm` in realtime simulation, stopped from outside (SIGSTOP, 100 ms, SIGCONT to
// its whole process group) once in the middle of a field reading and once in the middle of
// a moment acquisition, each moment found from the port trace (compressed, so held and
// flushed sequence by sequence) as it grows. The stopped
// sequences lose pacer periods on the simulated clock, which follows the wall clock; each
// is run again whole, stderr counts the repeats, and the stored Sample equals the same
// session run undisturbed in fast time within its errors. (The simulation runs
// time-shared, without --realtime-priority: under FIFO, real-time throttling would stop a
// simulation that spins faster than the wall clock for 50 ms of every second.)
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end/headless_session.h"
#include "end_to_end/running_vsm.h"
#include "end_to_end/session_keys.h"

namespace {

// Twice the wall clock: the session's 130 s of instrument time take about a minute, and a
// time-shared program keeps the pacer on a loaded machine.
constexpr double kSpeed = 2;
constexpr auto kStop = std::chrono::milliseconds(100);
constexpr double kFieldReadingS = 0.1917;  // 11.5 periods at 60 Hz, simulated
constexpr double kSettlingPauseS = 0.3;    // between two readings, simulated
// Longer without a finished sequence than a settling pause and a DAC load (0.3 + 0.89 s of
// instrument time): only an acquisition (5.46 s) is still under way.
constexpr double kInsideAcquisitionS = 1.5;
constexpr double kLimitS = 300;  // the test's own guard against a run that hangs
// A gap of this much wall time between two accesses of one sequence is a stop: the host
// itself takes the program away for a few milliseconds at most.
constexpr double kStopGapWallS = 0.075;

double wall_s() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One converter sequence of the trace, from "cli" to "sti".
struct Sequence {
  unsigned divisor_low = 0;  // 0xb0 field reading, 0x88 DAC load, 0xd4 acquisition
  bool polarity_pulse = false;
  std::vector<unsigned> field_bytes;  // status, high and low byte of a reading
  double start_s = 0, end_s = 0, longest_gap_s = 0;
  double seen_wall_s = 0;  // when the test read its end
  double field_mt() const {
    if (field_bytes.size() < 3) return 0;
    const unsigned raw = field_bytes[1] * 256 + field_bytes[2];
    const double count = (raw & 0x8000) != 0 ? raw & 0x7FFF : -static_cast<double>(raw);
    return count * 0.03947287;
  }
};

// Reads the compressed trace as the program writes it: every sequence ends a gzip member,
// flushed, so each finished sequence can be read at once. zlib reads on past the end of a
// growing file once its end-of-file flag is cleared.
class TraceFollower {
 public:
  explicit TraceFollower(std::filesystem::path path) : path_(std::move(path)) {}
  ~TraceFollower() {
    if (file_ != nullptr) gzclose(file_);
  }
  TraceFollower(const TraceFollower&) = delete;
  TraceFollower& operator=(const TraceFollower&) = delete;

  // Takes in whatever was added since the last call.
  void poll() {
    if (file_ == nullptr && std::filesystem::exists(path_)) file_ = gzopen(path_.c_str(), "rb");
    if (file_ == nullptr) return;
    char chunk[1 << 16];
    int got = 0;
    while ((got = gzread(file_, chunk, sizeof chunk)) > 0) rest_.append(chunk, got);
    gzclearerr(file_);
    std::size_t begin = 0;
    for (std::size_t end; (end = rest_.find('\n', begin)) != std::string::npos; begin = end + 1)
      take(rest_.substr(begin, end - begin));
    rest_.erase(0, begin);
  }

  std::vector<Sequence> sequences;

 private:
  void take(const std::string& line) {
    std::istringstream fields(line);
    double seconds = 0;
    std::string kind;
    unsigned port = 0, value = 0;
    fields >> seconds >> kind >> std::hex >> port >> value;
    if (kind == "cli") {
      current_ = Sequence{};
      current_->start_s = seconds;
    } else if (current_) {
      current_->longest_gap_s = std::max(current_->longest_gap_s, seconds - last_s_);
      if (kind == "out" && port == 0x42 && current_->divisor_low == 0)
        current_->divisor_low = value;
      if (kind == "out" && port == 0x306 && (value == 0x21 || value == 0x11))
        current_->polarity_pulse = true;
      if (kind == "in" && port == 0x300) current_->field_bytes.push_back(value);
      if (kind == "sti") {
        current_->end_s = seconds;
        current_->seen_wall_s = wall_s();
        sequences.push_back(*current_);
        current_.reset();
      }
    }
    last_s_ = seconds;
  }

  std::filesystem::path path_;
  gzFile file_ = nullptr;
  std::string rest_;
  std::optional<Sequence> current_;
  double last_s_ = 0;
};

struct Point {
  double field, field_error, moment, moment_error;
};

// The "HIS" lines of a Collection file.
std::vector<Point> hysteresis_points(const std::filesystem::path& path) {
  std::vector<Point> points;
  std::istringstream lines(read_file(path));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("\"HIS\",")) continue;
    Point p{};
    if (std::sscanf(line.c_str() + 6, "%lf,%lf,%lf,%lf", &p.field, &p.field_error, &p.moment,
                    &p.moment_error) == 4)
      points.push_back(p);
  }
  return points;
}

void send_stop(const RunningVsm& vsm) {
  vsm.send_to_group(SIGSTOP);
  std::this_thread::sleep_for(kStop);
  vsm.send_to_group(SIGCONT);
}

void prepare(const VsmFolder& folder, const std::string& keys) {
  folder.copy_demo_files();
  write_file(folder / "VSM.INI", settings_text("0,500"));
  write_file(folder / "keys.txt", keys);
}

TEST(StoppedRun, ReadingAndAcquisitionStoppedFromOutsideAreRepeatedAndChangeNothing) {
  SessionKeys keys;
  keys.start_and_calibrate().configure("dados", 'H', 'P').sample("PARA", 0, "0.2").menu('F');

  VsmFolder undisturbed("stopped_run_fast");
  prepare(undisturbed, keys.text());
  ASSERT_EQ(
      undisturbed.run({"--display", "headless", "--keys", "keys.txt", "--speed", "fast"}).status, 0)
      << undisturbed.stderr_text();

  VsmFolder folder("stopped_run");
  prepare(folder, keys.text());
  RunningVsm vsm(folder,
                 {"--display", "headless", "--keys", "keys.txt", "--trace", "trace.txt.gz",
                  "--screen-log", "screen.txt", "--speed", "realtime:" + std::to_string(kSpeed)});
  TraceFollower trace(folder / "trace.txt.gz");
  const auto follow = [&](const std::function<bool()>& ready) {
    return vsm.wait_until(
        [&] {
          trace.poll();
          return ready();
        },
        kLimitS);
  };

  // The first reading after a step to 500 mT: the settling wait compares it with 0, so
  // another reading follows its pause. Stop in the middle of that one.
  ASSERT_TRUE(follow([&] {
    const auto& s = trace.sequences;
    return s.size() >= 2 && s.back().divisor_low == 0xb0 && std::fabs(s.back().field_mt()) > 300 &&
           s[s.size() - 2].divisor_low == 0x88 && s[s.size() - 2].polarity_pulse;
  }));
  const double reading_seen_s = trace.sequences.back().seen_wall_s;
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(
          reading_seen_s + (kSettlingPauseS + kFieldReadingS / 2) / kSpeed))));
  send_stop(vsm);

  // An acquisition: a field reading was the last sequence, and none has ended since for
  // longer than anything but an acquisition lasts.
  ASSERT_TRUE(follow([&] {
    const auto& s = trace.sequences;
    return !s.empty() && s.back().divisor_low == 0xb0 &&
           wall_s() - s.back().seen_wall_s > kInsideAcquisitionS / kSpeed;
  }));
  send_stop(vsm);

  const auto outcome = vsm.finish();
  const std::string err = folder.stderr_text();
  // A key file's run ends by itself (status 5) when one sequence keeps losing periods: a
  // host too loaded to keep a time-shared simulation at twice the wall clock on time.
  if (outcome.status == 5) GTEST_SKIP() << "the run could not keep the card's time:\n" << err;
  ASSERT_EQ(outcome.status, 0) << err;
  trace.poll();

  // Each stop broke the sequence it fell into, and that sequence was run again at once.
  const auto& s = trace.sequences;
  int stopped_readings = 0, stopped_acquisitions = 0;
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i].longest_gap_s < kStopGapWallS * kSpeed) continue;
    EXPECT_EQ(s[i + 1].divisor_low, s[i].divisor_low) << "the sequence at " << s[i].start_s;
    stopped_readings += s[i].divisor_low == 0xb0;
    stopped_acquisitions += s[i].divisor_low == 0xd4;
  }
  EXPECT_EQ(stopped_readings, 1);
  EXPECT_EQ(stopped_acquisitions, 1);

  std::smatch repeats;
  ASSERT_TRUE(std::regex_search(
      err, repeats, std::regex("vsm: ([0-9]+) converter sequence\\(s\\) repeated after lost")))
      << err;
  EXPECT_GE(std::stoi(repeats[1]), 2) << err;
  std::cout << "repeats counted with two stops: " << repeats[1] << '\n' << err;

  // The stored Sample is the undisturbed one within its errors, the file's rounding and the
  // calibrations' own spread. The paramagnetic salt's moment is linear in the field, so
  // the small difference of the fields the two runs settled at hardly shows in it.
  const std::vector<Point> expected = hysteresis_points(undisturbed / "DADOS.VSM");
  const std::vector<Point> got = hysteresis_points(folder / "DADOS.VSM");
  ASSERT_EQ(got.size(), expected.size());
  ASSERT_FALSE(got.empty());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Point& a = got[i];
    const Point& b = expected[i];
    EXPECT_NEAR(a.field, b.field, 3 * std::hypot(a.field_error, b.field_error) + 0.1) << i;
    EXPECT_NEAR(a.moment, b.moment,
                3 * std::hypot(a.moment_error, b.moment_error) + 0.003 * std::fabs(b.moment) + 0.02)
        << i;
  }
}

}  // namespace
