// The electromagnet: the field follows the DACs with its settling lag, saturates in the
// yoke, and keeps a small remanent field of the poles whose sign follows the last
// excursion.
#include "instrument/sim/magnet.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim_fixture.h"

namespace {

constexpr std::int64_t ms_ns = 1'000'000;

TEST(Magnet, FieldSettlesWithAFirstOrderLag) {
  const MagnetConfig config;
  Magnet magnet(config);
  magnet.drive(0, 0, 0);
  magnet.drive(1000 * ms_ns, 9150, 0);  // about 500 mT
  const double settled = magnet.settled_field_mt();
  EXPECT_NEAR(settled, 497, 5);
  EXPECT_DOUBLE_EQ(magnet.field_mt(1000 * ms_ns), 0);
  const auto lag_ns = static_cast<std::int64_t>(config.settling_time_constant_s * 1e9);
  EXPECT_NEAR(magnet.field_mt(1000 * ms_ns + lag_ns), settled * (1 - std::exp(-1.0)), 0.01);
  // Within one converter count (0.04 mT) of the end within 1.5 s, not within 0.8 s.
  EXPECT_LT(std::abs(magnet.field_mt(2500 * ms_ns) - settled), 0.03947287);
  EXPECT_GT(std::abs(magnet.field_mt(1800 * ms_ns) - settled), 0.03947287);
  // The integral over a stretch agrees with the field's mean over it.
  double sum = 0;
  const int steps = 100000;
  const std::int64_t from_ns = 1000 * ms_ns;
  const std::int64_t span_ns = 200 * ms_ns;
  for (int i = 0; i < steps; ++i)
    sum += magnet.field_mt(from_ns + (2 * i + 1) * span_ns / (2 * steps));
  EXPECT_NEAR(
      magnet.field_integral_mt_ns(from_ns, from_ns + span_ns) / static_cast<double>(span_ns),
      sum / steps, 1e-6);
}

// The field is settled + step x exp(-t / tau), dropping the lag after 40 time constants; the
// sum is skipped earlier only where it would give the settled value's very double.
TEST(Magnet, TheSettlingFieldIsTheLagsFormulaBitForBit) {
  const MagnetConfig config;
  const auto tau_ns =
      static_cast<std::int64_t>(std::llround(config.settling_time_constant_s * 1e9));
  struct Step {
    const char* name;
    int from_main, from_fine, to_main, to_fine;
  };
  const Step steps[] = {
      {"up to about 500 mT", 0, 0, 9150, 0},
      {"one fine count at 500 mT", 9150, 0, 9150, 1},
      {"a fine correction near 1 mT", 18, 0, 18, -700},
      {"back to zero current", 9150, 0, 0, 0},
      {"full scale the other way", 21000, 0, -21000, 0},
      {"no change", 300, 5, 300, 5},
  };
  for (const Step& step : steps) {
    Magnet magnet(config);
    const std::int64_t before_ns = 0;
    magnet.drive(before_ns, step.from_main, step.from_fine);
    const std::int64_t change_ns = before_ns + 60 * tau_ns;  // settled to the last bit
    const double from_mt = magnet.field_mt(change_ns);
    magnet.drive(change_ns, step.to_main, step.to_fine);
    const double settled_mt = magnet.settled_field_mt();
    for (std::int64_t t_ns = 0; t_ns <= 45 * tau_ns; t_ns += tau_ns / 97 + 1) {
      const double lag_mt = (from_mt - settled_mt) *
                            std::exp(-static_cast<double>(t_ns) / static_cast<double>(tau_ns));
      const double expected_mt = t_ns >= 40 * tau_ns ? settled_mt : settled_mt + lag_mt;
      const double field_mt = magnet.field_mt(change_ns + t_ns);
      ASSERT_EQ(field_mt, expected_mt) << step.name << " at " << t_ns << " ns";
    }
  }
}

TEST(Magnet, LinearNearZeroAndSaturatingAtFullScale) {
  Magnet magnet(MagnetConfig{});
  magnet.drive(0, 0, 3200);  // fine DAC: 3200 counts per mT
  EXPECT_NEAR(magnet.settled_field_mt(), 1.0, 1e-3);
  magnet.drive(0, -92, 0);  // main DAC: 18.3 counts per mT near zero
  EXPECT_NEAR(magnet.settled_field_mt(), -92 / 18.3, 0.04);  // within a converter count
  magnet.drive(0, 21000, 0);
  const double full = magnet.settled_field_mt();
  EXPECT_GT(full, 1050);
  EXPECT_LT(full, 1100);
  EXPECT_LT(full, 21000 / 18.3 * 0.95);  // well below the linear field
  magnet.drive(0, -21000, 0);
  EXPECT_NEAR(magnet.settled_field_mt(), -full, 2 * MagnetConfig{}.pole_remanence_mt + 1e-9);
}

TEST(Magnet, PolesKeepTheSignOfTheLastExcursion) {
  const MagnetConfig config;
  Magnet magnet(config);
  magnet.drive(0, 0, 0);
  EXPECT_NEAR(magnet.settled_field_mt(), 0, 1e-9);  // virgin poles
  magnet.drive(0, 15000, 0);
  magnet.drive(0, 0, 0);
  EXPECT_NEAR(magnet.settled_field_mt(), config.pole_remanence_mt, 1e-9);
  magnet.drive(0, -15000, 0);
  magnet.drive(0, 0, 0);
  EXPECT_NEAR(magnet.settled_field_mt(), -config.pole_remanence_mt, 1e-9);
  // A small excursion does not reverse the poles (it takes a little of their remanence
  // away): the fine DAC, which spans about 10 mT, nulls them.
  magnet.drive(0, 0, static_cast<int>(std::lround(config.pole_remanence_mt * 3200)));
  EXPECT_NEAR(magnet.settled_field_mt(), 0, 0.2);
  magnet.drive(0, 0, 0);
  EXPECT_LT(magnet.settled_field_mt(), -0.9 * config.pole_remanence_mt);
  // An excursion well past the poles' coercive field the other way reverses them.
  magnet.drive(0, 500, 0);  // about 27 mT
  magnet.drive(0, 0, 0);
  EXPECT_NEAR(magnet.settled_field_mt(), config.pole_remanence_mt, 0.01);
}

TEST(Magnet, SupplyOffLeavesOnlyThePoles) {
  const MagnetConfig config;
  Magnet magnet(config);
  magnet.drive(0, 9150, 0);
  magnet.set_supply(10 * ms_ns, false);
  EXPECT_NEAR(magnet.settled_field_mt(), config.pole_remanence_mt, 1e-9);
  magnet.drive(20 * ms_ns, -9150, 0);
  EXPECT_NEAR(magnet.settled_field_mt(), config.pole_remanence_mt, 1e-9);
}

TEST(MagnetThroughPorts, DacLoadsDriveTheField) {
  SimFixture f;
  hand::load_main_dac(f.sim, -5000);
  EXPECT_NEAR(f.sim.settled_field_mt(), -274, 1.5);  // 271 of the yoke, 3 of the poles
  f.wait_s(2);
  EXPECT_NEAR(f.sim.field_mt(), f.sim.settled_field_mt(), 1e-4);
  hand::load_main_dac(f.sim, 0);
  f.wait_s(2);
  EXPECT_NEAR(f.sim.field_mt(), -3, 0.05);  // the poles' remanence
  hand::load_fine_dac(f.sim, 9600);         // 3 mT of fine field about nulls it
  f.wait_s(2);
  EXPECT_NEAR(f.sim.field_mt(), 0, 0.2);
}

}  // namespace
