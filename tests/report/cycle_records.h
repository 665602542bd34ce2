#pragma once
// Collection records as the program writes them (sample_record), for a cycle of any shape,
// with the moments of a simple loop: the descending branch Ms tanh((H + Hc) / w), the
// virgin curve Ms tanh(H / w), and remanence curves that cross 0 at -Hcr.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_state.h"
#include "cycle/collection_file.h"

struct CycleShape {
  std::string_view kind = "A";  // "R", "H", "A"
  bool start_at_hmax = false;   // cycle_start "M"
  int segment3_points = 0;      // after a turn at M = 0; 0 for all N - 1
};

struct TrueLoop {
  double ms = 150, hc = 40, width = 60;  // uAm2, mT, mT
  double hcr = 60, remanence_width = 40;
  double descending(double h) const { return ms * std::tanh((h + hc) / width); }
  double virgin(double h) const { return ms * std::tanh(h / width); }
  double remanence_after_hmax() const { return descending(0); }
  double acquired(double h) const { return remanence_after_hmax() * (1 - std::exp(-h / 80)); }
  double demagnetised(double h) const {  // h <= 0
    return remanence_after_hmax() * std::tanh((h + hcr) / remanence_width) /
           std::tanh(hcr / remanence_width);
  }
};

inline void put_point(PointTable& table, int s, int p, double h, double m) {
  table.moment[s][0] = static_cast<float>(p);
  table.field[s][p] = static_cast<float>(h + 0.01 * ((p % 3) - 1));  // readings scatter a little
  table.field_spread[s][p] = 0.02f;
  table.moment[s][p] = static_cast<float>(m);
  table.moment_error[s][p] = 0.05f;
}

// The record of one Sample measured with this StepSequence (v(1) first) and shape.
inline std::string cycle_record(const std::vector<float>& v, const CycleShape& shape,
                                const std::string& name = "AMOSTRA", float mass = 0.25f) {
  const int n = static_cast<int>(v.size());
  const int third = shape.segment3_points > 0 ? shape.segment3_points : n - 1;
  const TrueLoop loop;
  RunState state;
  state.sample_name = name;
  state.sample_mass = mass;
  const auto at = [&](int k) { return static_cast<double>(v[static_cast<std::size_t>(k - 1)]); };
  if (shape.kind != "R") {
    PointTable& t = state.hysteresis_table;
    if (!shape.start_at_hmax)
      for (int p = 1; p <= n - 1; ++p) put_point(t, 1, p, at(p), loop.virgin(at(p)));
    put_point(t, 2, 1, at(n), loop.descending(at(n)));
    for (int p = 2; p <= n - 1; ++p)
      put_point(t, 2, p, at(n - p + 1), loop.descending(at(n - p + 1)));
    for (int p = 1; p <= third; ++p) put_point(t, 3, p, -at(p), loop.descending(-at(p)));
  }
  if (shape.kind != "H") {
    PointTable& t = state.remanence_table;
    if (!shape.start_at_hmax)
      for (int p = 1; p <= n - 1; ++p) put_point(t, 1, p, at(p), loop.acquired(at(p)));
    put_point(t, 2, 1, at(n), loop.remanence_after_hmax());
    for (int p = 1; p <= third; ++p) put_point(t, 3, p, -at(p), loop.demagnetised(-at(p)));
  }
  return sample_record(state, "05/03/1996");
}
