#pragma once
// Running the real `vsm` headless in fast simulated time, one Sample per session, in a
// folder of its own: calibration, the Collection file V.VSM and its journal.
#include <filesystem>
#include <string>
#include <vector>

#include "validation_benches.h"

struct VsmRun {
  ValidationCase sample;
  int seed = 0;
  std::filesystem::path folder;  // holds V.VSM when the run stored the Sample
};

// Runs every case with every seed, up to `parallel` sessions at a time; folders under root.
// Throws std::runtime_error when a session cannot be started.
std::vector<VsmRun> run_sessions(const std::string& vsm_binary, const std::filesystem::path& root,
                                 const std::vector<ValidationCase>& cases, int seeds, int parallel);
