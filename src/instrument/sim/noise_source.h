#pragma once
// The instrument's noise, from one seeded generator so that a simulated session is
// reproducible. Normal deviates come from a table drawn once from the normal distribution
// and then picked at random: a pick costs a few ns, where drawing each deviate afresh
// would cost the ADC a quarter of its time in a fast-mode acquisition.
#include <cstdint>
#include <memory_resource>
#include <random>
#include <vector>

class NoiseSource {
 public:
  // The table comes from memory (memory shared with another process, for the card).
  explicit NoiseSource(std::uint64_t seed,
                       std::pmr::memory_resource* memory = std::pmr::get_default_resource());
  // A standard normal deviate (mean 0, standard deviation 1).
  double normal() {
    const double value = table_[pick_index()];
    picks_ >>= pick_bits;
    if (--spare_picks_ == 0) draw_picks();
    // The table is larger than the first cache and the picks are random: the next pick's
    // entry is fetched now, while the instrument works on until it is asked for.
    __builtin_prefetch(&table_[pick_index()]);
    return value;
  }

 private:
  static constexpr int pick_bits = 16;
  static constexpr std::size_t table_size = std::size_t{1} << pick_bits;
  static constexpr int picks_per_draw = 64 / pick_bits;

  std::size_t pick_index() const { return static_cast<std::size_t>(picks_ & (table_size - 1)); }
  // The next picks are drawn as soon as the last one is taken, so the next pick is always
  // known; the generator's sequence of draws is the same as drawing them when needed.
  void draw_picks() {
    picks_ = random_();
    spare_picks_ = picks_per_draw;
  }

  std::mt19937_64 random_;
  std::pmr::vector<float> table_;
  std::uint64_t picks_ = 0;
  int spare_picks_ = 0;  // picks left in picks_, the next one in its low bits
};
