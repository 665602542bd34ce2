// The real `vsm` binary, headless and fast, against a simulated instrument with a fault
// set in its bench file. Each run is ended from outside with SIGTERM: while the program
// waits without end for a field that never settles, or, where the fault lets the run go
// on, once it has stored a Sample. Every run must then end with status 3, the fine and
// then the main DAC written 0, and a Collection file of whole records only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "end_to_end/collection_checks.h"
#include "end_to_end/field_readings.h"
#include "end_to_end/headless_session.h"
#include "end_to_end/running_vsm.h"
#include "end_to_end/session_keys.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSteps = 3;
constexpr const char* kSettings =
    "SEQ.ETAPAS,0,100,300\r\nMASS.CALIBRADOR,.1\r\nARQ.PORTA-AMOSTRAS,PORTAS.VSM\r\n";
constexpr const char* kCollection = "FALHAS.VSM";
// The test's own guard against a run that hangs; the program has no time-outs.
constexpr double kLimit_s = 60;
// A wait this long is no settling: one ends after two to six readings.
constexpr std::size_t kEndlessReadings = 30;
// Some 250 field readings of the trace, or a part of one acquisition.
constexpr std::uintmax_t kTraceTailBytes = 1 << 20;

constexpr const char* kEndMenu = "P)rox. amostra";
constexpr const char* kFineFailed = "Calibracao do DAC fino falhou";
constexpr const char* kMainFailed = "Calibracao do DAC principal falhou";
constexpr const char* kMomentFailed = "Calibracao de M falhou";
constexpr const char* kAttenuatorPrompt = "Colocar 'ATTENUATOR' em ";

// A bench setting: the section and its "key = value" line.
struct BenchSetting {
  std::string section;
  std::string line;
};

// The demo bench with each setting replacing its key's line in its section, or added
// right after the section's header.
std::string bench_with(const std::vector<BenchSetting>& settings) {
  std::vector<std::string> lines;
  std::istringstream demo(read_file(fs::path(VSM_SOURCE_DIR) / "demo" / "bench.ini"));
  for (std::string line; std::getline(demo, line);) lines.push_back(line);
  for (const BenchSetting& s : settings) {
    const std::string key = s.line.substr(0, s.line.find_first_of(" ="));
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != "[" + s.section + "]") ++at;
    if (at == lines.size()) ADD_FAILURE() << "no [" << s.section << "] in the demo bench";
    std::size_t replace = at + 1;
    while (replace < lines.size() && !lines[replace].starts_with("[") &&
           !(lines[replace].starts_with(key) && lines[replace].find_first_of(" =") == key.size()))
      ++replace;
    if (replace < lines.size() && !lines[replace].starts_with("["))
      lines[replace] = s.line;
    else
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at) + 1, s.line);
  }
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Samples of the demo ferrite, kind A in parallel from zero, turned at the field extremes;
// the keys of the questions a fault adds follow the calibration and each Sample.
struct Session {
  int calibration_confirms = 0;   // questions the fault adds to the calibration
  int first_sample_confirms = 0;  // during the first cycle and at its end menu
  int later_sample_confirms = 0;  // the same for every later Sample
};

std::string session_keys(const Session& session, int samples) {
  SessionKeys keys;
  keys.start_and_calibrate();
  for (int i = 0; i < session.calibration_confirms; ++i) keys.confirm();
  keys.configure(kCollection, 'A', 'P', 'Z', 'M');
  for (int n = 0; n < samples; ++n) {
    if (n > 0) keys.menu('P');
    keys.sample("FERRITA", 0, ".1");
    const int confirms = n == 0 ? session.first_sample_confirms : session.later_sample_confirms;
    for (int i = 0; i < confirms; ++i) keys.confirm();
  }
  return keys.menu('F').text();
}

// The readings of a run, for failure messages: "12.34 s: 567 (overflow), ...".
std::string readings_text(const ReadingRun& run) {
  std::ostringstream text;
  for (const auto& r : run.readings)
    text << r.seconds << " s: " << r.count << (r.overflow ? " (overflow)" : "") << ", ";
  return text.str();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class Faults : public testing::Test {
 protected:
  Faults() : folder_(testing::UnitTest::GetInstance()->current_test_info()->name()) {
    folder_.copy_demo_files();
    write_file(folder_ / "VSM.INI", kSettings);
  }

  // Starts a run on the bench with these settings; keys for many Samples, so that it is
  // still going when it is stopped.
  void start(const std::vector<BenchSetting>& bench, const Session& session = {}) {
    write_file(folder_ / "faults.ini", bench_with(bench));
    write_file(folder_ / "keys.txt", session_keys(session, 40));
    run_.emplace(folder_, std::vector<std::string>{"--display", "headless", "--keys", "keys.txt",
                                                   "--bench", "faults.ini", "--screen-log",
                                                   "screen.txt", "--trace", "trace.txt"});
  }

  // Lets the run store its first Sample and stops it.
  void stop_after_first_sample() {
    ASSERT_TRUE(run_->wait_until(
        [&] { return occurrences(read_file(folder_ / "screen.txt"), kEndMenu) >= 1; }, kLimit_s))
        << folder_.stderr_text();
    stop();
  }

  // Waits until the program has read the field kEndlessReadings times in one wait, and
  // stops it there. The trace then grows by megabytes a second: only its end is read.
  void stop_in_an_endless_wait() {
    ASSERT_TRUE(run_->wait_until(
        [&] {
          const auto runs = last_reading_runs(folder_ / "trace.txt", kTraceTailBytes);
          return !runs.empty() && runs.back().readings.size() >= kEndlessReadings;
        },
        kLimit_s))
        << folder_.stderr_text();
    stop();
  }
  // The readings of the wait the run was stopped in, as far as the end of the trace
  // shows them.
  ReadingRun last_wait() const {
    const auto runs = last_reading_runs(folder_ / "trace.txt", kTraceTailBytes);
    return runs.empty() ? ReadingRun{} : runs.back();
  }

  // SIGTERM, then what every stopped run must show; reads what the run left.
  void stop() {
    run_->send(SIGTERM);
    const VsmFolder::Outcome outcome = run_->finish();
    EXPECT_EQ(outcome.status, 3);
    EXPECT_NE(folder_.stderr_text().find("stopped; both field DACs were set to 0"),
              std::string::npos)
        << folder_.stderr_text();

    const TraceEnd trace = read_trace_end(folder_ / "trace.txt");
    ASSERT_GE(trace.loads.size(), 2u);
    EXPECT_EQ(trace.loads[trace.loads.size() - 2], kFineDacZero);
    EXPECT_EQ(trace.loads.back(), kMainDacZero);
    EXPECT_EQ(trace.last.kind, "sti");  // the last converter sequence had finished

    prompts_ = prompt_rows(read_file(folder_ / "screen.txt"));

    // Only whole records: every line whole, every record complete, every number finite.
    const fs::path collection = folder_ / kCollection;
    ASSERT_TRUE(fs::exists(collection));
    expect_collection_lines(collection);
    records_ = read_records(collection, kSteps);
    ASSERT_GE(records_.size(), 1u);
    for (const SampleReport& record : records_) {
      expect_complete_record(record, kSteps);
      for (const auto* points : {&record.remanence_points, &record.hysteresis_points})
        for (const CurvePoint& p : *points)
          for (const float v : {p.field, p.field_spread, p.moment, p.moment_error})
            EXPECT_TRUE(std::isfinite(v)) << record.name << ", line " << p.line;
    }
    std::string text = read_file(collection);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(text.find("inf"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
  }

  // The prompts up to the first end menu.
  std::vector<std::string> prompts_of_first_sample() const {
    std::vector<std::string> first;
    for (const std::string& p : prompts_) {
      first.push_back(p);
      if (p.starts_with(kEndMenu)) break;
    }
    return first;
  }
  static std::size_t count_starting(const std::vector<std::string>& rows, const char* start) {
    std::size_t n = 0;
    for (const auto& row : rows) n += row.starts_with(start) ? 1 : 0;
    return n;
  }
  // The runs of readings the program moved on from, but for single readings (a wait that
  // settled at once, or a reading of the zeroing's walk).
  std::vector<ReadingRun> settling_runs() const {
    std::vector<ReadingRun> runs = reading_runs(folder_ / "trace.txt");
    if (!runs.empty()) runs.pop_back();  // the one the stop came in
    std::erase_if(runs, [](const ReadingRun& r) { return r.readings.size() < 2; });
    return runs;
  }
  const SampleReport& first_record() const { return records_.front(); }

  VsmFolder folder_;
  std::optional<RunningVsm> run_;
  std::vector<SampleReport> records_;
  std::vector<std::string> prompts_;
};

// Overflow from 500 s on, in the second Sample: the wait for the field never ends.
TEST_F(Faults, OverflowWithoutEndKeepsTheProgramReadingTheField) {
  start(
      {{"field_converter", "overflow_from_s = 500"}, {"field_converter", "overflow_for_s = 1e9"}});
  ASSERT_NO_FATAL_FAILURE(stop_in_an_endless_wait());
  const ReadingRun endless = last_wait();
  ASSERT_GE(endless.readings.size(), kEndlessReadings);
  // The wait may have begun just before the overflow did.
  for (const auto& r : endless.readings) {
    if (r.seconds < 500) continue;
    EXPECT_TRUE(r.overflow);
    EXPECT_EQ(std::abs(r.count), 32767);
  }
  EXPECT_GT(endless.readings.back().seconds, 500 + 0.49 * kEndlessReadings);
  EXPECT_EQ(records_.size(), 1u);
}

// A probe drifting by 20 counts a second from 500 s on: two readings never agree, and
// some 1600 s later the readings go beyond full scale (which a late look may see).
TEST_F(Faults, DriftingFieldKeepsTheProgramReadingTheField) {
  start(
      {{"field_converter", "drift_counts_per_s = 20"}, {"field_converter", "drift_from_s = 500"}});
  ASSERT_NO_FATAL_FAILURE(stop_in_an_endless_wait());
  const ReadingRun endless = last_wait();
  ASSERT_GE(endless.readings.size(), kEndlessReadings);
  for (std::size_t i = 1; i < endless.readings.size(); ++i)
    EXPECT_FALSE(endless.agrees_at(i)) << i << ": " << readings_text(endless);
  EXPECT_EQ(records_.size(), 1u);
}

// An overflow spell of 10 s during the calibration only delays it: the wait that meets it
// reads on until the spell is over, then settles as usual, and the Sample is measured as
// on a sound bench.
TEST_F(Faults, OverflowForAWhileOnlyDelays) {
  VsmFolder sound("OverflowForAWhileOnlyDelays_sound");
  sound.copy_demo_files();
  write_file(sound / "VSM.INI", kSettings);
  ASSERT_EQ(sound.run_with_keys(session_keys({}, 1)).status, 0) << sound.stderr_text();
  const std::vector<SampleReport> reference = read_records(sound / kCollection, kSteps);
  ASSERT_EQ(reference.size(), 1u);

  // From 10 s on the calibration waits for the field at 5000 and 15000 main-DAC counts.
  start({{"field_converter", "overflow_from_s = 10"}, {"field_converter", "overflow_for_s = 10"}});
  ASSERT_NO_FATAL_FAILURE(stop_after_first_sample());
  std::vector<ReadingRun> met;
  for (const ReadingRun& run : settling_runs()) {
    EXPECT_TRUE(run.settled_at_end()) << readings_text(run);
    if (std::any_of(run.readings.begin(), run.readings.end(),
                    [](const auto& r) { return r.overflow; }))
      met.push_back(run);
  }
  ASSERT_EQ(met.size(), 1u);
  const auto& readings = met.front().readings;
  std::size_t overflowed = 0;
  for (const auto& r : readings) {
    if (!r.overflow) continue;
    ++overflowed;
    EXPECT_TRUE(r.seconds >= 10 && r.seconds < 20) << r.seconds;
  }
  EXPECT_GE(overflowed, 15u);  // a reading every 0.49 s
  EXPECT_GE(readings.back().seconds, 20);
  EXPECT_LT(readings.back().seconds, 22);
  EXPECT_EQ(count_starting(prompts_of_first_sample(), "Calibracao"), 0u);

  // The same record as on the sound bench, within the noise.
  const SampleReport& sound_record = reference.front();
  const SampleReport& record = first_record();
  ASSERT_EQ(record.hysteresis_points.size(), sound_record.hysteresis_points.size());
  ASSERT_EQ(record.remanence_points.size(), sound_record.remanence_points.size());
  for (const auto& [points, sound_points] :
       {std::pair{&record.hysteresis_points, &sound_record.hysteresis_points},
        std::pair{&record.remanence_points, &sound_record.remanence_points}}) {
    for (std::size_t i = 0; i < points->size(); ++i) {
      EXPECT_NEAR((*points)[i].field, (*sound_points)[i].field, 0.2) << i;
      EXPECT_NEAR((*points)[i].moment, (*sound_points)[i].moment,
                  0.02 * std::abs((*sound_points)[i].moment) + 0.05)
          << i;
    }
  }
}

// A noise of 5 counts on every field reading: the program still moves on only from two
// readings that agree, after more readings than on a sound bench (about 3.4 there).
TEST_F(Faults, NoisyFieldSettlesByTheRuleAfterMoreReadings) {
  start({{"field_converter", "noise_counts_rms = 5"}});
  ASSERT_NO_FATAL_FAILURE(stop_after_first_sample());
  const std::vector<ReadingRun> runs = settling_runs();
  ASSERT_GE(runs.size(), 20u);
  std::size_t readings = 0;
  for (const ReadingRun& run : runs) {
    EXPECT_TRUE(run.settled_at_end()) << readings_text(run);
    readings += run.readings.size();
  }
  EXPECT_GT(static_cast<double>(readings) / static_cast<double>(runs.size()), 5);
}

// The amplifier clips at every ATTENUATOR position: the program asks for 10, 100 and 1000
// at the calibration's first moment, then takes the signal at 1000 as it is, asks for no
// more, and stores a record of finite values.
TEST_F(Faults, PickupClippingAtEveryAttenuatorIsTakenAsItIsAt1000) {
  // The calibration: three ATTENUATOR questions and the failed moment calibration (the two
  // clipped moments are equal). Each Sample then ends with the ATTENUATOR back to 1, so
  // later Samples range again during their first moment.
  start({{"pickup", "clip_always = yes"}}, {4, 1, 4});
  ASSERT_NO_FATAL_FAILURE(stop_after_first_sample());
  std::vector<std::string> factors;
  for (const auto& p : prompts_) {
    if (!p.starts_with(kAttenuatorPrompt)) continue;
    std::istringstream rest(p.substr(std::string(kAttenuatorPrompt).size()));
    std::string factor;
    rest >> factor;
    factors.push_back(factor);
  }
  ASSERT_GE(factors.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(factors.begin(), factors.begin() + 4),
            (std::vector<std::string>{"10", "100", "1000", "1"}));
  for (const auto& f : factors) EXPECT_TRUE(f == "1" || f == "10" || f == "100" || f == "1000");
  const auto first = prompts_of_first_sample();
  EXPECT_EQ(count_starting(first, kMomentFailed), 1u);
  EXPECT_EQ(count_starting(first, kFineFailed) + count_starting(first, kMainFailed), 0u);
  // At 1000 the clipped fundamental, about 2600 counts, stands for some 1e5 uAm2.
  float largest = 0;
  for (const auto& p : first_record().hysteresis_points)
    largest = std::max(largest, std::abs(p.moment));
  EXPECT_GT(largest, 5e4f);
}

// No calibrator: the moment step is noise, so the moment calibration fails and keeps the
// start-up scale; the field calibrations succeed and the Sample is measured.
TEST_F(Faults, MissingCalibratorFailsTheMomentCalibrationOnly) {
  start({{"bench", "calibrator = none"}}, {1, 0, 0});
  ASSERT_NO_FATAL_FAILURE(stop_after_first_sample());
  const auto first = prompts_of_first_sample();
  EXPECT_EQ(count_starting(first, kMomentFailed), 1u);
  EXPECT_EQ(count_starting(first, kFineFailed) + count_starting(first, kMainFailed), 0u);
  // The ferrite's loop, with the start-up scale: some 50 uAm2 at 300 mT.
  float largest = 0;
  for (const auto& p : first_record().hysteresis_points) largest = std::max(largest, p.moment);
  EXPECT_NEAR(largest, 50, 5);
}

// The supply off: the field stays near zero, every calibration fails, and the Sample is
// measured at no field at all.
TEST_F(Faults, SupplyOffFailsEveryCalibrationAndMeasuresAtZeroField) {
  start({{"magnet", "supply = off"}}, {3, 0, 0});
  ASSERT_NO_FATAL_FAILURE(stop_after_first_sample());
  const auto first = prompts_of_first_sample();
  for (const char* failed : {kFineFailed, kMainFailed, kMomentFailed})
    EXPECT_EQ(count_starting(first, failed), 1u) << failed;
  for (const auto* points : {&first_record().hysteresis_points, &first_record().remanence_points})
    for (const auto& p : *points) EXPECT_LT(std::abs(p.field), 0.5) << p.line;
}

}  // namespace
