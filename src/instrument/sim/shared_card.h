#pragma once
// A simulated card and its simulated time in one MAP_SHARED region, made before the
// controller is forked: the controller's SimulatedInstrument drives the card, and the
// guardian, which keeps the region after the controller has gone, zeroes the very same
// DACs and reads the very same magnet. The region is mapped at the same address in both
// processes, so the card's own pointers (into the region) hold in each. Only the process
// that made it takes it down.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "instrument/sim/bench_config.h"
#include "instrument/sim/sim_time.h"
#include "instrument/sim/simulated_card.h"

class SharedCard {
 public:
  // Throws std::system_error when the region cannot be mapped, std::bad_alloc when the
  // card does not fit in it.
  SharedCard(const BenchConfig& bench, std::uint64_t seed, const SimTime& time);
  ~SharedCard();
  SharedCard(const SharedCard&) = delete;
  SharedCard& operator=(const SharedCard&) = delete;

  SimTime& time();
  SimulatedCard& card();

 private:
  struct Layout;
  static constexpr std::size_t region_bytes = std::size_t{1} << 20;
  void* region_ = nullptr;
  Layout* layout_ = nullptr;
  pid_t maker_ = 0;
};
