// What sits on the arm gives the moment at a field: each mounting answers for itself, even
// at the very field the previous contents were last asked at.
#include "instrument/sim/bench.h"

#include <gtest/gtest.h>

#include "instrument/sim/bench_config.h"

namespace {

TEST(Bench, EveryMountingAnswersAtTheFieldLastAskedOfThePrevious) {
  const BenchConfig config = default_bench();
  const double field_mt = 500;
  const double calibrator = [&] {
    Bench alone(config);
    alone.mount_calibrator();
    return alone.moment_uam2(field_mt);
  }();
  const double ferrite = [&] {
    Bench alone(config);
    alone.mount_sample("FERRITA", 0);
    return alone.moment_uam2(field_mt);
  }();
  const double ferrite_in_holder_1 = [&] {
    Bench alone(config);
    alone.mount_sample("FERRITA", 1);
    return alone.moment_uam2(field_mt);
  }();
  ASSERT_NE(calibrator, ferrite);
  ASSERT_NE(ferrite, ferrite_in_holder_1);

  Bench bench(config);
  EXPECT_EQ(bench.moment_uam2(field_mt), 0);
  bench.mount_calibrator();
  EXPECT_EQ(bench.moment_uam2(field_mt), calibrator);
  EXPECT_EQ(bench.moment_uam2(field_mt), calibrator);
  bench.mount_sample("FERRITA", 0);
  EXPECT_EQ(bench.moment_uam2(field_mt), ferrite);
  bench.mount_sample("FERRITA", 1);
  EXPECT_EQ(bench.moment_uam2(field_mt), ferrite_in_holder_1);
  bench.remove_sample();
  EXPECT_EQ(bench.moment_uam2(field_mt), 0);
}

}  // namespace
