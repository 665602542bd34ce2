#pragma once
// What the measurement journal keeps beside the Collection record: every measured point of
// the current Sample as measure_point leaves it, unrounded, and the description of the
// session the Samples belong to. Filled by the cycle and the dialogues, written once per
// Sample by the journal writer.
#include <cstdint>
#include <string>
#include <vector>

// One moment measurement of one curve kind at one field step.
struct JournalPoint {
  bool remanence = false;  // "REM" curve; otherwise "HIS"
  int segment = 0, index = 0, pass = 0;
  std::string time;  // when the moment was measured
  float step_mt = 0;
  // The DAC words the step left loaded: main magnitude and relay side, fine 16-bit code.
  float main_dac_code = 0, main_polarity = 1, fine_dac_code = 0;
  float field_before_mt = 0, field_after_mt = 0, field_mt = 0, field_spread_mt = 0;
  float amplitude_counts = 0, phase_deg = 0, signal_mean_counts = 0;
  float raw_moment_counts = 0, raw_moment_error_counts = 0;
  float attenuation = 1;
  bool clipped = false;
  float repeats = 0;  // converter sequences repeated (lost pacer periods, over budget)
  // The largest lateness of a pacer wait in the sequences the point's numbers came from.
  float max_lateness_us = 0;
  float moment_measured_uam2 = 0, moment_error_uam2 = 0;
  float moment_corrected_uam2 = 0;
  float moment_symmetrized_uam2 = 0, moment_error_symmetrized_uam2 = 0;
};

struct AttenuatorChange {
  std::string time;
  int segment = 0, index = 0;
  float from = 1, to = 1;
};

// The Sample being measured; cleared when its cycle starts.
struct SampleJournal {
  bool cycle_run = false;  // false when the Sample was abandoned at [Medid. 4/4]
  std::string start_time, end_time;
  std::vector<JournalPoint> points;
  std::vector<AttenuatorChange> attenuator_changes;
  // Set when the record was stored: the Collection file used and the record's AMO line.
  std::string collection_file;
  std::string collection_first_line;

  // The field step under way: what its points share (filled as the step goes on), where
  // they begin in `points`, and the count of repeated sequences its next point starts from.
  JournalPoint step;
  std::size_t step_first_point = 0;
  float step_repeats_mark = 0;
};

// The instrument the program runs against, as the host describes it.
struct InstrumentDescription {
  bool simulated = false;
  std::string bench_file;   // path, or "built-in"
  std::string bench_crc32;  // 8 hex digits of the bench text's CRC-32
  std::uint64_t seed = 0;
  std::string speed;  // "fast", "realtime" or the factor
};

// Everything written after one calibration belongs to one session.
struct JournalSession {
  InstrumentDescription instrument;
  std::string session_id;  // empty until the first calibration
  // Journal files that already hold this session's line.
  std::vector<std::string> journals_begun;
  // Journal writes that failed, for the console at the end of the run.
  std::vector<std::string> failures;
};
