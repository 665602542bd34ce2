/*
 * Checks the conversion of a vector between x, y, z components and azimuth, elevation and radius,
 * each way alone and then as a round trip. Angles are in degrees: azimuth turns from x towards y
 * and is expected as 315 rather than -45, and elevation rises from the xy plane towards z. Most
 * comparisons allow a small tolerance for float rounding.
 */
#include "numeric/vector_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct SphericalCase {
  float x, y, z;
  Spherical expected;
};

class CartesianToSpherical : public testing::TestWithParam<SphericalCase> {};

TEST_P(CartesianToSpherical, GivesAzimuthElevationRadius) {
  const SphericalCase& c = GetParam();
  const Spherical s = cartesian_to_spherical(c.x, c.y, c.z);
  EXPECT_NEAR(s.azimuth, c.expected.azimuth, 1e-4) << c.x << ", " << c.y << ", " << c.z;
  EXPECT_NEAR(s.elevation, c.expected.elevation, 1e-4);
  EXPECT_NEAR(s.radius, c.expected.radius, 1e-4);
}

// With x = 0 the azimuth is expected as 0 whatever y is, so (0, 5, 0) gives 0 and not 90. For (3,
// 4, -5) the length in the xy plane is 5, which gives an elevation of -45 and a radius of sqrt(50)
// = 7.071.
INSTANTIATE_TEST_SUITE_P(
    Quadrants, CartesianToSpherical,
    testing::Values(SphericalCase{1, 1, 0, {45, 0, 1.4142135f}},
                    SphericalCase{1, -1, 0, {315, 0, 1.4142135f}},
                    SphericalCase{-1, 1, 0, {135, 0, 1.4142135f}},
                    SphericalCase{-1, -1, 0, {225, 0, 1.4142135f}},
                    SphericalCase{2, 0, 0, {0, 0, 2}}, SphericalCase{-2, 0, 0, {180, 0, 2}},
                    SphericalCase{0, 5, 0, {0, 0, 5}}, SphericalCase{0, -5, 0, {0, 0, 5}},
                    SphericalCase{0, 0, -2, {0, -90, 2}}, SphericalCase{0, 0, 3, {0, 90, 3}},
                    SphericalCase{0, 0, 0, {0, 0, 0}}, SphericalCase{1, 0, 1, {0, 45, 1.4142135f}},
                    SphericalCase{3, 4, -5, {53.130102f, -45, 7.0710678f}}));

TEST(SphericalToCartesian, TurnsAnglesIntoComponents) {
  const Cartesian up = spherical_to_cartesian(90, 0, 2);
  // The cosine of a rounded 90 degrees need not be exactly 0, so this needs an absolute tolerance.
  EXPECT_NEAR(up.x, 0, 1e-6);
  EXPECT_FLOAT_EQ(up.y, 2);
  EXPECT_FLOAT_EQ(up.z, 0);

  // The part in the xy plane is 4 x cos(-30) = 3.4641; times cos(225) = -0.7071 this gives -2.4495
  // for x and likewise for y.
  const Cartesian c = spherical_to_cartesian(225, -30, 4);
  EXPECT_NEAR(c.x, -2.4494897f, 1e-5);
  EXPECT_NEAR(c.y, -2.4494897f, 1e-5);
  EXPECT_NEAR(c.z, -2, 1e-5);
}

TEST(VectorConversion, RoundTripKeepsTheVector) {
  // None of these azimuths makes x zero, where the azimuth could not be recovered.
  for (float azimuth : {0.0f, 10.0f, 123.4f, 200.0f, 359.0f}) {
    const Cartesian c = spherical_to_cartesian(azimuth, 20, 3.5f);
    const Spherical s = cartesian_to_spherical(c.x, c.y, c.z);
    EXPECT_NEAR(s.azimuth, azimuth, 1e-3);
    EXPECT_NEAR(s.elevation, 20, 1e-3);
    EXPECT_NEAR(s.radius, 3.5f, 1e-5);
  }
}

TEST(VectorConversion, ExtremeComponentsDoNotOverflowInBetween) {
  const float big = std::numeric_limits<float>::max();
  // The square of big / 2 overflows a float, though the radius itself, about 0.707 x big, fits.
  const Spherical s = cartesian_to_spherical(big / 2, big / 2, 0);
  EXPECT_NEAR(s.azimuth, 45, 1e-4);
  EXPECT_FLOAT_EQ(s.radius, big / 2 * std::sqrt(2.0f));
  // A radius beyond the float range is infinite, not undefined.
  EXPECT_TRUE(std::isinf(cartesian_to_spherical(big, big, big).radius));
  const Spherical nan = cartesian_to_spherical(std::nanf(""), 1, 1);
  EXPECT_EQ(nan.azimuth, 0);
}

}  // namespace
