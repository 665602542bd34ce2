#include "instrument/sim/noise_source.h"

NoiseSource::NoiseSource(std::uint64_t seed) : random_(seed), table_(table_size) {
  std::normal_distribution<float> normal;
  for (float& value : table_) value = normal(random_);
}
