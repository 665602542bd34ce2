#pragma once
// `vsm --zero-field`, for after a power failure or a kill of both vsm processes: opens the
// card as at start-up (its two initialisation words), loads 0 into the fine and then the
// main DAC with the guardian's own code, reads the field once and prints it. With the
// simulated instrument it runs against a fresh simulated card; --trace traces it.
#include <cstdint>

#include "instrument/sim/bench_config.h"
#include "platform/host_options.h"

class PortIo;

// real_ports: the ports opened by the host for --instrument ports (null for the simulated
// instrument). 0 when done, 1 when the trace file cannot be written.
int run_zero_field_command(const HostOptions& options, PortIo* real_ports, const BenchConfig& bench,
                           std::uint64_t seed);
