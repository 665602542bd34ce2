#pragma once
// The benches vsm-report is checked against: one sample of each character, each measured
// with a StepSequence fine around its own coercive field, as an operator would choose it.
#include <string>
#include <vector>

struct ValidationCase {
  std::string name;        // the sample's name on the bench and at [Medid. 1/4]
  std::string what;        // for the table
  std::string steps;       // SEQ.ETAPAS
  std::string mass_g;      // as typed
  bool hysteretic = true;  // a loop with an opening is expected
  std::string sample;      // the bench's sample measured, when not the name (a variant)
  char kind = 'A';         // the cycle: A both curves, H hysteresis only, R remanence only
  std::string bench;       // sections of the bench file for this case alone (noise, phase)

  const std::string& bench_sample() const { return sample.empty() ? name : sample; }
};

// The bench file holding every sample of the cases, with the case's own sections.
std::string validation_bench_text(const ValidationCase& c = {});
const std::vector<ValidationCase>& validation_cases();
