#pragma once
// The stored points of one curve kind, indexed [segment 0..5][point 0..20]. Segment 0 and
// point 0 hold no point; moment[s][0] is the number of points of Segment s stored so far
// (a whole number in a single-precision slot). Slots beyond a count keep older values.
#include <array>

struct PointTable {
  using Column = std::array<std::array<float, 21>, 6>;
  Column field{};         // H, mT
  Column field_spread{};  // dH, mT
  Column moment{};        // M, uAm2; moment[s][0] is the count of Segment s
  Column moment_error{};  // dM, uAm2

  int count(int segment) const { return static_cast<int>(moment[segment][0]); }
};
