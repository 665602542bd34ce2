#pragma once
// Everything the bench file says about the simulated instrument and what can be put on its
// arm. The file format is described at the top of demo/bench.ini; every value here has the
// default the file may leave out.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "instrument/sim/sample_parameters.h"

struct MagnetConfig {
  double main_counts_per_mt = 18.3;        // main DAC counts per mT, near zero field
  double fine_counts_per_mt = 3200;        // fine DAC counts per mT
  double saturation_field_mt = 2500;       // yoke: field = this x tanh(linear field / this)
  double settling_time_constant_s = 0.12;  // first-order lag of the field behind the DACs
  double pole_remanence_mt = 3;            // the poles' field at zero current after saturation
  double pole_coercive_field_mt = 10;      // coil field that reverses the poles' remanence
  bool supply_on = true;                   // off: the DACs drive no current
};

struct FieldConverterConfig {
  double mt_per_count = 0.03947287;  // the probe and converter's scale
  double noise_counts_rms = 0.5;     // on each reading
  // Faults. From overflow_from_s (simulated seconds since the instrument started) for
  // overflow_for_s, every reading is flagged as beyond full scale; 0 s for no such spell.
  double overflow_from_s = 0;
  double overflow_for_s = 0;
  // The probe's offset drifts by this many counts per second from drift_from_s on.
  double drift_counts_per_s = 0;
  double drift_from_s = 0;
};

struct PickupConfig {
  // Detected amplitude, in ADC counts at ATTENUATOR 1, per uAm2 on the arm, for the full
  // drive (the 16-point cosine of 240 codes peak to peak at 800 Hz).
  double coil_gain_counts_per_uam2 = 22.68;
  double offset_counts = 30;    // amplifier offset at the ADC
  double noise_counts_rms = 3;  // on each sample
  double arm_lag_ms = 2.0;      // first-order lag of the arm behind the drive code
  // Fault: the amplifier is overloaded ahead of the ATTENUATOR, so every sample sits at an
  // end of the ADC's range, whatever the moment and the ATTENUATOR.
  bool clip_always = false;
};

struct CalibratorConfig {
  bool present = true;  // false: the operator has no calibrator, [Inic. 4/4] leaves the arm empty
  double mass_g = 0.1;
  double susceptibility_m3_per_kg = 5.17e-7;  // ferrous sulphate
};

struct BenchConfig {
  std::optional<std::uint64_t> seed;  // the bench file's seed of the noise, if it gives one
  CalibratorConfig calibrator;
  MagnetConfig magnet;
  FieldConverterConfig field_converter;
  PickupConfig pickup;
  // The holder under a sample mounted with holder number 0; 0 for none.
  int default_holder = 0;
  std::map<std::string, SampleParameters> samples;          // [sample NAME], by upper-case name
  std::optional<SampleParameters> default_sample;           // [sample *]: any other name
  std::array<std::optional<SampleParameters>, 10> holders;  // [holder N], N = 1 to 9
};

// Reads a bench file. Throws FileError ("Bench file <path>: File not found", with the
// platform's reason as for every file: "Permission denied", "Path not found"; or naming the
// line and what is wrong with it).
BenchConfig load_bench_file(const std::string& path);
// The text of a bench file, unparsed. Throws FileError as load_bench_file does.
std::string read_bench_text(const std::string& path);
// Parses bench text; source_name names it in error messages.
BenchConfig parse_bench_text(const std::string& text, const std::string& source_name);
// The built-in copy of demo/bench.ini, parsed by the same reader.
BenchConfig default_bench();
// The text of demo/bench.ini as it was when the program was built.
extern const char* const default_bench_text;
