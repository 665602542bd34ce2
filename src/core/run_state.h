#pragma once
// RunState: the one program-wide record, alive for the whole run. Every phase reads and
// writes its fields directly. Physical quantities, counters and indices are single
// precision, as the instrument's arithmetic is; they become integers only to index a table
// or drive a port. Fields start at the values the program has at its entry.
#include <array>
#include <string>
#include <vector>

#include "core/calibration_record.h"
#include "core/pacer_watch.h"
#include "core/point_table.h"
#include "core/sample_journal.h"

struct RunState {
  // Field readout.
  float field_count = 0;            // counts, last raw reading of the field converter
  float field_overflow = 0;         // 0 or 128: bit 7 of the converter status
  float field_scale = 0.03947287f;  // mT per count; never recalibrated
  // Counts: the scatter of one reading in the last wait for a stable field, from the
  // differences of its successive readings without overflow; 0 when it took one reading.
  float field_scatter = 0;

  // Field DAC models (calibrated).
  float fine_dac_per_mt = 3200;   // fine-DAC counts per mT
  float main_dac_linear = 18.3f;  // main-DAC counts per mT
  float main_dac_quadratic = 0;   // main-DAC counts per mT squared
  float main_dac_count = 0;       // main-DAC count of the current step
  // What the DACs hold: the last words loaded and the side the polarity relay was last set to.
  float main_dac_loaded = 0;  // magnitude, 0..21000
  float main_polarity = 1;    // +1 or -1
  float fine_dac_loaded = 0;  // 16-bit two's complement code

  // Moment readout.
  float moment_scale = 0.043f;  // uAm2 per unit of moment_raw x attenuation
  float reference_phase = 270;  // degrees
  float reference_susceptibility = 5.17e-10f;
  float moment_raw = 0;        // counts, projected onto reference_phase
  float moment_raw_error = 0;  // counts, standard error of the amplitude
  float moment_phase = 0;      // degrees, 0 to 360
  float moment_magnitude = 0;  // counts, amplitude before projection
  float signal_mean = 0;       // counts, mean of the evaluated samples
  // Samples of the last acquisition [drive cycle 0..256][phase point 0..16]; row 0 and
  // column 0 are never used.
  std::array<std::array<float, 17>, 257> signal_samples{};
  float attenuation = 1;     // ATTENUATOR factor: 1, 10, 100 or 1000
  float moment_clipped = 0;  // 1 when a sample of the last acquisition sat at a converter limit
  // Converter sequences repeated after lost pacer periods, counted from start-up.
  float repeated_sequences = 0;
  // The pacer's own check of its edges: whether the sequence under way lost a period, and
  // the lateness figures of the run.
  PacerWatch pacer_watch;
  // A point of a Sample's cycle is under way: the question after lost pacer periods offers
  // the abort.
  bool point_under_way = false;

  // Start-up tables of the drive waveform and the demodulation, positions 1 to 16.
  std::array<float, 17> drive_table{};
  std::array<float, 17> sine_table{};
  std::array<float, 17> cosine_table{};

  // Field of a point or a calibration step.
  float field_before = 0;        // mT
  float field_after = 0;         // mT
  float field_mean = 0;          // mT
  float field_spread = 0;        // mT
  float point_moment = 0;        // uAm2
  float point_moment_error = 0;  // uAm2

  // Settings file.
  std::array<float, 21> step_values{};  // StepSequence in 1..step_count; position 0 stays 0
  float step_count = 0;
  float reference_mass = 0;  // g
  std::string holder_file_name;

  // Sample holder.
  float holder_number = 0;                            // 0 to 9; 0 means no holder correction
  float holder_mass = 0;                              // g
  std::array<float, 61> holder_hysteresis_moments{};  // positions 1..60
  std::array<float, 61> holder_remanence_moments{};   // positions 1..60
  float holder_hysteresis_count = 0;
  float holder_remanence_count = 0;

  // Collection and CycleStrategy.
  std::string collection_file_name;
  std::string cycle_kind;   // "R", "H", "A"
  std::string cycle_order;  // "P", "S"
  std::string cycle_start;  // "Z", "M"
  std::string cycle_turn;   // "M", "Z"

  // Sample.
  std::string sample_name;        // upper case
  float sample_mass = 0;          // g
  std::string sample_mass_typed;  // the mass line exactly as the operator typed it
  float aborted = 0;              // 1 when the current Sample was aborted
  float pass_number = 0;          // 1, or 2 in the second pass of a series cycle and after an abort

  // Cycle position.
  float segment_number = 0;  // 1..5
  float point_index = 0;     // 1..19
  float step_index = 0;      // 0..20

  // Points and plot range of the current Sample.
  PointTable hysteresis_table;
  PointTable remanence_table;
  float field_high = 0;   // mT
  float field_low = 0;    // mT
  float moment_high = 0;  // uAm2
  float moment_low = 0;   // uAm2

  // What the last calibration measured, for the measurement journal.
  CalibrationRecord calibration_record;

  // What the host says on stderr once the screen is given back (a message written while a
  // terminal front-end holds the alternate screen would vanish with it).
  std::vector<std::string> exit_notes;
  // The measurement journal: the current Sample's points and the session's description.
  SampleJournal sample_journal;
  JournalSession journal_session;

  std::string last_key;  // the last key read at a prompt, upper case
};
