// Conversions between Cartesian components and azimuth, elevation and radius in degrees.
// Each expression is evaluated in double from the float operands and rounded to float
// where it is stored, with the program's own values of pi / 180 and 180 / pi.
#include "numeric/vector_conversion.h"

#include <cmath>
#include <limits>

namespace {

constexpr double radians_per_degree = 0.01745329251993889;  // from pi = 3.141592653589
constexpr double degrees_per_radian = 57.29577951309679;

double squared(float v) {
  return static_cast<double>(v) * v;
}

// A radius beyond the float range becomes infinite (a plain cast would be undefined).
float stored_radius(double radius) {
  if (radius > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  return static_cast<float>(radius);
}

}  // namespace

Cartesian spherical_to_cartesian(float azimuth, float elevation, float radius) {
  const double a = azimuth * radians_per_degree;
  const double e = elevation * radians_per_degree;
  return {static_cast<float>(radius * std::cos(a) * std::cos(e)),
          static_cast<float>(radius * std::sin(a) * std::cos(e)),
          static_cast<float>(radius * std::sin(e))};
}

Spherical cartesian_to_spherical(float x, float y, float z) {
  Spherical s;
  // The four azimuth rules in their order; x = 0 leaves the azimuth at 0, whatever y, and so
  // does a NaN component that no rule takes.
  const auto angle = [&] { return std::atan(static_cast<double>(y) / x) * degrees_per_radian; };
  if (x > 0 && y >= 0)
    s.azimuth = static_cast<float>(angle());
  else if (x > 0 && y < 0)
    s.azimuth = static_cast<float>(angle() + 360);
  else if (x < 0)
    s.azimuth = static_cast<float>(angle() + 180);

  const float rho = stored_radius(std::sqrt(squared(x) + squared(y)));
  if (rho != 0)
    s.elevation = static_cast<float>(std::atan(z / static_cast<double>(rho)) * degrees_per_radian);
  else
    s.elevation = z > 0 ? 90.0f : z < 0 ? -90.0f : 0.0f;

  s.radius = stored_radius(std::sqrt(squared(x) + squared(y) + squared(z)));
  return s;
}
