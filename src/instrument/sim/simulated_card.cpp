/*
 * Builds the noise source before the converter that is handed it, then starts the magnet at zero
 * drive.
 */
#include "instrument/sim/simulated_card.h"

SimulatedCard::SimulatedCard(const BenchConfig& bench, std::uint64_t seed, std::int64_t now_ns,
                             std::pmr::memory_resource* memory)
    : noise(seed, memory),
      magnet(bench.magnet, memory),
      field_converter(bench.field_converter, noise) {
  magnet.drive(now_ns, 0, 0);
}
