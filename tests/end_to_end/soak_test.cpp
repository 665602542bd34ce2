// A long headless run in fast time: one calibration, then Sample after Sample into one
// Collection, the strategy changed through "C" at the end menu every second Sample (kinds
// R, H and A, orders P and S, starts Z and M, turns M and Z). The Collection must then hold
// exactly one well-formed record per Sample, the peak resident memory must stay flat and
// no file may be left open between Samples.
//
// It runs 50 Samples by default; the full soak of 500 is
//   VSM_SOAK_SAMPLES=500 build/debug/tests/end_to_end_tests --gtest_filter='Soak.*'
// (any build folder), and prints its figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "end_to_end/collection_checks.h"
#include "end_to_end/headless_session.h"
#include "end_to_end/running_vsm.h"
#include "end_to_end/session_keys.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultSamples = 50;
constexpr int kSteps = 3;
constexpr const char* kSettings =
    "SEQ.ETAPAS,0,100,300\r\nMASS.CALIBRADOR,.1\r\nARQ.PORTA-AMOSTRAS,PORTAS.VSM\r\n";
constexpr const char* kCollection = "SOAK.VSM";
// The sample from which the peak resident memory must not grow by more than 10 %.
constexpr int kEarlySamples = 10;
constexpr double kMemoryGrowth = 0.10;
// The test's own guard against a run that hangs: far beyond a second per Sample.
constexpr double kLimitPerSample_s = 5;

struct Strategy {
  char kind, order, start, turn;
};

// Every strategy: kinds R and H (the order is not asked), kind A in parallel and in series;
// each from zero and from the maximum, turned at the extremes and at M = 0.
std::vector<Strategy> all_strategies() {
  std::vector<Strategy> strategies;
  for (const auto& [kind, order] : {std::pair{'R', 'P'}, {'H', 'P'}, {'A', 'P'}, {'A', 'S'}})
    for (const char start : {'Z', 'M'})
      for (const char turn : {'M', 'Z'}) strategies.push_back({kind, order, start, turn});
  return strategies;
}

// Samples of the demo bench that need no ATTENUATOR change at up to 300 mT.
constexpr std::array<const char*, 3> kSampleNames = {"FERRITA", "PARA", "AMOSTRA"};

struct Soak {
  std::string keys;
  std::vector<Strategy> strategy_of_sample;
};

Soak soak_session(int samples) {
  const std::vector<Strategy> strategies = all_strategies();
  Soak soak;
  SessionKeys keys;
  keys.start_and_calibrate();
  for (int n = 0; n < samples; ++n) {
    const Strategy& s = strategies[static_cast<std::size_t>(n / 2) % strategies.size()];
    if (n % 2 == 0) {
      if (n > 0) keys.menu('C');
      keys.configure(kCollection, s.kind, s.order, s.start, s.turn);
    } else {
      keys.menu('P');
    }
    keys.sample(kSampleNames[static_cast<std::size_t>(n) % kSampleNames.size()], 0, ".1");
    soak.strategy_of_sample.push_back(s);
  }
  soak.keys = keys.menu('F').text();
  return soak;
}

int soak_samples() {
  const char* text = std::getenv("VSM_SOAK_SAMPLES");
  const int samples = text ? std::atoi(text) : kDefaultSamples;
  return samples >= kEarlySamples ? samples : kDefaultSamples;
}

std::size_t record_count(const fs::path& collection) {
  const std::string text = read_file(collection);
  std::size_t count = 0;
  for (auto at = text.find("\"AMO\""); at != std::string::npos; at = text.find("\"AMO\"", at + 1))
    ++count;
  return count;
}

TEST(Soak, ManySamplesKeepOneRecordEachFlatMemoryAndNoOpenFiles) {
  const int samples = soak_samples();
  VsmFolder folder("soak");
  folder.copy_demo_files();
  write_file(folder / "VSM.INI", kSettings);
  const Soak soak = soak_session(samples);
  write_file(folder / "keys.txt", soak.keys);

  // ASan keeps freed blocks in quarantine, which would grow the resident memory of a
  // sanitized build Sample by Sample: the soak measures the program's memory without it.
  const char* asan_options = std::getenv("ASAN_OPTIONS");
  RunningVsm run(folder, {"--display", "headless", "--keys", "keys.txt"},
                 {std::string("ASAN_OPTIONS=") + (asan_options ? asan_options : "") +
                  ":quarantine_size_mb=0"});

  // Watched while it runs: the controller's peak resident memory (VmHWM) once kEarlySamples
  // are stored and at the last look before the last Sample is stored; the open files, fewest while
  // it calibrates (its standard streams and what it inherited), at most one more at any moment (a
  // file being read or written), and as few again in the last tenth of the run.
  long peak_early_kib = 0, peak_last_kib = 0;
  std::size_t fewest_files_early = SIZE_MAX, most_files = 0, fewest_files_late = SIZE_MAX;
  std::vector<std::string> most_files_list;
  run.wait_until(
      [&] {
        std::error_code error;
        const pid_t controller = run.controller_pid();
        if (controller < 0 || fs::read_symlink("/proc/" + std::to_string(controller) + "/exe",
                                               error) != fs::path(VSM_BINARY_PATH))
          return false;  // not yet the program's controller
        const std::size_t records = record_count(folder / kCollection);
        const long peak_kib = run.peak_rss_kib();
        // Up to the last Sample: the controller's exit (the leak checker of a sanitized
        // build) is no part of the run's memory.
        if (peak_kib > 0 && records < static_cast<std::size_t>(samples)) peak_last_kib = peak_kib;
        if (records >= static_cast<std::size_t>(kEarlySamples) && peak_early_kib == 0)
          peak_early_kib = peak_kib;
        const std::vector<std::string> files = run.open_files();
        if (files.empty()) return false;  // it has just ended
        if (records == 0) fewest_files_early = std::min(fewest_files_early, files.size());
        if (files.size() > most_files) {
          most_files = files.size();
          most_files_list = files;
        }
        if (records >= static_cast<std::size_t>(samples) * 9 / 10)
          fewest_files_late = std::min(fewest_files_late, files.size());
        return false;
      },
      kLimitPerSample_s * samples);
  ASSERT_FALSE(run.running()) << "the run did not end in " << kLimitPerSample_s * samples << " s";
  const VsmFolder::Outcome outcome = run.finish();
  ASSERT_EQ(outcome.status, 0) << folder.stderr_text();

  std::cout << "soak: " << samples << " Samples in " << outcome.wall_s << " s (cpu "
            << outcome.cpu_s << " s); peak resident memory (VmHWM) after " << kEarlySamples
            << " Samples " << peak_early_kib << " KiB, at the end " << peak_last_kib
            << " KiB; open files while calibrating " << fewest_files_early << ", at most "
            << most_files << ", fewest in the last tenth " << fewest_files_late << "\n";

  ASSERT_GT(peak_early_kib, 0);
  EXPECT_LE(static_cast<double>(peak_last_kib),
            static_cast<double>(peak_early_kib) * (1 + kMemoryGrowth));
  EXPECT_LE(most_files, fewest_files_early + 1) << testing::PrintToString(most_files_list);
  EXPECT_EQ(fewest_files_late, fewest_files_early);

  // Exactly one well-formed record per Sample, in order, each with the curves its kind
  // measures.
  expect_collection_lines(folder / kCollection);
  const std::vector<SampleReport> records = read_records(folder / kCollection, kSteps);
  ASSERT_EQ(records.size(), static_cast<std::size_t>(samples));
  for (std::size_t n = 0; n < records.size(); ++n) {
    const SampleReport& r = records[n];
    const char kind = soak.strategy_of_sample[n].kind;
    EXPECT_EQ(r.name, kSampleNames[n % kSampleNames.size()]) << n;
    EXPECT_FALSE(r.damaged) << n;
    EXPECT_EQ(r.split, SplitMethod::counts) << n << ": " << r.split_note;
    EXPECT_EQ(r.remanence_points.empty(), kind == 'H') << n;
    EXPECT_EQ(r.hysteresis_points.empty(), kind == 'R') << n;
  }
}

}  // namespace
