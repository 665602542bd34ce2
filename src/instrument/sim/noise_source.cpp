/*
 * Fills the table before drawing the first picks, since both use the same generator.
 */
#include "instrument/sim/noise_source.h"

NoiseSource::NoiseSource(std::uint64_t seed, std::pmr::memory_resource* memory)
    : random_(seed), table_(table_size, memory) {
  std::normal_distribution<float> normal;
  for (float& value : table_) value = normal(random_);
  draw_picks();
}
