// A simulated session is reproducible: the same seed gives the same readings, access by
// access; another seed gives other noise.
#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace {

struct Session {
  std::vector<int> fields;
  std::vector<int> samples;
  std::int64_t end_ns = 0;
};

Session run(std::uint64_t seed) {
  SimFixture f(default_bench(), seed);
  f.sim.mount_sample("FERRITA", 1);
  Session s;
  for (const int count : {5000, -5000, 0}) {
    hand::load_main_dac(f.sim, count);
    s.fields.push_back(hand::read_field(f.sim).count);
    s.fields.push_back(hand::read_field(f.sim).count);
    const std::vector<int> samples = hand::acquire(f.sim, 4);
    s.samples.insert(s.samples.end(), samples.begin(), samples.end());
  }
  s.end_ns = f.time.now_ns();
  return s;
}

TEST(Reproducibility, SameSeedSameSession) {
  const Session a = run(42);
  const Session b = run(42);
  EXPECT_EQ(a.fields, b.fields);
  EXPECT_EQ(a.samples, b.samples);
  EXPECT_EQ(a.end_ns, b.end_ns);
  const Session c = run(43);
  EXPECT_NE(a.samples, c.samples);
  EXPECT_EQ(a.end_ns, c.end_ns);  // noise never changes the timing
}

}  // namespace
