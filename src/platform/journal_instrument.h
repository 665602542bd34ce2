#pragma once
// How the journal names the instrument of a run: the simulated bench (its file, the CRC-32
// of its text, the seed and the speed of simulated time) or the real ports.
#include <cstdint>
#include <string>

#include "core/sample_journal.h"
#include "platform/host_options.h"

// bench_path empty: the built-in bench. bench_text is the text the bench was parsed from.
InstrumentDescription simulated_instrument_description(const std::string& bench_path,
                                                       const std::string& bench_text,
                                                       std::uint64_t seed,
                                                       const SpeedSetting& speed);
